// A process that ends while the installed fonts are read ahead (PrepareFonts): the reading must
// be over before the toolkit tears down what it reads, so the process ends cleanly (and, under
// the sanitizers, without a report). Exits 0 when it does.
//   font_reader_child            the application object goes at once
//   font_reader_child --measure  a text is measured meanwhile, then the object goes
//   font_reader_child --leak     the object is never destroyed: the process's end comes first
// A number after the mode is how many milliseconds the process waits before it ends.
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "platform/gdi/gdi.h"

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const QByteArray mode = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    const auto wait = std::chrono::milliseconds(argc > 2 ? std::atoi(argv[2]) : 0);
    if (mode == "--leak") {
        new QGuiApplication(argc, argv);
        vyn::PrepareFonts();
        std::this_thread::sleep_for(wait);
        return 0;
    }
    const auto app = std::make_unique<QGuiApplication>(argc, argv);
    vyn::PrepareFonts();
    if (mode == "--measure") {
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPixelSize(12);
        if (QFontMetrics(font).horizontalAdvance(QStringLiteral("500 mi")) <= 0) return 3;
    }
    std::this_thread::sleep_for(wait);
    return 0;
}
