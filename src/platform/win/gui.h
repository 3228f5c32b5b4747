#pragma once
// Start-up of the window layer.
#include "platform/core/msgbox.h"

namespace vyn {

// Makes sure a Qt application object exists (every control needs one): creates one when the
// host has not, choosing the "offscreen" platform when no display is configured, and installs
// ProcessMessages as the core's "process pending messages" hook and the primary screen as the
// screen's size. Controls call it themselves.
void EnsureGuiApplication();

// The desktop's opener (xdg-open), started without a shell and not waited for; false when it
// could not be started (none is installed). EnsureGuiApplication installs it as ShellOpen's
// handler the first time it runs.
bool OpenWithDesktop(const AnsiString& address);

// For a host with a display: message boxes become real modal boxes, beeps real beeps, and ShellOpen
// opens addresses with the desktop's handler.
void InstallGuiPlatform();

// The modal-box handler over QMessageBox (installed by InstallGuiPlatform). Its boxes block
// until answered; closing a box answers Cancel where there is one, else the only button.
TMessageHandler& GuiMessageHandler();

}  // namespace vyn
