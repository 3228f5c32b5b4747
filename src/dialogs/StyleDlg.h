#pragma once
// TStyleDlg, the style editor "Style Properties": the pages Pen, Brush, Font, Mark and Other edit
// one style; when the style belongs to a theme, the theme's style list stands beside them, and a
// change on a page is written at once into every selected style (live apply). OK writes the
// pages into the current style; Cancel puts the theme's styles back as they were when the dialog
// opened (reloaded in place, so that whoever holds a style keeps a valid one); the caption's
// close button keeps what was applied live and commits nothing more.
//
// The dialog is reached through TvynLayer::Dialog: this component installs ExecuteStyleDialog as
// its hook. Widgets carry their form names as object names.
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QToolButton>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "dialogs/ColorGrid.h"
#include "dialogs/SpinEdit.h"
#include "platform/vcl/bitmap.h"
#include "styles/TvynLayer.h"

namespace vyn {

class Tdwg;

class TStyleDlg : public QDialog {
public:
    // The form for `layer` (and its theme, when it has one), loaded and ready to show.
    explicit TStyleDlg(TvynLayer& layer);
    ~TStyleDlg() override;

    // ---- State ----
    TvynLayer* Layer = nullptr;   // the current style
    Tdwg* Drawing = nullptr;      // its theme; none for a style of no theme
    bool Updating = false;        // while LayerToControls loads the pages
    std::uint32_t LastClickTick = 0;
    std::int32_t LastClickIndex = 0;
    const std::string& Backup() const { return backup_; }  // the theme's style blocks at opening

    // ---- Operations ----
    void SelectStyle(std::int32_t i);
    void FillStyleList();
    void LayerToControls();
    void ControlsToLayer();
    void ApplyToSelected(const std::function<void(TvynLayer&)>& applier);
    void NewStyleFrom(const TvynLayer& source);
    void DeleteSelected();
    void ClearStyles();
    // Cancel: the theme's styles back from the backup, each style object kept where one exists.
    void RestoreStyles();
    // The rename box.
    void EditorExit();
    void EditorKeyPress(int key);
    // An open rename box is closed, committed as on leaving it, before a command moves, adds or
    // removes rows: its row would then be another style's.
    void CloseRenameBox();
    // The record browser and the enumeration of the Other page.
    void FillSampleFields();
    void EnumerateStyles();
    // The integer a spin edit gives (its value to the nearest integer, halves to even).
    static std::int32_t IntValue(const TVYNSpEdit* e) { return e->ivalue(); }

    // The row painter (also used by the list's delegate): the row of `style` into a device
    // context of the row's size.
    void PaintRow(HDC dc, const TvynLayer& style, int width, int height, bool focused, bool selected) const;

    // ---- The form ----
    QLabel* Panel13 = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QWidget* Panel6 = nullptr;
    QLabel* Panel7 = nullptr;
    QToolButton* SpeedButton1 = nullptr;  // New
    QToolButton* SpeedButton4 = nullptr;  // Copy
    QToolButton* SpeedButton7 = nullptr;  // Insert
    QToolButton* SpeedButton3 = nullptr;  // Delete
    QToolButton* SpeedButton2 = nullptr;  // Clear
    QListWidget* ListBox1 = nullptr;
    QScrollBar* ScrollBar2 = nullptr;
    QLabel* Panel17 = nullptr;
    QPushButton* Button3 = nullptr;  // Details
    QWidget* Panel8 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QPushButton* Button1 = nullptr;  // &Ok
    QPushButton* Button2 = nullptr;  // &Cancel
    QMenu* PopupMenu1 = nullptr;
    QAction* Clear1 = nullptr;
    QAction* New1 = nullptr;
    QAction* Delete1 = nullptr;
    QLineEdit* Editor = nullptr;  // the rename box
    std::int32_t EditorTag = -1;  // the row whose name it edits, -1 for none

