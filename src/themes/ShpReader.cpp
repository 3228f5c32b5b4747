#include "themes/ShpReader.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "themes/Laea.h"
#include "themes/Tdwg.h"

namespace vyn {

namespace {

// Points read ahead at a time: 64 KiB.
constexpr std::int64_t kPointBlock = 4096;

std::int32_t LittleInt32(const std::uint8_t* b) {
    return static_cast<std::int32_t>(std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 |
                                     std::uint32_t(b[3]) << 24);
}

std::int32_t BigInt32(const std::uint8_t* b) {
    return static_cast<std::int32_t>(std::uint32_t(b[3]) | std::uint32_t(b[2]) << 8 | std::uint32_t(b[1]) << 16 |
                                     std::uint32_t(b[0]) << 24);
}

double LittleDouble(const std::uint8_t* b) {
    std::uint64_t u = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&u, b, 8);
    } else {
        for (int i = 7; i >= 0; --i) u = u << 8 | b[i];
    }
    return std::bit_cast<double>(u);
}

// Degrees to micro-degrees as ToMicro takes them, for |micro| below 2^31: adding and taking
// away 1.5 x 2^52 rounds to a whole number in the current rounding mode, as nearbyint does,
// without a library call.
inline std::int32_t MicroOf(double degrees) {
    constexpr double kRound = 6755399441055744.0;
    const double v = degrees * 1000000.0;
    return static_cast<std::int32_t>((v + kRound) - kRound);
}

TShpBox ReadBox(const std::uint8_t* b) {
    return {LittleDouble(b), LittleDouble(b + 8), LittleDouble(b + 16), LittleDouble(b + 24)};
}

double Wrap(double x) { return WrapLongitude(x); }

}  // namespace

std::int32_t ShpPlainType(std::int32_t t) {
    switch (t) {
        case kShpPoint:
        case kShpPointZ:
        case kShpPointM: return kShpPoint;
        case kShpPolyLine:
        case kShpPolyLineZ:
        case kShpPolyLineM: return kShpPolyLine;
        case kShpPolygon:
        case kShpPolygonZ:
        case kShpPolygonM: return kShpPolygon;
        case kShpMultiPoint:
        case kShpMultiPointZ:
        case kShpMultiPointM: return kShpMultiPoint;
        default: return kShpNull;
    }
}

bool ShpHasZ(std::int32_t t) {
    return t == kShpPointZ || t == kShpPolyLineZ || t == kShpPolygonZ || t == kShpMultiPointZ;
}

std::string ShpTypeNotRead(std::int32_t t) {
    const std::string number = "shape type " + std::to_string(t);
    return (t == kShpMultiPatch ? "its shapes are multipatches (" + number + ")" : "its shapes are of " + number) +
           ", which the map does not read";
}

std::string ShpRecordsNotRead(std::int32_t count, std::int32_t t) {
    const bool one = count == 1;
    const std::string number = "shape type " + std::to_string(t);
    return std::to_string(count) + (one ? " record is " : " records are ") +
           (t == kShpMultiPatch ? std::string(one ? "a multipatch (" : "multipatches (") + number + ")" : "of " + number) +
           ", which the map does not read, and " + (one ? "is" : "are") + " shown empty";
}

// Degree files written by other software carry rounding in their boxes (a world file ending at
// 180.00000000000006): so little beyond 360 is still degrees.
constexpr double kDegreeSlack = 1e-6;

bool IsProjectedBox(const TShpBox& box) {
    return box.Xmax - box.Xmin > 360 + kDegreeSlack || box.Ymax - box.Ymin > 360 + kDegreeSlack;
}

