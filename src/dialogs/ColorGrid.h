#pragma once
// The colour grid (TclrGrid: a palette of cells with a hexadecimal entry field below) and the
// colour group (TclrGroup: a foreground and a background swatch edited through one grid). Both
// paint through our GDI layer. Colours are $00BBGGRR values.
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>

#include "platform/core/color.h"
#include "platform/gdi/gdi.h"

namespace vyn {

// The large palette (4 rows of 14) and the small one (2 rows of 8), in cell order.
extern const std::array<COLORREF, 56> kLargePalette;
extern const std::array<COLORREF, 16> kSmallPalette;

class TclrGrid : public QWidget {
public:
    explicit TclrGrid(QWidget* parent = nullptr);

    bool Big() const { return big_; }
    void SetBig(bool big);
    std::int32_t Orient() const { return orient_; }
    void SetOrient(std::int32_t orient);  // 1 transposes the cells
    std::int32_t Margin() const { return margin_; }
    void SetMargin(std::int32_t margin);

    // The selected cell, 1-based in palette order; 0 for none. Writing a cell outside the palette
    // does nothing.
    std::int32_t Cindex() const { return cindex_; }
    void SetCindex(std::int32_t n);

    // Writing a colour selects the nearest palette cell (by the sum of the channel differences;
    // the first of equals), which shows that cell's colour for the moment and fires Onchange when
    // the cell changes; the value and the field then end as the colour written.
    COLORREF value() const { return value_; }
    void SetValue(COLORREF v);

    std::function<void()> Onchange;

    // The palette in use, its columns and rows (before Orient), the cell size.
    std::int32_t PaletteCount() const { return big_ ? 56 : 16; }
    COLORREF PaletteColor(std::int32_t n) const;  // 1-based
    std::int32_t PaletteColumns() const { return big_ ? 14 : 8; }
    std::int32_t PaletteRows() const { return big_ ? 4 : 2; }
    std::int32_t CellWidth() const;
    std::int32_t CellHeight() const;
    // The cell under a point, clamped to the grid; its rectangle.
    std::int32_t CellAt(std::int32_t x, std::int32_t y) const;
    RECT CellRect(std::int32_t n) const;
    // The nearest cell of a palette to a colour.
    static std::int32_t NearestCell(const COLORREF* palette, std::int32_t count, COLORREF c);

    QLineEdit* Field() const { return field_; }

    // The grid as painted, into any device context.
    void PaintTo(HDC dc) const;

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void Layout();
    int FieldWidth() const;  // the value field's, for the widest value at its font
    int FieldHeight() const;  // the value field's, for a line of its font inside its frame
    void SelectCell(std::int32_t n);
    void ShowInField(COLORREF v);
    void FieldChanged();
    std::int32_t Columns() const { return orient_ == 1 ? PaletteRows() : PaletteColumns(); }
    std::int32_t Rows() const { return orient_ == 1 ? PaletteColumns() : PaletteRows(); }

    bool big_ = true;
    std::int32_t orient_ = 0;
    std::int32_t margin_ = 0;
    std::int32_t cindex_ = 0;
    COLORREF value_ = 0;
    bool dragging_ = false;
    bool showing_ = false;  // the field is being written by the grid
    QLineEdit* field_;
};

// Two swatches (fore and back colours), the radio buttons that choose which one the grid edits,
// and the grid. 177 x 133 pixels (wider where the captions need it), caption " Colors ".
class TclrGroup : public QGroupBox {
public:
    explicit TclrGroup(QWidget* parent = nullptr);

    COLORREF ForeColor() const { return fore_; }
    void SetForeColor(COLORREF c);  // fires OnChange when it changes; the grid stays
    COLORREF BackColor() const { return back_; }
    void SetBackColor(COLORREF c);

    // The captions are named as the forms store them: BackCaption is the left button's, which
    // chooses the fore swatch ("Fore >"); ForeCaption the right one's, for the back swatch
    // ("< Back").
    QString BackCaption() const { return left_->text(); }
    void SetBackCaption(const QString& s);
    QString ForeCaption() const { return right_->text(); }
    void SetForeCaption(const QString& s);

    // Chooses the swatch the grid edits and shows its colour in the grid. The swatch keeps its
    // colour even when that is no palette colour.
    void ChooseFore();
    void ChooseBack();
    bool BackChosen() const { return backChosen_; }

    std::function<void()> OnChange;

    TclrGrid* Grid() const { return grid_; }
    QRadioButton* ForeButton() const { return left_; }
    QRadioButton* BackButton() const { return right_; }
    QWidget* Swatches() const { return swatches_; }
    // The swatches as painted (140 x 37), into any device context.
    void PaintSwatches(HDC dc) const;

private:
    void GridChanged();
    void Choose(bool back);
    void Arrange();  // the buttons and swatches placed for their captions
    class SwatchBox;

    COLORREF fore_ = 255;
    COLORREF back_ = 0x008000;
    bool backChosen_ = false;
    bool choosing_ = false;
    QRadioButton* left_;
    QRadioButton* right_;
    QWidget* swatches_;
    TclrGrid* grid_;
};

}  // namespace vyn
