// The view record: the text form of one view, written and read by the view itself. The views list
// embeds one record per named view in its SCALEMGR block.
#include <cmath>

#include "styles/TScale.h"
#include "styles/TextLines.h"

namespace vyn {

namespace {

constexpr double MicroPerDegree = 1000000.0;

// The name line is free text: read whole, so that "//" in a name is part of it.
bool IsViewNameLine(std::string_view line) { return SplitLineKey(line) == "SCALE"; }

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
    WriteNumberLine(stream, "  M:", ZoomScale());
    WriteTextLine(stream, "END");
}

bool TScale::LoadFromStream(TStream& stream) {
    bool placed = true;
    while (stream.Position() < stream.Size()) {
        const AnsiString line = ReadCleanLine(stream, IsViewNameLine);
        std::string_view value;
        const std::string_view key = SplitLineKey(line, &value);
        if (key.empty()) continue;
        if (key == "SCALE") {
            Name = CleanLineName(value, kMaxViewName);
        } else if (key == "X" || key == "Y") {
            const double v = StrToFloatVal(value) * MicroPerDegree;
            if (!InMicroRange(v)) {
                placed = false;
                continue;
            }
            (key == "X" ? CenterX : CenterY) = SafeRound(v);
        } else if (key == "M") {
            const double miles = StrToFloatVal(value);
            // 0 or less would mean the largest zoom there is; such a record names no view.
            if (std::isfinite(miles) && miles > 0) SetScale(miles);
        } else if (key == "END") {
            break;
        }
    }
    // The centre lines may follow the scale: the view is brought inside the range once it is
    // whole, so that the lines' order does not change the view read.
    KeepInRange();
    return placed;
}

}  // namespace vyn
