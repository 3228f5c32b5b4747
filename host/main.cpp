// vynhost: a container for the map control.
//
//   vynhost [--size WxH] [--progid ID] [FILE]      a window with the control; FILE is a script
//                                                  run in it first
//   vynhost [--size WxH] [--progid ID] --script FILE|-
//                                                  script mode: no window, results on stdout
//
// A script's relative file names are taken from the script's folder (the host works there);
// with "-" (standard input) from the current folder. Exit status: 0, or 1 when a line failed to
// parse (the reason goes to stderr as FILE:LINE: ...), or 2 when the host could not start.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QResizeEvent>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>

#include "Container.h"
#include "ScriptRunner.h"
#include "platform/com/registry.h"

namespace {

using namespace vynhost;

struct Options {
    bool script = false;
    std::string file;  // "" none, "-" stdin
    int width = 800, height = 600;
    std::string progId = "VynMapCtl.VynMapX";
};

void Usage() {
    std::cerr << "usage: vynhost [--size WxH] [--progid ID] [FILE]\n"
                 "       vynhost [--size WxH] [--progid ID] --script FILE|-\n";
}

bool ParseSize(const std::string& s, int* w, int* h) {
    int a = 0, b = 0;
    char x = 0, extra = 0;
    if (std::sscanf(s.c_str(), "%d%c%d%c", &a, &x, &b, &extra) != 3 || (x != 'x' && x != 'X')) return false;
    if (a < 1 || b < 1 || a > 8192 || b > 8192) return false;
    *w = a;
    *h = b;
    return true;
}

bool ParseArgs(int argc, char** argv, Options* o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&](std::string* v) {
            if (i + 1 >= argc) return false;
            *v = argv[++i];
            return true;
        };
        std::string v;
        if (a == "--script") {
            if (!next(&v)) return false;
            o->script = true;
            o->file = v;
        } else if (a == "--size") {
            if (!next(&v) || !ParseSize(v, &o->width, &o->height)) return false;
        } else if (a == "--progid") {
            if (!next(&v)) return false;
            o->progId = v;
        } else if (!a.empty() && a[0] == '-' && a != "-") {
            return false;
        } else if (o->file.empty()) {
            o->file = a;
        } else {
            return false;
        }
    }
    return true;
}

// Runs posted messages, paints and timers that are due, so events reach the sink.
void Pump() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

// Runs the script's lines; false when one failed to parse.
bool RunScript(ScriptRunner& runner, std::istream& in, const std::string& name) {
    bool ok = true;
    std::string line;
    for (long n = 1; std::getline(in, line); ++n) {
        std::string why;
        if (!runner.RunLine(line, &why)) {
            std::cout.flush();
            std::cerr << name << ":" << n << ": " << why << std::endl;
            ok = false;
        }
    }
    return ok;
}

int AskBox(const std::string& text, const std::string& caption, std::uint32_t flags) {
    QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(caption), QString::fromStdString(text));
    const std::vector<int> ids = vyn::MessageBoxButtons(flags);
    std::vector<std::pair<QPushButton*, int>> buttons;
    static const char* const kCaptions[] = {"", "OK", "Cancel", "Abort", "Retry", "Ignore", "Yes", "No"};
    for (int id : ids) buttons.emplace_back(box.addButton(kCaptions[id], QMessageBox::AcceptRole), id);
    const int def = vyn::DefaultMessageBoxAnswer(flags);
    for (auto& [b, id] : buttons)
        if (id == def) box.setDefaultButton(b);
    box.exec();
    for (auto& [b, id] : buttons)
        if (box.clickedButton() == b) return id;
    return def;
}

// Tells the container when the window area changes size.
class AreaWidget : public QWidget {
public:
    Container* container = nullptr;

protected:
    void resizeEvent(QResizeEvent* e) override {
        QWidget::resizeEvent(e);
        if (container) container->Resize(e->size().width(), e->size().height());
    }
};

}  // namespace

int main(int argc, char** argv) {
    Options opt;
    if (!ParseArgs(argc, argv, &opt) || (opt.script && opt.file.empty())) {
        Usage();
        return 2;
    }
    // Script mode never needs a screen; a window needs one, but without a display it still
    // runs offscreen rather than failing.
    const bool haveDisplay = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
    if (!std::getenv("QT_QPA_PLATFORM") && (opt.script || !haveDisplay)) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);

    std::ifstream file;
    QString scriptDir;
    if (!opt.file.empty() && opt.file != "-") {
        file.open(opt.file);
        if (!file) {
            std::cerr << "vynhost: cannot read " << opt.file << "\n";
            return 2;
        }
        scriptDir = QFileInfo(QString::fromStdString(opt.file)).absolutePath();
    }

    QApplication app(argc, argv);
    auto print = [](const std::string& line) { std::cout << line << std::endl; };
    MessagePrinter boxes(print, opt.script ? MessagePrinter::Asker() : MessagePrinter::Asker(&AskBox));
    vyn::TMessageHandler* previous = vyn::SetMessageHandler(&boxes);

    int status = 0;
    {
        Container container(print);
        std::unique_ptr<QMainWindow> window;
        AreaWidget* area = nullptr;
        std::unique_ptr<AreaWidget> bare;
        if (opt.script) {
            bare = std::make_unique<AreaWidget>();
            area = bare.get();
        } else {
            window = std::make_unique<QMainWindow>();
            window->setWindowTitle("VynMapX host");
            area = new AreaWidget;  // owned by the window
            window->setCentralWidget(area);
        }
        area->resize(opt.width, opt.height);

        std::string error;
        if (!container.Create(opt.progId, vyn::com::Registry::DefaultPath(), &error) ||
            !container.Place(area, &error)) {
            std::cout << error << std::endl;
            vyn::SetMessageHandler(previous);
            return 2;
        }
        area->container = &container;
        if (window) {
            window->resize(opt.width, opt.height);
            window->show();
        } else {
            area->show();
        }
        Pump();

        {
            ScriptRunner runner(container.Dispatch(), std::cout);
            runner.afterCall = Pump;
            if (!opt.file.empty()) {
                if (!scriptDir.isEmpty()) QDir::setCurrent(scriptDir);
                const bool parsed = opt.file == "-" ? RunScript(runner, std::cin, "-")
                                                    : RunScript(runner, file, opt.file);
                if (!parsed) status = 1;
            }
            if (window) app.exec();
            runner.Clear();
        }
        area->container = nullptr;
        container.Shutdown();
    }
    vyn::SetMessageHandler(previous);
    return status;
}