TShpBox LaeaBoxInDegrees(const TShpBox& m) {
    TShpBox d;
    bool any = false;
    const auto grow = [&](double x, double y) {
        double lon = 0, lat = 0;
        if (!LaeaInverse(x, y, lon, lat)) return;
        if (!any) {
            d = {lon, lat, lon, lat};
            any = true;
            return;
        }
        d.Xmin = std::min(d.Xmin, lon);
        d.Xmax = std::max(d.Xmax, lon);
        d.Ymin = std::min(d.Ymin, lat);
        d.Ymax = std::max(d.Ymax, lat);
    };
    grow(m.Xmin, m.Ymin);
    grow(m.Xmin, m.Ymax);
    grow(m.Xmax, m.Ymax);
    grow(m.Xmax, m.Ymin);
    // The sides of the rectangle are curves in degrees: a parallel's or meridian's extreme can lie
    // between the corners, on any of the four sides.
    for (int i = 0; i <= 100; ++i) {
        const double y = m.Ymin + (m.Ymax - m.Ymin) * i / 100;
        const double x = m.Xmin + (m.Xmax - m.Xmin) * i / 100;
        grow(m.Xmin, y);
        grow(m.Xmax, y);
        grow(x, m.Ymin);
        grow(x, m.Ymax);
    }
    return any ? d : m;
}

bool IsDatelineBox(const TShpBox& d) {
    // A box reaching both -180 and 180 is a whole-world file, whose data is split at the 180th
    // meridian as world data is: shifting its eastern half below -180 would tear every shape that
    // crosses longitude 0.
    if (d.Xmin <= -180 + kDegreeSlack && d.Xmax >= 180 - kDegreeSlack) return false;
    const double s = d.Xmax - d.Xmin;
    const double a = Wrap(d.Xmax);
    const double b = Wrap(d.Xmin);
    return a > b ? a - b < s : b - a < s;
}

bool IsDatelineFile(const TShpBox& degrees, bool wideObject) { return wideObject && IsDatelineBox(degrees); }

TShpBox DatelineShifted(const TShpBox& d) {
    TShpBox r = d;
    if (d.Xmin > 0) {
        r.Xmin = d.Xmin - 360;
        r.Xmax = d.Xmax - 360;
    } else if (d.Xmax > 0) {
        r.Xmin = std::min(d.Xmin, -360.0);
        r.Xmax = 0;
    }
    return r;
}

TMicroExtents ToMicroExtents(const TShpBox& d) {
    return {ToMicro(d.Xmin), ToMicro(d.Ymin), ToMicro(d.Xmax), ToMicro(d.Ymax)};
}

// ---- TShpReader -----------------------------------------------------------------------------------

TShpReader::TShpReader(TStream& stream, TScratchTable& table) : stream_(stream), table_(table) {}

bool TShpReader::ReadAt(std::int64_t offset, void* buffer, std::int64_t count) {
    return stream_.Seek(offset, soFromBeginning) == offset && stream_.Read(buffer, count) == count;
}

bool TShpReader::ReadHeader() {
    size_ = stream_.Size();
    next_ = kShpHeaderSize;
    std::uint8_t b[kShpHeaderSize];
    if (size_ < kShpHeaderSize || !ReadAt(0, b, kShpHeaderSize)) {
        ended_ = true;
        return false;
    }
    header_.Length = 2 * std::int64_t(BigInt32(b + 24));
    header_.Box = ReadBox(b + 36);
    header_.Projected = IsProjectedBox(header_.Box);
    header_.Degrees = header_.Projected ? LaeaBoxInDegrees(header_.Box) : header_.Box;
    ended_ = false;
    notDegrees_ = false;
    // The box of a file that holds records bounds its points: one beyond micro-degrees tells that
    // the file is in other units before any record is read. (An empty file's box says nothing.)
    const TShpBox& d = header_.Degrees;
    if (size_ > kShpHeaderSize && !(IsMicroDegrees(d.Xmin) && IsMicroDegrees(d.Ymin) && IsMicroDegrees(d.Xmax) &&
                                     IsMicroDegrees(d.Ymax)))
        ended_ = notDegrees_ = true;
    return true;
}

TIntPoint TShpReader::Convert(double x, double y) const {
    if (header_.Projected) LaeaInverse(x, y, x, y);
    if (Dateline) x = Wrap(x);
    if (!IsMicroDegrees(x) || !IsMicroDegrees(y)) {
        notDegrees_ = true;
        return {1, 1};
    }
    return {ToMicro(x), ToMicro(y)};
}

