#pragma once
// Byte streams in the manner of the VCL: TStream, a file stream, a memory stream and a file
// stream that replaces its target only when committed. Positions and sizes are 64-bit.
//
// Read returns the number of bytes actually delivered (fewer at the end of the data, 0 on an error)
// and never raises; ReadBuffer and WriteBuffer raise when they cannot move every byte.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/ansi.h"
#include "platform/core/big_buffer.h"
#include "platform/core/exceptions.h"

namespace vyn {

// Seek origins.
enum : int { soFromBeginning = 0, soFromCurrent = 1, soFromEnd = 2 };

// File open modes: the access in the low four bits, sharing in the next four. Sharing is accepted
// and ignored (the file system does not enforce it).
enum : std::uint16_t {
    fmOpenRead = 0x0000, fmOpenWrite = 0x0001, fmOpenReadWrite = 0x0002,
    fmShareCompat = 0x0000, fmShareExclusive = 0x0010, fmShareDenyWrite = 0x0020,
    fmShareDenyRead = 0x0030, fmShareDenyNone = 0x0040,
    fmCreate = 0xFF00  // create, or empty an existing file; opened for reading and writing
};

class TStream {
public:
    virtual ~TStream() = default;
    TStream() = default;
    TStream(const TStream&) = delete;
    TStream& operator=(const TStream&) = delete;

    // count <= 0 moves nothing.
    virtual std::int64_t Read(void* buffer, std::int64_t count) = 0;
    virtual std::int64_t Write(const void* buffer, std::int64_t count) = 0;
    // The new position, or -1 (position unchanged) when it would be negative or the seek fails.
    virtual std::int64_t Seek(std::int64_t offset, int origin) = 0;
    virtual std::int64_t Size();

    std::int64_t Position() { return Seek(0, soFromCurrent); }
    void SetPosition(std::int64_t pos) { Seek(pos, soFromBeginning); }

