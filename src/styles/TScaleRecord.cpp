// The view record: the text form of one view, written and read by the view itself. The views list
// embeds one record per named view in its SCALEMGR block.
#include <cmath>

#include "styles/TScale.h"
#include "styles/TextLines.h"

namespace vyn {

namespace {

constexpr double MicroPerDegree = 1000000.0;

// Trimmed of characters of code 32 or less at both ends.
std::string_view TrimView(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= 32) ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= 32) --e;
    return s.substr(b, e - b);
}

// One line's key and value: split at the first ':', else at the first '=', else all key.
void SplitRecordLine(std::string_view line, std::string_view& key, std::string_view& value) {
    std::size_t at = line.find(':');
    if (at == std::string_view::npos) at = line.find('=');
    if (at == std::string_view::npos) {
        key = TrimView(line);
        value = {};
        return;
    }
    key = TrimView(line.substr(0, at));
    value = TrimView(line.substr(at + 1));
}

// A number line that must not be cut: a cut number would read back as another value.
void WriteNumberLine(TStream& stream, std::string_view key, double value) {
    const AnsiString text = AnsiString(key) + FloatField(value);
    if (text.size() > kMaxWrittenLine) throw EWriteError("The view's values do not fit on a line");
    WriteTextLine(stream, text);
}

}  // namespace

void TScale::SaveToStream(TStream& stream) const {
    WriteKeyValueLine(stream, "SCALE:", CleanLineName(Name, kMaxViewName));
    WriteNumberLine(stream, "  X:", CenterX / MicroPerDegree);
    WriteNumberLine(stream, "  Y:", CenterY / MicroPerDegree);
    WriteNumberLine(stream, "  M:", GetScale());
    WriteTextLine(stream, "END");
}

void TScale::LoadFromStream(TStream& stream) {
    while (stream.Position() < stream.Size()) {
        const AnsiString line = ReadCleanLine(stream);
        std::string_view key, value;
        SplitRecordLine(line, key, value);
        if (key.empty()) continue;
        if (key == "SCALE") {
            Name = CleanLineName(value, kMaxViewName);
        } else if (key == "X" || key == "Y") {
            const double v = StrToFloatVal(value) * MicroPerDegree;
            if (!std::isfinite(v)) continue;
            (key == "X" ? CenterX : CenterY) = SafeRound(v);
        } else if (key == "M") {
            const double miles = StrToFloatVal(value);
            // 0 or less would mean the largest zoom there is; such a record names no view.
            if (std::isfinite(miles) && miles > 0) SetScale(miles);
        } else if (key == "END") {
            return;
        }
    }
}

}  // namespace vyn
