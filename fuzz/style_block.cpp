// Style blocks as theme, user-drawing and CAD files hold them: a "STYLE=" line starts a style,
// which reads the rest of its block (pen, brush, font and mark lines, base64 bitmap blocks)
// through TvynLayer::LoadFromStream from a memory stream. Every style read is then written
// and read back, so the writer meets whatever values the reader let in.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fuzz_check.h"
#include "fuzz_limits.h"
#include "platform/core/stream.h"
#include "platform/vcl/bitmap.h"
#include "styles/TextLines.h"
#include "styles/TvynLayer.h"
#include "styles/TvynStyles.h"

using namespace vyn;

namespace {

// Styles read from one input; a theme holds a few dozen.
constexpr std::int32_t kMaxStyles = 32;

bool SmallImage(const TVynBitmap& b) {
    return std::int64_t(b.Width()) * b.Height() <= fuzz::kFuzzMaxWrittenPixels;
}

void RoundTrip(const TvynLayer& style) {
    // Writing must succeed: an image too large for a text block (EWriteError) is far larger.
    if (!SmallImage(style.Brush()->Bitmap()) || !SmallImage(style.Mark()->Bitmap())) return;
    TMemoryStream saved;
    style.SaveToStream(saved);
    saved.SetPosition(0);
    const AnsiString first = ReadCleanLine(saved);
    VYN_FUZZ_REQUIRE(first.starts_with("STYLE="));
    TvynLayer again(style.ID());
    try {
        again.LoadFromStream(saved);
    } catch (const EInvalidGraphic&) {
        VYN_FUZZ_REQUIRE(!"a written bitmap block does not read back");
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TMemoryStream stream(std::string_view(reinterpret_cast<const char*>(data), size));
    TvynStyles list;
    while (stream.Position() < stream.Size() && list.Count() < kMaxStyles) {
        const std::int64_t before = stream.Position();
        const AnsiString line = ReadCleanLine(stream);
        VYN_FUZZ_REQUIRE(stream.Position() > before);
        if (!line.starts_with("STYLE=")) continue;
        TvynLayer* style = list.Add();
        try {
            style->LoadFromStream(stream);
        } catch (const EInvalidGraphic&) {
            // A damaged bitmap block: the owner drops the image and reads on.
        }
        RoundTrip(*style);
    }
    return 0;
}