    void ReadBuffer(void* buffer, std::int64_t count);         // EReadError when short
    void WriteBuffer(const void* buffer, std::int64_t count);  // EWriteError when short
    void WriteString(std::string_view bytes) { WriteBuffer(bytes.data(), std::int64_t(bytes.size())); }
    // Copies count bytes from source's position (all of source from its start when count is 0);
    // returns the number copied; EReadError/EWriteError when fewer could be moved.
    std::int64_t CopyFrom(TStream& source, std::int64_t count);
};

// One state of a file: which file it is, its size and the times of its last writes (nanoseconds).
// Two equal stamps of a file taken at different times say that it was not written in between.
struct TFileStamp {
    std::uint64_t Device = 0;
    std::uint64_t Inode = 0;
    std::int64_t Size = -1;  // -1: no stamp taken
    std::int64_t Modified = 0;
    std::int64_t Changed = 0;
    friend bool operator==(const TFileStamp&, const TFileStamp&) = default;
};

// A stream over an open file descriptor, owned and closed by the stream.
class THandleStream : public TStream {
public:
    ~THandleStream() override;
    // The stamp of the open file; none (Size -1) when it cannot be had.
    TFileStamp Stamp() const;
    std::int64_t Read(void* buffer, std::int64_t count) override;
    std::int64_t Write(const void* buffer, std::int64_t count) override;
    std::int64_t Seek(std::int64_t offset, int origin) override;
    std::int64_t Size() override;
    // Truncates or extends the file; false on failure.
    bool SetSize(std::int64_t size);
    // Reads up to count bytes from the file's offset `at`, leaving the position as it was; the
    // bytes read (0 at the end, on an error or a negative offset).
    std::int64_t ReadAt(std::int64_t at, void* buffer, std::int64_t count);

protected:
    THandleStream() = default;
    void CloseHandle();
    int fd_ = -1;
};

// A file opened with a mode above. The name goes through NativePath (case-insensitive lookup,
// '\' separators). A file that cannot be opened raises EFOpenError, one that cannot be created
// EFCreateError, each naming the file. Directories are refused.
// fmCreate empties an existing file at once: writers of the system's own files use TSafeFileStream.
class TFileStream : public THandleStream {
public:
    TFileStream(std::string_view fileName, std::uint16_t mode);
    const AnsiString& FileName() const { return fileName_; }
    std::uint16_t Mode() const { return mode_; }

private:
    AnsiString fileName_;
    std::uint16_t mode_;
};

// Writes into a temporary file beside the target; Commit flushes it to disk and renames it over
// the target. Destroyed without Commit (an error on the way), it removes the temporary file and
// leaves the target untouched. Raises EFCreateError when the name names no file (empty, a folder),
// when the target exists and is read-only (no write bit, or not writable by this process), or
// when the temporary file cannot be made.
class TSafeFileStream : public THandleStream {
public:
    explicit TSafeFileStream(std::string_view fileName);
    ~TSafeFileStream() override;
    // Flushes the temporary file to disk and closes it, without touching the target: a writer of
    // several files flushes them all before it commits any, so that a full disk leaves every
    // target as it was. EWriteError when the data cannot be flushed (the temporary file is gone).
    void Flush();
    // Flush (unless done), then the rename over the target. EWriteError when the data cannot be
    // flushed or the rename fails (the target is then as it was).
    void Commit();
    const AnsiString& FileName() const { return fileName_; }

private:
    AnsiString fileName_;
    std::string target_;  // native
    std::string temp_;    // native; empty once committed or removed
};

// A growable byte buffer. Seeking past the end is allowed; a write there fills the gap with zeros.
// A buffer of 2 MB or more is mapped on its own (big_buffer.h): a decoded picture held here costs
// one fault per 2 MB when it is first written.
class TMemoryStream : public TStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::string_view bytes);
    std::int64_t Read(void* buffer, std::int64_t count) override;
    std::int64_t Write(const void* buffer, std::int64_t count) override;  // 0 when memory runs out
    std::int64_t Seek(std::int64_t offset, int origin) override;
    std::int64_t Size() override { return std::int64_t(data_.size()); }

    void SetSize(std::int64_t size);  // the position is kept (it may lie past the new end); new bytes are 0
    void Clear();                     // size and position 0
    // Replaces the contents by `size` bytes that the caller is to write, every one of them (they
    // are not zeroed first); position 0. Nullptr, and the stream empty, when the memory cannot be
    // had.
    std::uint8_t* Allot(std::int64_t size);
    const std::uint8_t* Memory() const { return data_.data(); }
    std::uint8_t* Memory() { return data_.data(); }
    std::vector<std::uint8_t> Bytes() const { return {data_.begin(), data_.end()}; }  // a copy
    std::string_view View() const {
        return {reinterpret_cast<const char*>(data_.data()), data_.size()};
    }

    // Replaces the contents by the whole source (from its start) or file, read straight into
    // place; position 0. LoadFromFile raises as ReadFileBytes does.
    void LoadFromStream(TStream& source);
    void LoadFromFile(std::string_view fileName, std::int64_t maxBytes = std::int64_t(1) << 31);
    void SaveToStream(TStream& target) const;
    void SaveToFile(std::string_view fileName) const;  // atomically, as SaveFileAtomic

private:
    std::vector<std::uint8_t, UnfilledBigBufferAllocator<std::uint8_t>> data_;
    std::int64_t pos_ = 0;
};

// Passes every call on to another stream (not owned) and counts them, so tests can hold readers
// to the number of reads and seeks they promise.
class TCountingStream : public TStream {
public:
    explicit TCountingStream(TStream& inner) : inner_(inner) {}
    std::int64_t Read(void* buffer, std::int64_t count) override {
        ++reads;
        const std::int64_t n = inner_.Read(buffer, count);
        bytesRead += n;
        return n;
    }
    std::int64_t Write(const void* buffer, std::int64_t count) override {
        ++writes;
        return inner_.Write(buffer, count);
    }
    std::int64_t Seek(std::int64_t offset, int origin) override {
        ++seeks;
        return inner_.Seek(offset, origin);
    }
    std::int64_t Size() override { return inner_.Size(); }
    void ResetCounts() { reads = writes = seeks = bytesRead = 0; }

    std::int64_t reads = 0, writes = 0, seeks = 0, bytesRead = 0;

private:
    TStream& inner_;
};

}  // namespace vyn