    // Pen
    QComboBox* ComboBox1 = nullptr;
    TVYNSpEdit* SpEdit1 = nullptr;
    TVYNSpEdit* SpEdit7 = nullptr;
    TclrGroup* clrGroup1 = nullptr;
    QWidget* PaintBox3 = nullptr;
    // Brush
    QComboBox* ComboBox2 = nullptr;
    QCheckBox* CheckBox2 = nullptr;
    TclrGroup* clrGroup2 = nullptr;
    QLabel* Image1 = nullptr;
    QPushButton* Button4 = nullptr;
    QWidget* PaintBox2 = nullptr;
    // Font
    QComboBox* ComboBox3 = nullptr;
    TVYNSpEdit* SpEdit4 = nullptr;
    TVYNSpEdit* SpEdit2 = nullptr;
    TVYNSpEdit* SpEdit3 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QComboBox* ComboBox8 = nullptr;
    QComboBox* ComboBox9 = nullptr;
    QComboBox* ComboBox6 = nullptr;
    QComboBox* ComboBox7 = nullptr;
    QCheckBox* CheckBox4 = nullptr;
    QCheckBox* CheckBox5 = nullptr;
    QCheckBox* CheckBox9 = nullptr;
    QCheckBox* CheckBox10 = nullptr;
    TclrGroup* clrGroup3 = nullptr;
    TVYNSpEdit* VYNSpEdit3 = nullptr;
    TVYNSpEdit* VYNSpEdit4 = nullptr;
    QCheckBox* CheckBox11 = nullptr;
    QCheckBox* CheckBox17 = nullptr;
    QCheckBox* CheckBox18 = nullptr;
    QWidget* PaintBox4 = nullptr;
    // Mark
    QComboBox* ComboBox4 = nullptr;
    TVYNSpEdit* SpEdit6 = nullptr;
    TVYNSpEdit* VYNSpEdit1 = nullptr;
    TVYNSpEdit* VYNSpEdit2 = nullptr;
    QCheckBox* CheckBox3 = nullptr;
    QGroupBox* GroupBox8 = nullptr;  // " Symbol "
    QComboBox* ComboBox5 = nullptr;
    TVYNSpEdit* SpEdit5 = nullptr;
    QLabel* Label24 = nullptr;
    QCheckBox* CheckBox6 = nullptr;
    QCheckBox* CheckBox7 = nullptr;
    QCheckBox* CheckBox8 = nullptr;
    TclrGroup* clrGroup4 = nullptr;
    QLabel* Image2 = nullptr;
    QPushButton* Button5 = nullptr;
    QWidget* PaintBox1 = nullptr;
    // Other
    QLineEdit* Edit1 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QLineEdit* Edit3 = nullptr;
    TVYNSpEdit* VYNSpEdit5 = nullptr;
    TVYNSpEdit* VYNSpEdit6 = nullptr;
    QCheckBox* CheckBox12 = nullptr;
    QCheckBox* CheckBox13 = nullptr;
    QCheckBox* CheckBox14 = nullptr;
    QCheckBox* CheckBox15 = nullptr;
    QCheckBox* CheckBox16 = nullptr;
    QHeaderView* Header1 = nullptr;
    QListWidget* ListBox2 = nullptr;
    QScrollBar* ScrollBar1 = nullptr;
    QLineEdit* Edit4 = nullptr;
    QToolButton* SpeedButton6 = nullptr;  // first record
    QToolButton* SpeedButton5 = nullptr;  // last record
    QLabel* Panel16 = nullptr;
    QPushButton* Button6 = nullptr;  // Enumerate Styles

    // The pictures of the two bitmap boxes.
    TBitmap& Image1Bitmap() { return *image1_; }
    TBitmap& Image2Bitmap() { return *image2_; }

protected:
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    class RowDelegate;
    void BuildForm();
    void BuildPenPage(QWidget* page);
    void BuildBrushPage(QWidget* page);
    void BuildFontPage(QWidget* page);
    void BuildMarkPage(QWidget* page);
    void BuildOtherPage(QWidget* page);
    void WireLiveHandlers();
    void ListBox1Click();
    void ListMouseDown(QMouseEvent* e);
    void ListMouseUp();
    void ToggleDetails();
    void EnableSymbolControls(bool on);
    void BrowsePicture(bool mark);
    void ShowImage(QLabel* box, const TBitmap& image);
    void RefreshList();
    void PaintPenSample(HDC dc, int w, int h) const;
    void PaintBrushSample(HDC dc, int w, int h);
    void PaintFontSample(HDC dc, int w, int h) const;
    void PaintMarkSample(HDC dc, int w, int h) const;

    std::string backup_;
    std::unique_ptr<TBitmap> image1_;
    std::unique_ptr<TBitmap> image2_;
    bool selecting_ = false;  // SelectStyle is moving the list's current row
    int panelWidth_ = 0;      // the style list panel's, from its buttons' captions
};

// Runs the style editor on one style, modally: OK commits the pages into the current style,
// Cancel restores the theme's styles, the caption's close button keeps the live changes.
void ExecuteStyleDialog(TvynLayer& layer);

}  // namespace vyn
