#pragma once
// Windowed controls in the manner of the VCL: TWinControl (a window with a position, a client
// area, child windows, a cursor, a canvas and handler methods for paint, mouse and resize) and
// TCustomPanel (a control with bevels and a border), the base of the map panel.
//
// Each control owns a Qt widget that stands for its window; this header does not include Qt
// (QWidget is only named). The canvas is a GDI memory device context over a 24-bit Dib the size
// of the client area; the widget shows that Dib, so whatever is drawn there appears on screen at
// the next turn of the event loop, and uncovering the window needs no repaint.
//
// Handler methods are called from the message loop and from Qt's event handlers; an exception
// they raise goes no further than the loop, which shows its message in a box (caption "Error").
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/ansi.h"
#include "platform/core/color.h"
#include "platform/gdi/gdi.h"
#include "platform/win/cursors.h"
#include "platform/win/messages.h"

class QWidget;

namespace vyn {

using TColor = COLORREF;  // may name a system colour ($800000nn)
using TRect = RECT;

enum TMouseButton : std::int32_t { mbLeft = 0, mbRight = 1, mbMiddle = 2 };

// The shift state of a mouse message: the modifier keys and mouse buttons held when it happened
// (for a press the pressed button is included, for a release the released one is not).
using TShiftState = std::uint16_t;
enum : TShiftState {
    ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16, ssMiddle = 32, ssDouble = 64
};

enum class TAlign : std::int32_t { alNone, alTop, alBottom, alLeft, alRight, alClient };
enum class TBevelCut : std::int32_t { bvNone, bvLowered, bvRaised, bvSpace };
enum class TBorderStyle : std::int32_t { bsNone, bsSingle };
using enum TAlign;
using enum TBevelCut;
using enum TBorderStyle;

// The frame that BorderStyle bsSingle puts around the client area (a sunken edge), in pixels.
constexpr std::int32_t kSingleBorderWidth = 2;

class TWinControl {
public:
    // A control with no parent is a top-level window, shown by Show(). With a parent it lies in
    // the parent's client area and is destroyed with it.
    explicit TWinControl(TWinControl* parent = nullptr);
    virtual ~TWinControl();
    TWinControl(const TWinControl&) = delete;
    TWinControl& operator=(const TWinControl&) = delete;

    HWND Handle() const;

    // Position in the parent's client area and outer size, in pixels.
    std::int32_t Left() const;
    std::int32_t Top() const;
    std::int32_t Width() const;
    std::int32_t Height() const;
    void SetBounds(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height);
    void SetWidth(std::int32_t w) { SetBounds(Left(), Top(), w, Height()); }
    void SetHeight(std::int32_t h) { SetBounds(Left(), Top(), Width(), h); }
    // The client area (the window inside the bsSingle frame): (0, 0, ClientWidth, ClientHeight).
    TRect ClientRect() const;
    std::int32_t ClientWidth() const;
    std::int32_t ClientHeight() const;

    TAlign Align() const;
    void SetAlign(TAlign a);  // the parent lays its aligned children out again

    TBorderStyle BorderStyle() const;
    void SetBorderStyle(TBorderStyle s);
    TColor Color() const;
    void SetColor(TColor c);  // invalidates
    bool Enabled() const;
    void SetEnabled(bool e);
    bool Visible() const;
    void SetVisible(bool v);
    void Show() { SetVisible(true); }

    TWinControl* Parent() const;
    // Moves the control into another parent's client area (nullptr: a top-level window).
    void SetParent(TWinControl* parent);
    const std::vector<TWinControl*>& Children() const;

    // The cursor shown over this window while Screen's cursor is crDefault.
    TCursor Cursor() const;
    void SetCursor(TCursor c);

    // The canvas's device context. It is replaced when the client area changes size, so fetch
    // it for each use rather than keeping it. Drawing into it reaches the screen by itself.
    HDC CanvasDC() const;
    // The pixels behind the canvas (client size, 24 bits per pixel, top row first); replaced
    // with the device context.
    Dib* CanvasDib() const;

