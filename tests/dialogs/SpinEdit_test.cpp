// The spin edit, its timer buttons and the file-name box: value formatting and reading, the steps,
// the repeat of a held button on the test clock, the key filter, and the file-name box's
// shortening, text comparison, in-place edit and browse dialog.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "dialogs/Ellipses.h"
#include "dialogs/SpinEdit.h"
#include "dialog_test_support.h"
#include "platform/core/files.h"
#include "platform/core/msgbox.h"
#include "platform/core/system.h"
#include "platform/win/filedialogs.h"

#include <QClipboard>
#include <QFocusEvent>
#include <QTest>

namespace vyn {
namespace {

using testing::DialogTest;
using testing::Find;

struct FormatCase {
    double min, max, x;
    const char* text;
};

// With a range (Max ≠ Min) the table shows values from 1 upward clamped to Max, while values below
// 1 and negatives pass unclamped. Without a range, trailing zeros and the point are dropped.
// Worked cases: 2.1234567 rounds to six decimals as "2.123457", 1e-9 comes out as "0.0", and NaN
// comes out as "0".
TEST(SpinEditFormat, ValuesAsTheBoxShowsThem) {
    // NaN is a row of its own so the formatter's result for it ("0") is pinned like any other
    // value.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const FormatCase cases[] = {
        {1, 10, 25, "10"},         // clamped from 1 on
        {1, 10, 0.5, "0.5"},       // below 1: not clamped
        {1, 10, -3, "-3.0"},       // negatives keep one decimal and are not clamped
        {1, 10, 12.5, "10"},
        {0, 0, 12.5, "12.5"},      // no range: trailing zeros and point dropped
        {0, 0, 100, "100"},
        {0, 0, 1, "1"},
        {0, 0, 2.1234567, "2.123457"},
        {0, 0, 0, "0"},
        {0, 0, 0.001, "0.001"},    // a small limit survives (it would read back as 0 with one decimal)
        {0, 0, -2.25, "-2.25"},
        {0, 0, 1e-9, "0.0"},
        {5, 5, 25, "25"},          // Max = Min: no range
        {0, 0, nan, "0"},
    };
    // The streamed range and value name the failing row, since one test covers the whole table.
    for (const FormatCase& c : cases)
        EXPECT_EQ(TVYNSpEdit::FormatValue(c.x, c.min, c.max), c.text) << c.x << " in " << c.min << ".." << c.max;
}

// Fixture for the spin-edit tests that create widgets; it adds nothing to DialogTest.
class SpinEditTest : public DialogTest {};

// Value() parses the text. Per the table, text that does not parse ("abc", empty, the comma form
// "1,5") reads as 0. Surrounding blanks are accepted. Only the overflowing "1e999" reads as
// MinValue.
TEST_F(SpinEditTest, ReadsTheTextBack) {
    TVYNSpEdit e;
    // MinValue is 3 rather than 0 so the overflow row ("1e999" → 3) can be told apart from the
    // rows that read 0.
    e.MinValue = 3;
    const struct {
        const char* text;
        double value;
    } cases[] = {{"12.5", 12.5}, {"abc", 0}, {"", 0}, {" 7 ", 7}, {"1e999", 3}, {"-0.5", -0.5}, {"1,5", 0}};
    for (const auto& c : cases) {
        e.setText(QString::fromLatin1(c.text));
        EXPECT_EQ(e.Value(), c.value) << c.text;
    }
    // Every value shown reads back as itself (to six decimals).
    for (double v : {0.001, 0.5, 2.0, 12.5, 5000.0, -3.0}) {
        // SetValue formats and Value parses back; the loop checks that the format keeps enough
        // digits, e.g. 0.001 stays 0.001 instead of collapsing to 0.
        e.SetValue(v);
        // EXPECT_DOUBLE_EQ allows a few units in the last place, since the text carries only six
        // decimals.
        EXPECT_DOUBLE_EQ(e.Value(), v) << v;
    }
}

// ivalue() rounds to the nearest integer with halves to even (2.5 → 2, 3.5 → 4, -2.5 → -2). A
// value past the int range (1e12) gives INT32_MAX.
TEST_F(SpinEditTest, IntegerValueTakesHalvesToEven) {
    TVYNSpEdit e;
    const struct {
        double v;
        int i;
    } cases[] = {{2.5, 2}, {3.5, 4}, {-2.5, -2}, {2.6, 3}, {0.4, 0}, {1e12, INT32_MAX}};
    for (const auto& c : cases) {
        // std::to_string writes six decimals, so the box is given e.g. "2.500000" or
        // "1000000000000.000000", and the rounding works on the parsed double.
        e.setText(QString::fromStdString(std::to_string(c.v)));
        EXPECT_EQ(e.ivalue(), c.i) << c.v;
    }
}

// With AutoInc the step grows with the value's size, as the table shows. 999 up adds 100 to give
// 1099, while 1000 up adds 1000 to give 2000. Going down from an exact power the step is one
// tenth: 1000 gives 900 and 1 gives 0.9. From 1001 the step is 1000, giving 1.
TEST_F(SpinEditTest, AutoIncStepsFollowTheValuesSize) {
    TVYNSpEdit e;
    e.AutoInc = true;
    const struct {
        double from;
        bool up;
        const char* to;
    } cases[] = {{5, true, "6"},      {10, true, "20"},    {0.5, true, "0.6"},  {9, true, "10"},
                 {999, true, "1099"}, {1000, true, "2000"}, {10, false, "9"},   {1, false, "0.9"},
                 {1000, false, "900"}, {1001, false, "1"},  {100, false, "90"}, {0.1, false, "0"}};
    for (const auto& c : cases) {
        // Each row starts from its own SetValue, so no row depends on the one before.
        e.SetValue(c.from);
        // The text is compared, not Value(), so the formatting of the stepped result (e.g. "0.6",
        // "1099") is part of the check.
        c.up ? e.StepUp() : e.StepDown();
        EXPECT_EQ(e.text().toStdString(), c.to) << c.from << (c.up ? " up" : " down");
    }
    // With AutoInc off the fixed Increment applies: 3 up gives 8, then two steps down give 3 and
    // -2. The negative shows as "-2.0" by the same rule FormatValue follows.
    e.AutoInc = false;
    e.Increment = 5;
    e.SetValue(3);
    e.StepUp();
    EXPECT_EQ(e.text(), QStringLiteral("8"));
    e.StepDown();
    e.StepDown();
    EXPECT_EQ(e.text(), QStringLiteral("-2.0"));
}

// A read-only box refuses both steps with a beep each and keeps its starting text "0".
TEST_F(SpinEditTest, ReadOnlyStepsBeepAndChangeNothing) {
    // The recorder counts beeps and message boxes while it lives, so the test reads them without
    // any real sound or dialog.
    TScopedMessageRecorder rec;
    TVYNSpEdit e;
    e.setReadOnly(true);
    e.StepUp();
    e.StepDown();
    EXPECT_EQ(e.text(), QStringLiteral("0"));
    EXPECT_EQ(rec.beepCount, 2u);
}

// The held button steps first 400 ms after the press, then every 100 ms, and the release adds one
// ordinary click. Press at 0: steps at 400, 500, 600, 700; release at 750 gives the fifth.
TEST_F(SpinEditTest, HeldUpButtonRepeatsOnTheClock) {
    // Time moves only through clock.Advance, so the repeat timer fires at exact milliseconds.
    TManualClock clock;
    TVYNSpEdit e;
    e.show();
    TTimerSpeedButton* up = Find<TTimerSpeedButton>(&e, "UpButton");
    ASSERT_NE(up, nullptr);
    // Pressing at the button's centre keeps the press and release inside it, which the release's
    // click needs.
    const QPoint at(up->width() / 2, up->height() / 2);
    QTest::mousePress(up, Qt::LeftButton, {}, at);
    // The press itself does not step; the value changes only when the repeat timer or the release
    // fires.
    EXPECT_EQ(e.text(), QStringLiteral("0"));
    clock.Advance(399);
    EXPECT_EQ(e.text(), QStringLiteral("0"));
    clock.Advance(1);  // 400 ms after the press
    EXPECT_EQ(e.text(), QStringLiteral("1"));
    clock.Advance(99);
    EXPECT_EQ(e.text(), QStringLiteral("1"));
    clock.Advance(1);  // then every 100 ms
    EXPECT_EQ(e.text(), QStringLiteral("2"));
    // From 500 ms, 250 more reach 750: repeats at 600 and 700 take the text from 2 to 4, and the
    // one at 800 is not reached.
    clock.Advance(250);
    EXPECT_EQ(e.text(), QStringLiteral("4"));
    QTest::mouseRelease(up, Qt::LeftButton, {}, at);  // plus the ordinary click
    EXPECT_EQ(e.text(), QStringLiteral("5"));
    // The release stops the repeat timer; the 1000 ms that follow add nothing.
    EXPECT_FALSE(up->Repeating());
    clock.Advance(1000);
    EXPECT_EQ(e.text(), QStringLiteral("5"));
    // The down button steps down the same way; a short press is one click.
    TTimerSpeedButton* down = Find<TTimerSpeedButton>(&e, "DownButton");
    // This press is held only 100 ms, below the 400 ms delay, so the release click is the only
    // step: 5 down to 4.
    QTest::mousePress(down, Qt::LeftButton, {}, QPoint(down->width() / 2, down->height() / 2));
    clock.Advance(100);
    QTest::mouseRelease(down, Qt::LeftButton, {}, QPoint(down->width() / 2, down->height() / 2));
    EXPECT_EQ(e.text(), QStringLiteral("4"));
}

// When a repeated click throws, the repeat stops and the exception's message is shown once in a
// box. The 500 ms that follow add no click.
TEST_F(SpinEditTest, AFailingRepeatStopsAndShowsTheError) {
    TManualClock clock;
    TScopedMessageRecorder rec;
    TspButton spin;
    spin.show();
    int clicks = 0;
    // The handler counts every call before it throws, so the click count shows exactly how many
    // steps were attempted.
    spin.OnUpClick = [&] {
        ++clicks;
        throw std::runtime_error("step refused");
    };
    TTimerSpeedButton* up = spin.UpButton();
    QTest::mousePress(up, Qt::LeftButton, {}, QPoint(5, 5));
    clock.Advance(400);
    // One click, from the 400 ms repeat: the press itself does not click.
    EXPECT_EQ(clicks, 1);
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(rec.boxes[0].text, "step refused");
    EXPECT_FALSE(up->Repeating());
    clock.Advance(500);
    EXPECT_EQ(clicks, 1);
    // The handler is cleared before the release so that its ordinary click neither counts nor
    // throws.
    spin.OnUpClick = nullptr;
    QTest::mouseRelease(up, Qt::LeftButton, {}, QPoint(5, 5));
}

// The spin button pair is 20 × 25 with two 13-pixel buttons, and row 12 belongs to both (0..12 and
// 12..24). The arrow keys click and move the focus.
TEST_F(SpinEditTest, SpinButtonLayoutAndKeys) {
    TspButton spin;
    EXPECT_EQ(spin.size(), QSize(20, 25));
    EXPECT_EQ(spin.UpButton()->geometry(), QRect(0, 0, 20, 13));
    EXPECT_EQ(spin.DownButton()->geometry(), QRect(0, 12, 20, 13));  // the middle row is shared
    int ups = 0, downs = 0;
    spin.OnUpClick = [&] { ++ups; };
    spin.OnDownClick = [&] { ++downs; };
    // Down clicks the down button and makes it the focused one, so the Space that follows is a
    // second down click; Up then clicks up and moves the focus back.
    QTest::keyClick(&spin, Qt::Key_Down);
    QTest::keyClick(&spin, Qt::Key_Space);  // the focused button: now the down button
    QTest::keyClick(&spin, Qt::Key_Up);
    EXPECT_EQ(downs, 2);
    EXPECT_EQ(ups, 1);
    EXPECT_EQ(spin.FocusedButton(), spin.UpButton());
}

// Digits, the minus sign and the point pass silently. Any other character beeps and is dropped,
// and Return also beeps. Backspace still edits.
TEST_F(SpinEditTest, KeyFilter) {
    TScopedMessageRecorder rec;
    TVYNSpEdit e;
    e.show();
    // The text is emptied first so the typed keys build the whole value.
    e.setText(QString());
    QTest::keyClicks(&e, "-1.5");
    EXPECT_EQ(e.text(), QStringLiteral("-1.5"));
    EXPECT_EQ(rec.beepCount, 0u);
    // The four characters 'a', ',', ' ', 'e' each beep once, taking the count to 4, and the text
    // stays "-1.5".
    for (char c : std::string("a, e"))  // letters, a comma, a blank: each beeps
        QTest::keyClick(&e, c);
    EXPECT_EQ(e.text(), QStringLiteral("-1.5"));
    EXPECT_EQ(rec.beepCount, 4u);
    QTest::keyClick(&e, Qt::Key_Return);
    EXPECT_EQ(rec.beepCount, 5u);
    QTest::keyClick(&e, Qt::Key_Backspace);
    EXPECT_EQ(e.text(), QStringLiteral("-1."));

    // With the editor disabled, every key that would edit beeps (3 here) and changes nothing.
    // Paste and cut are refused silently, yet stepping still works.
    e.SetEditorEnabled(false);
    // The count starts again from 0 so the three beeps below are counted alone.
    rec.Clear();
    QTest::keyClick(&e, '5');
    QTest::keyClick(&e, Qt::Key_Backspace);
    QTest::keyClick(&e, Qt::Key_Delete);
    EXPECT_EQ(e.text(), QStringLiteral("-1."));
    EXPECT_EQ(rec.beepCount, 3u);
    QApplication::clipboard()->setText(QStringLiteral("99"));
    e.selectAll();
    // With everything selected, an accepted paste would replace the text with "99" from the
    // clipboard; the unchanged "-1." shows it was refused.
    QTest::keyClick(&e, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(&e, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(e.text(), QStringLiteral("-1."));
    // "-1." reads as -1, and one step up gives 0.
    QTest::keyClick(&e, Qt::Key_Up);  // the buttons and arrow keys still step
    EXPECT_EQ(e.text(), QStringLiteral("0"));
}

// On focus out the text is reformatted as FormatValue would: 25 is clamped to 10, 0.5 and -3 are
// left unclamped, and -3 is shown as "-3.0". The in-range "5.50" keeps its typed form.
TEST_F(SpinEditTest, LeavingTheEditClampsValuesOutsideTheRange) {
    TVYNSpEdit e;
    e.MinValue = 1;
    e.MaxValue = 10;
    const struct {
        const char* typed;
        const char* after;
    } cases[] = {{"25", "10"}, {"5.50", "5.50"}, {"0.5", "0.5"}, {"-3", "-3.0"}};
    for (const auto& c : cases) {
        e.setText(QString::fromLatin1(c.typed));
        // The focus-out event goes straight to the box, so no real window focus is needed.
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(&e, &out);
        EXPECT_EQ(e.text().toStdString(), c.after) << c.typed;
    }
}

// OnChange fires once for SetValue and once for StepUp. The box cannot be made lower than
// MinEditHeight, and its button sits in the right half.
TEST_F(SpinEditTest, ChangeEventAndHeight) {
    TVYNSpEdit e;
    int changes = 0;
    e.OnChange = [&] { ++changes; };
    e.SetValue(3);
    e.StepUp();
    EXPECT_EQ(changes, 2);
    e.show();
    EXPECT_GE(e.height(), e.MinEditHeight());
    // Resizing to 2 pixels high leaves the box at MinEditHeight.
    e.resize(80, 2);
    EXPECT_EQ(e.height(), e.MinEditHeight());
    // The button's right edge lies inside the box and its left edge past the middle.
    EXPECT_LT(e.Button()->geometry().right(), e.width());
    EXPECT_GT(e.Button()->geometry().left(), e.width() / 2);
    EXPECT_TRUE(e.Button()->isVisible());
}

// ---- The file-name box -------------------------------------------------------------------------

class EllipsesTest : public DialogTest {
protected:
    // Captions are measured at a fixed 7 pixels per character, so the shortening below depends on
    // character counts alone.
    void SetUp() override {
        box.MeasureText = [](const QString& s) { return int(s.size()) * 7; };  // a fixed metric
        // The two counters record OnChange and OnBigChange separately, since the edits below raise
        // only the first.
        box.OnChange = [this] { ++changes; };
        box.OnBigChange = [this] { ++bigChanges; };
    }
    TVYNellipses box;
    int changes = 0, bigChanges = 0;
};

// The box is 149 wide and a caption may take 121 pixels, which is 17 characters at 7 each. "
// ../rivers.mif" is 14 characters (98 px), while " ../region/rivers.mif" would be 21 (147 px), so
// "region" is cut. " ../r/rivers.mif" is 16 (112 px) and keeps "r".
TEST_F(EllipsesTest, ShortensThroughSeparators) {
    EXPECT_EQ(box.width(), 149);
    const struct {
        const char* path;
        const char* caption;
    } cases[] = {
        // The whole caption, blank and "../" included, fits in 121 pixels (17 characters).
        {"/home/user/maps/region/rivers.mif", " ../rivers.mif"},
        {"/home/user/maps/r/rivers.mif", " ../r/rivers.mif"},
        {"short.mif", " short.mif"},
        {"averyveryveryverylongfilename.mif", " averyveryveryverylongfilename.mif"},  // nothing left to cut
        {"C:\\data\\maps\\region\\rivers.mif", " ..\\rivers.mif"},
        {"/data/x/averyveryveryverylongname.mif", " ../averyveryveryverylongname.mif"},
    };
    for (const auto& c : cases) {
        // Text and tooltip always keep the full path; only the caption is shortened.
        box.SetText(QString::fromLatin1(c.path));
        EXPECT_EQ(box.Caption().toStdString(), c.caption) << c.path;
        EXPECT_EQ(box.toolTip().toStdString(), c.path);
        EXPECT_EQ(box.Text().toStdString(), c.path);
    }
}

// SetText compares the new text exactly, case included. Each accepted change adds 2 to the count.
// A text longer than 255 characters is cut to 255.
TEST_F(EllipsesTest, TextComparesExactly) {
    box.SetText(QStringLiteral("/data/Rivers.mif"));
    // The first SetText, from the empty box, already adds 2.
    EXPECT_EQ(changes, 2);
    box.SetText(QStringLiteral("/data/Rivers.mif"));
    EXPECT_EQ(changes, 2);  // the same name: nothing
    box.SetText(QStringLiteral("/data/rivers.mif"));
    EXPECT_EQ(changes, 4);  // another case is another file here
    box.SetText(QString(300, u'a'));
    EXPECT_EQ(box.Text().size(), 255);
    const int before = changes;
    // Setting the same 300 characters again adds nothing, so the comparison is made against the
    // text as cut to 255.
    box.SetText(QString(300, u'a'));
    EXPECT_EQ(changes, before);
}

// A click opens the inner line edit "Edit" over the box. Each typed character raises OnChange (8
// for "/a/b.mif"). Escape hides the edit without OnBigChange and keeps the typing, while Return
// hides it and raises OnBigChange once.
TEST_F(EllipsesTest, EditsInPlace) {
    box.show();
    // (20, 5) lies on the caption, away from the browse button on the right.
    QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(20, 5));
    QLineEdit* edit = Find<QLineEdit>(&box, "Edit");
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(edit->isVisible());
    QTest::keyClicks(edit, "/a/b.mif");
    EXPECT_EQ(changes, 8);  // one per character typed
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_FALSE(edit->isVisible());
    EXPECT_EQ(bigChanges, 0);
    EXPECT_EQ(box.Text(), QStringLiteral("/a/b.mif"));  // Escape does not undo the typing
    QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(20, 5));
    // The second click reopens the same edit, so `edit` still points at the open box.
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_FALSE(edit->isVisible());
    EXPECT_EQ(bigChanges, 1);
}

// Browse opens the file dialog in the text's directory, with the trailing separator, and the file
// part as the name. The chosen file becomes the text with one OnChange and one OnBigChange. Cancel
// changes nothing, and an empty box starts in ProgramDir().
TEST_F(EllipsesTest, BrowsesFromTheTextsDirectory) {
    // The script answers each file dialog with the choice or cancel queued next and records every
    // request.
    TScopedFileDialogScript script;
    box.SetText(QStringLiteral("/data/maps/rivers.mif"));
    // The changes from SetText are dropped so only the browse's own change is counted.
    changes = 0;
    script.Choose({"/other/lakes.mif"});
    QTest::mouseClick(Find<QToolButton>(&box, "Browse"), Qt::LeftButton);
    ASSERT_EQ(script.requests.size(), 1u);
    EXPECT_EQ(script.requests[0].initialDir, "/data/maps/");
    EXPECT_EQ(script.requests[0].fileName, "rivers.mif");
    EXPECT_EQ(script.requests[0].filter, "Any Files (*.*) |*.*");
    EXPECT_EQ(box.Text(), QStringLiteral("/other/lakes.mif"));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(bigChanges, 1);

    // A cancelled dialog keeps the text and raises no OnBigChange.
    script.Cancel();
    box.Browse();
    EXPECT_EQ(box.Text(), QStringLiteral("/other/lakes.mif"));
    EXPECT_EQ(bigChanges, 1);

    TVYNellipses empty;
    script.Cancel();
    // With no text, the initial directory is the program's own.
    empty.Browse();
    EXPECT_EQ(script.requests.back().initialDir, ProgramDir());
}

// A form filter lists label and pattern pairs separated by '|'. Each pair becomes a Qt filter
// "label (patterns)". Patterns split on ';' are trimmed and joined with blanks, and "*.*" becomes
// "*". An empty string gives no filters, and a label without patterns gets "(*)".
TEST(FileDialogFilters, FormFiltersBecomeQtNameFilters) {
    EXPECT_EQ(QtNameFilters("Any Files (*.*) |*.*"), std::vector<std::string>{"Any Files (*.*) (*)"});
    EXPECT_EQ(QtNameFilters("Rasters|*.bmp;*.gif; *.jpg|MapInfo (*.mif)|*.mif"),
              (std::vector<std::string>{"Rasters (*.bmp *.gif *.jpg)", "MapInfo (*.mif) (*.mif)"}));
    EXPECT_TRUE(QtNameFilters("").empty());
    EXPECT_EQ(QtNameFilters("Odd"), std::vector<std::string>{"Odd (*)"});
}

}  // namespace
}  // namespace vyn
