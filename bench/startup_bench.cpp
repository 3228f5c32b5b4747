// The start-up of an empty map: the host program as a whole process (a script that asks for
// nothing, and one that saves the empty map as a BMP), the window layer's own floor (a process
// that starts the toolkit and shows one empty window, and the same drawing one text), and the
// panel made and painted inside this process. Also counts the renders the host makes before its script asks for anything.
//
// Usage: startup_bench HOST REGISTRY OUTDIR [RUNS] [WxH]
//        startup_bench --floor WxH           (the floor process itself)
//        startup_bench --floor-text WxH      (the floor, then one text drawn)
// HOST is vynhost, REGISTRY the registry file the control is registered in, WxH the size of the
// map and of the floor's window in pixels (default 800x600). Times are wall-clock milliseconds,
// the median of RUNS (at least 3, default 21) runs after one untimed warm-up; the processes run
// one after the other, in turn run by run, each measured whole.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <QImage>
#include <QPainter>

#include "bench_util.h"
#include "map/VynMap.h"
#include "platform/win/controls.h"
#include "platform/win/gui.h"
#include "platform/win/messages.h"

namespace fs = std::filesystem;
using namespace vyn;
using namespace vyn::bench;

namespace {

struct Size {
    int w = 800, h = 600;
};

bool ParseSize(const char* text, Size& size) {
    char x = 0;
    return text && std::sscanf(text, "%d%c%d", &size.w, &x, &size.h) == 3 && x == 'x' && size.w > 0 && size.h > 0;
}

// The toolkit started and one window of the map's size shown and painted: what any window of
// the layer costs before the map does anything.
int Floor(bool withText, Size size) {
    EnsureGuiApplication();
    TCustomPanel window;
    window.SetBounds(0, 0, size.w, size.h);
    window.Show();
    PumpUntilIdle();
    if (withText) {
        // What any window that shows a text costs the toolkit once: reading the installed
        // fonts, and loading and shaping one font.
        QImage picture(64, 16, QImage::Format_RGB32);
        QPainter painter(&picture);
        painter.drawText(0, 12, QStringLiteral("500 mi"));
    }
    return 0;
}

// Lines of the host's output that start with `prefix`.
int CountLines(const std::string& command, const std::string& prefix) {
    FILE* p = popen(command.c_str(), "r");
    if (!p) return -1;
    int n = 0;
    char line[4096];
    while (std::fgets(line, sizeof line, p))
        if (std::string(line).rfind(prefix, 0) == 0) ++n;
    return pclose(p) == 0 ? n : -1;
}

}  // namespace

int main(int argc, char** argv) {
    Size size;
    if (argc == 3 && std::string(argv[1]) == "--floor" && ParseSize(argv[2], size)) return Floor(false, size);
    if (argc == 3 && std::string(argv[1]) == "--floor-text" && ParseSize(argv[2], size)) return Floor(true, size);
    if (argc < 4 || (argc > 5 && !ParseSize(argv[5], size))) {
        std::fprintf(stderr, "usage: startup_bench HOST REGISTRY OUTDIR [RUNS] [WxH]\n");
        return 2;
    }
    const std::string sizeText = std::to_string(size.w) + "x" + std::to_string(size.h);
    const std::string host = argv[1];
    const std::string registry = "VYNMAPX_REGISTRY=" + std::string(argv[2]);
    const fs::path out = fs::absolute(argv[3]);
    const int runs = std::max(3, argc > 4 ? std::atoi(argv[4]) : 21);
    fs::create_directories(out);
    const std::string empty = (out / "empty.vms").string(), save = (out / "empty_save.vms").string();
    std::ofstream(empty) << "# an empty map: the script asks for nothing\n";
    std::ofstream(save) << "SaveToBmp \"" << (out / "empty.bmp").string() << "\" 24\n";

    ::setenv("VYNMAPX_REGISTRY", argv[2], 1);
    const int renders =
        CountLines("'" + host + "' --size " + sizeText + " --script '" + empty + "'", "event PaintBefore(");
    if (renders < 0) {
        std::fprintf(stderr, "startup_bench: %s did not run\n", host.c_str());
        return 1;
    }

    const std::string self = fs::canonical("/proc/self/exe").string();
    // The four processes in turn, run by run, so that the floor and the host meet the same machine.
    const std::vector<double> medians = MediansInTurn(
        runs, {[&] { Run({self, "--floor", sizeText}); }, [&] { Run({self, "--floor-text", sizeText}); },
               [&] { Run({host, "--size", sizeText, "--script", empty}, {registry}); },
               [&] { Run({host, "--size", sizeText, "--script", save}, {registry}); }});
    const double floorMs = medians[0], floorTextMs = medians[1], emptyMs = medians[2], saveMs = medians[3];
    // The panel as the control makes it, painted as at start-up: the first paint, then the
    // layout its toolbar message asks for (no toolbar here: this process has no dialogs).
    const double inProcessMs = MedianOf(runs, [&] {
        TVynMap map;
        map.SetDesignMode(false);
        map.SetConfig(CfNone);
        map.SetBounds(0, 0, size.w, size.h);
        map.RedrawMap();
        PumpUntilIdle();
    });

    std::printf("%s; medians of %d runs in turn after one warm-up each; %ld cores, shared with other work\n",
                sizeText.c_str(), runs, sysconf(_SC_NPROCESSORS_ONLN));
    std::printf("  %-58s %8.1f ms\n", "host, empty script (whole process)", emptyMs);
    std::printf("  %-58s %8.1f ms\n", "host, the empty map saved as a BMP (whole process)", saveMs);
    std::printf("  %-58s %8.1f ms\n", "floor: toolkit started, one empty window (whole process)", floorMs);
    std::printf("  %-58s %8.1f ms\n", "floor and one text drawn (whole process)", floorTextMs);
    std::printf("  %-58s %8.1f ms\n", "in this process: the panel made, painted, laid out", inProcessMs);
    // The mark the host should stay within: 1.2 times the floor, plus the panel's pause of 50 ms
    // after it makes its toolbar.
    std::printf("  %-58s %8.1f ms (%s)\n", "host's mark: 1.2 x floor + 50 ms", 1.2 * floorMs + 50,
                emptyMs <= 1.2 * floorMs + 50 ? "within" : "over");
    std::printf("renders of the empty map before the script asks for anything: %d\n", renders);
    return 0;
}
