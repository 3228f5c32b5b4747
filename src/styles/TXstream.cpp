#include "styles/TXstream.h"

#include <algorithm>
#include <cstring>

namespace vyn {

// The handle TFileStream opened serves as the inner file: block loads and unbuffered calls go
// through TFileStream's own operations, never through the overrides below.

TXstream::TXstream(std::string_view fileName, std::uint16_t mode)
    : TFileStream(fileName, mode),
      cached_((mode & 0xFF00) != fmCreate && (mode & 0x000F) == fmOpenRead) {
    size_ = TFileStream::Size();
}

bool TXstream::LoadBlock(std::int64_t no) {
    blockNo_ = no;
    blockStart_ = no * BlockSize;
    blockLength_ = 0;
    const std::int64_t want = std::min(BlockSize, size_ - blockStart_);
    if (want > 0) {
        const std::int64_t windowEnd = windowStart_ + windowLength_;
        if (blockStart_ < windowStart_ || blockStart_ + want > windowEnd) {
            // One positional read: in this mode nothing else uses the handle's own position.
            const bool forward = windowLength_ > 0 && blockStart_ == windowEnd;
            ahead_ = forward ? std::min(2 * ahead_, MaxReadAhead) : BlockSize;
            const std::int64_t length = std::min(ahead_, size_ - blockStart_);
            if (window_.size() < std::size_t(length)) window_.resize(std::size_t(length));
            windowStart_ = blockStart_;
            windowLength_ = std::max<std::int64_t>(0, ReadAt(blockStart_, window_.data(), length));
        }
        blockLength_ = std::clamp<std::int64_t>(windowStart_ + windowLength_ - blockStart_, 0, want);
        held_ = window_.data() + (blockStart_ - windowStart_);
    }
    if (blockLength_ == 0) blockNo_ = -1;  // nothing held: the next read tries again
    return blockLength_ > 0;
}

std::int64_t TXstream::Read(void* buffer, std::int64_t count) {
    if (!cached_) return TFileStream::Read(buffer, count);
    if (count <= 0 || position_ < 0 || position_ >= size_) return 0;
    count = std::min(count, size_ - position_);
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::int64_t done = 0;
    while (done < count) {
        const std::int64_t no = position_ / BlockSize;
        if (no != blockNo_) {
            // Whole blocks that the read passes over from their first byte to their last go
            // straight to the caller in one read; the block where the read ends is loaded and
            // held as usual. What is delivered is the same.
            const std::int64_t last = (position_ + (count - done) - 1) / BlockSize;
            if (position_ == no * BlockSize && last > no) {
                const std::int64_t whole = (last - no) * BlockSize;
                const std::int64_t n = std::max<std::int64_t>(0, ReadAt(position_, out + done, whole));
                done += n;
                position_ += n;
                if (n < whole) break;  // the file was cut short since it was opened
                continue;
            }
            if (!LoadBlock(no)) break;
        }
        const std::int64_t offset = position_ - blockStart_;
        // Only bytes the last load actually read: a file cut short since it was opened ends the read.
        const std::int64_t n = std::min(count - done, blockLength_ - offset);
        if (n <= 0) break;
        std::memcpy(out + done, held_ + offset, std::size_t(n));
        done += n;
        position_ += n;
    }
    return done;
}

std::int64_t TXstream::Write(const void* buffer, std::int64_t count) { return TFileStream::Write(buffer, count); }

std::int64_t TXstream::Seek(std::int64_t offset, int origin) {
    if (!cached_) return TFileStream::Seek(offset, origin);
    std::int64_t base = 0;
    switch (origin) {
        case soFromBeginning: base = 0; break;
        case soFromCurrent: base = position_; break;
        case soFromEnd: base = TFileStream::Size(); break;
        default: return -1;
    }
    std::int64_t target = 0;
    if (__builtin_add_overflow(base, offset, &target) || target < 0) return -1;
    position_ = target;
    return position_;
}

std::int64_t TXstream::GetPosition() { return cached_ ? position_ : TFileStream::Seek(0, soFromCurrent); }

std::int64_t TXstream::GetSize() { return cached_ ? size_ : TFileStream::Size(); }

AnsiString TXstream::ReadLine() {
    AnsiString line;
    std::uint8_t c = 0;
    while (GetPosition() < GetSize() && Read(&c, 1) == 1) {
        if (c == '\n') break;
        if (c == '\r') {
            // A CR alone ends a line too: the byte after it is eaten only when it is the LF of a pair.
            std::uint8_t next = 0;
            if (GetPosition() < GetSize() && Read(&next, 1) == 1 && next != '\n') Seek(-1, soFromCurrent);
            break;
        }
        if (line.size() < MaxLineLength) line += char(c);
    }
    return line;
}

std::string_view TXstream::Held() {
    if (position_ < 0 || position_ >= size_) return {};
    const std::int64_t no = position_ / BlockSize;
    if (no != blockNo_ && !LoadBlock(no)) return {};
    const std::int64_t offset = position_ - blockStart_;
    if (offset >= blockLength_) return {};
    return {reinterpret_cast<const char*>(held_) + offset, std::size_t(blockLength_ - offset)};
}

bool TXstream::ReadLineInto(AnsiString& line, std::size_t maxLength) {
    line.clear();
    if (!cached_) {
        char c = 0;
        if (Read(&c, 1) != 1) return false;
        for (;;) {
            if (c == '\n') return true;
            if (c == '\r') {
                char next = 0;
                if (Read(&next, 1) == 1 && next != '\n') Seek(-1, soFromCurrent);
                return true;
            }
            if (line.size() < maxLength) line += c;
            if (Read(&c, 1) != 1) return true;
        }
    }
    std::string_view held = Held();
    if (held.empty()) return false;
    for (;;) {
        const char* p = held.data();
        const std::size_t n = held.size();
        const char* lf = static_cast<const char*>(std::memchr(p, '\n', n));
        const char* cr = static_cast<const char*>(std::memchr(p, '\r', lf ? std::size_t(lf - p) : n));
        const char* end = cr ? cr : lf;
        const std::size_t length = end ? std::size_t(end - p) : n;
        if (line.size() < maxLength) line.append(p, std::min(length, maxLength - line.size()));
        if (!end) {
            position_ += std::int64_t(n);
            held = Held();
            if (held.empty()) return true;  // the last line, without an end
            continue;
        }
        position_ += std::int64_t(length) + 1;
        // A CR alone ends a line too: the byte after it is eaten only when it is the LF of a pair.
        if (*end == '\r') {
            const std::string_view next = Held();
            if (!next.empty() && next.front() == '\n') ++position_;
        }
        return true;
    }
}

}  // namespace vyn
