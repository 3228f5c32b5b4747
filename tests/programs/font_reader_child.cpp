// A process whose application object goes at once after the control's platform set-up started
// reading the installed fonts ahead: the reading must be over before the toolkit tears down
// what it reads, so the process ends cleanly (and, under the sanitizers, without a report).
// Exits 0 when it does.
#include <QApplication>
#include <QFont>
#include <QFontMetrics>

#include "platform/win/gui.h"

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const bool measure = argc > 1 && QByteArray(argv[1]) == "--measure";
    QApplication app(argc, argv);
    vyn::EnsureGuiApplication();  // starts the reading
    if (measure) {
        // A text measured meanwhile waits for the reading and then finds the fonts.
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPixelSize(12);
        if (QFontMetrics(font).horizontalAdvance(QStringLiteral("500 mi")) <= 0) return 3;
    }
    return 0;  // the application object goes here, the reading perhaps still under way
}
