#pragma once
// Shared by the dialog tests: the application object, widgets found by name, and screenshots of
// dialogs under the build folder (screenshots/<name>.png) for a person to look at.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QSet>
#include <QWidget>

#include <string>

#include "platform/win/gui.h"

namespace vyn::testing {

// The application exists before the fixture's own widgets are made.
class DialogTest : public ::testing::Test {
protected:
    DialogTest() { EnsureGuiApplication(); }
};

// The child named `name` of type W, failing the test when there is none.
template <class W>
W* Find(QObject* parent, const char* name) {
    W* w = parent->findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << "no widget named " << name;
    return w;
}

// The number of different colours in the image.
inline int ColourCount(const QImage& image) {
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            colours.insert(image.pixel(x, y));
            if (colours.size() > 64) return int(colours.size());
        }
    return int(colours.size());
}

// Grabs the widget, saves it as screenshots/<name>.png in the working folder and answers the image.
inline QImage Screenshot(QWidget* w, const char* name) {
    QDir().mkpath(QStringLiteral("screenshots"));
    const QImage image = w->grab().toImage();
    image.save(QStringLiteral("screenshots/") + QString::fromLatin1(name) + QStringLiteral(".png"));
    return image;
}

}  // namespace vyn::testing
