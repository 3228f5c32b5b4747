// The style editor: opening on a style of a theme and on a style of none, the style list and its
// commands with the 256-style limit, live apply from every page into the selected styles, OK,
// Cancel (the theme's style blocks back byte for byte, in the same style objects), the caption's
// close button, renaming by double click on the test clock, pictures (also one that does not
// decode), the record browser and the enumeration with its progress, the samples and the rows as
// painted, and the editor reached through the style's Dialog.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "dialogs/StyleDlg.h"
#include "dialog_test_support.h"
#include "platform/core/msgbox.h"
#include "platform/core/stream.h"
#include "platform/core/system.h"
#include "platform/vcl/bitmap.h"
#include "platform/win/filedialogs.h"
#include "themes/Tdwg.h"

#include <QTest>
#include <QTimer>

namespace vyn {
namespace {

namespace fs = std::filesystem;
using testing::DialogTest;
using testing::Find;

// Every style block of the theme, as written.
std::string Blocks(const Tdwg& theme) {
    // Every style's SaveToStream output is joined in list order, so two equal strings mean the
    // same count, order and bytes.
    TMemoryStream out;
    for (std::int32_t i = 0; i < theme.StyleCount(); ++i) theme.GetStyle(i)->SaveToStream(out);
    return std::string(out.View());
}

// One style's bytes, for checking that a style the dialog should not touch stayed as it was.
std::string Block(const TvynLayer& s) {
    TMemoryStream out;
    s.SaveToStream(out);
    return std::string(out.View());
}

// A small BMP picture of w x h pixels in one colour, written to a file.
std::string WriteBmp(const fs::path& path, int w, int h, COLORREF c) {
    // The bitmap is filled pixel by pixel, saved through TBitmap's own stream, and written to
    // disk. The returned path is what the file-dialog script hands to the dialog.
    TBitmap b;
    b.SetSize(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Each row is taken as three bytes per pixel, blue first, so the COLORREF's parts are
            // written in reverse.
            std::uint8_t* p = b.ScanLine(y) + 3 * x;
            p[0] = GetBValue(c);
            p[1] = GetGValue(c);
            p[2] = GetRValue(c);
        }
    TMemoryStream s;
    b.SaveToStream(s);
    // The whole memory stream goes to the file in binary, so the file's bytes are exactly what
    // TBitmap wrote.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(s.Memory()), s.Size());
    return path.string();
}

class StyleDlgTest : public DialogTest {
protected:
    // The theme "Rivers" gets five styles that differ in pen width (i + 1), pen red (10·i), brush,
    // mark, format "F<i>" and lower limit (0.001·i). All share font alignment 5 and font style 2.
    void SetUp() override {
        theme.SetName("Rivers");
        // Five styles, each different.
        for (int i = 1; i < 5; ++i) theme.AddStyle();
        for (int i = 0; i < 5; ++i) {
            TvynLayer& s = *theme.GetStyle(i);
            s.SetName("Style " + std::to_string(i));
            s.Pen()->SetWidth(i + 1);
            s.Pen()->SetColor(RGB(std::uint8_t(10 * i), 0, 0));
            s.Brush()->SetStyle(i % 3);
            s.Font()->SetAlignment(5);
            s.Font()->SetStyle(2);
            s.Mark()->SetStyle(i % 4);
            s.SetFormatStr("F" + std::to_string(i));
            // Style 2's lower limit is 0.002, small enough to test that VYNSpEdit5 shows it
            // unrounded.
            s.SetLower(0.001 * i);
        }
        // The directory name carries the process id, so test runs in parallel do not share picture
        // files.
        dir = fs::temp_directory_path() / ("styledlg_" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override {
        // The error_code overload keeps TearDown from throwing when removal fails.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // Rows selected, the first one current.
    static void Select(TStyleDlg& d, std::initializer_list<int> rows) {
        // The selection is cleared first so rows from an earlier Select do not stay selected.
        d.ListBox1->clearSelection();
        bool first = true;
        for (int r : rows) {
            if (first) {
                d.ListBox1->setCurrentRow(r);  // commits the pages and selects the row
                first = false;
            }
            d.ListBox1->item(r)->setSelected(true);
        }
    }
    // x = 70 lands on the row's name; tests pass x = 5 to hit the area left of it.
    static QPoint RowPoint(TStyleDlg& d, int row, int x = 70) {
        const QRect r = d.ListBox1->visualItemRect(d.ListBox1->item(row));
        return QPoint(x, r.center().y());
    }

    // The theme is built with a null owner.
    Tdwg theme{nullptr};
    fs::path dir;
};

// Opening on style 2 fills the caption, the theme name, the list with row 2 current, the count
// panel and the pages. Button6 stays disabled until a record row is picked. Backup() holds the
// theme's blocks as they were at opening.
TEST_F(StyleDlgTest, OpensOnTheStyleOfItsTheme) {
    TStyleDlg d(*theme.GetStyle(2));
    EXPECT_EQ(d.objectName(), QStringLiteral("StyleDlg"));
    EXPECT_EQ(d.windowTitle(), QStringLiteral(" Style Properties [ Style 2 ]"));
    EXPECT_EQ(d.Panel13->text(), QStringLiteral("Rivers"));
    EXPECT_EQ(d.PageControl1->tabText(d.PageControl1->currentIndex()), QStringLiteral("Mark"));
    EXPECT_EQ(d.ListBox1->count(), 5);
    EXPECT_EQ(d.ListBox1->currentRow(), 2);
    EXPECT_EQ(d.ListBox1->item(4)->text(), QStringLiteral("Style 4"));
    EXPECT_EQ(d.Panel17->text(), QStringLiteral("5"));
    EXPECT_EQ(d.Layer, theme.GetStyle(2));
    EXPECT_EQ(d.Drawing, &theme);
    EXPECT_EQ(d.Button3->text(), QStringLiteral("Details <<"));
    EXPECT_FALSE(d.Panel6->isHidden());
    EXPECT_FALSE(d.Button6->isEnabled());
    // Backup() is byte-equal to the theme's blocks at opening; Cancel writes this snapshot back.
    EXPECT_EQ(d.Backup(), Blocks(theme));
    EXPECT_EQ(d.Header1->sectionSize(1), 100);
    // Style 2's pen width is 3 (i + 1) and its format "F2".
    EXPECT_EQ(d.SpEdit1->text(), QStringLiteral("3"));
    EXPECT_EQ(d.Edit1->text(), QStringLiteral("F2"));
    EXPECT_EQ(d.VYNSpEdit5->text(), QStringLiteral("0.002"));  // a small limit shows as itself
    // Every control of the form is found by its name.
    for (const char* name : {"Panel13", "PageControl1", "Panel6", "Panel7", "SpeedButton1", "SpeedButton2", "SpeedButton3",
                             "SpeedButton4", "SpeedButton7", "ListBox1", "ScrollBar2", "Panel17", "Button3", "Panel8",
                             "ProgressBar1", "Button1", "Button2", "Editor", "ComboBox1", "SpEdit1", "SpEdit7",
                             "clrGroup1", "PaintBox3", "ComboBox2", "CheckBox2", "clrGroup2", "Image1", "Button4",
                             "PaintBox2", "ComboBox3", "SpEdit4", "SpEdit2", "SpEdit3", "CheckBox1", "ComboBox8",
                             "ComboBox9", "ComboBox6", "ComboBox7", "CheckBox4", "CheckBox5", "CheckBox9", "CheckBox10",
                             "clrGroup3", "VYNSpEdit3", "VYNSpEdit4", "CheckBox11", "CheckBox17", "CheckBox18",
                             "PaintBox4", "ComboBox4", "SpEdit6", "VYNSpEdit1", "VYNSpEdit2", "CheckBox3", "ComboBox5",
                             "SpEdit5", "Label24", "CheckBox6", "CheckBox7", "CheckBox8", "clrGroup4", "Image2",
                             "Button5", "PaintBox1", "Edit1", "Edit2", "Edit3", "VYNSpEdit5", "VYNSpEdit6",
                             "CheckBox12", "CheckBox13", "CheckBox14", "CheckBox15", "CheckBox16", "Header1",
                             "ListBox2", "ScrollBar1", "Edit4", "SpeedButton5", "SpeedButton6", "Panel16", "Button6"})
        EXPECT_NE(d.findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;
}

// Details hides the list panel and narrows the dialog to the pages alone (423). Pressing it again
// restores the width it opened with, with the panel's right edge on the last column.
TEST_F(StyleDlgTest, DetailsToggle) {
    TStyleDlg d(*theme.GetStyle(0));
    d.show();
    const int opened = d.width();
    // right() is width − 1, so the panel reaches the dialog's last pixel column.
    EXPECT_EQ(d.Panel6->geometry().right(), opened - 1);  // the list panel whole, at the right
    QTest::mouseClick(d.Button3, Qt::LeftButton);
    EXPECT_TRUE(d.Panel6->isHidden());
    EXPECT_EQ(d.width(), 423);  // the pages alone
    EXPECT_EQ(d.Button3->text(), QStringLiteral("Details >>"));
    QTest::mouseClick(d.Button3, Qt::LeftButton);
    EXPECT_FALSE(d.Panel6->isHidden());
    EXPECT_EQ(d.width(), opened);  // the panel whole again, not cut on the right
    EXPECT_EQ(d.Button3->text(), QStringLiteral("Details <<"));
}

// ---- Live apply, page by page ------------------------------------------------------------------

struct LiveCase {
    // what names the case in failure output, act changes one control, and applied tells whether a
    // style holds that change.
    const char* what;
    std::function<void(TStyleDlg&)> act;
    std::function<bool(const TvynLayer&)> applied;
};

// Each case builds a fresh four-style theme, opens the dialog on style 1 and also selects style 3.
// One control is changed, and the change must reach both styles while 0 and 2 stay byte-equal.
// Cancel must then take it back.
TEST_F(StyleDlgTest, EveryPageAppliesLiveToTheSelectedStyles) {
    // Combo items need not match stored values: brush item 5 stores 4, mark item 8 stores 6. From
    // alignment 5 and style 2, horizontal item 1 gives 7, Bottom gives 9, centre gives 13,
    // underline gives 6, bold gives 3 and italic off gives 0.
    const LiveCase cases[] = {
        {"pen style", [](TStyleDlg& d) { d.ComboBox1->setCurrentIndex(3); },
         [](const TvynLayer& s) { return s.Pen()->Rec().style == 3; }},
        {"pen width", [](TStyleDlg& d) { d.SpEdit1->SetValue(7); }, [](const TvynLayer& s) { return s.Pen()->Rec().width == 7; }},
        {"pen outer width", [](TStyleDlg& d) { d.SpEdit7->SetValue(9); },
         [](const TvynLayer& s) { return s.Pen()->Rec().OuterWidth == 9; }},
        {"pen colours", [](TStyleDlg& d) { d.clrGroup1->SetBackColor(0x00FFFF); },
         [](const TvynLayer& s) { return s.Pen()->Rec().BackColor == 0x00FFFFu && s.Pen()->Rec().color != 0x00FFFFu; }},
        {"brush style", [](TStyleDlg& d) { d.ComboBox2->setCurrentIndex(5); },
         [](const TvynLayer& s) { return s.Brush()->Rec().style == 4; }},
        {"brush transparent", [](TStyleDlg& d) { d.CheckBox2->setChecked(true); },
         [](const TvynLayer& s) { return s.Brush()->Rec().Transparent == 1; }},
        {"brush colour from the grid", [](TStyleDlg& d) { d.clrGroup2->ChooseFore(); d.clrGroup2->Grid()->SetCindex(11); },
         [](const TvynLayer& s) { return s.Brush()->Rec().color == 0x8080FFu; }},
        {"font name", [](TStyleDlg& d) { d.ComboBox3->setEditText(QStringLiteral("Courier")); },
         [](const TvynLayer& s) { return s.Font()->Name() == u"Courier"; }},
        {"font size", [](TStyleDlg& d) { d.SpEdit4->SetValue(21); }, [](const TvynLayer& s) { return s.Font()->Height() == 21; }},
        {"font horizontal", [](TStyleDlg& d) { d.ComboBox8->setCurrentIndex(1); },
         [](const TvynLayer& s) { return s.Font()->Alignment() == (4 | 3); }},
        {"font vertical bottom", [](TStyleDlg& d) { d.ComboBox9->setCurrentIndex(2); },
         [](const TvynLayer& s) { return s.Font()->Alignment() == (8 | 1); }},
        {"font vertical center", [](TStyleDlg& d) { d.ComboBox9->setCurrentIndex(1); },
         [](const TvynLayer& s) { return s.Font()->Alignment() == (12 | 1); }},
        {"underline keeps italic", [](TStyleDlg& d) { d.CheckBox9->setChecked(true); },
         [](const TvynLayer& s) { return s.Font()->Style() == (2 | 4); }},
        {"bold", [](TStyleDlg& d) { d.CheckBox4->setChecked(true); }, [](const TvynLayer& s) { return s.Font()->Style() == 3; }},
        {"italic off", [](TStyleDlg& d) { d.CheckBox5->setChecked(false); }, [](const TvynLayer& s) { return s.Font()->Style() == 0; }},
        {"shadow lowered", [](TStyleDlg& d) { d.ComboBox7->setCurrentIndex(3); },
         [](const TvynLayer& s) { return ((s.Font()->Style() >> 4) & 3) == 3 && (s.Font()->Style() & 2); }},
        {"font colours", [](TStyleDlg& d) { d.clrGroup3->SetForeColor(0x00FF00); },
         [](const TvynLayer& s) { return s.Font()->Color() == 0x00FF00u; }},
        {"offset x", [](TStyleDlg& d) { d.VYNSpEdit3->SetValue(-4); }, [](const TvynLayer& s) { return s.Font()->OffsetX() == -4; }},
        {"offset y", [](TStyleDlg& d) { d.VYNSpEdit4->SetValue(6); }, [](const TvynLayer& s) { return s.Font()->OffsetY() == 6; }},
        {"proximity", [](TStyleDlg& d) { d.CheckBox11->setChecked(true); },
         [](const TvynLayer& s) { return s.Font()->CollisionDetection() != 0; }},
        {"single instance", [](TStyleDlg& d) { d.CheckBox17->setChecked(true); },
         [](const TvynLayer& s) { return s.Font()->UseOnce() != 0; }},
        {"frame", [](TStyleDlg& d) { d.CheckBox18->setChecked(true); }, [](const TvynLayer& s) { return s.Font()->Frame() != 0; }},
        {"mark style", [](TStyleDlg& d) { d.ComboBox4->setCurrentIndex(8); },
         [](const TvynLayer& s) { return s.Mark()->Rec().style == 6; }},
        {"mark size", [](TStyleDlg& d) { d.SpEdit6->SetValue(13); }, [](const TvynLayer& s) { return s.Mark()->Rec().Size == 13; }},
        {"mark lower exact", [](TStyleDlg& d) { d.VYNSpEdit1->SetValue(2.5); },
         [](const TvynLayer& s) { return s.Mark()->Rec().Lower == 2.5; }},
        {"mark upper exact", [](TStyleDlg& d) { d.VYNSpEdit2->SetValue(700.25); },
         [](const TvynLayer& s) { return s.Mark()->Rec().Upper == 700.25; }},
        {"mark visible", [](TStyleDlg& d) { d.CheckBox3->setChecked(false); },
         [](const TvynLayer& s) { return s.Mark()->Rec().Visible == 0; }},
        {"symbol font", [](TStyleDlg& d) { d.ComboBox5->setEditText(QStringLiteral("Symbols")); },
         [](const TvynLayer& s) { return s.Mark()->Rec().SymbolFont == "Symbols"; }},
        {"symbol code", [](TStyleDlg& d) { d.SpEdit5->SetValue(65); }, [](const TvynLayer& s) { return s.Mark()->Rec().Symbol == 65; }},
        {"filter line", [](TStyleDlg& d) { d.CheckBox7->setChecked(true); },
         [](const TvynLayer& s) { return s.Mark()->Rec().VisFilter == 3; }},
        {"filter point off", [](TStyleDlg& d) { d.CheckBox6->setChecked(false); },
         [](const TvynLayer& s) { return s.Mark()->Rec().VisFilter == 0; }},
        {"mark colours", [](TStyleDlg& d) { d.clrGroup4->SetBackColor(0x0000C0); },
         [](const TvynLayer& s) { return s.Mark()->Rec().BorderColor == 0x0000C0u; }},
        {"format", [](TStyleDlg& d) { d.Edit1->setText(QStringLiteral("F1 + F2")); },
         [](const TvynLayer& s) { return s.FormatStr() == "F1 + F2"; }},
        {"query", [](TStyleDlg& d) { d.Edit2->setText(QStringLiteral("F3")); }, [](const TvynLayer& s) { return s.QueryStr() == "F3"; }},
        {"rule", [](TStyleDlg& d) { d.Edit3->setText(QStringLiteral("F0 = 1")); },
         [](const TvynLayer& s) { return s.RuleStr() == "F0 = 1"; }},
        {"style lower exact", [](TStyleDlg& d) { d.VYNSpEdit5->SetValue(0.25); },
         [](const TvynLayer& s) { return s.Lower() == 0.25; }},
        {"style upper exact", [](TStyleDlg& d) { d.VYNSpEdit6->SetValue(12.5); },
         [](const TvynLayer& s) { return s.Upper() == 12.5; }},
        {"style visible", [](TStyleDlg& d) { d.CheckBox12->setChecked(false); },
         [](const TvynLayer& s) { return s.Visible() == 0; }},
    };
    for (const LiveCase& c : cases) {
        // A theme per case keeps each change from leaking into the next case.
        Tdwg t(nullptr);
        for (int i = 1; i < 4; ++i) t.AddStyle();
        // Every style starts from alignment 5 and font style 2, the values the font cases'
        // expected results are computed from.
        for (int i = 0; i < 4; ++i) {
            t.GetStyle(i)->Font()->SetAlignment(5);
            t.GetStyle(i)->Font()->SetStyle(2);
        }
        TStyleDlg d(*t.GetStyle(1));
        Select(d, {1, 3});
        // Blocks of the unselected styles 0 and 2 are taken after Select and before the change, so
        // only the change itself can alter them.
        const std::string untouched0 = Block(*t.GetStyle(0)), untouched2 = Block(*t.GetStyle(2));
        c.act(d);
        EXPECT_TRUE(c.applied(*t.GetStyle(1))) << c.what << " (current)";
        EXPECT_TRUE(c.applied(*t.GetStyle(3))) << c.what << " (selected)";
        EXPECT_EQ(Block(*t.GetStyle(0)), untouched0) << c.what;
        EXPECT_EQ(Block(*t.GetStyle(2)), untouched2) << c.what;
        // Cancel takes it back.
        QTest::mouseClick(d.Button2, Qt::LeftButton);
        // Cancel closes the dialog with result 2.
        EXPECT_EQ(d.result(), 2);
        // The check on style 3 shows Cancel restores selected styles too, not only the current
        // one.
        EXPECT_FALSE(c.applied(*t.GetStyle(3))) << c.what << " after Cancel";
    }
}

// Alignment is shown in two combos. Style 1's alignment 3|8 loads as Center and Bottom. Alignment
// 0 matches neither combo, so both keep what they showed. Style 0's alignment 5 loads as Left and
// "Top ", the trailing blank being part of the item text.
TEST_F(StyleDlgTest, AlignmentLoadsAndLeavesUnknownValuesAlone) {
    theme.GetStyle(1)->Font()->SetAlignment(3 | 8);
    theme.GetStyle(2)->Font()->SetAlignment(0);
    TStyleDlg d(*theme.GetStyle(1));
    EXPECT_EQ(d.ComboBox8->currentText(), QStringLiteral("Center"));
    EXPECT_EQ(d.ComboBox9->currentText(), QStringLiteral("Bottom"));
    Select(d, {2});  // alignment 0: neither box is recognised, both keep their item
    EXPECT_EQ(d.ComboBox8->currentText(), QStringLiteral("Center"));
    EXPECT_EQ(d.ComboBox9->currentText(), QStringLiteral("Bottom"));
    Select(d, {0});
    EXPECT_EQ(d.ComboBox8->currentText(), QStringLiteral("Left"));
    EXPECT_EQ(d.ComboBox9->currentText(), QStringLiteral("Top "));
}

// Casing (ComboBox6) and font visibility (CheckBox1) are not applied live. They reach only the
// style a row change leaves behind (style 1 here, not the selected style 2), or the current style
// through ControlsToLayer.
TEST_F(StyleDlgTest, CasingAndFontVisibleOnlyOnOkOrARowChange) {
    TStyleDlg d(*theme.GetStyle(1));
    Select(d, {1, 2});
    d.ComboBox6->setCurrentIndex(2);
    d.CheckBox1->setChecked(false);
    EXPECT_EQ(theme.GetStyle(1)->Font()->Casing(), 0);
    EXPECT_EQ(theme.GetStyle(2)->Font()->Casing(), 0);
    EXPECT_NE(theme.GetStyle(1)->Font()->Visible(), 0);
    // Leaving row 1 writes the pages into style 1 and then loads style 3, whose casing of 0 resets
    // the combo.
    d.ListBox1->setCurrentRow(3);  // the pages go into the style left behind
    EXPECT_EQ(theme.GetStyle(1)->Font()->Casing(), 2);
    EXPECT_EQ(theme.GetStyle(1)->Font()->Visible(), 0);
    EXPECT_EQ(theme.GetStyle(2)->Font()->Casing(), 0);
    EXPECT_EQ(d.Layer, theme.GetStyle(3));
    EXPECT_EQ(d.ComboBox6->currentIndex(), 0);
    d.ComboBox6->setCurrentIndex(3);
    // ControlsToLayer writes every page into the current style.
    d.ControlsToLayer();  // what OK does
    EXPECT_EQ(theme.GetStyle(3)->Font()->Casing(), 3);
}

// Live, the font limits go into the other selected styles as whole numbers with halves to even
// (2.5 → 2, 3.5 → 4). ControlsToLayer writes the exact typed values into the current style.
TEST_F(StyleDlgTest, FontLimitsLiveAreWholeNumbersOkIsExact) {
    TStyleDlg d(*theme.GetStyle(1));
    Select(d, {1, 2});
    d.SpEdit2->setText(QStringLiteral("2.5"));
    EXPECT_EQ(theme.GetStyle(2)->Font()->Lower(), 2.0);  // to the nearest integer, halves to even
    d.SpEdit3->setText(QStringLiteral("3.5"));
    EXPECT_EQ(theme.GetStyle(2)->Font()->Upper(), 4.0);
    d.ControlsToLayer();
    EXPECT_EQ(theme.GetStyle(1)->Font()->Lower(), 2.5);
    EXPECT_EQ(theme.GetStyle(1)->Font()->Upper(), 3.5);
}

// Of the mark-style items tried, only item 0 enables the symbol group (GroupBox8); then SpEdit5's
// base is white, otherwise grey 192. A stored mark style of −2 shows as "User Font" and also
// enables the group, and Label24 shows the character of the symbol code.
TEST_F(StyleDlgTest, SymbolControlsFollowTheMarkStyle) {
    TStyleDlg d(*theme.GetStyle(0));
    const struct {
        int item;
        bool on;
    } cases[] = {{0, true}, {1, false}, {2, false}, {9, false}, {10, false}, {0, true}};
    for (const auto& c : cases) {
        d.ComboBox4->setCurrentIndex(c.item);
        EXPECT_EQ(d.GroupBox8->isEnabled(), c.on) << c.item;
        // The base colour is checked as well as the group's enabled flag, since the greyed look is
        // set separately.
        EXPECT_EQ(d.SpEdit5->palette().color(QPalette::Base), c.on ? QColor(255, 255, 255) : QColor(192, 192, 192));
    }
    // Style 2 is changed before the row change, so Select loads the new value into the pages.
    theme.GetStyle(2)->Mark()->SetStyle(-2);
    Select(d, {2});
    EXPECT_EQ(d.ComboBox4->currentText(), QStringLiteral("User Font"));
    EXPECT_TRUE(d.GroupBox8->isEnabled());
    d.SpEdit5->SetValue(66);
    EXPECT_EQ(d.Label24->text(), QStringLiteral("B"));
}

// The flag boxes load from theme.Flags but write it only through ControlsToLayer. Starting from
// 1|4, unchecking CheckBox13 leaves the 1 bit and checking CheckBox14 adds 2.
TEST_F(StyleDlgTest, ThemeFlagsAreOnlySetOnOk) {
    theme.Flags = 1 | 4;
    TStyleDlg d(*theme.GetStyle(0));
    EXPECT_TRUE(d.CheckBox13->isChecked());
    EXPECT_TRUE(d.CheckBox15->isChecked());
    d.CheckBox13->setChecked(false);  // Pens unchecked
    d.CheckBox14->setChecked(true);
    // Both toggles leave the theme's flags at 5 until the commit.
    EXPECT_EQ(theme.Flags, 5);
    d.ControlsToLayer();
    EXPECT_EQ(theme.Flags, 1 | 2 | 4);  // bit 1 stays
}

// ---- OK, Cancel and the caption's close ---------------------------------------------------------

TEST_F(StyleDlgTest, CancelRestoresTheBlocksInTheSameStyles) {
    // Style 3 gets a brush picture, so the restored blocks must carry picture data too.
    theme.GetStyle(3)->Brush()->Bitmap().LoadImage(WriteBmp(dir / "tile.bmp", 4, 4, 0x00FF00));
    const std::string before = Blocks(theme);
    // The style pointers and alive tokens are kept to check that Cancel reloads the blocks into
    // the existing objects instead of making new ones.
    std::vector<TvynLayer*> objects;
    std::vector<TAliveRef> tokens;
    for (int i = 0; i < theme.StyleCount(); ++i) {
        objects.push_back(theme.GetStyle(i));
        // A token reports afterwards whether its style object still exists.
        tokens.push_back(theme.GetStyle(i)->AliveToken());
    }
    TScopedFileDialogScript files;
    TStyleDlg d(*theme.GetStyle(1));
    d.show();
    // Edit, add, copy, insert, delete, rename, load pictures.
    Select(d, {1, 2});
    // SpEdit1 and Edit3 change the pen width and rule in both selected styles, 1 and 2.
    d.SpEdit1->SetValue(12);
    d.Edit3->setText(QStringLiteral("F1 > 3"));
    files.Choose({WriteBmp(dir / "red.bmp", 3, 5, 0x0000FF)});
    // Button4 loads the queued red picture as the brush of the selected styles, and Button5 loads
    // the blue one as their mark.
    QTest::mouseClick(d.Button4, Qt::LeftButton);
    files.Choose({WriteBmp(dir / "blue.bmp", 2, 2, 0xFF0000)});
    QTest::mouseClick(d.Button5, Qt::LeftButton);
    // Style 2 was selected, so it now has the 3-pixel-wide red brush.
    EXPECT_EQ(theme.GetStyle(2)->Brush()->Bitmap().Width(), 3);
    // New, then Copy, then Insert at row 2, then Delete of row 3 change the list's length and
    // order before the rename.
    QTest::mouseClick(d.SpeedButton1, Qt::LeftButton);
    QTest::mouseClick(d.SpeedButton4, Qt::LeftButton);
    d.ListBox1->setCurrentRow(2);
    QTest::mouseClick(d.SpeedButton7, Qt::LeftButton);
    Select(d, {3});
    QTest::mouseClick(d.SpeedButton3, Qt::LeftButton);
    // EditorTag picks the row the rename goes into, and EditorExit commits the editor text there
    // as if the box had closed.
    d.EditorTag = 1;
    d.Editor->setText(QStringLiteral("Renamed"));
    d.EditorExit();
    // The theme must really differ here, or the restore check below would prove nothing.
    ASSERT_NE(Blocks(theme), before);
    QTest::mouseClick(d.Button2, Qt::LeftButton);
    EXPECT_EQ(d.result(), 2);
    // Cancel brings back every block, byte for byte.
    EXPECT_EQ(Blocks(theme), before);
    ASSERT_EQ(theme.StyleCount(), 5);
    // Style 2 was deleted in the dialog (the inserted style at row 2 took its block); the others
    // are the same objects as before, reloaded where they stand.
    EXPECT_FALSE(tokens[2].Alive());
    for (int i : {0, 1, 3, 4}) {
        EXPECT_TRUE(tokens[std::size_t(i)].Alive()) << i;
        EXPECT_EQ(theme.GetStyle(i), objects[std::size_t(i)]) << i;
    }
    // IDs are renumbered 0..4 in list order after the restore.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(theme.GetStyle(i)->ID(), i);
}

// A New made after a delete takes style 0 as template and comes to share style 0's mark bitmap
// object. Cancel must give back the blocks, keep each original bitmap object, and leave the new
// style's slot with its own empty bitmap.
TEST_F(StyleDlgTest, CancelKeepsTheMarkBitmapsAndUndoesTheirSharing) {
    theme.GetStyle(0)->Mark()->Bitmap().LoadImage(WriteBmp(dir / "pin.bmp", 5, 5, 0x0000FF));
    // The angle makes the bitmap's state differ from a fresh one, so the blocks carry it.
    theme.GetStyle(0)->Mark()->Bitmap().SetAngle(30);
    const std::string before = Blocks(theme);
    std::vector<const TVynBitmap*> bitmaps;
    // The raw pointers record which bitmap object each style held at the start.
    for (int i = 0; i < 5; ++i) bitmaps.push_back(theme.GetStyle(i)->Mark()->Rec().Bitmap.get());
    TStyleDlg d(*theme.GetStyle(1));
    Select(d, {3});
    // Deleting row 3 leaves four styles, so New appends at index 4.
    QTest::mouseClick(d.SpeedButton3, Qt::LeftButton);
    QTest::mouseClick(d.SpeedButton1, Qt::LeftButton);  // style 4 now, sharing style 0's mark bitmap
    ASSERT_EQ(theme.GetStyle(4)->Mark()->Rec().Bitmap.get(), bitmaps[0]);
    QTest::mouseClick(d.Button2, Qt::LeftButton);
    EXPECT_EQ(Blocks(theme), before);
    EXPECT_EQ(theme.GetStyle(0)->Mark()->Rec().Bitmap.get(), bitmaps[0]);  // the same object
    EXPECT_EQ(theme.GetStyle(1)->Mark()->Rec().Bitmap.get(), bitmaps[1]);
    EXPECT_NE(theme.GetStyle(4)->Mark()->Rec().Bitmap.get(), bitmaps[0]);
    EXPECT_EQ(theme.GetStyle(0)->Mark()->Bitmap().Width(), 5);
    // The shared 5-pixel picture stays with style 0, and style 4's own bitmap is empty.
    EXPECT_EQ(theme.GetStyle(4)->Mark()->Bitmap().Width(), 0);
}

// Clear keeps only one style and makes it current. New stops at 256 styles; Copy and Insert do
// nothing at the limit. In both cases Cancel restores the five original blocks.
TEST_F(StyleDlgTest, CancelAfterClearAndAfterAddingUpToTheLimit) {
    const std::string before = Blocks(theme);
    {
        TStyleDlg d(*theme.GetStyle(4));
        QTest::mouseClick(d.SpeedButton2, Qt::LeftButton);
        // Clear leaves one style in the theme and one row in the list.
        EXPECT_EQ(theme.StyleCount(), 1);
        EXPECT_EQ(d.ListBox1->count(), 1);
        EXPECT_EQ(d.Layer, theme.GetStyle(0));
        QTest::mouseClick(d.Button2, Qt::LeftButton);
    }
    EXPECT_EQ(Blocks(theme), before);
    {
        TStyleDlg d(*theme.GetStyle(0));
        // 300 clicks try to go past the limit; the count stops at 256.
        for (int i = 0; i < 300; ++i) QTest::mouseClick(d.SpeedButton1, Qt::LeftButton);
        EXPECT_EQ(theme.StyleCount(), 256);
        EXPECT_EQ(d.ListBox1->count(), 256);
        QTest::mouseClick(d.SpeedButton4, Qt::LeftButton);  // Copy at 256: nothing
        d.ListBox1->setCurrentRow(3);
        QTest::mouseClick(d.SpeedButton7, Qt::LeftButton);  // Insert at 256: nothing
        EXPECT_EQ(theme.StyleCount(), 256);
        EXPECT_EQ(d.ListBox1->count(), 256);
        EXPECT_EQ(d.Panel17->text(), QStringLiteral("256"));
        QTest::mouseClick(d.Button2, Qt::LeftButton);
    }
    EXPECT_EQ(Blocks(theme), before);
}

// Copy appends a duplicate of the current style, named after its new index ("Style 5"), and makes
// it the current and only selected row. New appends a style taken from style 0.
TEST_F(StyleDlgTest, NewAndCopyTakeTheirTemplate) {
    TStyleDlg d(*theme.GetStyle(2));
    QTest::mouseClick(d.SpeedButton4, Qt::LeftButton);  // a copy of style 2
    ASSERT_EQ(theme.StyleCount(), 6);
    TvynLayer& copy = *theme.GetStyle(5);
    EXPECT_EQ(copy.Name(), "Style 5");
    EXPECT_EQ(copy.Pen()->Rec().width, 3);
    EXPECT_EQ(copy.FormatStr(), "F2");
    EXPECT_EQ(d.Layer, &copy);
    EXPECT_EQ(d.ListBox1->currentRow(), 5);
    EXPECT_EQ(d.ListBox1->selectedItems().size(), 1);
    QTest::mouseClick(d.SpeedButton1, Qt::LeftButton);  // New: from style 0
    // The new style has style 0's pen width 1 and format "F0", not those of the current copy.
    EXPECT_EQ(theme.GetStyle(6)->Pen()->Rec().width, 1);
    EXPECT_EQ(theme.GetStyle(6)->FormatStr(), "F0");
}

// Delete removes the selected rows except row 0. With rows 3 and 0 selected only style 3 goes, and
// "Style 4" moves into index 3 and becomes current. With row 0 alone nothing is removed.
TEST_F(StyleDlgTest, DeleteNeverRemovesRowZero) {
    TStyleDlg d(*theme.GetStyle(0));
    Select(d, {3, 0});
    QTest::mouseClick(d.SpeedButton3, Qt::LeftButton);
    ASSERT_EQ(theme.StyleCount(), 4);
    EXPECT_EQ(theme.GetStyle(0)->Name(), "Style 0");
    EXPECT_EQ(theme.GetStyle(3)->Name(), "Style 4");
    // The current style becomes the one now standing at the deleted row's index.
    EXPECT_EQ(d.Layer, theme.GetStyle(3));
    // Only row 0 selected: nothing goes, the current style stays.
    Select(d, {0});
    QTest::mouseClick(d.SpeedButton3, Qt::LeftButton);
    EXPECT_EQ(theme.StyleCount(), 4);
    EXPECT_EQ(d.Layer, theme.GetStyle(0));
}

// Deleting the last two rows from the pop-up menu makes the new last style (index 2) current. The
// commit that follows writes into it.
TEST_F(StyleDlgTest, PopupDeleteOfTheLastRowsLeavesNoDeletedStyleCurrent) {
    TStyleDlg d(*theme.GetStyle(4));
    Select(d, {4, 3});
    d.Delete1->trigger();
    ASSERT_EQ(theme.StyleCount(), 3);
    ASSERT_NE(d.Layer, nullptr);
    EXPECT_EQ(d.Layer, theme.GetStyle(2));
    d.SpEdit1->SetValue(4);  // safe to edit and commit
    d.ControlsToLayer();
    // The width typed after the delete reaches style 2 through ControlsToLayer.
    EXPECT_EQ(theme.GetStyle(2)->Pen()->Rec().width, 4);
}

// ExecuteStyleDialog runs the dialog modally; the zero-delay timer runs each lambda inside its
// event loop to drive the open dialog. Closing by the caption keeps the live pen width but does
// not commit Casing, while OK does commit it.
TEST_F(StyleDlgTest, OkCommitsCancelRestoresCloseKeepsLiveChanges) {
    const std::string before = Blocks(theme);
    // The caption's close button: the live change stays, the unapplied Casing is not committed.
    QTimer::singleShot(0, [] {
        // An ASSERT inside the lambda only returns from the lambda; the expectations after
        // ExecuteStyleDialog still run.
        auto* d = dynamic_cast<TStyleDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        d->SpEdit1->SetValue(9);
        d->ComboBox6->setCurrentIndex(1);
        d->close();
    });
    // The call returns only after the lambda has closed the dialog.
    ExecuteStyleDialog(*theme.GetStyle(1));
    EXPECT_EQ(theme.GetStyle(1)->Pen()->Rec().width, 9);
    EXPECT_EQ(theme.GetStyle(1)->Font()->Casing(), 0);
    // OK commits the pages.
    QTimer::singleShot(0, [] {
        auto* d = dynamic_cast<TStyleDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        d->ComboBox6->setCurrentIndex(1);
        QTest::mouseClick(d->Button1, Qt::LeftButton);
    });
    ExecuteStyleDialog(*theme.GetStyle(1));
    // OK commits the pages, so Casing 1 reaches style 1.
    EXPECT_EQ(theme.GetStyle(1)->Font()->Casing(), 1);
    EXPECT_NE(Blocks(theme), before);
}

// A style with no theme gets no list panel and no Details button, only the pages. Nothing is
// applied live, and Cancel leaves the style unchanged. Through style.Dialog(), OK writes the pages
// into it.
TEST_F(StyleDlgTest, AStyleWithoutATheme) {
    TvynLayer style(7);
    style.Pen()->SetWidth(2);
    const std::string before = Block(style);
    {
        TStyleDlg d(style);
        EXPECT_TRUE(d.Panel6->isHidden());
        EXPECT_TRUE(d.Button3->isHidden());
        // 584 − 161 = 423, the pages-only width that Details also gives.
        EXPECT_EQ(d.width(), 584 - 161);
        EXPECT_EQ(d.ListBox1->count(), 0);
        d.SpEdit1->SetValue(6);
        // Without a theme, the live width change stays in the controls.
        EXPECT_EQ(Block(style), before);  // nothing reaches the style live
        QTest::mouseClick(d.Button2, Qt::LeftButton);
    }
    EXPECT_EQ(Block(style), before);
    QTimer::singleShot(0, [] {
        auto* d = dynamic_cast<TStyleDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        d->SpEdit1->SetValue(6);
        QTest::mouseClick(d->Button1, Qt::LeftButton);
    });
    // Dialog() opens this editor, and the lambda queued above presses OK in it.
    style.Dialog();  // through the hook this component installs
    EXPECT_EQ(style.Pen()->Rec().width, 6);
}

// SelectStyle with a row past the five leaves no current style. ControlsToLayer then shows one box
// "Layer Not defined" with an empty caption and writes nothing.
TEST_F(StyleDlgTest, NoCurrentStyleWritesNothing) {
    TScopedMessageRecorder rec;
    TStyleDlg d(*theme.GetStyle(0));
    const std::string before = Blocks(theme);
    d.SelectStyle(9);  // beyond the rows
    EXPECT_EQ(d.Layer, nullptr);
    d.ControlsToLayer();
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(rec.boxes[0].text, "Layer Not defined");
    EXPECT_EQ(rec.boxes[0].caption, "");
    EXPECT_EQ(Blocks(theme), before);
}

// ---- The list: rename by double click, visibility mark ------------------------------------------

TEST_F(StyleDlgTest, RenameOpensOnTwoReleasesWithin250Ms) {
    // Two releases on the same row less than 250 ms apart open the rename box. At exactly 250 ms,
    // or on another row, they do not. Timeline: 0 and 250 on row 2, then 499 and 748 on row 1,
    // which opens it.
    TManualClock clock;
    TStyleDlg d(*theme.GetStyle(0));
    d.show();
    QWidget* list = d.ListBox1->viewport();
    QTest::mouseClick(list, Qt::LeftButton, {}, RowPoint(d, 2));
    EXPECT_FALSE(d.Editor->isVisible());  // the first release never opens it
    clock.Advance(250);
    QTest::mouseClick(list, Qt::LeftButton, {}, RowPoint(d, 2));
    EXPECT_FALSE(d.Editor->isVisible());
    clock.Advance(249);
    QTest::mouseClick(list, Qt::LeftButton, {}, RowPoint(d, 1));  // another row
    EXPECT_FALSE(d.Editor->isVisible());
    clock.Advance(249);
    QTest::mouseClick(list, Qt::LeftButton, {}, RowPoint(d, 1));
    ASSERT_TRUE(d.Editor->isVisible());
    EXPECT_EQ(d.EditorTag, 1);
    EXPECT_EQ(d.Editor->text(), QStringLiteral("Style 1"));
    // The rename box sits at the row's left edge and starts with the style's name.
    EXPECT_EQ(d.Editor->x(), 0);
    // The first Escape only empties the box; it stays open for new typing.
    QTest::keyClick(d.Editor, Qt::Key_Escape);  // empties, stays open
    EXPECT_TRUE(d.Editor->isVisible());
    EXPECT_TRUE(d.Editor->text().isEmpty());
    QTest::keyClicks(d.Editor, "A name longer than twenty");
    QTest::keyClick(d.Editor, Qt::Key_Return);
    EXPECT_FALSE(d.Editor->isVisible());
    // The style keeps 20 characters of the name, while the list row shows the full typed text.
    EXPECT_EQ(theme.GetStyle(1)->Name(), "A name longer than t");
    EXPECT_EQ(d.ListBox1->item(1)->text(), QStringLiteral("A name longer than twenty"));
    // Escape on an empty box drops the rename.
    clock.Advance(1000);
    QTest::mouseClick(list, Qt::LeftButton, {}, RowPoint(d, 3));
    clock.Advance(10);
    QTest::mouseClick(list, Qt::LeftButton, {}, RowPoint(d, 3));
    ASSERT_TRUE(d.Editor->isVisible());
    d.Editor->clear();
    // Escape on an already empty box closes it without renaming.
    QTest::keyClick(d.Editor, Qt::Key_Escape);
    EXPECT_FALSE(d.Editor->isVisible());
    // A later EditorExit finds nothing to commit, and style 3 keeps its name.
    d.EditorExit();
    EXPECT_EQ(theme.GetStyle(3)->Name(), "Style 3");
}

// A press left of the name (x = 5) toggles the style's visibility and CheckBox12 with it. The
// second toggle comes from the press alone, before any release.
TEST_F(StyleDlgTest, PressLeftOfTheNameTogglesVisibility) {
    TStyleDlg d(*theme.GetStyle(2));
    d.show();
    QTest::mousePress(d.ListBox1->viewport(), Qt::LeftButton, {}, RowPoint(d, 2, 5));
    QTest::mouseRelease(d.ListBox1->viewport(), Qt::LeftButton, {}, RowPoint(d, 2, 5));
    EXPECT_EQ(theme.GetStyle(2)->Visible(), 0);
    EXPECT_FALSE(d.CheckBox12->isChecked());
    QTest::mousePress(d.ListBox1->viewport(), Qt::LeftButton, {}, RowPoint(d, 2, 5));
    EXPECT_NE(theme.GetStyle(2)->Visible(), 0);
    EXPECT_TRUE(d.CheckBox12->isChecked());
}

// ---- Pictures ----------------------------------------------------------------------------------

TEST_F(StyleDlgTest, APictureThatDoesNotDecodeLeavesTheStyles) {
    // Two pictures fail: one whose bytes do not decode and one missing file. Each failure shows a
    // box and leaves the styles and the preview empty. A good picture then reaches every selected
    // style, and a cancelled dialog loads nothing.
    TScopedFileDialogScript files;
    TScopedMessageRecorder rec;
    const std::string bad = (dir / "bad.bmp").string();
    // The file starts like a BMP but holds no image data the loader can read.
    std::ofstream(bad, std::ios::binary) << "BM this is no picture";
    TStyleDlg d(*theme.GetStyle(1));
    Select(d, {1, 2});
    const std::string before = Blocks(theme);
    files.Choose({bad});
    QTest::mouseClick(d.Button4, Qt::LeftButton);
    files.Choose({(dir / "missing.bmp").string()});
    QTest::mouseClick(d.Button5, Qt::LeftButton);
    EXPECT_EQ(Blocks(theme), before);
    EXPECT_TRUE(d.Image1Bitmap().Empty());
    EXPECT_EQ(rec.boxes.size(), 2u);
    ASSERT_EQ(files.requests.size(), 2u);
    // Picture dialogs are offered BMP files only.
    EXPECT_EQ(files.requests[0].filter, "*.bmp|*.bmp");
    // A good one reaches every selected style, each with its own copy.
    files.Choose({WriteBmp(dir / "ok.bmp", 6, 3, 0x0000FF)});
    QTest::mouseClick(d.Button5, Qt::LeftButton);
    EXPECT_EQ(theme.GetStyle(1)->Mark()->Bitmap().Width(), 6);
    EXPECT_EQ(theme.GetStyle(2)->Mark()->Bitmap().Width(), 6);
    // Style 0 was not selected, so its mark stays empty.
    EXPECT_EQ(theme.GetStyle(0)->Mark()->Bitmap().Width(), 0);
    files.Cancel();
    QTest::mouseClick(d.Button4, Qt::LeftButton);
    // Cancelling the brush dialog leaves style 1 without a brush picture.
    EXPECT_EQ(theme.GetStyle(1)->Brush()->Bitmap().Width(), 0);
}

// ---- Records and enumeration -------------------------------------------------------------------

TEST_F(StyleDlgTest, EnumerationShowsItsProgressAndCancelUndoesIt) {
    // A shapefile theme gives records and fields to the record browser, and enumeration replaces
    // its styles. The test checks the browser buttons, the field row that enables Button6, the
    // confirm box, rising progress up to 100 and the resulting styles. Cancel restores the
    // original blocks.
    Tdwg shp(nullptr);
    shp.LoadFile(std::string(VYN_TEST_DATA) + "/shp/ne_america.shp");
    ASSERT_GT(shp.Count, 1);
    shp.AddStyle()->SetName("Kept");
    const std::string before = Blocks(shp);
    TScopedMessageRecorder rec;  // answers the question before starting with OK
    TStyleDlg d(*shp.GetStyle(1));
    // The record scroll bar covers records 0 to Count − 1.
    EXPECT_EQ(d.ScrollBar1->maximum(), shp.Count - 1);
    ASSERT_GT(d.ListBox2->count(), 0);
    EXPECT_TRUE(d.ListBox2->item(0)->text().startsWith(QStringLiteral("F0\t")));
    // SpeedButton5 goes to the last record and SpeedButton6 back to the first.
    QTest::mouseClick(d.SpeedButton5, Qt::LeftButton);
    EXPECT_EQ(d.Edit4->text(), QString::number(shp.Count - 1));
    QTest::mouseClick(d.SpeedButton6, Qt::LeftButton);
    EXPECT_EQ(d.Edit4->text(), QStringLiteral("0"));
    d.ListBox2->setCurrentRow(0);
    // The itemClicked signal is emitted directly, as a click on the field row would, to enable
    // Button6 and show the row in Panel16.
    emit d.ListBox2->itemClicked(d.ListBox2->item(0));
    EXPECT_TRUE(d.Button6->isEnabled());
    EXPECT_EQ(d.Panel16->text(), d.ListBox2->item(0)->text());
    std::vector<int> progress;
    // Every value the progress bar takes is recorded, to check it only rises and ends at 100.
    QObject::connect(d.ProgressBar1, &QProgressBar::valueChanged, [&](int v) { progress.push_back(v); });
    d.CheckBox13->setChecked(true);
    d.CheckBox16->setChecked(true);
    QTest::mouseClick(d.Button6, Qt::LeftButton);
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(rec.boxes[0].text, "Enumerating will Replace Current Styles\r\nContinue?");
    EXPECT_GT(shp.StyleCount(), 2);
    EXPECT_EQ(d.ListBox1->count(), shp.StyleCount());
    // The checked CheckBox13 and CheckBox16 are written into the theme's flags by the enumeration.
    EXPECT_EQ(shp.Flags, 1 | 8);
    EXPECT_FALSE(progress.empty());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(progress.back(), 100);
    // The progress panel is hidden again once the enumeration ends.
    EXPECT_TRUE(d.Panel8->isHidden());
    EXPECT_EQ(d.ListBox1->currentRow(), 0);
    QTest::mouseClick(d.Button2, Qt::LeftButton);
    EXPECT_EQ(Blocks(shp), before);
}

// When the confirm is answered with IDCANCEL, no enumeration runs: the five styles, their blocks,
// the flags (6) and the list are all unchanged.
TEST_F(StyleDlgTest, EnumerationCancelledChangesNothing) {
    Tdwg shp(nullptr);
    shp.LoadFile(std::string(VYN_TEST_DATA) + "/shp/ne_america.shp");
    for (int i = 1; i < 5; ++i) shp.AddStyle()->SetName("Kept " + std::to_string(i));
    shp.Flags = 6;
    const std::string before = Blocks(shp);
    TScopedMessageRecorder rec;
    // The next box the recorder sees gets IDCANCEL as its answer.
    rec.Answer(IDCANCEL);
    TStyleDlg d(*shp.GetStyle(1));
    d.ListBox2->setCurrentRow(0);
    emit d.ListBox2->itemClicked(d.ListBox2->item(0));
    d.CheckBox13->setChecked(true);
    QTest::mouseClick(d.Button6, Qt::LeftButton);
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(rec.boxes[0].text, "Enumerating will Replace Current Styles\r\nContinue?");
    EXPECT_EQ(shp.StyleCount(), 5);
    EXPECT_EQ(Blocks(shp), before);
    EXPECT_EQ(shp.Flags, 6);
    EXPECT_EQ(d.ListBox1->count(), 5);
}

// The list's buttons take no focus, so the rename box stays open while they change the rows:
// each closes it first, committing the name into the style it was opened on, and Enter then
// renames nothing else.
TEST_F(StyleDlgTest, ListCommandsCloseTheRenameBoxFirst) {
    const struct {
        const char* name;
        std::function<void(TStyleDlg&)> run;
    } commands[] = {
        {"New", [](TStyleDlg& d) { QTest::mouseClick(d.SpeedButton1, Qt::LeftButton); }},
        {"Copy", [](TStyleDlg& d) { QTest::mouseClick(d.SpeedButton4, Qt::LeftButton); }},
        {"Insert", [](TStyleDlg& d) { QTest::mouseClick(d.SpeedButton7, Qt::LeftButton); }},
        {"Delete", [](TStyleDlg& d) { QTest::mouseClick(d.SpeedButton3, Qt::LeftButton); }},
        {"Clear", [](TStyleDlg& d) { QTest::mouseClick(d.SpeedButton2, Qt::LeftButton); }},
        {"pop-up Delete", [](TStyleDlg& d) { d.Delete1->trigger(); }},
        {"pop-up New", [](TStyleDlg& d) { d.New1->trigger(); }},
    };
    // Each command gets a fresh four-style theme. The rename box is opened on row 1 by two clicks
    // 100 ms apart, a name is typed, and the command runs. Afterwards no other style may carry the
    // name, and the list rows must match the styles' names.
    for (const auto& c : commands) {
        Tdwg t(nullptr);
        for (int i = 1; i < 4; ++i) t.AddStyle();
        for (int i = 0; i < 4; ++i) t.GetStyle(i)->SetName("Style " + std::to_string(i));
        TManualClock clock;
        TStyleDlg d(*t.GetStyle(0));
        d.show();
        QWidget* list = d.ListBox1->viewport();
        QTest::mouseClick(list, Qt::LeftButton, {}, RowPoint(d, 1));
        clock.Advance(100);
        QTest::mouseClick(list, Qt::LeftButton, {}, RowPoint(d, 1));
        ASSERT_TRUE(d.Editor->isVisible()) << c.name;
        d.Editor->setText(QStringLiteral("Renamed"));
        // The style object the box was opened on; only it may end up named "Renamed".
        const TvynLayer* opened = t.GetStyle(1);
        // Delete and Clear remove style 1, which the clicks made current, so no style should keep
        // the name.
        const bool kept = std::string(c.name) != "Delete" && std::string(c.name) != "pop-up Delete" &&
                          std::string(c.name) != "Clear";
        c.run(d);
        EXPECT_FALSE(d.Editor->isVisible()) << c.name;
        // Return after the box has closed must not rename whatever row is current now.
        QTest::keyClick(d.Editor, Qt::Key_Return);
        int renamed = 0;
        for (std::int32_t i = 0; i < t.StyleCount(); ++i)
            if (t.GetStyle(i)->Name() == "Renamed") {
                ++renamed;
                EXPECT_EQ(t.GetStyle(i), opened) << c.name << ": another style took the name";
            }
        EXPECT_EQ(renamed, kept ? 1 : 0) << c.name;
        // Each list row's text must equal its style's name after the command.
        for (int r = 0; r < d.ListBox1->count(); ++r)
            EXPECT_EQ(d.ListBox1->item(r)->text().toStdString(), t.GetStyle(r)->Name()) << c.name << " row " << r;
    }
}

// ---- Painting ----------------------------------------------------------------------------------

TEST_F(StyleDlgTest, SamplesAndScreenshotsOfEveryPage) {
    // Style 1 gets strong pen, brush, mark and font colours, so each page's sample has a known
    // centre colour.
    TvynLayer& s = *theme.GetStyle(1);
    s.Pen()->SetColor(0x0000FF);
    s.Pen()->SetWidth(5);
    s.Brush()->SetStyle(0);
    s.Brush()->SetColor(0x00FF00);
    s.Mark()->SetStyle(0);
    s.Mark()->SetSize(20);
    s.Mark()->SetColor(0xFF0000);
    s.Font()->SetColor(0x000080);
    TStyleDlg d(s);
    d.show();
    const char* shots[] = {"StyleDlg_Pen", "StyleDlg_Brush", "StyleDlg_Font", "StyleDlg_Mark", "StyleDlg_Other"};
    // Each page is shown and saved as a screenshot. More than 8 colours rules out a blank or flat
    // page.
    for (int page = 0; page < 5; ++page) {
        d.PageControl1->setCurrentIndex(page);
        const QImage shot = testing::Screenshot(&d, shots[page]);
        EXPECT_GT(testing::ColourCount(shot), 8) << shots[page];
    }
    // Each sample where its page puts it, in the style's colours.
    d.PageControl1->setCurrentIndex(0);
    const QImage pen = d.PaintBox3->grab().toImage();
    // COLORREF keeps red in its low byte, so pen colour 0x0000FF paints as QColor(255, 0, 0).
    EXPECT_EQ(pen.pixelColor(pen.width() / 2, pen.height() / 2), QColor(255, 0, 0));
    d.PageControl1->setCurrentIndex(1);
    const QImage brush = d.PaintBox2->grab().toImage();
    EXPECT_EQ(brush.pixelColor(brush.width() / 2, brush.height() / 2), QColor(0, 255, 0));
    // (3, 3) lies in the 8-pixel border around the brush sample, which stays grey.
    EXPECT_EQ(brush.pixelColor(3, 3), QColor(192, 192, 192));  // outside the 8-pixel inset
    d.PageControl1->setCurrentIndex(3);
    const QImage mark = d.PaintBox1->grab().toImage();
    EXPECT_EQ(mark.pixelColor(mark.width() / 2, mark.height() / 2), QColor(0, 0, 255));
    d.PageControl1->setCurrentIndex(2);
    const QImage font = d.PaintBox4->grab().toImage();
    int textPixels = 0;
    for (int y = 0; y < font.height(); ++y)
        for (int x = 0; x < font.width(); ++x) textPixels += font.pixelColor(x, y) == QColor(128, 0, 0);
    // The font sample uses colour 0x000080, i.e. QColor(128, 0, 0); more than 20 such pixels means
    // text was drawn.
    EXPECT_GT(textPixels, 20);
    // A live change shows in its sample.
    d.PageControl1->setCurrentIndex(0);
    // A live fore colour of 0x00FFFF repaints the pen sample yellow.
    d.clrGroup1->SetForeColor(0x00FFFF);
    const QImage yellow = d.PaintBox3->grab().toImage();
    EXPECT_EQ(yellow.pixelColor(yellow.width() / 2, yellow.height() / 2), QColor(255, 255, 0));
}

// Painting the list must leave the mark bitmap's angle unchanged. The current row is filled navy,
// other rows white, and a black check mark appears within the first 14 pixels of each visible
// style's row.
TEST_F(StyleDlgTest, RowsAsPaintedLeaveTheMarkBitmapAlone) {
    theme.GetStyle(2)->Mark()->Bitmap().SetAngle(45);
    theme.GetStyle(2)->Mark()->SetStyle(2);
    theme.GetStyle(3)->SetVisible(0);
    TStyleDlg d(*theme.GetStyle(2));
    d.show();
    const QImage rows = d.ListBox1->viewport()->grab().toImage();
    testing::Screenshot(d.ListBox1, "StyleDlg_List");
    // The angle is read after the rows have been painted, so any change made while drawing the
    // mark would show.
    EXPECT_EQ(theme.GetStyle(2)->Mark()->Bitmap().Angle(), 45);
    const QRect current = d.ListBox1->visualItemRect(d.ListBox1->item(2));
    const QRect plain = d.ListBox1->visualItemRect(d.ListBox1->item(4));
    // Both pixels are taken near the top right of a row, away from the mark and the text.
    EXPECT_EQ(rows.pixelColor(plain.right() - 2, plain.top() + 1), QColor(255, 255, 255));
    EXPECT_EQ(rows.pixelColor(current.right() - 2, current.top() + 1), QColor(0, 0, 128));  // the current row, navy
    // The check mark of a visible style, none for an invisible one.
    const auto marked = [&](const QRect& r) {
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x < r.left() + 14; ++x)
                if (rows.pixelColor(x, y) == QColor(0, 0, 0)) return true;
        return false;
    };
    // Style 4 is visible and gets the check mark; style 3 was made invisible and gets none.
    EXPECT_TRUE(marked(plain));
    EXPECT_FALSE(marked(d.ListBox1->visualItemRect(d.ListBox1->item(3))));
}

}  // namespace
}  // namespace vyn
