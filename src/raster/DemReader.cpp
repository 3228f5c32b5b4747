#include "raster/DemReader.h"

#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "platform/core/files.h"
#include "platform/core/msgbox.h"
#include "platform/core/stream.h"

namespace vyn {

namespace {

constexpr std::int64_t kBlock = 1024;

std::string_view Trim(std::string_view s) {
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
    return s;
}

// The bounds of the last file whose header was read: a missing file answers them.
TMicroExtents& LastBounds() {
    static TMicroExtents bounds{};
    return bounds;
}

// Takes the next fixed-width field of either layout. At the end of the file it answers an empty
// field and stays at the end (End()), so every loop over fields stops there.
class TDemFields {
public:
    TDemFields(std::span<const std::uint8_t> bytes, bool blocked) : bytes_(bytes), blocked_(blocked) {}

    bool End() const { return end_; }

    std::string_view Next(std::int64_t n) {
        if (n <= 0 || end_) return {};
        if (blocked_) {
            // A field never straddles a block: one that would reach the block's end starts the
            // next block.
            if (p_ + n >= kBlock) {
                if (!NextBlock()) return {};
                p_ = 0;
            }
            const std::string_view field(reinterpret_cast<const char*>(bytes_.data() + blockStart_ + p_),
                                         std::size_t(n));
            p_ += n;
            return field;
        }
        // A field that starts with a line end is taken after it (LF, CR LF or CR alone).
        const std::int64_t size = std::int64_t(bytes_.size());
        if (pos_ < size && bytes_[std::size_t(pos_)] == '\r') ++pos_;
        if (pos_ < size && bytes_[std::size_t(pos_)] == '\n') ++pos_;
        if (pos_ + n > size) {
            end_ = true;
            pos_ = size;
            return {};
        }
        const std::string_view field(reinterpret_cast<const char*>(bytes_.data() + pos_), std::size_t(n));
        pos_ += n;
        return field;
    }

    void Skip(std::int64_t n) { Next(n); }

    // Blocked layout: the next field starts a new block (a profile record).
    void StartRecord() {
        if (blocked_) p_ = kBlock;
    }

private:
    bool NextBlock() {
        const std::int64_t next = started_ ? blockStart_ + kBlock : 0;
        if (next + kBlock > std::int64_t(bytes_.size())) {
            // The end of the file: one beep, then nothing more is read.
            MessageBeep(0);
            end_ = true;
            return false;
        }
        blockStart_ = next;
        started_ = true;
        return true;
    }

