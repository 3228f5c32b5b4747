#pragma once
// Reading MIF files: the header (version, delimiter, coordinate system, columns) and the objects
// of the DATA section, one at a time, into the scratch point table. The theme operations on top
// of this are in MifTheme.h; the attribute side (the ".mid" file) is TMidLink.
//
// Kinds read: Point, Multipoint (n points: a point set), Line (x1 y1 x2 y2: a polyline of two
// points), Pline (n points in every version; "Pline Multiple n" sections), Region (n rings), Rect
// (x1 y1 x2 y2: a region of one closed ring round the box, from its south-west corner eastward)
// and Text. Every other object clause (Arc, Roundrect, Ellipse, Collection, None), and a
// Multipoint of no points, is read over and answered as a skipped object, so that the objects
// after it keep their ".mid" rows; the reader counts the arcs, rounded rectangles, ellipses and
// collections so read over (PassedOver), which lose their geometry. Clause words are recognised only
// as the first word of a line; style and option lines (Pen, Brush, Symbol, Smooth, Center, Font,
// ...) and anything else are passed over.
//
// Files are outside data. Lines are read whatever their end (CR LF, LF or CR alone) and used as
// their first 255 characters. Counts from the file drive no loop past the end of the file, and
// the scratch table's cut policy keeps every object within its bounds (an object that needs more
// keeps its beginning; its remaining lines are still read over). Coordinates are degrees in the
// file and micro-degrees once read (ToMicro), whatever the header's coordinate system says.
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/core/ansi.h"
#include "platform/core/stream.h"
#include "styles/Coordinates.h"
#include "themes/TScratchTable.h"

namespace vyn {

class TXstream;

// The longest MIF line used; the rest of a longer line is read and dropped.
constexpr std::size_t kMaxMifLine = 255;
// The longest column name kept in TMifColumn::Name (the whole name is kept in the name list).
constexpr std::size_t kMaxMifColumnName = 40;


// Reads the next line without its end (CR LF, LF or a CR alone), its first kMaxMifLine bytes kept.
// False, with an empty line, at the end of the stream.
bool ReadMifLine(TStream& stream, AnsiString& line);

// The leading integer of the text: blanks and TABs skipped, an optional sign, the digits up to
// the first other character; 0 when the text does not start with a number. A value beyond the
// 32-bit range saturates at its end of the range.
std::int32_t MifLeadingInt(std::string_view text);

// One column of the header, as the MID link reports it: the name's first kMaxMifColumnName
// characters (in UTF-8, as every name of the header), and the type letter with its width: Integer ('I', 4), Decimal, Date, DateTime
// ('8', 8), Char(n) ('C', n; 40 without a width), any other type (its upper-cased first letter,
// 0); a column line that names no type has type 0 and width 0.
struct TMifColumn {
    AnsiString Name;
    std::int32_t Width = 0;
    char Type = 0;
};

struct TMifHeader {
    std::int32_t Version = 250;  // 250 without a VERSION line
    char Delimiter = ',';        // the field separator of the ".mid" file
    AnsiString CoordSys;         // the CoordSys clause after its keyword, as written (not applied)
    // The code page of the file's texts (the ".mid" values, column names, text objects), from its
    // Charset clause: Windows-1252 without one or for a charset not known (codepage.h).
    int CodePage = 1252;
    std::vector<TMifColumn> Columns;
    std::vector<AnsiString> ColumnNames;  // whole names, in column order
    bool HasData = false;                 // the DATA line was found: objects follow
};

// Reads the header from the stream's position up to and including its DATA line (or to the end
// of the stream when there is none). Keywords are the first word of a trimmed line, in any letter
// case; the n lines after "COLUMNS n" are column lines whatever they hold, so a column named
// Version or Data is a column.
TMifHeader ReadMifHeader(TStream& stream);

// One object read from the DATA section; its points and parts are in the scratch table.
struct TMifObject {
    // kDwgPoints, kDwgPolyline, kDwgRegion or kDwgText (Tdwg.h), or 0 for a skipped object.
    std::uint8_t Kind = 0;
    // The object's clause word, upper-cased ("POINT", "LINE", ...).
    AnsiString Keyword;
    // A text object's text (in UTF-8, upper-cased, quotes kept) and rectangle in micro-degrees, its corners
    // ordered (Xmin <= Xmax, Ymin <= Ymax).
    AnsiString Text;
    TMicroExtents Rect{};
    // Byte position of the object's clause line in the stream.
    std::int64_t Offset = 0;
};

// Reads the objects of a MIF file one after the other. The stream (not owned) must stand just
// after the header's DATA line; the scratch table (not owned) receives each object's points.
class TMifObjectReader {
public:
    // `version` is the header's; no object is laid out differently in any version.
    TMifObjectReader(TStream& stream, std::int32_t version, TScratchTable& table);

    // Reads the next object: the table is cleared and filled with its points (a point set: plain
    // points; a polyline or region: one part per section or ring, a count of 0 or less giving a
    // part of no points). False at the end of the stream, from an object with a coordinate
    // beyond the range of micro-degrees on (NotDegrees), and from an object that the end of the
    // stream cuts short on (Cut): one whose counts ask for more lines than are left, whose clause
    // line (Pline, Region, Collection, Multipoint) ends the file without its line end, or whose
    // point or Line ends the file before its last Y. Such an object is dropped whole.
    bool Next(TMifObject& object);
    // The reading ended at a coordinate that is no degrees (a file in metres or feet).
    bool NotDegrees() const { return notDegrees_; }
    // The reading ended at an object that the end of the file cut short (a truncated file).
    bool Cut() const { return cut_; }
    // Reads the object whose clause line starts at `offset` (an Offset answered by Next).
    bool ReadAt(std::int64_t offset, TMifObject& object);
    // The code page of the text objects' texts (TMifHeader::CodePage); Windows-1252 until set.
    void SetCodePage(int codePage) { codePage_ = codePage; }
    // What the objects that Next read over without their geometry lost, in words ("2 objects (an
    // arc and an ellipse) are of kinds the map does not read, and are shown empty"); empty when
    // there were none. Arcs, rounded rectangles, ellipses and collections are read over.
    std::string PassedOver() const;

private:
    void ReadCoordinates(std::int64_t n);
    void ReadSections(std::int64_t n);
    void SkipCollection(std::int64_t n);
    void ReadText(std::string_view rest, TMifObject& object);
    // x1 y1 x2 y2 of a Line clause or a text's rectangle.
    void ReadTwoPoints(std::string_view s, TIntPoint& a, TIntPoint& b);
    // The next line, as ReadMifLine reads it (from the read-ahead block when the stream has one).
    bool Line(AnsiString& line);
    // The same for a line the object's counts ask for: its absence marks the object cut.
    bool Line(AnsiString& line, bool needed);
    // The stream stands at its end and its last byte is no line end: the line just read was cut.
    bool LastLineCut();

    TStream& stream_;
    TXstream* blocked_ = nullptr;  // the stream, when it reads ahead
    TScratchTable& table_;
    AnsiString line_;
    bool notDegrees_ = false;
    bool cut_ = false;
    int codePage_ = 1252;
    // The objects read over, by kind: arcs, rounded rectangles, ellipses, collections.
    std::int64_t passedOver_[4] = {0, 0, 0, 0};
};

}  // namespace vyn
