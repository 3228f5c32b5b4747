#pragma once
// File dialogs. Every open and save dialog of the control goes through one replaceable handler:
// by default a Qt file dialog (never the desktop's native one, so that forms can add their own
// panels to it); tests install a TFileDialogScript that records each request and answers it from
// a script, feeding the selection changes a person would make on the way.
#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <vector>

class QFileDialog;
class QWidget;

namespace vyn {

struct TFileDialogRequest {
    std::string title;
    // Pairs of description and patterns, '|'-separated, as the forms write them:
    // "Bitmap Files (*.bmp)|*.bmp|Any Files (*.*)|*.*"; patterns within a pair by ';'.
    std::string filter;
    int filterIndex = 1;  // 1-based
    std::string initialDir;
    std::string fileName;
    bool save = false;
    bool multiSelect = false;
    QWidget* parent = nullptr;
    // Called with each file (full path) the selection moves to while the dialog is open.
    std::function<void(const std::string& file)> selectionChanged;
    // Called on the dialog before it is shown (to add a panel) and after it has closed (to take
    // the panel back). Scripts do not call them: they have no dialog.
    std::function<void(QFileDialog& dialog)> customize;
    std::function<void(QFileDialog& dialog)> uncustomize;
};

struct TFileDialogAnswer {
    bool accepted = false;
    std::vector<std::string> files;  // full paths
    int filterIndex = 1;
};

class TFileDialogHandler {
public:
    virtual ~TFileDialogHandler() = default;
    virtual TFileDialogAnswer Run(const TFileDialogRequest& request) = 0;
};

// Installs a handler (not owned) and returns the one it replaces; nullptr: the Qt dialog.
TFileDialogHandler* SetFileDialogHandler(TFileDialogHandler* handler);
// Shows the dialog through the current handler.
TFileDialogAnswer RunFileDialog(const TFileDialogRequest& request);

// The Qt name filters of a form's filter ("Any Files (*.*)|*.*" gives "Any Files (*.*) (*)":
// "*.*" is every file, as on the forms' systems, not only names with a dot).
std::vector<std::string> QtNameFilters(const std::string& filter);

// Records requests; answers them in order from the scripted answers, then as cancelled.
class TFileDialogScript : public TFileDialogHandler {
public:
    struct Step {
        std::vector<std::string> selections;  // fed to selectionChanged first
        TFileDialogAnswer answer;
    };
    TFileDialogAnswer Run(const TFileDialogRequest& request) override;
    // Scripts the next dialog: accepted with these files (none: cancelled).
    void Choose(std::vector<std::string> files, int filterIndex = 1, std::vector<std::string> selections = {});
    void Cancel(std::vector<std::string> selections = {});

    std::deque<Step> steps;
    std::vector<TFileDialogRequest> requests;  // copies, without the callbacks
};

// A script installed for its lifetime.
class TScopedFileDialogScript : public TFileDialogScript {
public:
    TScopedFileDialogScript() : previous_(SetFileDialogHandler(this)) {}
    ~TScopedFileDialogScript() override { SetFileDialogHandler(previous_); }
    TScopedFileDialogScript(const TScopedFileDialogScript&) = delete;
    TScopedFileDialogScript& operator=(const TScopedFileDialogScript&) = delete;

private:
    TFileDialogHandler* previous_;
};

}  // namespace vyn
