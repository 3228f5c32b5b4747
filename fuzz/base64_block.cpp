// Base64 blocks (the bitmap blocks of text files) through DecodeBase64Block, from a memory
// stream into a memory stream. Whatever a block decodes to must come back unchanged through
// EncodeBase64Block and DecodeBase64Block.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_check.h"
#include "platform/core/stream.h"
#include "styles/TextLines.h"

using namespace vyn;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TMemoryStream source(std::string_view(reinterpret_cast<const char*>(data), size));
    TMemoryStream decoded;
    DecodeBase64Block(source, decoded);
    VYN_FUZZ_REQUIRE(source.Position() >= 0 && source.Position() <= source.Size());
    // Four characters give at most three bytes; the length group gives none.
    VYN_FUZZ_REQUIRE(decoded.Size() <= std::int64_t(size) * 3 / 4 + 3);

    TMemoryStream block;
    decoded.SetPosition(0);
    const int indent = 1 + int(size % 3);
    EncodeBase64Block(decoded, block, indent);
    block.SetPosition(0);
    TMemoryStream again;
    DecodeBase64Block(block, again);
    VYN_FUZZ_REQUIRE(again.View() == decoded.View());
    // With one TAB the length group spans the whole block, so all of it is read.
    if (indent == 1) VYN_FUZZ_REQUIRE(block.Position() == block.Size());
    return 0;
}
