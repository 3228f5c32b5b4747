/*
 * Checks the stream classes: TFileStream over real files in a fresh temporary directory,
 * TMemoryStream over a buffer that grows, and TCountingStream, which wraps another stream and
 * counts what goes through it. They share Seek with three origins, which returns -1 and keeps the
 * position on failure, and reads that come up short at the end. ReadBuffer and CopyFrom throw
 * EReadError when fewer bytes arrive than they ask for. Opening throws EFOpenError or
 * EFCreateError with the file's name in the message. Stamps taken from open files tell a file that
 * was written or replaced from one left alone.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/core/stream.h"

using namespace vyn;
namespace fs = std::filesystem;

namespace {
// Gives each test its own directory made by mkdtemp and removes it, with everything in it,
// afterwards.
class FileStreams : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X's in place, so the template must be a writable array.
        char tmpl[] = "/tmp/vyn_stream_XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string dir;
};
}  // namespace

TEST_F(FileStreams, OpenFailuresNameTheFile) {
    try {
        TFileStream s(dir + "/missing.shp", fmOpenRead | fmShareDenyNone);
        FAIL() << "opened a missing file";
    } catch (const EFOpenError& e) {
        EXPECT_NE(std::string(e.what()).find("missing.shp"), std::string::npos) << e.what();
    }
    // Opening or creating a directory as a file fails, and so does creating a file in a directory
    // that does not exist.
    EXPECT_THROW(TFileStream(dir, fmOpenRead), EFOpenError);
    EXPECT_THROW(TFileStream(dir, fmCreate), EFCreateError);
    EXPECT_THROW(TFileStream(dir + "/no/dir/x", fmCreate), EFCreateError);
}

TEST_F(FileStreams, ReadsAreShortAtTheEndAndSeeksUseOrigins) {
    {
        TFileStream w(dir + "/f.bin", fmCreate);
        w.WriteString("0123456789");
        EXPECT_EQ(w.Size(), 10);
    }
    // The name is given in upper case and still opens the file written as f.bin.
    TFileStream r(dir + "/F.BIN", fmOpenRead | fmShareDenyNone);
    EXPECT_EQ(r.Mode(), fmShareDenyNone);
    char buf[16] = {};
    EXPECT_EQ(r.Seek(7, soFromBeginning), 7);
    // From position 7 of a 10-byte file only 3 bytes remain, so Read returns 3 and then 0.
    EXPECT_EQ(r.Read(buf, 16), 3);
    EXPECT_EQ(std::string(buf, 3), "789");
    EXPECT_EQ(r.Read(buf, 16), 0);
    EXPECT_EQ(r.Seek(-4, soFromEnd), 6);
    EXPECT_EQ(r.Seek(2, soFromCurrent), 8);
    // A seek that would land before the start fails and leaves the position at 8.
    EXPECT_EQ(r.Seek(-100, soFromCurrent), -1);
    EXPECT_EQ(r.Position(), 8);
    EXPECT_EQ(r.Write("x", 1), 0);  // opened for reading only
    // From position 8 only two bytes remain, so a ReadBuffer of 5 cannot be filled and throws.
    EXPECT_THROW(r.ReadBuffer(buf, 5), EReadError);
    // Reads at an offset leave the position alone; short at the end, nothing before the start.
    EXPECT_EQ(r.Seek(1, soFromBeginning), 1);
    EXPECT_EQ(r.ReadAt(4, buf, 3), 3);
    EXPECT_EQ(std::string(buf, 3), "456");
    EXPECT_EQ(r.ReadAt(8, buf, 16), 2);
    EXPECT_EQ(std::string(buf, 2), "89");
    // Reading at the end or before the start gives 0, and the position set before these reads is
    // still 1.
    EXPECT_EQ(r.ReadAt(10, buf, 4), 0);
    EXPECT_EQ(r.ReadAt(-1, buf, 4), 0);
    EXPECT_EQ(r.Position(), 1);
}

TEST_F(FileStreams, PositionsBeyondFourGigabytes) {
    TFileStream w(dir + "/big", fmCreate);
    // Five gibibytes, past what 32 bits can hold, so the offsets must be 64 bits wide.
    const std::int64_t five = std::int64_t(5) << 30;
    ASSERT_TRUE(w.SetSize(five));  // sparse
    EXPECT_EQ(w.Size(), five);
    EXPECT_EQ(w.Seek(-1, soFromEnd), five - 1);
    w.WriteString("z");
    EXPECT_EQ(w.Seek(five - 1, soFromBeginning), five - 1);
    char c = 0;
    EXPECT_EQ(w.Read(&c, 1), 1);
    EXPECT_EQ(c, 'z');
}

TEST_F(FileStreams, StampsTellAFileWrittenOrReplacedFromOneLeftAlone) {
    const std::string name = dir + "/s.mif";
    { std::ofstream(name) << "Data\n"; }
    // Each stamp comes from a fresh read-only open, so it reflects the file as it is on disk.
    const auto stampOf = [&] { return TFileStream(name, fmOpenRead | fmShareDenyNone).Stamp(); };
    const TFileStamp first = stampOf();
    EXPECT_EQ(first.Size, 5);
    EXPECT_EQ(stampOf(), first);  // read again: the same
    {
        TFileStream s(name, fmOpenReadWrite);
        s.Seek(0, soFromEnd);
        s.WriteString("x");
        // The stamp differs after a write even while the writing stream is still open.
        EXPECT_NE(s.Stamp(), first);
    }
    const TFileStamp grown = stampOf();
    // Replaced by another file of the same size.
    { std::ofstream(name + ".new") << "Data\nx"; }
    // The replacement has the same 6 bytes as the grown file, so a stamp that still differs must
    // hold more than the size.
    fs::rename(name + ".new", name);
    const TFileStamp replaced = stampOf();
    EXPECT_EQ(replaced.Size, grown.Size);
    EXPECT_NE(replaced, grown);
}

TEST(MemoryStreams, SeekBackAndPatch) {
    TMemoryStream m;
    m.WriteString("\tAAAA\r\n");
    m.WriteString("data\r\n");
    // The position after both writes, 13 bytes in, to come back to after patching.
    const std::int64_t end = m.Position();
    m.SetPosition(1);
    // A write inside the data overwrites bytes in place and does not move the bytes after it.
    m.WriteString("ABCD");
    m.SetPosition(end);
    m.WriteString("!");
    EXPECT_EQ(m.View(), "\tABCD\r\ndata\r\n!");
    // The 13 bytes plus the '!' give 14.
    EXPECT_EQ(m.Size(), 14);
}

TEST(MemoryStreams, GapsEndsAndBadSeeks) {
    TMemoryStream m("abc");
    // A seek past the end is allowed, but a read there gives nothing.
    EXPECT_EQ(m.Seek(5, soFromBeginning), 5);
    char buf[4];
    EXPECT_EQ(m.Read(buf, 4), 0);  // past the end
    // Writing past the end fills the gap with zero bytes.
    m.WriteString("z");
    EXPECT_EQ(m.View(), std::string("abc\0\0z", 6));
    // A seek that would land before the start, or whose result overflows int64, fails and keeps
    // the position at 6.
    EXPECT_EQ(m.Seek(-7, soFromEnd), -1);
    EXPECT_EQ(m.Position(), 6);
    EXPECT_EQ(m.Seek(INT64_MAX, soFromCurrent), -1);
    // An absolute seek to INT64_MAX is accepted, but a write from there has no room and writes
    // nothing.
    EXPECT_EQ(m.Seek(INT64_MAX, soFromBeginning), INT64_MAX);
    EXPECT_EQ(m.Write("x", 1), 0);  // no room, no overflow
    m.SetPosition(1);
    EXPECT_EQ(m.Read(buf, 4), 4);
    EXPECT_EQ(std::string(buf, 4), std::string("bc\0\0", 4));
    // A negative count reads nothing.
    EXPECT_EQ(m.Read(buf, -1), 0);
}

TEST(MemoryStreams, CopyFromAndFiles) {
    TMemoryStream a("hello world");
    TMemoryStream b;
    a.SetPosition(6);
    // With a count, CopyFrom copies from the source's current position.
    EXPECT_EQ(b.CopyFrom(a, 5), 5);
    EXPECT_EQ(b.View(), "world");
    EXPECT_EQ(b.CopyFrom(a, 0), 11);  // 0: the whole source from its start
    EXPECT_EQ(b.View(), "worldhello world");
    a.SetPosition(9);
    // From position 9 only two bytes remain, so a copy of 5 throws.
    EXPECT_THROW(b.CopyFrom(a, 5), EReadError);

    // This test is not part of the file fixture, so it makes and removes its own directory.
    char tmpl[] = "/tmp/vyn_mem_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    const std::string f = std::string(tmpl) + "/m.bin";
    b.SaveToFile(f);
    TMemoryStream c;
    c.LoadFromFile(f);
    EXPECT_EQ(c.View(), b.View());
    EXPECT_THROW(c.LoadFromFile(f, 3), EReadError);
    fs::remove_all(tmpl);
}

TEST(CountingStreams, CountCallsAndBytes) {
    TMemoryStream m("abcdef");
    TCountingStream c(m);
    char buf[4];
    EXPECT_EQ(c.Read(buf, 4), 4);
    EXPECT_EQ(c.Read(buf, 4), 2);
    c.SetPosition(1);
    EXPECT_EQ(c.Size(), 6);  // Size is passed on, not counted as a seek
    // Two reads asked for 4 bytes each and got 4 and 2, and bytesRead counts the 6 bytes actually
    // read.
    EXPECT_EQ(c.reads, 2);
    EXPECT_EQ(c.bytesRead, 6);
    EXPECT_EQ(c.seeks, 1);
    c.ResetCounts();
    EXPECT_EQ(c.reads + c.seeks, 0);
}
