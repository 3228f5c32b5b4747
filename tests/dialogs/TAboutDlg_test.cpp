// The about box: its form, the version line of the build, the address check, and the click that
// opens the address through the replaceable opener without waiting for it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "dialogs/TAboutDlg.h"
#include "dialogs/dialog_test_support.h"
#include "platform/core/msgbox.h"
#include "platform/core/system.h"
#include "platform/win/gui.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

using namespace vyn;
using namespace vyn::testing;

class AboutBox : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureGuiApplication();
        ClearRecordedShellOpens();
    }
    void TearDown() override {
        SetShellOpenHandler({});
        ClearRecordedShellOpens();
    }
};

TEST(AboutVersion, FourPartsJoinedByPoints) {
    EXPECT_EQ(FormatVersion(2, 0, 2, 14), "Version 2.0.2.14");
    EXPECT_EQ(FormatVersion(0, 0, 0, 0), "Version 0.0.0.0");
    EXPECT_EQ(FormatVersion(65535, 1, 65535, 7), "Version 65535.1.65535.7");
    // The build's own version: the project's, missing parts as 0.
    EXPECT_EQ(GetVersionString().rfind("Version 2.0.", 0), 0u) << GetVersionString();
}

TEST(AboutAddress, OnlyPlainHttpsAddressesPass) {
    const struct {
        const char* address;
        bool ok;
    } cases[] = {
        {"https://vynmapx.example.org/news", true},
        {"https://example.org", true},
        {"https://a-b.example.org/x/y_z~1.html", true},
        {"http://example.org/news", false},       // not https
        {"file:///etc/passwd", false},
        {"https://", false},                      // no host
        {"https://-x.example.org", false},        // an option to the opener
        {"https://example.org/a b", false},       // a second argument, were it split
        {"https://example.org/?q=1&r=2", false},  // query text the build never sets
        {"https://user@example.org", false},
        {"https://example.org;rm -rf /", false},
        {"javascript:alert(1)", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsPlainHttpsAddress(c.address), c.ok) << c.address;
    EXPECT_FALSE(IsPlainHttpsAddress("https://example.org/" + std::string(300, 'a')));
    EXPECT_TRUE(IsPlainHttpsAddress(std::string(NewsAddress())));
}

TEST_F(AboutBox, FormHoldsTheNamedComponents) {
    TAboutDlg dlg;
    QDialog* f = dlg.Form();
    EXPECT_EQ(f->objectName(), "AboutDlg");
    EXPECT_EQ(f->windowTitle(), "About VynMapX");
    EXPECT_EQ(f->size(), QSize(325, 216));
    for (const char* name : {"Panel1", "Image1", "Label1", "Label3", "Bevel1", "Bevel2", "Label5", "Edit1", "Button1"})
        EXPECT_NE(f->findChild<QWidget*>(name), nullptr) << name;
    EXPECT_EQ(dlg.Label1->text(), "VynMapX");
    EXPECT_EQ(dlg.Label3->text().toStdString(), GetVersionString());
    EXPECT_EQ(dlg.Label5->text(), "For Latest News and Pricing Info Visit");
    EXPECT_EQ(dlg.Button1->text(), "&Ok");
    // The label shows the address a click opens.
    EXPECT_EQ(dlg.Edit1->text().toStdString(), NewsAddress());
    f->show();
    EXPECT_FALSE(SaveScreenshot(f, "about_box").empty());
}

TEST_F(AboutBox, ClickOpensTheShownAddressOnceAndBeepsOnce) {
    TScopedMessageRecorder boxes;
    std::vector<AnsiString> opened;
    SetShellOpenHandler([&](const AnsiString& a) {
        opened.push_back(a);
        return true;
    });
    TAboutDlg dlg;
    dlg.Form()->show();
    QTest::mouseClick(dlg.Edit1, Qt::LeftButton);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], dlg.Edit1->text().toStdString());
    EXPECT_EQ(boxes.beepCount, 1u);
    EXPECT_EQ(boxes.boxCount, 0u);
}

// Where nothing opens the address (no opener installed), a box says so.
TEST_F(AboutBox, AFailedLaunchBeepsOnceAndSaysSo) {
    TScopedMessageRecorder boxes;
    int calls = 0;
    SetShellOpenHandler([&](const AnsiString&) {
        ++calls;
        return false;
    });
    TAboutDlg dlg;
    dlg.Edit1Click();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(boxes.beepCount, 1u);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_NE(std::string(boxes.boxes[0].text).find(NewsAddress()), std::string::npos);
    EXPECT_NE(std::string(boxes.boxes[0].text).find("xdg-open"), std::string::npos);
    EXPECT_EQ(boxes.boxes[0].flags & MB_ICONMASK, MB_ICONWARNING);
}

TEST_F(AboutBox, TheRealOpenerDoesNotWaitForAProgramThatKeepsRunning) {
    // A program that runs for five seconds stands for a handler that never finishes: starting it
    // returns at once.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(SpawnDetached("sleep", {"5"}));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_FALSE(SpawnDetached("/nonexistent/opener", {"https://example.org"}));
    // Arguments reach the program as they are: no shell reads them.
    const std::filesystem::path marker = std::filesystem::temp_directory_path() / "vyn_about_no_shell";
    std::filesystem::remove(marker);
    EXPECT_TRUE(SpawnDetached("true", {"; touch " + marker.string()}));
    Sleep(200);
    EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST_F(AboutBox, ShowAboutBoxIsModalAndOkClosesIt) {
    QString shown;
    WhenModal([&shown](QWidget* d) {
        shown = d->objectName();
        d->findChild<QPushButton*>("Button1")->click();
    });
    ShowAboutBox();
    EXPECT_EQ(shown, "AboutDlg");
}

}  // namespace