void TShpReader::NoteBox(const TShpBox& stored) {
    if (wideObject_) return;
    double west = stored.Xmin, east = stored.Xmax;
    if (header_.Projected) {
        west = 180;
        east = -180;
        for (const auto& [x, y] : {std::pair{stored.Xmin, stored.Ymin}, std::pair{stored.Xmin, stored.Ymax},
                                   std::pair{stored.Xmax, stored.Ymin}, std::pair{stored.Xmax, stored.Ymax}}) {
            double lon = 0, lat = 0;
            if (!LaeaInverse(x, y, lon, lat)) continue;
            west = std::min(west, lon);
            east = std::max(east, lon);
        }
    }
    wideObject_ = east - west > 180;
}

bool TShpReader::OutsideView(const TShpBox& stored) const {
    if (!View || header_.Projected) return false;
    const TShpBox b = Dateline ? DatelineShifted(stored) : stored;
    return b.Xmax < View->Xmin || b.Xmin > View->Xmax || b.Ymax < View->Ymin || b.Ymin > View->Ymax;
}

TShpRead TShpReader::Next(TShpRecord& record) {
    // A record passed over as damaged also sets damaged_, so the end keeps its own answer.
    if (ended_) return notDegrees_ ? TShpRead::NotDegrees : endedDamaged_ ? TShpRead::Damaged : TShpRead::End;
    const std::int64_t offset = next_;
    if (offset >= size_) {
        ended_ = true;
        return TShpRead::End;
    }
    record = TShpRecord();
    record.Offset = offset;
    // The record header and the shape type.
    std::uint8_t head[12];
    const std::int64_t content = size_ - offset >= 12 && ReadAt(offset, head, 12) ? 2 * std::int64_t(BigInt32(head + 4)) : -1;
    // The content holds the shape type at least, and all of it is in the file; the next record
    // then starts past this one.
    if (content < 4 || content > size_ - offset - 8) {
        ended_ = endedDamaged_ = damaged_ = true;
        return TShpRead::Damaged;
    }
    next_ = offset + 8 + content;
    record.ShapeType = LittleInt32(head + 8);
    NoteType(record.ShapeType);
    const std::int32_t plain = ShpPlainType(record.ShapeType);
    if (!Geometry) {
        // The scan learns whether an object spans the meridian from the record's box alone.
        std::uint8_t box[32];
        if ((plain == kShpPolyLine || plain == kShpPolygon) && content >= 44 && ReadAt(offset + 12, box, 32))
            NoteBox(ReadBox(box));
        return TShpRead::Record;
    }

    bool sound = true;
    switch (plain) {
        case kShpPoint: {
            std::uint8_t b[16];
            sound = content >= (ShpHasZ(record.ShapeType) ? 28 : 20) && ReadAt(offset + 12, b, 16);
            if (sound) {
                table_.Clear();
                table_.AddPoint(Convert(LittleDouble(b), LittleDouble(b + 8)));
                record.Kind = kDwgPoints;
            }
            break;
        }
        case kShpPolyLine:
        case kShpPolygon:
            sound = ReadParts(offset, content, record);
            break;
        case kShpMultiPoint:
            sound = ReadMultiPoint(offset, content, record);
            break;
        default:  // null, and every type not read
            break;
    }
    if (notDegrees_) {
        record.Kind = 0;
        table_.Clear();
        ended_ = true;
        return TShpRead::NotDegrees;
    }
    if (!sound) {
        record.Kind = 0;
        record.Damaged = damaged_ = true;
        table_.Clear();
    }
    return TShpRead::Record;
}

