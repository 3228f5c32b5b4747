#pragma once
// TThemeDlg, the theme manager "Theme Manager": the map (row 0) and its themes (rows 1..n) in a
// list on the left, the map's settings ("Main" page) or the current theme's settings ("Theme"
// page) on the right, and the commands to add, delete, clone, reorder and clear themes, load and
// save the profile and single theme files, and take dropped files.
//
// Theme commands and the "Theme" page change the map at once; Cancel undoes none of that. The
// "Main" page is written into the map only on OK, Apply and a units click, and then only the
// settings whose controls the user changed: a value the page cannot show exactly (a minimum scale
// of 0.001 in a box of one decimal) stays as it was unless the user edits it.
//
// Add Theme asks through the open dialog with its extents panel (TopenDialogEx), which gives a
// chosen raster image's extents line; the style editor opens through TvynLayer::Dialog.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/ansi.h"
#include "platform/core/color.h"
#include "styles/Coordinates.h"

class QAction;
class QCheckBox;
class QComboBox;
class QDialog;
class QFrame;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QToolButton;
class QWidget;

namespace vyn {

class Tdwg;
class TVynMap;
class TVYNSpEdit;
class TVYNellipses;
class TclrGroup;

// Four numbers "x1, y1, x2, y2" in degrees (a missing piece reads as 0) as micro-degree extents,
// the corners sorted so that Xmin <= Xmax and Ymin <= Ymax.
TMicroExtents ParseExtentsText(std::string_view text);

class TThemeDlg {
public:
    explicit TThemeDlg(TVynMap& map);
    ~TThemeDlg();
    TThemeDlg(const TThemeDlg&) = delete;
    TThemeDlg& operator=(const TThemeDlg&) = delete;

    QDialog* Form() const { return form_; }
    TVynMap& Map() const { return map_; }

    // The modal loop: 1 for OK, 2 for Cancel or the close button. The map's Dirty flag is kept
    // across the messages processed after it.
    int Execute();

    // ---- The theme list and commands ----
    void FillThemeList();
    void ShowRow(std::int32_t row);
    void ShowTheme(std::int32_t row);
    void SetDialogCaption();
    // A theme for the file, named after it, added and shown (its data read at the next paint);
    // none when the map is full (the user is told).
    Tdwg* AddThemeFile(std::string_view path);
    // The theme of a row (none for row 0 and rows outside the list).
    Tdwg* RowTheme(std::int32_t row) const;
    Tdwg* SelectedTheme() const;  // of the current row
    std::int32_t CurrentRow() const;
    void SetCurrentRow(std::int32_t row);  // made current and the only row selected

    void SpeedButton4Click();  // Add Theme
    void SpeedButton5Click();  // Delete Theme
    void SpeedButton2Click();  // Clone Theme
    void SpdUpClick();
    void SpdDnClick();
    void SpeedButton6Click();  // Clear Themes (also File > New)
    void LoadProfileClick();
    void SaveProfileClick();
    void SaveProfileAsClick();
    void LoadThemeClick();
    void SaveThemeClick();
    void Button2Click();  // Apply
    // Files dropped on the dialog (or on the map): theme files and data files become themes.
    void DropFiles(const std::vector<AnsiString>& files);

    // The list's mouse: a press beside a theme row's check mark toggles it; releases open the
    // rename box (two left releases on one row within 350 ms) or the style editor (right).
    void ListMouseDown(std::int32_t x, std::int32_t y);
    void ListMouseUp(bool rightButton, std::int32_t x, std::int32_t y);
    void EditorExit();
    // An open rename box is closed, committed as on leaving it, before a command moves, adds or
    // removes rows: its row would then be another one's.
    void CloseRenameBox();

    // ---- The settings pages ----
    void ShowMapSettings();
    void ApplyMapSettings();
    void ShowThemeSettings();
    void StoreTheme();
    void ShowExtents();
    void HideThemePage();
    void ForEachSelected(const std::function<void(Tdwg&)>& apply);
    // The extents box's text committed (Enter or leaving the box): a complete "x, y" moves its
    // corner; anything else shows the theme's extents again.
    void ExtentsCommitted(bool upperRight);
    // The file-name box: its text changed; a file name committed.
    void FileNameChanged();
    void FileNameCommitted();

    Tdwg* Theme = nullptr;  // the theme the "Theme" page shows
    bool Updating = false;
    std::uint32_t LastClickTick = 0;
    std::int32_t LastClickIndex = 0;