    std::span<const std::uint8_t> bytes_;
    bool blocked_;
    bool end_ = false;
    bool started_ = false;
    std::int64_t blockStart_ = 0;
    std::int64_t p_ = kBlock;  // position in the block; at the end, so the first field reads block 0
    std::int64_t pos_ = 0;     // line layout: position in the file
};

}  // namespace

std::int32_t ParseDemInt(std::string_view text) {
    text = Trim(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    std::int64_t v = 0;
    for (const char ch : text) {
        if (ch < '0' || ch > '9') break;
        v = v * 10 + (ch - '0');
        if (v > 2147483648LL) v = 2147483648LL;
    }
    if (negative) v = -v;
    if (v > 2147483647LL) v = 2147483647LL;
    return std::int32_t(v);
}

double ParseDemReal(std::string_view text) {
    std::string s(Trim(text));
    if (const std::size_t d = s.find('D'); d != std::string::npos) s[d] = 'E';
    std::size_t start = 0;
    bool negative = false;
    if (start < s.size() && (s[start] == '-' || s[start] == '+')) {
        negative = s[start] == '-';
        ++start;
    }
    // A number starts with a digit or a point; "INF" and "NAN" are no numbers here.
    if (start >= s.size() || !((s[start] >= '0' && s[start] <= '9') || s[start] == '.')) return 0;
    double v = 0;
    const auto result = std::from_chars(s.data() + start, s.data() + s.size(), v);
    if (result.ec != std::errc() || !std::isfinite(v)) return 0;
    return negative ? -v : v;
}

bool IsBlockedDemFile(std::string_view fileName) {
    try {
        TFileStream file(fileName, fmOpenRead | fmShareDenyNone);
        return file.Size() % kBlock == 0;
    } catch (...) {
        return false;
    }
}

std::unique_ptr<Dib> ReadDemBytes(std::span<const std::uint8_t> bytes, TMicroExtents& bounds) {
    TDemFields f(bytes, bytes.size() % kBlock == 0);

    // The A record.
    f.Skip(48);
    f.Skip(96);
    for (int i = 0; i < 4; ++i) f.Skip(6);   // level, pattern, reference system, zone
    for (int i = 0; i < 15; ++i) f.Skip(24);  // projection parameters
    const std::int32_t groundUnit = ParseDemInt(f.Next(6));
    f.Skip(6);  // elevation unit
    f.Skip(6);  // sides of the coverage polygon
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    for (int i = 0; i < 4; ++i) {
        const double x = ParseDemReal(f.Next(24));
        const double y = ParseDemReal(f.Next(24));
        if (i == 0) {
            minX = maxX = x;
            minY = maxY = y;
            continue;
        }
        if (x > maxX) maxX = x;
        if (x < minX) minX = x;
        if (y > maxY) maxY = y;
        if (y < minY) minY = y;
    }
    f.Skip(24);  // minimum elevation
    f.Skip(24);  // maximum elevation
    f.Skip(24);  // counterclockwise angle
    f.Skip(6);   // accuracy code
    const double resX = ParseDemReal(f.Next(12));
    const double resY = ParseDemReal(f.Next(12));
    f.Skip(12);  // resolution in Z
    f.Skip(6);   // number of rows
    const std::int32_t profiles = ParseDemInt(f.Next(6));
    if (f.End()) {
        bounds = LastBounds();
        return nullptr;
    }
    const double unit = groundUnit == 3 ? 3600.0 : 1.0;
    LastBounds() = {SafeRound(minX / unit * 1e6), SafeRound(minY / unit * 1e6), SafeRound(maxX / unit * 1e6),
                    SafeRound(maxY / unit * 1e6)};
    bounds = LastBounds();

    // The image size, from the resolution: checked before anything is allocated.
    if (!(resX > 0) || !(resY > 0)) return nullptr;
    const double wx = std::nearbyint((maxX - minX) / resX), hy = std::nearbyint((maxY - minY) / resY);
    if (!(wx >= 1) || !(hy >= 1) || wx > kMaxDemProfiles || hy + 1 > kMaxDemRows) return nullptr;
    const std::int32_t w = std::int32_t(wx), h = std::int32_t(hy);
    auto image = std::make_unique<Dib>();
    if (!image->allocate(w, h + 1, 16)) return nullptr;

    // The B records: profiles beyond the table are not read, and none beyond the end of the file.
    const std::int32_t count = profiles < 0 ? 0 : (profiles > kMaxDemProfiles ? kMaxDemProfiles : profiles);
    for (std::int32_t m = 0; m < count && !f.End(); ++m) {
        f.StartRecord();
        f.Skip(6);  // row identification
        f.Skip(6);  // column identification
        const std::int32_t points = ParseDemInt(f.Next(6));
        f.Skip(6);  // columns in the profile
        f.Skip(24);  // ground X of the first point
        const double y = ParseDemReal(f.Next(24));
        f.Skip(24);  // local datum elevation
        f.Skip(24);  // minimum elevation
        f.Skip(24);  // maximum elevation
        if (f.End()) break;
        const std::int32_t offset = maxY == minY ? 0 : SafeRound((y - minY) / (maxY - minY) * h);
        for (std::int32_t v = 0; v < points; ++v) {
            const std::string_view field = f.Next(6);
            if (f.End()) break;
            if (m >= w) continue;
            const std::int64_t r = std::int64_t(h) - 1 - v - offset;
            if (r < 0 || r >= h) continue;
            const std::uint16_t value = std::uint16_t(std::uint32_t(ParseDemInt(field)) & 0xFFFF);
            std::uint8_t* p = image->scanLine(std::int32_t(r)) + 2 * std::int64_t(m);
            p[0] = std::uint8_t(value & 0xFF);
            p[1] = std::uint8_t(value >> 8);
        }
    }
    return image;
}

std::unique_ptr<Dib> LoadDemBitmap(std::string_view fileName, TMicroExtents& bounds) {
    if (!FileExists(fileName)) {
        bounds = LastBounds();
        return nullptr;
    }
    std::vector<std::uint8_t> bytes;
    try {
        bytes = ReadFileBytes(fileName, kMaxDemFileBytes);
    } catch (...) {
        bounds = LastBounds();
        return nullptr;
    }
    return ReadDemBytes(bytes, bounds);
}

}  // namespace vyn
