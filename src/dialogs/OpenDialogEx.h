#pragma once
// TopenDialogEx: the file-open dialog with a panel below it that shows the extents line of a
// selected raster image (the first line of the ".ZIX" file beside it), kept in BoundsText for
// the caller. The dialog itself is the platform's (platform/win/filedialogs.h); the panel is
// added to it while it is shown.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

namespace vyn {

class TopenDialogEx {
public:
    explicit TopenDialogEx(QWidget* owner = nullptr);
    ~TopenDialogEx();
    TopenDialogEx(const TopenDialogEx&) = delete;
    TopenDialogEx& operator=(const TopenDialogEx&) = delete;

    std::string Title;
    std::string Filter =
        "MapInfo (*.mif)|*.mif|ESRI Shape (*.shp)|*.shp|Zolva Vector *.zxf|*.zxf|Bitmap Files (*.bmp)|*.bmp";
    int FilterIndex = 1;
    std::string InitialDir;
    std::string FileName;  // before: the proposed name; after: the first chosen file
    bool MultiSelect = false;

    // Shows the dialog; true when files were chosen (Files, FileName, FilterIndex). BoundsText
    // is then the extents line of the first chosen file when that is a raster image, else empty,
    // so that a name typed without selecting it never gets another file's extents.
    bool Execute();
    const std::vector<std::string>& Files() const { return files_; }

    // The extents line of the last selected raster (at most 255 characters), empty when it has
    // none.
    const std::string& BoundsText() const { return boundsText_; }

    // The selection moved to `fileName`. A name with a wildcard changes nothing; a .BMP, .GIF or
    // .JPG file (extension in any case) shows its extents line, or a red warning when it has no
    // readable extents file; any other selection leaves the panel as it was.
    void DoSelectionChange(const std::string& fileName);

    enum class ExtentsStatus { Read, Missing, Unreadable };
    // The first line of the raster's extents file (same folder and name, extension ".ZIX" in
    // any case), at most 255 characters; only that much of the file is read. Missing also for a
    // directory of that name.
    static ExtentsStatus ReadExtentsLine(const std::string& rasterName, std::string& line);
    static bool IsRasterName(const std::string& fileName);

    // The status texts.
    static constexpr const char* kNoExtents = "NO ZOLVA INFO EXTENTS FILE! (*.ZIX)";
    static constexpr const char* kUnreadableExtents = "THE EXTENTS FILE CANNOT BE READ! (*.ZIX)";

    QWidget* PicturePanel = nullptr;  // the panel and its parts, named as themselves
    QLabel* PictureLabel = nullptr;   // "Bounds:"
    QLabel* Label2 = nullptr;         // the status
    QLineEdit* BoundsEdit = nullptr;  // the extents line
    QPushButton* Click = nullptr;     // never shown

private:
    void ShowExtents(ExtentsStatus status, const std::string& line);
    QWidget* owner_;
    std::unique_ptr<QWidget> panel_;
    std::string boundsText_;
    std::vector<std::string> files_;
};

}  // namespace vyn
