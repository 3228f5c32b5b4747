// The in-place window of the control: the panel's widget placed inside the host's widget. The
// only part of the control that sees the window toolkit; the host's window handle is its
// QWidget* as an integer.
#include "automation/TVynMapX.h"
#include "map/VynMap.h"

// After the automation headers: Qt's "slots" keyword macro would otherwise rewrite them.
#include <QWidget>

namespace vyn {

void TVynMapX::EmbedPanel(com::WindowHandle parent) {
    QWidget* panel = map_ ? map_->Widget() : nullptr;
    if (!panel) return;  // Qt destroyed it with a host window that went first
    if (parent) {
        panel->setParent(reinterpret_cast<QWidget*>(parent));
        panel->setGeometry(map_->Left(), map_->Top(), map_->Width(), map_->Height());
        panel->setVisible(map_->Visible());
    } else if (panel->parentWidget()) {
        // Out of the host's window again: a hidden top-level window until it is placed anew.
        panel->hide();
        panel->setParent(nullptr);
    }
}

void TVynMapX::HidePanel() {
    if (QWidget* panel = map_ ? map_->Widget() : nullptr) panel->hide();
}

void TVynMapX::PlacePanel(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height) {
    map_->SetBounds(left, top, width, height);
}

}  // namespace vyn
