// The colour grid and the colour group: cell geometry, the nearest palette colour, the cell index,
// drag picking clamped to the grid, typing in the field, the painted cells, and the group's
// swatches and captions.
#include <gtest/gtest.h>

#include <vector>

#include "dialogs/ColorGrid.h"
#include "dialog_test_support.h"

#include <QTest>

namespace vyn {
namespace {

using testing::DialogTest;
using testing::Find;

class ColorGridTest : public DialogTest {
protected:
    void SetUp() override {
        grid.Onchange = [this] { changes.push_back(grid.value()); };
    }
    TclrGrid grid;
    std::vector<COLORREF> changes;
};

TEST_F(ColorGridTest, CellGeometry) {
    const struct {
        int w, h;
        bool big;
        int orient;
        int cw, ch, fieldX, fieldY;
    } cases[] = {
        {160, 75, true, 0, 11, 14, 94, 56},
        {160, 75, false, 0, 19, 24, 92, 48},
        {75, 160, true, 1, 18, 10, 12, 140},  // transposed: 4 columns, 14 rows
        {20, 10, true, 0, 4, 4, -4, 16},      // cells never below 4 x 4
    };
    for (const auto& c : cases) {
        TclrGrid g;
        g.SetBig(c.big);
        g.SetOrient(c.orient);
        g.resize(c.w, c.h);
        g.show();
        EXPECT_EQ(g.CellWidth(), c.cw) << c.w << "x" << c.h;
        EXPECT_EQ(g.CellHeight(), c.ch) << c.w << "x" << c.h;
        EXPECT_EQ(g.Field()->pos(), QPoint(c.fieldX, c.fieldY)) << c.w << "x" << c.h;
        EXPECT_EQ(g.Field()->width(), 60);
    }
}

TEST_F(ColorGridTest, NearestColour) {
    const struct {
        COLORREF c;
        int cell;
    } cases[] = {
        {0x0000FF, 25}, {0x0000FE, 25}, {0xFFFFFF, 1}, {0x000000, 44},
        {0xEFEFEF, 1},  // as far from $FFFFFF (cell 1) as from $DFDFDF (cell 2): the lower cell
        {0x7F7F7F, 29}, {0x010203, 44},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TclrGrid::NearestCell(kLargePalette.data(), 56, c.c), c.cell) << std::hex << c.c;
    EXPECT_EQ(TclrGrid::NearestCell(kSmallPalette.data(), 16, 0x0000FE), 13);
}

TEST_F(ColorGridTest, WritingAValueSelectsTheNearestCellAndKeepsTheValue) {
    grid.SetValue(0x0000FF);
    EXPECT_EQ(grid.Cindex(), 25);
    EXPECT_EQ(grid.Field()->text(), QStringLiteral("$0000FF"));
    EXPECT_EQ(changes, std::vector<COLORREF>{0x0000FF});

    TclrGrid fresh;
    std::vector<COLORREF> seen;
    fresh.Onchange = [&] { seen.push_back(fresh.value()); };
    fresh.SetValue(0x0000FE);
    EXPECT_EQ(fresh.Cindex(), 25);
    EXPECT_EQ(seen, std::vector<COLORREF>{0x0000FF});  // the cell's colour, for the moment
    EXPECT_EQ(fresh.value(), 0x0000FEu);
    EXPECT_EQ(fresh.Field()->text(), QStringLiteral("$0000FE"));
    fresh.SetValue(0x0000FD);  // the same cell: no event
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_EQ(fresh.value(), 0x0000FDu);
}

TEST_F(ColorGridTest, CellIndexOutsideThePaletteIsIgnored) {
    grid.SetCindex(3);
    EXPECT_EQ(grid.Cindex(), 3);
    EXPECT_EQ(grid.value(), kLargePalette[2]);
    for (int n : {57, 0, -1}) {
        grid.SetCindex(n);
        EXPECT_EQ(grid.Cindex(), 3) << n;
    }
    grid.SetBig(false);
    grid.SetCindex(16);
    EXPECT_EQ(grid.Cindex(), 16);
    grid.SetCindex(17);
    EXPECT_EQ(grid.Cindex(), 16);
    EXPECT_EQ(changes.size(), 2u);
}

TEST_F(ColorGridTest, DragPicksClampedToTheEdge) {
    grid.show();
    QTest::mousePress(&grid, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(grid.Cindex(), 1);
    const struct {
        QPoint at;
        int cell;
    } moves[] = {{{500, 5}, 14}, {{-20, 30}, 29}, {{60, 500}, 48}, {{50, 20}, 19}};
    for (const auto& m : moves) {
        QMouseEvent move(QEvent::MouseMove, QPointF(m.at), QPointF(grid.mapToGlobal(m.at)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&grid, &move);
        EXPECT_EQ(grid.Cindex(), m.cell) << m.at.x() << "," << m.at.y();
    }
    QTest::mouseRelease(&grid, Qt::LeftButton, {}, QPoint(900, 900));
    EXPECT_EQ(grid.Cindex(), 56);
    // Moving without a button held picks nothing.
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), QPointF(grid.mapToGlobal(QPoint(5, 5))), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&grid, &move);
    EXPECT_EQ(grid.Cindex(), 56);

    TclrGrid turned;
    turned.SetOrient(1);
    turned.resize(75, 160);
    turned.show();
    QTest::mousePress(&turned, Qt::LeftButton, {}, QPoint(900, 15));  // column 3 of 4, row 1 of 14
    EXPECT_EQ(turned.Cindex(), 3 * 14 + 2);
    QTest::mouseRelease(&turned, Qt::LeftButton, {}, QPoint(900, 15));
}

TEST_F(ColorGridTest, TypingInTheFieldWritesTheValue) {
    grid.SetCindex(25);
    changes.clear();
    grid.Field()->setText(QStringLiteral("$0000FE"));
    EXPECT_EQ(grid.value(), 0x0000FEu);
    EXPECT_EQ(grid.Cindex(), 25);
    EXPECT_EQ(changes, std::vector<COLORREF>{0x0000FF});  // the cell is selected afresh
    EXPECT_EQ(grid.Field()->text(), QStringLiteral("$0000FE"));
    grid.Field()->setText(QStringLiteral("$FFFFFF"));
    EXPECT_EQ(grid.Cindex(), 1);
}

TEST_F(ColorGridTest, PaintsCellsFrameAndCaption) {
    grid.SetCindex(25);
    grid.show();
    const QImage image = testing::Screenshot(&grid, "clrGrid");
    EXPECT_GT(testing::ColourCount(image), 20);
    const RECT red = grid.CellRect(25);
    EXPECT_EQ(image.pixelColor((red.left + red.right) / 2, (red.top + red.bottom) / 2), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(red.left + 1, red.top + 5), QColor(255, 255, 255));  // the selection frame
    EXPECT_EQ(image.pixelColor(red.left + 2, red.top + 5), QColor(0, 0, 0));
    const RECT c3 = grid.CellRect(3);
    EXPECT_EQ(image.pixelColor(c3.left, c3.top + 5), QColor(128, 128, 128));  // the sunken edge
    EXPECT_EQ(image.pixelColor(c3.right - 1, c3.top + 5), QColor(255, 255, 255));
    EXPECT_EQ(image.pixelColor(0, 5), QColor(255, 255, 255));  // the white border
    // The margin puts silver rings around each square.
    grid.SetMargin(2);
    const QImage ringed = grid.grab().toImage();
    const RECT c2 = grid.CellRect(2);
    EXPECT_EQ(ringed.pixelColor(c2.left, c2.top + 5), QColor(192, 192, 192));
}

// ---- The colour group --------------------------------------------------------------------------

class ColorGroupTest : public DialogTest {
protected:
    void SetUp() override {
        group.OnChange = [this] { ++changes; };
    }
    TclrGroup group;
    int changes = 0;
};

TEST_F(ColorGroupTest, PartsAndCaptions) {
    // 177 x 133 pixels, wider where the captions need it.
    EXPECT_GE(group.width(), 177);
    EXPECT_EQ(group.height(), 133);
    EXPECT_EQ(group.title(), QStringLiteral(" Colors "));
    EXPECT_EQ(group.ForeColor(), 255u);
    EXPECT_EQ(group.BackColor(), 0x008000u);
    // The captions keep the names the forms store them under: BackCaption is the left button's.
    EXPECT_EQ(group.BackCaption(), QStringLiteral("Fore >"));
    EXPECT_EQ(group.ForeCaption(), QStringLiteral("< Back"));
    // The fore button, the swatches and the back button side by side above the grid, each button
    // as wide as its caption.
    const QRect fore = Find<QRadioButton>(&group, "ForeButton")->geometry();
    const QRect back = Find<QRadioButton>(&group, "BackButton")->geometry();
    EXPECT_EQ(fore.topLeft(), QPoint(8, 16));
    EXPECT_GE(fore.width(), std::max(49, group.ForeButton()->sizeHint().width()));
    EXPECT_LT(fore.right(), group.Swatches()->x());
    EXPECT_LT(group.Swatches()->geometry().right(), back.left());
    EXPECT_EQ(back.y(), 24);
    EXPECT_GE(back.width(), std::max(59, group.BackButton()->sizeHint().width()));
    EXPECT_LE(back.right(), group.width() - 1);
    EXPECT_EQ(Find<TclrGrid>(&group, "clrGrid")->geometry(), QRect(12, 48, 160, 75));
    EXPECT_EQ(group.Grid()->Margin(), 1);
    group.SetBackCaption(QStringLiteral("A longer line >"));
    EXPECT_EQ(group.ForeButton()->text(), QStringLiteral("A longer line >"));
    EXPECT_GE(group.ForeButton()->width(), group.ForeButton()->sizeHint().width());
    EXPECT_LT(group.ForeButton()->geometry().right(), group.Swatches()->x());
}

TEST_F(ColorGroupTest, GridEditsTheChosenSwatch) {
    group.show();
    group.ChooseFore();
    EXPECT_EQ(changes, 0);
    group.Grid()->SetCindex(11);  // $8080FF
    EXPECT_EQ(group.ForeColor(), 0x8080FFu);
    EXPECT_EQ(changes, 1);
    QTest::mouseClick(group.BackButton(), Qt::LeftButton);
    EXPECT_TRUE(group.BackChosen());
    group.Grid()->SetCindex(2);
    EXPECT_EQ(group.BackColor(), 0xDFDFDFu);
    EXPECT_EQ(group.ForeColor(), 0x8080FFu);
    // Pressing a swatch chooses it; the fore swatch wins where they overlap.
    QTest::mouseClick(group.Swatches(), Qt::LeftButton, {}, QPoint(25, 15));
    EXPECT_FALSE(group.BackChosen());
    EXPECT_TRUE(group.ForeButton()->isChecked());
    QTest::mouseClick(group.Swatches(), Qt::LeftButton, {}, QPoint(45, 25));
    EXPECT_TRUE(group.BackChosen());
    EXPECT_EQ(group.Grid()->value(), 0xDFDFDFu);
}

TEST_F(ColorGroupTest, ChoosingASwatchKeepsAColourOutsideThePalette) {
    group.SetBackColor(0x123456);
    EXPECT_EQ(changes, 1);
    group.Grid()->SetCindex(1);
    changes = 0;
    group.ChooseBack();
    EXPECT_EQ(group.BackColor(), 0x123456u);  // only looking at it changes nothing
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(group.Grid()->value(), 0x123456u);
    EXPECT_EQ(group.Grid()->Cindex(), TclrGrid::NearestCell(kLargePalette.data(), 56, 0x123456));
    group.Grid()->SetCindex(25);  // a choice in the grid does change it
    EXPECT_EQ(group.BackColor(), 0x0000FFu);
    EXPECT_EQ(changes, 1);
}

TEST_F(ColorGroupTest, ColourSettersFireOnChangeOnlyOnAChange) {
    group.SetForeColor(255);
    EXPECT_EQ(changes, 0);
    group.SetForeColor(0x00FF00);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(group.Grid()->Cindex(), 0);  // the grid does not move
}

TEST_F(ColorGroupTest, SwatchesPainted) {
    group.SetForeColor(0x0000FF);
    group.SetBackColor(0xFF0000);
    group.show();
    const QImage shot = testing::Screenshot(&group, "clrGroup");
    EXPECT_GT(testing::ColourCount(shot), 10);
    const QImage sw = group.Swatches()->grab().toImage();
    EXPECT_EQ(sw.pixelColor(5, 5), QColor(255, 0, 0));     // fore (red), on top
    EXPECT_EQ(sw.pixelColor(40, 25), QColor(0, 0, 255));   // back (blue)
    EXPECT_EQ(sw.pixelColor(25, 15), QColor(255, 0, 0));   // the overlap shows the chosen swatch
    EXPECT_EQ(sw.pixelColor(0, 5), QColor(255, 255, 255)); // its white outline
    group.ChooseBack();
    const QImage back = group.Swatches()->grab().toImage();
    EXPECT_EQ(back.pixelColor(25, 15), QColor(0, 0, 255));
}

}  // namespace
}  // namespace vyn
