#pragma once
// TXstream: the file stream the data-file readers read through. Opened for reading, it serves
// reads from one 4096-byte block of the file held in memory, so that readers fetching a byte at
// a time cost a system call only when the position leaves the block. Opened for writing, it is a
// plain file stream.
//
// Blocks come from a read-ahead window: a load that goes on where the window ends (reading
// forward) reads twice as much as the last one, up to MaxReadAhead bytes in one system call;
// any other load reads its block alone. Long reads take the whole blocks they cover straight
// from the file.
//
// File offsets are bytes. A read never delivers bytes from outside the file as it was when the
// window was read: reads at or past the end deliver nothing, and a file that shrinks while open
// gives short reads, never stale buffer contents. Negative positions are refused.
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/core/ansi.h"
#include "platform/core/stream.h"

namespace vyn {

class TXstream : public TFileStream {
public:
    static constexpr std::int64_t BlockSize = 4096;
    static constexpr std::int64_t MaxReadAhead = 64 * BlockSize;
    // ReadLine's longest result; the rest of a longer line is read and dropped.
    static constexpr std::size_t MaxLineLength = 255;

    // Opens the file as TFileStream does (EFOpenError when it cannot). The read-ahead block is used
    // when the mode asks for reading only (access bits 0, as fmOpenRead | fmShareDenyNone).
    TXstream(std::string_view fileName, std::uint16_t mode);

    std::int64_t Read(void* buffer, std::int64_t count) override;
    // Passed to the file unchanged (a stream opened for reading refuses it).
    std::int64_t Write(const void* buffer, std::int64_t count) override;
    // Origins soFromBeginning, soFromCurrent and soFromEnd, each with its offset. A position past
    // the end is allowed (reads there deliver nothing); a negative one is refused: -1 is returned
    // and the position is kept. Loads nothing: the next Read does.
    std::int64_t Seek(std::int64_t offset, int origin) override;
    // The size taken at open while reading ahead, else the file's current size.
    std::int64_t Size() override { return GetSize(); }

    std::int64_t GetPosition();
    std::int64_t GetSize();

    // The next line exactly as the file holds it, without its end: LF, CR LF or a CR alone ends a
    // line. No trimming; control characters are kept. Empty at the end of the file.
    AnsiString ReadLine();

    // The next line as ReadLine takes it, its first maxLength bytes kept in `line`, found in the
    // block held rather than byte by byte. False, with an empty line, at the end of the file.
    bool ReadLineInto(AnsiString& line, std::size_t maxLength);

    bool Cached() const { return cached_; }
    // The number of the block held (file offset div BlockSize), -1 when none is.
    std::int64_t BlockNo() const { return blockNo_; }

private:
    // Makes block `no` the one held; false when none of its bytes could be read.
    bool LoadBlock(std::int64_t no);
    // The bytes of the block from the position on, the block loaded when needed; empty at the
    // end of the file.
    std::string_view Held();

    bool cached_;
    std::int64_t blockNo_ = -1;
    std::int64_t blockStart_ = 0;
    std::int64_t blockLength_ = 0;  // bytes of the buffer read from the file
    std::int64_t position_ = 0;
    std::int64_t size_ = 0;
    const std::uint8_t* held_ = nullptr;  // the held block's bytes, inside the window
    std::vector<std::uint8_t> window_;    // the bytes of the last read from the file
    std::int64_t windowStart_ = 0;
    std::int64_t windowLength_ = 0;       // bytes of the window read from the file
    std::int64_t ahead_ = 0;              // the length of the last window read
};

}  // namespace vyn
