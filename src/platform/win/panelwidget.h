#pragma once
// The Qt widget that stands for a TWinControl's window. Only the host, dialogs and tests see it;
// the engine works with TWinControl. It shows the control's canvas, draws the bsSingle frame and
// turns Qt's mouse and resize events into the control's messages.
#include <QImage>
#include <QWidget>

#include "platform/win/controls.h"

namespace vyn {

class TControlWidget : public QWidget {
public:
    TControlWidget(TWinControl::Impl* control, QWidget* parent);
    ~TControlWidget() override;
    // The control, or nullptr once it has been destroyed.
    TWinControl* Control() const;
    void Detach() { control_ = nullptr; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    void Mouse(QMouseEvent* e, int kind);  // kind: 0 down, 1 up, 2 double, 3 move
    TWinControl::Impl* control_;
    // A band of the canvas's rows in the window's own 32-bit layout, converted a band at a time
    // for the part that is painted, so that putting them on the window moves them without a
    // conversion.
    QImage band_;
    // Qt reports a second press as a press followed by a double-click event; the window wants
    // one double-click message instead, so presses are classified here.
    quint64 lastPressTime_ = 0;
    QPointF lastPressPos_;
    Qt::MouseButton lastPressButton_ = Qt::NoButton;
    bool lastWasDouble_ = false;
    bool swallowQtDouble_ = false;
};

}  // namespace vyn
