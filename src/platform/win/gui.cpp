/*
 * Puts the core's message boxes, beeps, screen size and address opening on Qt.
 * EnsureGuiApplication installs the core hooks once and creates a QApplication when the host has
 * none. The message handler builds a QMessageBox from Win32-style flags and maps the clicked
 * button back to its ID.
 */
#include "platform/win/gui.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

#include <cstdlib>

#include "platform/core/system.h"
#include "platform/win/messages.h"

namespace vyn {

namespace {

QString ToQt(const std::string& utf8) { return QString::fromUtf8(utf8.data(), qsizetype(utf8.size())); }

// IDs with no Qt counterpart give NoButton.
QMessageBox::StandardButton QtButton(int id) {
    switch (id) {
        case IDOK: return QMessageBox::Ok;
        case IDCANCEL: return QMessageBox::Cancel;
        case IDABORT: return QMessageBox::Abort;
        case IDRETRY: return QMessageBox::Retry;
        case IDIGNORE: return QMessageBox::Ignore;
        case IDYES: return QMessageBox::Yes;
        case IDNO: return QMessageBox::No;
        default: return QMessageBox::NoButton;
    }
}

class TGuiMessageHandler : public TMessageHandler {
public:
    int Show(const std::string& text, const std::string& caption, std::uint32_t flags) override {
        EnsureGuiApplication();
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        // Only the icon bits are compared; any other icon value shows no icon.
        switch (flags & MB_ICONMASK) {
            case MB_ICONERROR: icon = QMessageBox::Critical; break;
            case MB_ICONQUESTION: icon = QMessageBox::Question; break;
            case MB_ICONWARNING: icon = QMessageBox::Warning; break;
            case MB_ICONINFORMATION: icon = QMessageBox::Information; break;
            default: break;
        }
        QMessageBox box(icon, ToQt(caption), ToQt(text));
        const std::vector<int> ids = MessageBoxButtons(flags);
        bool hasCancel = false;
        for (int id : ids) {
            box.addButton(QtButton(id));
            hasCancel = hasCancel || id == IDCANCEL;
        }
        box.setDefaultButton(QtButton(DefaultMessageBoxAnswer(flags)));
        // With several buttons and no Cancel, no escape button is set.
        if (hasCancel)
            box.setEscapeButton(QMessageBox::Cancel);
        else if (ids.size() == 1)
            box.setEscapeButton(QtButton(ids[0]));
        box.exec();
        const QMessageBox::StandardButton clicked = box.standardButton(box.clickedButton());
        for (int id : ids)
            if (QtButton(id) == clicked) return id;
        // Reached when no clicked button maps back to one of the IDs. It falls back to Cancel when
        // that is offered, and otherwise to the flags' default answer.
        return hasCancel ? IDCANCEL : DefaultMessageBoxAnswer(flags);
    }
    // The sound type in the flags is ignored; every beep is the same.
    void Beep(std::uint32_t) override { QApplication::beep(); }
};

// The toolkit's primary screen, once there is an application with screens.
bool PrimaryScreen(std::int32_t& width, std::int32_t& height) {
    // A plain QCoreApplication has no screens, so only a GUI application counts. On false, width
    // and height are left unchanged.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return false;
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return false;
    width = screen->size().width();
    height = screen->size().height();
    return true;
}
}  // namespace

bool OpenWithDesktop(const AnsiString& address) { return SpawnDetached("xdg-open", {address}); }

void EnsureGuiApplication() {
    // The hooks are set on the first call even when the host already created its own application.
    static bool hooked = false;
    if (!hooked) {
        SetProcessMessagesHook(&ProcessMessages);
        SetScreenSource(&PrimaryScreen);
        // A control's addresses (the about box's) open with the desktop's opener in every host.
        SetShellOpenHandler(&OpenWithDesktop);
        hooked = true;
    }
    if (QCoreApplication::instance()) return;
    // The offscreen platform is chosen only when neither a platform nor a display is named, so a
    // host's own setting is kept.
    if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Static because QApplication keeps references to argc and argv for its whole life.
    static int argc = 1;
    static char name[] = "vynmapx";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);  // lives as long as the process
}

TMessageHandler& GuiMessageHandler() {
    static TGuiMessageHandler handler;
    return handler;
}

void InstallGuiPlatform() {
    EnsureGuiApplication();
    SetMessageHandler(&GuiMessageHandler());
    // Set again because EnsureGuiApplication installs the opener only on its first call; this
    // restores it if it was replaced since.
    SetShellOpenHandler(&OpenWithDesktop);
}

}  // namespace vyn
