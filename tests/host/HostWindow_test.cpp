// The container in process: the control's window placed in ours, following its size, and the
// mouse reaching it (the events come back through the printer).
#include "Container.h"
#include "InProcess.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/com/host.h"

namespace {

using namespace vynhost;

bool Has(const std::vector<std::string>& lines, const std::string& prefix) {
    for (const std::string& l : lines)
        if (l.rfind(prefix, 0) == 0) return true;
    return false;
}

class HostWindow : public ::testing::Test {
protected:
    void SetUp() override { hosttest::UseControlInProcess(dir); }
    void TearDown() override { ::unsetenv("VYNMAPX_REGISTRY"); }
    QTemporaryDir dir;
};

TEST_F(HostWindow, TheControlLivesInOurWidgetFollowsItsSizeAndGetsTheMouse) {
    std::vector<std::string> lines;
    Container container([&](const std::string& l) { lines.push_back(l); });
    std::string error;
    if (!container.Create("VynMapCtl.VynMapX", dir.filePath("registry").toStdString(), &error))
        GTEST_SKIP() << error;
    QWidget area;
    area.resize(400, 300);
    ASSERT_TRUE(container.Place(&area, &error)) << error;
    area.show();
    QCoreApplication::processEvents();

    const QList<QWidget*> children = area.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    ASSERT_EQ(children.size(), 1);
    QWidget* panel = children.front();
    EXPECT_EQ(panel->geometry(), QRect(0, 0, 400, 300));
    area.resize(500, 350);
    container.Resize(500, 350);
    EXPECT_EQ(panel->geometry(), QRect(0, 0, 500, 350));

    lines.clear();
    QTest::mouseClick(panel, Qt::LeftButton, Qt::NoModifier, QPoint(250, 170));
    QCoreApplication::processEvents();
    EXPECT_TRUE(Has(lines, "event MouseDown(")) << ::testing::PrintToString(lines);
    EXPECT_TRUE(Has(lines, "event MouseUp(")) << ::testing::PrintToString(lines);

    container.Shutdown();
    EXPECT_TRUE(area.findChildren<QWidget*>(Qt::FindDirectChildrenOnly).isEmpty());
}

}  // namespace
