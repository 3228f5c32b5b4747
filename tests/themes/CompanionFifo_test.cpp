// A FIFO (or any file that is not a regular file) where a theme expects its data file or the
// attribute file beside it: loading and connecting finish at once, without waiting for a writer,
// and the geometry is read all the same when only the companion is a FIFO.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <thread>

#include "platform/core/files.h"
#include "platform/core/stream.h"
#include "styles/TXstream.h"
#include "themes/MifTestFiles.h"
#include "themes/Tdbx.h"
#include "themes/Tdwg.h"
#include "styles/TScale.h"
#include "themes/ThemeDrawers.h"

namespace vyn {
namespace {

namespace fs = std::filesystem;
using miftest::TempDir;

const std::string kData = std::string(VYN_TEST_DATA) + "/";

// Runs `work` on a thread and waits up to ten seconds for it. Should it block on a FIFO, the FIFO
// is opened for writing and closed again, which ends the blocked open or read, so that a failing
// test still ends. True when `work` finished in time by itself.
bool FinishesInTime(const std::function<void()>& work, const std::string& fifo) {
    std::packaged_task<void()> task(work);
    std::future<void> done = task.get_future();
    std::thread thread(std::move(task));
    const bool inTime = done.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    while (done.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
        const int fd = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
    }
    thread.join();
    return inTime;
}

struct FifoCase {
    const char* data;     // the fixture, under tests/data
    const char* fifoExt;  // the file made a FIFO: the companion, or the data file itself
};

class CompanionFifo : public ::testing::TestWithParam<FifoCase> {};

TEST_P(CompanionFifo, LoadAndConnectDoNotWait) {
    const FifoCase& c = GetParam();
    TempDir dir;
    const fs::path source = kData + c.data;
    const std::string stem = source.stem().string();
    const std::string dataName = dir.Path(source.filename().string());
    const std::string fifo = dir.Path(stem + c.fifoExt);
    const bool dataIsFifo = fifo == dataName;
    if (!dataIsFifo) fs::copy_file(source, dataName);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    Tdwg loaded(nullptr);
    ASSERT_TRUE(FinishesInTime([&] { loaded.LoadFile(dataName); }, fifo)) << fifo;
    if (dataIsFifo) {
        EXPECT_TRUE(loaded.LoadFailed());
    } else {
        EXPECT_TRUE(loaded.Loaded());
        EXPECT_GT(loaded.Count, 0);
        loaded.GotoRecord(0);
        EXPECT_EQ(loaded.FieldValue(0), "") << "a FIFO holds no attributes";
    }

    Tdwg connected(nullptr);
    ASSERT_TRUE(FinishesInTime([&] { connected.ConnectFile(dataName); }, fifo)) << fifo;
    EXPECT_EQ(connected.Connect(), !dataIsFifo);
    if (!dataIsFifo) {
        std::int32_t drawn = 0;
        ASSERT_TRUE(FinishesInTime(
            [&] {
                const TThemeDrawer* drawer = FindThemeDrawer(connected.FileExt());
                ASSERT_NE(drawer, nullptr);
                TScale view;
                (*drawer)(connected, view, [&](TDwgObject&, std::int32_t) { ++drawn; });
            },
            fifo));
        EXPECT_GT(drawn, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, CompanionFifo,
    ::testing::Values(FifoCase{"shp/ne_cities.shp", ".dbf"}, FifoCase{"shp/ne_cities.shp", ".shp"},
                      FifoCase{"native/ne_borders.ZXF", ".ZDB"}, FifoCase{"native/ne_borders.ZXF", ".ZXF"},
                      FifoCase{"mif/ne_cities.mif", ".mid"}, FifoCase{"mif/ne_cities.mif", ".mif"}),
    [](const ::testing::TestParamInfo<FifoCase>& info) {
        std::string name = fs::path(info.param.data).filename().string() + "_fifo" + info.param.fifoExt;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

// The streams every reader opens refuse a FIFO or a device at once, naming the cause.
TEST(CompanionFifo, StreamsRefuseWhatIsNotARegularFile) {
    TempDir dir;
    const std::string fifo = dir.Path("table.dbf");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& name : {fifo, std::string("/dev/null"), std::string("/dev/zero")}) {
        EXPECT_FALSE(IsRegularFile(name)) << name;
        bool refused = false;
        ASSERT_TRUE(FinishesInTime(
            [&] {
                try {
                    TXstream stream(name, fmOpenRead | fmShareDenyNone);
                } catch (const EFOpenError& e) {
                    refused = std::string(e.what()).find("Not a regular file") != std::string::npos;
                }
            },
            fifo));
        EXPECT_TRUE(refused) << name;
        Tdbx table;
        ASSERT_TRUE(FinishesInTime([&] { EXPECT_FALSE(table.Open(name)); }, fifo)) << name;
    }
    EXPECT_TRUE(IsRegularFile(dir.Write("plain.dbf", "x")));
}

}  // namespace
}  // namespace vyn
