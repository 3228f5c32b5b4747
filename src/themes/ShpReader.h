#pragma once
// Reading ESRI shapefiles (".shp"): the 100-byte main header with its bounding box, then the
// records one at a time into the scratch point table. The theme operations on top of this are in
// ShpTheme.h; the attribute side (the ".dbf" beside the file) is Tdbx.
//
// Shape types read: 0 (null), 1 (point), 3 (polyline), 5 (polygon) and 8 (multipoint), and their
// Z forms (11, 13, 15, 18) and M forms (21, 23, 25, 28). A Z or M form is the plain type with its Z
// and M ranges and arrays after the points: its X and Y are read as the plain type's and the rest
// is passed over. A multipoint becomes a point set of its points. Every other type (multipatch,
// and types no writer should use) is passed over whole. A polyline's or polygon's parts become the
// object's parts in file order; a part of a single point is dropped; the rings of a polygon are
// not told apart (outer rings and holes alike are parts of one region).
//
// Coordinates are degrees (X longitude, Y latitude), except in a file whose box is wider or taller
// than 360: that one holds metres of the equal-area projection of Laea.h, turned back into degrees
// point by point (a point beyond the projection's range keeps its value, then taken as degrees).
// Once read, coordinates are micro-degrees (ToMicro).
//
// Files are outside data. Every length and count from the file is checked against the bytes that
// hold it before it drives a seek, a loop or an allocation:
//  - record k + 1 starts at record k's start + 8 + 2 x its content length, and only a record whose
//    content holds at least its shape type and lies wholly inside the file is read; anything else
//    ends the reading (Damaged), keeping the records before it;
//  - a point needs 20 bytes of content; a multipoint 40 + 16 x points; a polyline or polygon
//    44 + 4 x parts + 16 x points (counted in 64 bits, neither count negative), and part starts
//    from 0 to the point count that never decrease. A Z form needs its Z range and array as well
//    (8 bytes for a point, 16 + 8 x points otherwise); the M range and array are optional (the
//    record may end after the points or after the Z array) and never read. A record that breaks
//    these is passed over as damaged, and the records after it are read;
//  - the scratch table's cut policy (TScratchTable.h) keeps every object within its bounds: an
//    object of more points or parts than it holds keeps its beginning. Points are read in blocks
//    as they are needed, so memory never follows a count.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/stream.h"
#include "styles/Coordinates.h"
#include "themes/TScratchTable.h"

namespace vyn {

enum : std::int32_t {
    kShpNull = 0,
    kShpPoint = 1,
    kShpPolyLine = 3,
    kShpPolygon = 5,
    kShpMultiPoint = 8,
    kShpPointZ = 11,
    kShpPolyLineZ = 13,
    kShpPolygonZ = 15,
    kShpMultiPointZ = 18,
    kShpPointM = 21,
    kShpPolyLineM = 23,
    kShpPolygonM = 25,
    kShpMultiPointM = 28,
    kShpMultiPatch = 31,
};

// The plain type whose X and Y layout a shape type has: kShpPoint, kShpPolyLine, kShpPolygon or
// kShpMultiPoint for the plain, Z and M forms; kShpNull for null and for every type not read.
std::int32_t ShpPlainType(std::int32_t shapeType);
// The type carries a Z range and array after its points (the Z forms).
bool ShpHasZ(std::int32_t shapeType);
// The cause given when every shape of a file is of a type not read: "its shapes are multipatches
// (shape type 31), which the map does not read".
std::string ShpTypeNotRead(std::int32_t shapeType);
// What a file loses by `count` records of types not read among others that are read, the first of
// them of `shapeType` (after "Only part of ... could be read: ").
std::string ShpRecordsNotRead(std::int32_t count, std::int32_t shapeType);

constexpr std::int64_t kShpHeaderSize = 100;

// A box in the file's units (degrees, or metres in a projected file), or in degrees.
struct TShpBox {
    double Xmin = 0;
    double Ymin = 0;
    double Xmax = 0;
    double Ymax = 0;
};

// A box wider or taller than 360 (by more than the rounding that degree files carry, 1e-6): the
// file holds projected metres.
bool IsProjectedBox(const TShpBox& box);

// The box in degrees of a box in projected metres: the inverse projection of its corners and of
// 101 points along each of its four sides. Samples beyond the
// projection's range add nothing; when none is in range, the box is kept as it is, taken as
// degrees like the points of such a file.
TShpBox LaeaBoxInDegrees(const TShpBox& metres);

// The box side of the dateline decision, for a box in degrees: with s its width and
// W(x) = x - 360 for x > 0, a := W(Xmax), b := W(Xmin), it holds when a > b and a - b < s, or
// a <= b and b - a < s. For a box that holds longitude 0 this means a box wider than 180°. A box
// that reaches both -180 and 180 (within 1e-6) is a whole-world file, split at the meridian as
// world data is, and never holds.
bool IsDatelineBox(const TShpBox& degrees);

// The dateline decision of a file drawn from disk: its data cross the 180° meridian, so its
// positive longitudes are moved below -180. A wide box alone does not tell (a world file of
// points or of small objects, such as the cities of the world, has one): the mode holds when the
// box does (IsDatelineBox) and at least one polyline or polygon spans more than 180° of longitude
// by its own box (TShpReader::WideObject), as an object drawn the short way across the meridian
// does. A point file never is in the mode.
bool IsDatelineFile(const TShpBox& degrees, bool wideObject);

// The box that holds every point of `degrees` once moved by the dateline shift: shifted whole
// when it lies east of 0, unchanged when it lies west of 0 or on it, and from min(Xmin, -360) to 0
// when it holds both sides.
TShpBox DatelineShifted(const TShpBox& degrees);

// The box in micro-degrees (ToMicro of every edge).
TMicroExtents ToMicroExtents(const TShpBox& degrees);

struct TShpHeader {
    TShpBox Box;          // as stored at byte 36
    bool Projected = false;
    TShpBox Degrees;      // Box, or its inverse projection in a projected file
    std::int64_t Length = 0;  // the file's length in bytes as stored at byte 24 (twice the words)
};

// What Next read.
enum class TShpRead : std::uint8_t {
    Record,   // one record (of any type)
    End,      // the end of the file: every record was read
    Damaged,  // a record header or content cut short or that does not move forward: nothing
              // after it can be trusted, and the reading has ended
    NotDegrees,  // a coordinate, or the box of a file that holds records, lies beyond the range of
                 // micro-degrees once read (the file is in other units): the reading has ended
};

struct TShpRecord {
    // Byte position of the record's header.
    std::int64_t Offset = 0;
    // The shape type stored.
    std::int32_t ShapeType = 0;
    // kDwgPoints, kDwgPolyline or kDwgRegion (Tdwg.h) when the record's points and parts are in
    // the scratch table; 0 for a null record, a type passed over, a multipoint of no points, a
    // damaged or a culled record, and every record of a scan.
    std::uint8_t Kind = 0;
    // The record's counts or part starts contradict its length: passed over.
    bool Damaged = false;
    // A polyline or polygon whose stored box lies outside the view: skipped unread.
    bool Culled = false;
};

// Reads the records of a shapefile one after the other. The stream and the table are not owned;
// the table is cleared by each record that fills it.
class TShpReader {
public:
    TShpReader(TStream& stream, TScratchTable& table);

