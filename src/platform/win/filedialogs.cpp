/*
 * Turns a TFileDialogRequest into a modal, non-native Qt file dialog and its result into a
 * TFileDialogAnswer, and converts the forms' '|'-separated filters into Qt name filters.
 * RunFileDialog sends every request to the handler set by SetFileDialogHandler, or to the built-in
 * Qt one when none is set. TFileDialogScript stands in for the dialog: it records each request,
 * feeds scripted selection changes to its callback and returns queued answers in order.
 */
#include "platform/win/filedialogs.h"

#include <QFileDialog>
#include <QStringList>

#include "platform/win/gui.h"

namespace vyn {

namespace {

// Always yields one more part than there are bars: "a|b|" gives "a", "b" and an empty last part.
std::vector<std::string> SplitBars(const std::string& s) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : s) {
        if (c == '|') {
            parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    parts.push_back(part);
    return parts;
}

class TQtFileDialogs : public TFileDialogHandler {
public:
    TFileDialogAnswer Run(const TFileDialogRequest& r) override {
        EnsureGuiApplication();
        QFileDialog dialog(r.parent, QString::fromStdString(r.title), QString::fromStdString(r.initialDir));
        dialog.setObjectName(QStringLiteral("FileDialog"));
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(r.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dialog.setFileMode(r.save ? QFileDialog::AnyFile
                                  : (r.multiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile));
        QStringList filters;
        for (const std::string& f : QtNameFilters(r.filter)) filters << QString::fromStdString(f);
        if (!filters.isEmpty()) {
            dialog.setNameFilters(filters);
            // filterIndex is 1-based; an index outside the list is ignored.
            const int i = r.filterIndex - 1;
            if (i >= 0 && i < filters.size()) dialog.selectNameFilter(filters[i]);
        }
        if (!r.fileName.empty()) dialog.selectFile(QString::fromStdString(r.fileName));
        if (r.selectionChanged)
            QObject::connect(&dialog, &QFileDialog::currentChanged, &dialog,
                             [&r](const QString& path) { r.selectionChanged(path.toStdString()); });
        if (r.customize) r.customize(dialog);
        TFileDialogAnswer answer;
        answer.accepted = dialog.exec() == QDialog::Accepted;
        // Runs whether the dialog was accepted or cancelled, and before the answer is read.
        if (r.uncustomize) r.uncustomize(dialog);
        if (answer.accepted) {
            for (const QString& f : dialog.selectedFiles()) answer.files.push_back(f.toStdString());
            // indexOf gives -1 when the selected filter is not in the list; that becomes 0 and is
            // then raised to 1.
            answer.filterIndex = int(filters.indexOf(dialog.selectedNameFilter())) + 1;
            if (answer.filterIndex < 1) answer.filterIndex = 1;
            // An accept with no selected files is still reported as cancelled.
            answer.accepted = !answer.files.empty();
        }
        return answer;
    }
};

TQtFileDialogs g_qtDialogs;
TFileDialogHandler* g_handler = nullptr;

}  // namespace

std::vector<std::string> QtNameFilters(const std::string& filter) {
    std::vector<std::string> out;
    if (filter.empty()) return out;
    const std::vector<std::string> parts = SplitBars(filter);
    for (std::size_t i = 0; i < parts.size(); i += 2) {
        std::string desc = parts[i];
        // A trailing description without patterns gets an empty pattern list, and so the filter
        // "*".
        std::string patterns = i + 1 < parts.size() ? parts[i + 1] : std::string();
        std::string qt;
        std::string word;
        // Trims spaces around one pattern, maps "*.*" to "*" and appends it space-separated,
        // skipping empty pieces such as the middle of "*.a;;*.b". Example: "*.bmp; *.dib" gives
        // "*.bmp *.dib".
        const auto flush = [&] {
            while (!word.empty() && word.front() == ' ') word.erase(word.begin());
            while (!word.empty() && word.back() == ' ') word.pop_back();
            if (word == "*.*") word = "*";
            if (!word.empty()) qt += (qt.empty() ? "" : " ") + word;
            word.clear();
        };
        for (char c : patterns) {
            if (c == ';') flush();
            else word += c;
        }
        flush();
        while (!desc.empty() && desc.back() == ' ') desc.pop_back();
        if (qt.empty()) qt = "*";
        out.push_back(desc + " (" + qt + ")");
    }
    return out;
}

// Returning the previous handler lets a caller restore it, as TScopedFileDialogScript does when
// destroyed.
TFileDialogHandler* SetFileDialogHandler(TFileDialogHandler* handler) {
    TFileDialogHandler* previous = g_handler;
    g_handler = handler;
    return previous;
}

TFileDialogAnswer RunFileDialog(const TFileDialogRequest& request) {
    return (g_handler ? *g_handler : static_cast<TFileDialogHandler&>(g_qtDialogs)).Run(request);
}

TFileDialogAnswer TFileDialogScript::Run(const TFileDialogRequest& request) {
    // The stored copy drops the callbacks and the parent widget, so the record holds only plain
    // data; the live request's selectionChanged is still called below.
    TFileDialogRequest copy = request;
    copy.selectionChanged = nullptr;
    copy.customize = nullptr;
    copy.uncustomize = nullptr;
    copy.parent = nullptr;
    requests.push_back(std::move(copy));
    // With no step left, the request is still recorded and answered as cancelled with filter index
    // 1.
    if (steps.empty()) return {};
    Step step = std::move(steps.front());
    steps.pop_front();
    if (request.selectionChanged)
        for (const std::string& s : step.selections) request.selectionChanged(s);
    return step.answer;
}

void TFileDialogScript::Choose(std::vector<std::string> files, int filterIndex, std::vector<std::string> selections) {
    Step step;
    step.selections = std::move(selections);
    // Accepted only when files are given, which matches the Qt handler's rule for an empty
    // selection.
    step.answer.accepted = !files.empty();
    step.answer.files = std::move(files);
    step.answer.filterIndex = filterIndex;
    steps.push_back(std::move(step));
}

void TFileDialogScript::Cancel(std::vector<std::string> selections) {
    Step step;
    step.selections = std::move(selections);
    steps.push_back(std::move(step));
}

}  // namespace vyn
