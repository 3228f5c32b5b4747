#pragma once
// Shared by the dialog tests: the application object, widgets found by name, scripts run in a
// modal dialog, the map's profile text, and screenshots of dialogs under the build folder
// (screenshots/<name>.png) for a person to look at.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QSet>
#include <QWidget>

#include <QTimer>

#include <functional>
#include <string>

#include "map/VynMap.h"
#include "platform/core/stream.h"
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

// Runs `script` on the active modal dialog once its loop runs.
inline void WhenModal(std::function<void(QWidget*)> script) {
    QTimer::singleShot(0, [script] {
        QWidget* modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr);
        script(modal);
    });
}

// Closes whatever modal dialog opens next, telling its objectName.
inline void CloseNextModal(QString* name = nullptr) {
    QTimer::singleShot(0, [name] {
        if (QWidget* d = QApplication::activeModalWidget()) {
            if (name) *name = d->objectName();
            d->close();
        }
    });
}

// As Screenshot, answering the file's full path (empty when it could not be written).
inline std::string SaveScreenshot(QWidget* w, const std::string& name) {
    QDir().mkpath(QStringLiteral("screenshots"));
    const QString path = QDir::current().absoluteFilePath(QStringLiteral("screenshots/") + QString::fromStdString(name) +
                                                          QStringLiteral(".png"));
    return w->grab().save(path, "PNG") ? path.toStdString() : std::string();
}

// The whole profile the map would write now: what "the map as it was" means in these tests.
inline std::string ProfileText(TVynMap& map) {
    TMemoryStream s;
    map.WriteProfile(s);
    return std::string(reinterpret_cast<const char*>(s.Memory()), std::size_t(s.Size()));
}

// A map for a dialog to work on: no profile read or written, a size, and loaded.
inline void PrepareDialogMap(TVynMap& map) {
    EnsureGuiApplication();
    map.SetConfig(CfNone);
    map.SetBounds(0, 0, 400, 300);
    map.Loaded();
}

}  // namespace vyn::testing