    // Left and bottom.
    QFrame* Panel2 = nullptr;
    QToolButton* SpeedButton6 = nullptr;
    QToolButton* SpeedButton4 = nullptr;
    QToolButton* SpeedButton5 = nullptr;
    QToolButton* SpeedButton2 = nullptr;
    QToolButton* SpdUp = nullptr;
    QToolButton* SpdDn = nullptr;
    QListWidget* ListBox1 = nullptr;
    QLineEdit* Editor = nullptr;  // the rename box; its row in the "row" property (-1 none)
    QGroupBox* GroupBox1 = nullptr;
    QStackedWidget* Notebook1 = nullptr;
    QCheckBox* CheckBox5 = nullptr;  // "Confirm Deletion"
    QPushButton* Button4 = nullptr;  // "&Ok"
    QPushButton* Button2 = nullptr;  // "&Apply"
    QPushButton* Button1 = nullptr;  // "&Cancel"
    QAction* New1 = nullptr;
    QAction* Load1 = nullptr;
    QAction* Save1 = nullptr;
    QAction* SaveAs1 = nullptr;
    QAction* LoadTheme1 = nullptr;
    QAction* SaveTheme1 = nullptr;
    QAction* Exit1 = nullptr;

    // "Main" page.
    QComboBox* ComboBox1 = nullptr;        // ToolBar
    TVYNSpEdit* VYNSpEdit2 = nullptr;  // Over Extent (%)
    QComboBox* ComboBox2 = nullptr;        // Align
    TVYNSpEdit* VYNSpEdit1 = nullptr;  // Datum
    TVYNSpEdit* VYNSpEdit3 = nullptr;  // Min
    TVYNSpEdit* VYNSpEdit4 = nullptr;  // Max
    TVYNSpEdit* VYNSpEdit5 = nullptr;  // Angle
    QRadioButton* rb3 = nullptr;           // "mi, ft"
    QRadioButton* rb4 = nullptr;           // "km, m"
    TclrGroup* clrGroup3 = nullptr;        // " Colors ": fore (ColorCenter), back (ColorDither)
    QRadioButton* RpA = nullptr;           // "Ascending"
    QRadioButton* RpB = nullptr;           // "Descending"
    QCheckBox* CheckBox3 = nullptr;        // "Grid"
    QCheckBox* CheckBox4 = nullptr;        // "Restore View"
    QCheckBox* CheckBox6 = nullptr;        // "Auto Query"

    // "Theme" page.
    QFrame* Panel5 = nullptr;
    TVYNellipses* ellipses1 = nullptr;     // the file name
    QRadioButton* RadioButton1 = nullptr;  // "Load ( Store File in Memory )"
    QRadioButton* RadioButton2 = nullptr;  // "Play ( External Use of File )"
    TVYNSpEdit* SpEdit1 = nullptr;     // Lower
    TVYNSpEdit* SpEdit2 = nullptr;     // Upper
    QCheckBox* CheckBox1 = nullptr;        // "Visible"
    QCheckBox* CheckBox2 = nullptr;        // "Enabled"
    TVYNSpEdit* VYNSpEdit6 = nullptr;  // Priority
    QLineEdit* Edit1 = nullptr;            // extents, lower-left "x , y"
    QLineEdit* Edit2 = nullptr;            // extents, upper-right
    QPushButton* Button6 = nullptr;        // "Reset"
    QPushButton* Button5 = nullptr;        // "Modify Styles ..."

private:
    // What the "Main" page showed, control by control, when it was last loaded from the map or
    // written to it: a setting is written back only when its control no longer shows this.
    struct Shown {
        int toolBar = -1, align = -1;
        double overExtend = 0, datum = 0, minScale = 0, maxScale = 0, angle = 0;
        bool km = false, ascending = false, descending = false, grid = false, restore = false, autoQuery = false,
             confirm = false;
        COLORREF fore = 0, back = 0;
    };
    void BuildForm();
    void BuildMainPage(QWidget* page);
    void BuildThemePage(QWidget* page);
    std::int32_t RowAt(std::int32_t x, std::int32_t y) const;
    bool TableFull();
    Tdwg* LoadThemeInto(std::string_view file);
    // The list filled again with a current row: `show`'s row when it is in the list, else the
    // row of the theme shown before, else the map row (the "Main" page as it stands).
    void RefillShowing(Tdwg* show);

    TVynMap& map_;
    QDialog* form_;
    std::unique_ptr<Shown> shown_;
};

// The theme manager for the map, modal: 1 for OK, 2 otherwise. After OK every visible theme that
// is neither loaded nor connected is loaded.
int ShowThemeManager(TVynMap& map);
int RunThemeManager(TVynMap& map);

// The theme manager's handling of dropped files, without the dialog: the files dropped on a map.
void DropThemeFiles(TVynMap& map, const std::vector<AnsiString>& files);

}  // namespace vyn
