// The container in process: the control's window placed in ours, following its size, and the
// mouse reaching it (the events come back through the printer).
#include "Container.h"
#include "InProcess.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "platform/com/dispatch.h"
#include "platform/com/host.h"

namespace {

using namespace vynhost;
using namespace vyn::com;

std::size_t CountOf(const std::vector<std::string>& lines, const std::string& prefix) {
    return std::size_t(std::count_if(lines.begin(), lines.end(),
                                     [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
}

// Lets the loop run as the host's own does between its calls, a few rounds more than it needs.
void Pump() {
    for (int i = 0; i < 10; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

bool Has(const std::vector<std::string>& lines, const std::string& prefix) {
    for (const std::string& l : lines)
        if (l.rfind(prefix, 0) == 0) return true;
    return false;
}

// The control created by the container and placed in a 400 x 300 widget of the test's own, not
// shown yet; every line the container prints is kept.
class HostWindow : public ::testing::Test {
protected:
    void SetUp() override { hosttest::UseControlInProcess(dir); }
    void TearDown() override { ::unsetenv("VYNMAPX_REGISTRY"); }
    // The reason when the control cannot be made (the test is skipped then).
    std::string Create() {
        std::string error;
        if (!container.Create("VynMapCtl.VynMapX", dir.filePath("registry").toStdString(), &error)) return error;
        area = std::make_unique<QWidget>();
        area->resize(400, 300);
        EXPECT_TRUE(container.Place(area.get(), &error)) << error;
        return {};
    }
    QTemporaryDir dir;
    std::vector<std::string> lines;
    Container container{[this](const std::string& l) { lines.push_back(l); }};
    std::unique_ptr<QWidget> area;  // made once the application object is there
};

TEST_F(HostWindow, TheControlLivesInOurWidgetFollowsItsSizeAndGetsTheMouse) {
    if (const std::string error = Create(); !error.empty()) GTEST_SKIP() << error;
    area->show();
    QCoreApplication::processEvents();

    const QList<QWidget*> children = area->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    ASSERT_EQ(children.size(), 1);
    QWidget* panel = children.front();
    EXPECT_EQ(panel->geometry(), QRect(0, 0, 400, 300));
    area->resize(500, 350);
    container.Resize(500, 350);
    EXPECT_EQ(panel->geometry(), QRect(0, 0, 500, 350));

    lines.clear();
    QTest::mouseClick(panel, Qt::LeftButton, Qt::NoModifier, QPoint(250, 170));
    QCoreApplication::processEvents();
    EXPECT_TRUE(Has(lines, "event MouseDown(")) << ::testing::PrintToString(lines);
    EXPECT_TRUE(Has(lines, "event MouseUp(")) << ::testing::PrintToString(lines);

    container.Shutdown();
    EXPECT_TRUE(area->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).isEmpty());
}

TEST_F(HostWindow, TheMapIsRenderedWhenItsWindowShowsAndThenOnlyWhenAsked) {
    if (const std::string error = Create(); !error.empty()) GTEST_SKIP() << error;
    // Sized again and again and the loop run while the host's window is hidden: no render.
    for (int i = 0; i < 3; ++i) {
        container.Resize(400 + 10 * i, 300 + 10 * i);
        Pump();
    }
    EXPECT_EQ(CountOf(lines, "event PaintBefore("), 0u) << ::testing::PrintToString(lines);
    // Shown: the first paint renders the map, and the toolbar's layout that it asks for once
    // renders it once more; then nothing, however long the loop runs.
    area->show();
    Pump();
    EXPECT_EQ(CountOf(lines, "event PaintBefore("), 2u) << ::testing::PrintToString(lines);
    EXPECT_EQ(CountOf(lines, "event PaintAfter("), 2u);
    EXPECT_EQ(CountOf(lines, "event PaintBefore(") + CountOf(lines, "event PaintAfter("),
              CountOf(lines, "event Paint"));
    Pump();
    EXPECT_EQ(CountOf(lines, "event PaintBefore("), 2u);
    // An explicit redraw renders at once, inside the call, without the loop.
    lines.clear();
    ASSERT_EQ(InvokeByName(container.Dispatch(), u"RedrawMap", DISPATCH_METHOD, {}, nullptr), S_OK);
    EXPECT_EQ(CountOf(lines, "event PaintBefore("), 1u) << ::testing::PrintToString(lines);
    EXPECT_EQ(CountOf(lines, "event PaintAfter("), 1u);
    Pump();
    EXPECT_EQ(CountOf(lines, "event PaintBefore("), 1u);
    container.Shutdown();
}

}  // namespace