    // Reads the main header; false, and no records, when the stream holds fewer than 100 bytes.
    bool ReadHeader();
    const TShpHeader& Header() const { return header_; }

    // Reading options, set before the records are read:
    // move positive longitudes below -180 (drawing from disk in dateline mode);
    bool Dateline = false;
    // read each record's points and parts; a scan reads records past without them;
    bool Geometry = true;
    // a view in degrees outside which polylines and polygons of a file that is not projected are
    // skipped unread (by their stored box; in dateline mode by that box shifted).
    std::optional<TShpBox> View;

    // The next record. After End or Damaged every later call answers the same.
    TShpRead Next(TShpRecord& record);

    // A record was passed over as damaged, or the reading ended at a damaged record.
    bool Damaged() const { return damaged_; }
    // A polyline or polygon read so far (also by a scan) spans more than 180° of longitude by its
    // stored box (in a projected file, by the inverse projection of the box's corners).
    bool WideObject() const { return wideObject_; }
    // A record of a type read (null records aside) was found; the first type not read that was
    // found (0 for none). A file of records none of which is read shows nothing.
    bool AnyTypeRead() const { return anyTypeRead_; }
    std::int32_t TypeNotRead() const { return typeNotRead_; }
    // The records passed over for their type (none of them null).
    std::int32_t RecordsNotRead() const { return recordsNotRead_; }

    // The point (x, y) as the file holds it, in micro-degrees after the inverse projection (in a
    // projected file) and the dateline shift (when asked for). A point that is no degrees then
    // gives (1, 1) and sets NotDegrees, which ends the reading.
    TIntPoint Convert(double x, double y) const;
    // The reading ended at coordinates beyond the range of micro-degrees (TShpRead::NotDegrees).
    bool NotDegrees() const { return notDegrees_; }

private:
    bool ReadAt(std::int64_t offset, void* buffer, std::int64_t count);
    bool ReadParts(std::int64_t offset, std::int64_t content, TShpRecord& record);
    bool ReadMultiPoint(std::int64_t offset, std::int64_t content, TShpRecord& record);
    void NoteType(std::int32_t shapeType);
    // The stored points from the i-th on that the block read ahead holds: b at the i-th
    // (16 bytes a point), n of them (at least one). Reads the block when i is outside it.
    bool PointsFrom(std::int64_t i, const std::uint8_t*& b, std::int64_t& n);
    bool OutsideView(const TShpBox& box) const;
    void NoteBox(const TShpBox& stored);

    TStream& stream_;
    TScratchTable& table_;
    TShpHeader header_;
    std::int64_t size_ = 0;
    std::int64_t next_ = kShpHeaderSize;
    bool ended_ = false;
    bool endedDamaged_ = false;  // the reading ended at a damaged record
    bool damaged_ = false;
    bool wideObject_ = false;
    bool anyTypeRead_ = false;
    std::int32_t typeNotRead_ = 0;
    std::int32_t recordsNotRead_ = 0;
    mutable bool notDegrees_ = false;
    // The part starts of the current record, and a block of its points read ahead.
    std::vector<std::int32_t> starts_;
    std::vector<std::uint8_t> points_;
    std::int64_t pointsBase_ = 0;    // file offset of the record's point 0
    std::int64_t pointCount_ = 0;    // the record's points
    std::int64_t blockFirst_ = 0;    // index of the first point held
    std::int64_t blockCount_ = 0;    // points held
};

}  // namespace vyn