    // Marks the whole window for painting, without erasing; several calls before the paint
    // give one WM_PAINT, delivered when the message queue is empty. A window placed in a host's
    // window (a widget that is not one of these controls) gets it only while it is shown: a
    // paint asked for while the host's window is hidden waits until the window is shown.
    void Invalidate();
    bool IsInvalid() const;
    // Paints at once when the window is marked for painting (UpdateWindow).
    void Update();

    // Mouse capture: a press captures the mouse, so the window also gets the moves and the
    // release outside it (Qt's implicit grab of the pressed widget); the release of the last
    // button ends it. SetCapture captures explicitly (Qt's mouse grab), with or without a button
    // down. After ReleaseCapture the window only gets what happens over it.
    bool MouseCapture() const;

    // The window's message handling. Overrides handle their own messages and pass the rest on.
    virtual void WndProc(TMessage& msg);

    // The Qt widget that stands for the window (for a host or a dialog to embed or re-parent
    // widgets into); nullptr once Qt has destroyed it.
    QWidget* Widget() const;

protected:
    // Handler slots, called from the matching messages; the defaults do nothing.
    virtual void Paint();
    virtual void MouseDown(TMouseButton button, TShiftState shift, std::int32_t x, std::int32_t y);
    virtual void MouseUp(TMouseButton button, TShiftState shift, std::int32_t x, std::int32_t y);
    virtual void MouseMove(TShiftState shift, std::int32_t x, std::int32_t y);
    // Order as the VCL's: press -> MouseDown; release -> Click (left button, inside the client
    // area, after a press on this window), then MouseUp; a second quick press -> DblClick (left
    // button), then MouseDown with ssDouble; its release gives MouseUp without Click.
    virtual void Click();
    virtual void DblClick();
    virtual void Resize();    // after the size changed

public:
    struct Impl;  // the widget side, controls.cpp

private:
    std::unique_ptr<Impl> d_;
    friend struct Impl;
};

// Gives the mouse capture to the window (moves and releases anywhere reach it until the last
// button comes up or ReleaseCapture); answers the window that held it before, 0 for none. A
// handle that names no window changes nothing.
HWND SetCapture(HWND wnd);
// Ends the mouse capture of whatever window holds it.
void ReleaseCapture();
HWND GetCapture();
// The control of a window handle, or nullptr when it has been destroyed.
TWinControl* FindControl(HWND wnd);

// Files dropped on a window that accepts them reach it as WM_DROPFILES, whose wParam is the drop
// (valid only while the message is handled): DragQueryFiles gives its local files (UTF-8 names,
// as every file name) in the order dropped.
void DragAcceptFiles(HWND wnd, bool accept);
std::vector<AnsiString> DragQueryFiles(WPARAM drop);

class TCustomPanel : public TWinControl {
public:
    // The VCL panel's defaults: 185 x 41, outer bevel raised, no inner bevel, bevel width 1,
    // border width 0, no border, colour clBtnFace.
    explicit TCustomPanel(TWinControl* parent = nullptr);

    TBevelCut BevelInner() const { return bevelInner_; }
    TBevelCut BevelOuter() const { return bevelOuter_; }
    std::int32_t BevelWidth() const { return bevelWidth_; }
    std::int32_t BorderWidth() const { return borderWidth_; }
    void SetBevelInner(TBevelCut b);
    void SetBevelOuter(TBevelCut b);
    void SetBevelWidth(std::int32_t w);   // at least 1
    void SetBorderWidth(std::int32_t w);  // at least 0

protected:
    // Draws the outer bevel, the border band in Color, the inner bevel and fills the rest with
    // Color (bevels: lowered = shadow above and left, highlight below and right; raised and
    // space the other way round).
    void Paint() override;

private:
    TBevelCut bevelInner_ = bvNone;
    TBevelCut bevelOuter_ = bvRaised;
    std::int32_t bevelWidth_ = 1;
    std::int32_t borderWidth_ = 0;
};

}  // namespace vyn