bool TShpReader::ReadParts(std::int64_t offset, std::int64_t content, TShpRecord& record) {
    // Box, part count p and point count m after the shape type.
    std::uint8_t b[40];
    if (content < 44 || !ReadAt(offset + 12, b, 40)) return false;
    const std::int64_t p = LittleInt32(b + 32);
    const std::int64_t m = LittleInt32(b + 36);
    const std::int64_t z = ShpHasZ(record.ShapeType) ? 16 + 8 * m : 0;
    if (p < 0 || m < 0 || 44 + 4 * p + 16 * m + z > content) return false;
    NoteBox(ReadBox(b));
    if (OutsideView(ReadBox(b))) {
        record.Culled = true;
        return true;
    }
    // The part starts: p of them are in the record, so the allocation is bounded by the file.
    starts_.resize(std::size_t(p));
    if (p && !ReadAt(offset + 52, starts_.data(), 4 * p)) return false;
    std::int64_t previous = 0;
    for (std::int32_t& s : starts_) {
        s = LittleInt32(reinterpret_cast<const std::uint8_t*>(&s));
        if (s < previous || s > m) return false;
        previous = s;
    }
    pointsBase_ = offset + 52 + 4 * p;
    pointCount_ = m;
    blockFirst_ = blockCount_ = 0;

    table_.Clear();
    for (std::size_t j = 0; j < starts_.size() && !table_.Cut(); ++j) {
        const std::int64_t first = starts_[j];
        const std::int64_t end = j + 1 < starts_.size() ? starts_[j + 1] : m;
        if (end - first <= 0) continue;
        table_.BeginPart();
        for (std::int64_t i = first; i < end && !table_.Cut();) {
            // The points of the part that the block read ahead holds, in one run.
            const std::uint8_t* b = nullptr;
            std::int64_t n = 0;
            if (!PointsFrom(i, b, n)) return false;
            n = std::min(n, end - i);
            const bool plain = !header_.Projected && !Dateline;
            // Converted straight into the table's room for them (a table cut short takes fewer).
            for (TIntPoint& to : table_.Extend(n)) {
                const double x = LittleDouble(b), y = LittleDouble(b + 8);
                to = plain && IsMicroDegrees(x) && IsMicroDegrees(y) ? TIntPoint{MicroOf(x), MicroOf(y)} : Convert(x, y);
                b += 16;
            }
            i += n;
        }
        if (end - first == 1) table_.DropPart();
    }
    record.Kind = ShpPlainType(record.ShapeType) == kShpPolygon ? kDwgRegion : kDwgPolyline;
    return true;
}

bool TShpReader::ReadMultiPoint(std::int64_t offset, std::int64_t content, TShpRecord& record) {
    // Box and point count n after the shape type, then the n points.
    std::uint8_t b[36];
    if (content < 40 || !ReadAt(offset + 12, b, 36)) return false;
    const std::int64_t n = LittleInt32(b + 32);
    const std::int64_t z = ShpHasZ(record.ShapeType) ? 16 + 8 * n : 0;
    if (n < 0 || 40 + 16 * n + z > content) return false;
    if (n == 0) return true;  // no object; the record keeps its place
    pointsBase_ = offset + 48;
    pointCount_ = n;
    blockFirst_ = blockCount_ = 0;
    table_.Clear();
    for (std::int64_t i = 0; i < n && !table_.Cut();) {
        const std::uint8_t* p = nullptr;
        std::int64_t run = 0;
        if (!PointsFrom(i, p, run)) return false;
        for (TIntPoint& to : table_.Extend(run)) {
            to = Convert(LittleDouble(p), LittleDouble(p + 8));
            p += 16;
        }
        i += run;
    }
    record.Kind = kDwgPoints;
    return true;
}

void TShpReader::NoteType(std::int32_t shapeType) {
    if (ShpPlainType(shapeType) != kShpNull)
        anyTypeRead_ = true;
    else if (shapeType != kShpNull) {
        if (typeNotRead_ == 0) typeNotRead_ = shapeType;
        ++recordsNotRead_;
    }
}

bool TShpReader::PointsFrom(std::int64_t i, const std::uint8_t*& b, std::int64_t& n) {
    if (i < blockFirst_ || i >= blockFirst_ + blockCount_) {
        const std::int64_t count = std::min(kPointBlock, pointCount_ - i);
        points_.resize(std::size_t(16 * count));
        if (!ReadAt(pointsBase_ + 16 * i, points_.data(), 16 * count)) return false;
        blockFirst_ = i;
        blockCount_ = count;
    }
    b = points_.data() + 16 * (i - blockFirst_);
    n = blockFirst_ + blockCount_ - i;
    return true;
}

}  // namespace vyn
