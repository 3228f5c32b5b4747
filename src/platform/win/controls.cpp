/*
 * Builds windowed controls on Qt widgets. Each TWinControl keeps its state in an Impl, registers a
 * window handle and owns a TControlWidget that shows the control's 24-bit canvas. The widget turns
 * Qt mouse, drop and show events into window messages sent to the handle, and WndProc hands them
 * through Impl to the virtual handler methods. Geometry moves both ways through Impl::Place:
 * SetBounds pushes it to the widget, and the widget's resize and move events push it back with
 * fromWidget set. The mouse capture (g_capture, g_grabbed) is kept once for all controls.
 */
#include "platform/win/controls.h"

#include <QGuiApplication>
#include <QImage>
#include <QStyleHints>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QPainter>
#include <QPointer>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "platform/core/dib.h"
#include "platform/win/gui.h"
#include "platform/win/panelwidget.h"
#include "platform/win/win_internal.h"

namespace vyn {

namespace {

// Handle of the window that holds the mouse capture, or 0. A press or SetCapture sets it and
// ReleaseCapture clears it; Mouse reads it to let events from outside the widget through.
HWND g_capture = 0;
// The widget of an explicit capture (SetCapture), which holds Qt's mouse grab.
QPointer<QWidget> g_grabbed;

// Ends Qt's explicit grab, but only if the grabbing widget still exists, since the QPointer reads
// null once Qt has destroyed it.
void ReleaseGrab() {
    if (QWidget* w = g_grabbed.data()) w->releaseMouse();
    g_grabbed = nullptr;
}

// Place clamps every width and height to 0..this.
constexpr std::int32_t kMaxWindowSide = 32767;

// Qt's buttons() includes the pressed button for a press and leaves out the released button for a
// release, which matches the rule for TShiftState.
TShiftState ShiftOf(Qt::KeyboardModifiers mods, Qt::MouseButtons buttons) {
    TShiftState s = 0;
    if (mods & Qt::ShiftModifier) s |= ssShift;
    if (mods & Qt::AltModifier) s |= ssAlt;
    if (mods & Qt::ControlModifier) s |= ssCtrl;
    if (buttons & Qt::LeftButton) s |= ssLeft;
    if (buttons & Qt::RightButton) s |= ssRight;
    if (buttons & Qt::MiddleButton) s |= ssMiddle;
    return s;
}

}  // namespace

// One control's state, reached from the control through d_ and from its widget through control_.
struct TWinControl::Impl {
    TWinControl* self;
    // Set by win::RegisterWindow. FindControl maps it back to the control until the destructor
    // unregisters it.
    HWND handle = 0;
    // QPointer, so it reads null after Qt destroys the widget.
    QPointer<TControlWidget> widget;
    std::int32_t left = 0, top = 0, width = 0, height = 0;
    TAlign align = alNone;
    TBorderStyle borderStyle = bsNone;
    TColor color = SystemColor(COLOR_BTNFACE);
    bool enabled = true;
    bool visible = true;
    TWinControl* parent = nullptr;
    std::vector<TWinControl*> children;
    TCursor cursor = crDefault;
    // The canvas pixels and the memory device context over them. ResizeCanvas always replaces both
    // together.
    std::shared_ptr<Dib> dib;
    HDC dc = 0;
    // Set by Invalidate and cleared when WM_PAINT is handled. showEvent uses it to ask again for a
    // paint that was held back.
    bool invalid = false;
    bool clicked = false;   // a left press on this window waits for its release (Click)
    bool aligning = false;  // laying out the children

    explicit Impl(TWinControl* s) : self(s) {}

    // Example: a bsSingle window of 100 x 50 has a 96 x 46 client area; a client side never goes
    // below 0.
    std::int32_t Frame() const { return borderStyle == bsSingle ? kSingleBorderWidth : 0; }
    std::int32_t ClientW() const { return std::max(0, width - 2 * Frame()); }
    std::int32_t ClientH() const { return std::max(0, height - 2 * Frame()); }

    // A canvas the size of the client area (at least 1 x 1, so there is always a device
    // context), keeping what the old one showed where the two overlap.
    void ResizeCanvas() {
        const std::int32_t w = std::max(1, ClientW()), h = std::max(1, ClientH());
        // At the same size, the canvas and its device context stay as they are.
        if (dib && dib->width == w && dib->height == h) return;
        auto next = std::make_shared<Dib>();
        // If allocation fails the canvas falls back to 1 x 1. paintEvent clips to the canvas size,
        // so a canvas smaller than the client area is still painted safely.
        if (!next->allocate(w, h, 24)) next->allocate(1, 1, 24);
        if (dib) {
            // Copies the overlap at 3 bytes a pixel. Example: going from 200 x 100 to 150 x 120
            // copies 150 x 100 pixels.
            const std::int32_t cw = std::min(dib->width, next->width), ch = std::min(dib->height, next->height);
            for (std::int32_t y = 0; y < ch; ++y)
                std::copy_n(dib->scanLine(y), std::size_t(cw) * 3, next->scanLine(y));
        }
        // The old device context is deleted here, so a caller must fetch CanvasDC again after a
        // resize.
        if (dc) DeleteDC(dc);
        dib = std::move(next);
        dc = CreateDibDC(dib);
    }

    std::int32_t ParentFrame() const { return parent ? parent->d_->Frame() : 0; }
    // Left and Top are measured in the parent's client area, but the child widget lies in the
    // parent's whole widget. Example: left 10 in a bsSingle parent puts the widget at x 12.
    QPoint WidgetPos() const { return QPoint(left + ParentFrame(), top + ParentFrame()); }

    // Applies a new position and size; the widget follows unless the change came from it.
    void Place(std::int32_t l, std::int32_t t, std::int32_t w, std::int32_t h, bool fromWidget) {
        w = std::clamp(w, 0, kMaxWindowSide);
        h = std::clamp(h, 0, kMaxWindowSide);
        const bool resized = w != width || h != height;
        const bool moved = l != left || t != top;
        left = l;
        top = t;
        width = w;
        height = h;
        // A change reported by the widget is not pushed back to it, so resizeEvent and moveEvent
        // do not start again.
        if (!fromWidget && widget && (resized || moved)) widget->setGeometry(QRect(WidgetPos(), QSize(w, h)));
        // After a resize: a new canvas, the children laid out again, a repaint asked for, and
        // WM_SIZE so that Resize runs.
        if (resized) {
            ResizeCanvas();
            Realign();
            self->Invalidate();
            SendMessage(handle, WM_SIZE, 0, MAKELPARAM(ClientW(), ClientH()));
        }
        // The parent lays out again. When this Place call came from the parent's own Realign, the
        // parent's aligning flag stops the nested call.
        if ((resized || moved) && parent && align != alNone) parent->d_->Realign();
    }

    // Lays the aligned children out in the client area: top, bottom, left, right, then client.
    void Realign() {
        if (aligning) return;
        aligning = true;
        // The free rectangle. Example: client 300 x 200 with an alTop child of height 30 gives
        // (0,0,300,30), t=30; an alLeft child of width 50 then gets (0,30,50,170), l=50; alClient
        // gets (50,30,250,170).
        std::int32_t l = 0, t = 0, r = ClientW(), b = ClientH();
        auto place = [&](TAlign which) {
            for (TWinControl* c : children) {
                Impl& k = *c->d_;
                // Hidden children and children of other kinds are skipped; hidden ones take no
                // space.
                if (k.align != which || !k.visible) continue;
                switch (which) {
                    // Top and bottom children keep their height and span the free width; left and
                    // right children keep their width and span the free height.
                    case alTop: k.Place(l, t, r - l, k.height, false); t += k.height; break;
                    case alBottom: k.Place(l, b - k.height, r - l, k.height, false); b -= k.height; break;
                    case alLeft: k.Place(l, t, k.width, b - t, false); l += k.width; break;
                    case alRight: k.Place(r - k.width, t, k.width, b - t, false); r -= k.width; break;
                    case alClient: k.Place(l, t, r - l, b - t, false); break;
                    case alNone: break;
                }
            }
        };
        // Kinds are placed in this order; children of the same kind follow the order of the
        // children vector.
        for (TAlign a : {alTop, alBottom, alLeft, alRight, alClient}) place(a);
        aligning = false;
    }

    void ApplyCursor() {
        if (!widget) return;
        // unsetCursor makes the widget show its parent's cursor.
        if (cursor == crDefault)
            widget->unsetCursor();
        else
            widget->setCursor(win::QtCursor(cursor));
    }

    void AttachWidget(QWidget* parentWidget) {
        if (!widget) return;
        // Qt hides a widget when it is re-parented, so visibility is applied again below. A
        // top-level widget stays hidden until SetVisible.
        widget->setParent(parentWidget);
        widget->setGeometry(QRect(WidgetPos(), QSize(width, height)));
        ApplyCursor();
        if (parentWidget) widget->setVisible(visible);
    }

    // Mouse messages (the default handling of WndProc).
    void MouseMessage(TMessage& m) {
        // GET_X_LPARAM and GET_Y_LPARAM sign-extend, so positions left of or above the client area
        // arrive as negative numbers.
        const std::int32_t x = GET_X_LPARAM(m.LParam), y = GET_Y_LPARAM(m.LParam);
        TShiftState shift = TShiftState(m.WParam);
        // Kept before any handler runs, because a handler may free this Impl.
        const HWND me = handle;
        TMouseButton button = mbLeft;
        enum { Down, Up, Double, Move } kind = Move;
        switch (m.Msg) {
            case WM_LBUTTONDOWN: kind = Down; button = mbLeft; break;
            case WM_RBUTTONDOWN: kind = Down; button = mbRight; break;
            case WM_MBUTTONDOWN: kind = Down; button = mbMiddle; break;
            case WM_LBUTTONDBLCLK: kind = Double; button = mbLeft; break;
            case WM_RBUTTONDBLCLK: kind = Double; button = mbRight; break;
            case WM_MBUTTONDBLCLK: kind = Double; button = mbMiddle; break;
            case WM_LBUTTONUP: kind = Up; button = mbLeft; break;
            case WM_RBUTTONUP: kind = Up; button = mbRight; break;
            case WM_MBUTTONUP: kind = Up; button = mbMiddle; break;
            default: kind = Move; break;
        }
        // Each handler may destroy the control: look it up again before going on.
        switch (kind) {
            case Move: self->MouseMove(shift, x, y); break;
            case Down:
                // A press or double press gives this window the capture. Qt's implicit grab keeps
                // sending it the events; there is no Qt grab here.
                g_capture = me;
                // Only a single left press arms Click. A double press leaves clicked false, so its
                // release gives MouseUp with no Click.
                if (button == mbLeft) clicked = true;
                self->MouseDown(button, shift, x, y);
                break;
            case Double:
                g_capture = me;
                // DblClick runs only for the left button; MouseDown comes for every button, marked
                // ssDouble.
                if (button == mbLeft) self->DblClick();
                if (!FindControl(me)) return;
                self->MouseDown(button, shift | ssDouble, x, y);
                break;
            case Up: {
                // The capture ends only when no button is still held, because a release's shift
                // leaves out the released button. Example: left up while right is held keeps the
                // capture.
                if (g_capture == me && !(shift & (ssLeft | ssRight | ssMiddle))) ReleaseCapture();
                const bool click = button == mbLeft && clicked;
                if (button == mbLeft) clicked = false;
                // Click needs a left press on this window and a release inside the client area.
                if (click && x >= 0 && y >= 0 && x < ClientW() && y < ClientH()) {
                    self->Click();
                    if (!FindControl(me)) return;
                }
                self->MouseUp(button, shift, x, y);
                break;
            }
        }
    }
};

// ---------------------------------------------------------------------------------------------
// TControlWidget

TControlWidget::TControlWidget(TWinControl::Impl* control, QWidget* parent) : QWidget(parent), control_(control) {
    // Moves with no button held also arrive as WM_MOUSEMOVE.
    setMouseTracking(true);
    // paintEvent covers the whole widget, so Qt does not erase the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

TControlWidget::~TControlWidget() = default;

// control_ is null once the widget is detached.
TWinControl* TControlWidget::Control() const { return control_ ? control_->self : nullptr; }

namespace {
// n pixels of a 24-bit row (blue, green, red) as opaque 32-bit ones. Each but the last is one
// 4-byte load, its fourth byte (the next pixel's blue) replaced by the opaque alpha: the load
// stays inside the row.
void OpaqueRowPlain(const std::uint8_t* from, QRgb* to, int n) {
    // On little-endian machines, bytes 10, 20, 30, 40 load as 0x281E140A. The OR gives 0xFF1E140A,
    // which is red 30, green 20, blue 10.
    int x = 0;
    if constexpr (std::endian::native == std::endian::little) {
        for (; x + 1 < n; ++x, from += 3) {
            std::uint32_t v;
            std::memcpy(&v, from, 4);
            to[x] = v | 0xFF000000u;
        }
    }
    // The last pixel, or every pixel on big-endian machines, is built byte by byte.
    for (; x < n; ++x, from += 3) to[x] = qRgb(from[2], from[1], from[0]);
}

#if defined(__x86_64__) && defined(__GNUC__)
// The same with byte shuffles, four pixels a 16-byte store, eight a turn. A 16-byte load takes
// five pixels and a third: the loads stop where one would reach past the row's last byte, and the
// rest goes the plain way.
__attribute__((target("ssse3"))) void OpaqueRowShuffled(const std::uint8_t* from, QRgb* to, int n) {
    // Each output pixel takes three source bytes. A -1 index gives a zero byte, which the OR below
    // makes opaque.
    const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i opaque = _mm_set1_epi32(std::int32_t(0xFF000000u));
    int x = 0;
    // The second load reads bytes 12..27 of the 24-byte step, so at least ten pixels (30 bytes)
    // must remain. Example: n=17 gives one turn, and the last 9 pixels go the plain way.
    for (; x + 10 <= n; x += 8, from += 24) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 12));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + x), _mm_or_si128(_mm_shuffle_epi8(a, spread), opaque));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + x + 4), _mm_or_si128(_mm_shuffle_epi8(b, spread), opaque));
    }
    OpaqueRowPlain(from, to + x, n - x);
}
#endif

void OpaqueRow(const std::uint8_t* from, QRgb* to, int n) {
#if defined(__x86_64__) && defined(__GNUC__)
    // The processor is checked once, on the first call.
    static const bool shuffles = __builtin_cpu_supports("ssse3");
    if (shuffles) return OpaqueRowShuffled(from, to, n);
#endif
    OpaqueRowPlain(from, to, n);
}
}  // namespace

void TControlWidget::paintEvent(QPaintEvent* e) {
    // Nothing is painted until a canvas exists.
    if (!control_ || !control_->dib) return;
    QPainter p(this);
    const int f = control_->Frame();
    // A 2-pixel sunken edge: an outer ring of shadow and highlight, then an inner ring of dark
    // shadow and 3D light.
    if (f > 0) {
        const QColor shadow(GetRValue(GetSysColor(COLOR_BTNSHADOW)), GetGValue(GetSysColor(COLOR_BTNSHADOW)),
                            GetBValue(GetSysColor(COLOR_BTNSHADOW)));
        const QColor light(GetRValue(GetSysColor(COLOR_BTNHIGHLIGHT)), GetGValue(GetSysColor(COLOR_BTNHIGHLIGHT)),
                           GetBValue(GetSysColor(COLOR_BTNHIGHLIGHT)));
        const QColor dark(GetRValue(GetSysColor(COLOR_3DDKSHADOW)), GetGValue(GetSysColor(COLOR_3DDKSHADOW)),
                          GetBValue(GetSysColor(COLOR_3DDKSHADOW)));
        const QColor face(GetRValue(GetSysColor(COLOR_3DLIGHT)), GetGValue(GetSysColor(COLOR_3DLIGHT)),
                          GetBValue(GetSysColor(COLOR_3DLIGHT)));
        const int w = width(), h = height();
        auto frame = [&](int i, const QColor& tl, const QColor& br) {
            p.fillRect(i, i, w - 2 * i, 1, tl);
            p.fillRect(i, i, 1, h - 2 * i, tl);
            p.fillRect(i, h - 1 - i, w - 2 * i, 1, br);
            p.fillRect(w - 1 - i, i, 1, h - 2 * i, br);
        };
        frame(0, shadow, light);
        frame(1, dark, face);
    }
    const Dib& d = *control_->dib;
    // Only the part of the canvas that this paint shows.
    const QRect shown = e->rect().translated(-f, -f) & QRect(0, 0, std::min(control_->ClientW(), d.width),
                                                              std::min(control_->ClientH(), d.height));
    // Only 24-bit canvases are copied.
    if (shown.isEmpty() || d.bitsPerPixel != 24) return;
    // The rows reach the window a band at a time through one small picture that stays in the
    // processor's cache: no picture of the window's size is made, first touched or kept.
    // The band is as wide as the widest part painted yet and holds as many rows as fit in
    // 256 KB (at least one), whatever the part painted now.
    constexpr int kBandBytes = 256 << 10;
    if (band_.width() < shown.width()) {
        // Example: width 1000 gives 262144/4000 = 65 rows. A narrower paint reuses the wider band.
        band_ = QImage(shown.width(), std::max(1, kBandBytes / (4 * shown.width())), QImage::Format_RGB32);
        if (band_.isNull()) return;
    }
    const int rows = std::min(band_.height(), shown.height());
    for (int top = shown.top(); top <= shown.bottom(); top += rows) {
        const int n = std::min(rows, shown.bottom() + 1 - top);
        for (int i = 0; i < n; ++i)
            OpaqueRow(d.scanLine(top + i) + 3 * std::size_t(shown.left()), reinterpret_cast<QRgb*>(band_.scanLine(i)),
                      shown.width());
        // Only the n rows filled in this turn are drawn, offset by the frame.
        p.drawImage(QPoint(shown.left() + f, top + f), band_, QRect(0, 0, shown.width(), n));
    }
}

// kind: 0 press, 1 release, 2 Qt's double click, 3 move.
void TControlWidget::Mouse(QMouseEvent* e, int kind) {
    if (!control_) return;
    const int f = control_->Frame();
    const QPointF pos = e->position();
    // Compared in widget coordinates, frame included.
    const bool inside = rect().contains(pos.toPoint());
    // Qt keeps sending to the pressed widget; after ReleaseCapture only what happens over the
    // window reaches it.
    if (!inside && g_capture != control_->handle) return;
    if (kind == 0) {
        // A press soon after a press of the same button near the same place is a double click
        // (not a third one: that is a plain press again).
        const int distance = QGuiApplication::styleHints()->mouseDoubleClickDistance();
        // Double clicks are detected here from the timestamp, button and distance, using Qt's
        // limits; lastWasDouble_ makes a third quick press a plain press.
        const bool isDouble = !lastWasDouble_ && e->button() == lastPressButton_ &&
                              e->timestamp() - lastPressTime_ < quint64(QGuiApplication::styleHints()->mouseDoubleClickInterval()) &&
                              std::abs(pos.x() - lastPressPos_.x()) <= distance &&
                              std::abs(pos.y() - lastPressPos_.y()) <= distance;
        lastPressTime_ = e->timestamp();
        lastPressPos_ = pos;
        lastPressButton_ = e->button();
        lastWasDouble_ = isDouble;
        // Qt sends its own double-click event after this press; that event is then dropped.
        swallowQtDouble_ = isDouble;
        if (isDouble) kind = 2;
    } else if (kind == 2) {
        if (swallowQtDouble_) {  // already delivered with its press
            swallowQtDouble_ = false;
            e->accept();
            return;
        }
        // Qt's double click is delivered as WM_xBUTTONDBLCLK and recorded as the last press.
        lastWasDouble_ = true;  // a double-click event without its press
        lastPressTime_ = e->timestamp();
        lastPressPos_ = pos;
        lastPressButton_ = e->button();
    }
    std::uint32_t msg = WM_MOUSEMOVE;
    if (kind != 3) {
        int b;
        switch (e->button()) {
            case Qt::LeftButton: b = 0; break;
            case Qt::RightButton: b = 1; break;
            case Qt::MiddleButton: b = 2; break;
            // Buttons other than left, right and middle are ignored and not accepted.
            default: return;
        }
        static constexpr std::uint32_t kMsgs[3][3] = {
            {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK},
            {WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK},
            {WM_MBUTTONDOWN, WM_MBUTTONUP, WM_MBUTTONDBLCLK}};
        // Rows are the button and columns are the kind (press, release, double).
        msg = kMsgs[b][kind];
    }
    // Floored and moved by the frame into client coordinates; outside the client area they can be
    // negative.
    const std::int32_t x = std::int32_t(std::floor(pos.x())) - f, y = std::int32_t(std::floor(pos.y())) - f;
    SendMessage(control_->handle, msg, ShiftOf(e->modifiers(), e->buttons()), MAKELPARAM(x, y));
    e->accept();
}

void TControlWidget::mousePressEvent(QMouseEvent* e) { Mouse(e, 0); }
void TControlWidget::mouseReleaseEvent(QMouseEvent* e) { Mouse(e, 1); }
void TControlWidget::mouseDoubleClickEvent(QMouseEvent* e) { Mouse(e, 2); }
void TControlWidget::mouseMoveEvent(QMouseEvent* e) { Mouse(e, 3); }

void TControlWidget::dragEnterEvent(QDragEnterEvent* e) {
    // Only drags that carry URLs are accepted.
    if (control_ && e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void TControlWidget::dropEvent(QDropEvent* e) {
    if (!control_ || !e->mimeData()->hasUrls()) return;
    std::vector<AnsiString> files;
    for (const QUrl& url : e->mimeData()->urls())
        if (url.isLocalFile()) files.push_back(url.toLocalFile().toUtf8().toStdString());
    e->acceptProposedAction();
    // The address of the local vector travels as the WPARAM, so it is valid only while SendMessage
    // runs.
    if (!files.empty()) SendMessage(control_->self->Handle(), WM_DROPFILES, WPARAM(&files), 0);
}

void DragAcceptFiles(HWND wnd, bool accept) {
    // A handle with no control, or a control without a widget, changes nothing.
    if (TWinControl* c = FindControl(wnd))
        if (QWidget* w = c->Widget()) w->setAcceptDrops(accept);
}

std::vector<AnsiString> DragQueryFiles(WPARAM drop) {
    if (!drop) return {};
    // Copies the vector that dropEvent passed.
    return *reinterpret_cast<const std::vector<AnsiString>*>(drop);
}

void TControlWidget::resizeEvent(QResizeEvent*) {
    if (!control_) return;
    // Only a size that differs from the control's goes to Place, so a size that Place set itself
    // does not loop back.
    if (width() != control_->width || height() != control_->height)
        control_->Place(control_->left, control_->top, width(), height(), true);
}

void TControlWidget::showEvent(QShowEvent*) {
    // A paint held while the host's window was hidden is delivered now.
    if (control_ && control_->invalid) win::RequestPaint(control_->handle);
}

namespace win {
// True for a top-level widget or for a child of another control. A widget placed in a host's
// widget is ready only while it is visible.
bool ReadyToPaint(TWinControl* control) {
    const QWidget* w = control->Widget();
    const QWidget* parent = w ? w->parentWidget() : nullptr;
    if (!parent || dynamic_cast<const TControlWidget*>(parent)) return true;
    return w->isVisible();
}
}  // namespace win

void TControlWidget::moveEvent(QMoveEvent*) {
    if (!control_) return;
    const QPoint want = control_->WidgetPos();
    if (pos() != want && parentWidget()) {
        const std::int32_t f = control_->ParentFrame();
        // The widget position has the parent's frame taken off again, to give Left and Top.
        control_->Place(x() - f, y() - f, control_->width, control_->height, true);
    }
}

// ---------------------------------------------------------------------------------------------
// TWinControl

TWinControl::TWinControl(TWinControl* parent) : d_(std::make_unique<Impl>(this)) {
    // The Qt application must exist before any widget is made.
    EnsureGuiApplication();
    d_->handle = win::RegisterWindow(this);
    // The widget has no Qt parent until SetParent. A size of 0 still gets a 1 x 1 canvas.
    d_->widget = new TControlWidget(d_.get(), nullptr);
    d_->ResizeCanvas();
    if (parent) SetParent(parent);
    // Asks for the first paint.
    Invalidate();
}

TWinControl::~TWinControl() {
    while (!d_->children.empty()) delete d_->children.back();
    if (d_->parent) {
        auto& sib = d_->parent->d_->children;
        sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
        // An aligned control leaving its parent gives its space back.
        if (d_->align != alNone) d_->parent->d_->Realign();
    }
    if (g_capture == d_->handle) ReleaseCapture();
    // From here on FindControl answers nullptr for this handle, and handlers that look it up stop.
    win::UnregisterWindow(d_->handle);
    if (d_->widget) {
        // Detached before it is deleted, so the widget no longer reaches this Impl.
        d_->widget->Detach();
        delete d_->widget.data();
    }
    if (d_->dc) DeleteDC(d_->dc);
}

HWND TWinControl::Handle() const { return d_->handle; }
std::int32_t TWinControl::Left() const { return d_->left; }
std::int32_t TWinControl::Top() const { return d_->top; }
std::int32_t TWinControl::Width() const { return d_->width; }
std::int32_t TWinControl::Height() const { return d_->height; }

void TWinControl::SetBounds(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height) {
    d_->Place(left, top, width, height, false);
}

TRect TWinControl::ClientRect() const { return TRect{0, 0, d_->ClientW(), d_->ClientH()}; }
std::int32_t TWinControl::ClientWidth() const { return d_->ClientW(); }
std::int32_t TWinControl::ClientHeight() const { return d_->ClientH(); }

TAlign TWinControl::Align() const { return d_->align; }
void TWinControl::SetAlign(TAlign a) {
    if (a == d_->align) return;
    d_->align = a;
    if (d_->parent) d_->parent->d_->Realign();
}

TBorderStyle TWinControl::BorderStyle() const { return d_->borderStyle; }
// The outer size stays the same, so Place would not notice the change. The canvas, the children's
// widget positions, the layout and WM_SIZE are handled here by hand.
void TWinControl::SetBorderStyle(TBorderStyle s) {
    if (s == d_->borderStyle) return;
    d_->borderStyle = s;
    d_->ResizeCanvas();
    for (TWinControl* c : d_->children)
        if (c->d_->widget) c->d_->widget->move(c->d_->WidgetPos());
    d_->Realign();
    Invalidate();
    if (d_->widget) d_->widget->update();
    SendMessage(d_->handle, WM_SIZE, 0, MAKELPARAM(d_->ClientW(), d_->ClientH()));
}

TColor TWinControl::Color() const { return d_->color; }
void TWinControl::SetColor(TColor c) {
    if (c == d_->color) return;
    d_->color = c;
    Invalidate();
}

bool TWinControl::Enabled() const { return d_->enabled; }
void TWinControl::SetEnabled(bool e) {
    // Stored and passed to the widget even when the value is unchanged.
    d_->enabled = e;
    if (d_->widget) d_->widget->setEnabled(e);
}

bool TWinControl::Visible() const { return d_->visible; }
void TWinControl::SetVisible(bool v) {
    const bool changed = v != d_->visible;
    d_->visible = v;
    if (d_->widget) d_->widget->setVisible(v);
    // The layout is redone only on a real change; a hidden aligned child takes no space.
    if (changed && d_->parent && d_->align != alNone) d_->parent->d_->Realign();
    if (v) Invalidate();
}

TWinControl* TWinControl::Parent() const { return d_->parent; }

void TWinControl::SetParent(TWinControl* parent) {
    if (parent == d_->parent) return;
    // Refuses a parent that is this control or lies inside it, such as its own grandchild.
    for (TWinControl* p = parent; p; p = p->d_->parent)
        if (p == this) return;  // a window cannot lie inside itself
    if (TWinControl* old = d_->parent) {
        auto& sib = old->d_->children;
        sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
        // The old parent lays out its remaining children.
        old->d_->Realign();
    }
    d_->parent = parent;
    if (parent) parent->d_->children.push_back(this);
    d_->AttachWidget(parent ? parent->Widget() : nullptr);
    if (parent) parent->d_->Realign();
}

const std::vector<TWinControl*>& TWinControl::Children() const { return d_->children; }

TCursor TWinControl::Cursor() const { return d_->cursor; }
void TWinControl::SetCursor(TCursor c) {
    d_->cursor = c;
    d_->ApplyCursor();
}

Dib* TWinControl::CanvasDib() const {
    // Fetching the canvas schedules a widget repaint, so whatever is drawn next is shown.
    if (d_->widget) d_->widget->update();
    return d_->dib.get();
}

HDC TWinControl::CanvasDC() const {
    if (d_->widget) d_->widget->update();  // whatever the caller draws is shown next turn
    return d_->dc;
}

void TWinControl::Invalidate() {
    d_->invalid = true;
    // Sets the flag and asks for a paint; the flag is what WM_PAINT and Update read.
    win::RequestPaint(d_->handle);
}

bool TWinControl::IsInvalid() const { return d_->invalid; }

void TWinControl::Update() {
    // Paints synchronously, and only when the window is marked.
    if (d_->invalid) SendMessage(d_->handle, WM_PAINT);
}

bool TWinControl::MouseCapture() const { return g_capture == d_->handle; }

QWidget* TWinControl::Widget() const { return d_->widget.data(); }

void TWinControl::WndProc(TMessage& msg) {
    switch (msg.Msg) {
        case WM_PAINT: {
            const HWND me = d_->handle;
            // Cleared before Paint, so an Invalidate during Paint marks the window again.
            d_->invalid = false;
            Paint();
            // Paint may destroy the control, so it is looked up again before d_ is touched.
            if (FindControl(me) && d_->widget) d_->widget->update();
            break;
        }
        case WM_SIZE: Resize(); break;
        case WM_MOUSEMOVE:
        case WM_LBUTTONDOWN: case WM_LBUTTONUP: case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDOWN: case WM_RBUTTONUP: case WM_RBUTTONDBLCLK:
        case WM_MBUTTONDOWN: case WM_MBUTTONUP: case WM_MBUTTONDBLCLK:
            d_->MouseMessage(msg);
            break;
        default: break;
    }
}

void TWinControl::Paint() {}
void TWinControl::MouseDown(TMouseButton, TShiftState, std::int32_t, std::int32_t) {}
void TWinControl::MouseUp(TMouseButton, TShiftState, std::int32_t, std::int32_t) {}
void TWinControl::MouseMove(TShiftState, std::int32_t, std::int32_t) {}
void TWinControl::Click() {}
void TWinControl::DblClick() {}
void TWinControl::Resize() {}

HWND SetCapture(HWND wnd) {
    const HWND previous = g_capture;
    TWinControl* control = FindControl(wnd);
    // A handle that names no control returns the previous holder and changes nothing.
    if (!control) return previous;
    // Only one Qt grab is held at a time; any earlier one ends first.
    ReleaseGrab();
    g_capture = wnd;
    // Qt grabs only for a widget on screen; a hidden window gets its messages all the same.
    if (QWidget* w = control->Widget(); w && w->isVisible()) {
        w->grabMouse();
        g_grabbed = w;
    }
    return previous;
}

void ReleaseCapture() {
    g_capture = 0;
    ReleaseGrab();
}

HWND GetCapture() { return g_capture; }

namespace win {
void ReapplyCursors() {
    // Calls SetCursor with each control's own cursor, so ApplyCursor runs again for every control.
    ForEachControl([](TWinControl* c) { c->SetCursor(c->Cursor()); });
}
}  // namespace win

// ---------------------------------------------------------------------------------------------
// TCustomPanel

TCustomPanel::TCustomPanel(TWinControl* parent) : TWinControl(parent) { SetBounds(Left(), Top(), 185, 41); }

void TCustomPanel::SetBevelInner(TBevelCut b) {
    // The comma operator: the value is stored and the panel invalidated only when the value
    // changes.
    if (b != bevelInner_) bevelInner_ = b, Invalidate();
}
void TCustomPanel::SetBevelOuter(TBevelCut b) {
    if (b != bevelOuter_) bevelOuter_ = b, Invalidate();
}
void TCustomPanel::SetBevelWidth(std::int32_t w) {
    // Clamped before the comparison, so 0 and 1 both give a bevel width of 1.
    w = std::max(1, w);
    if (w != bevelWidth_) bevelWidth_ = w, Invalidate();
}
void TCustomPanel::SetBorderWidth(std::int32_t w) {
    w = std::max(0, w);
    if (w != borderWidth_) borderWidth_ = w, Invalidate();
}

void TCustomPanel::Paint() {
    Dib* target = CanvasDib();
    if (!target) return;
    // A row at a time: the face of a screen-sized panel is millions of pixels.
    auto fill = [target](std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b, COLORREF c) {
        // Rows are clipped to the canvas height.
        for (std::int32_t y = std::max(t, 0); y < std::min(b, target->height); ++y) target->fillRow(y, l, r, c);
    };
    // Schedules a widget repaint; CanvasDib has already done the same.
    if (Widget()) Widget()->update();
    TRect r = ClientRect();
    // ColorToRGB resolves a system colour, such as the default button face.
    const COLORREF face = ColorToRGB(Color());
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW), light = GetSysColor(COLOR_BTNHIGHLIGHT);
    auto frame3d = [&](COLORREF topLeft, COLORREF bottomRight, std::int32_t width) {
        // Each ring shrinks r by one on every side and stops once r is empty. Example: a raised
        // outer bevel of width 2 on a 185 x 41 panel leaves r at (2,2,183,39).
        for (std::int32_t i = 0; i < width && r.right - r.left > 0 && r.bottom - r.top > 0; ++i) {
            fill(r.left, r.top, r.right, r.top + 1, topLeft);
            fill(r.left, r.top, r.left + 1, r.bottom, topLeft);
            fill(r.left, r.bottom - 1, r.right, r.bottom, bottomRight);
            fill(r.right - 1, r.top, r.right, r.bottom, bottomRight);
            ++r.left, ++r.top, --r.right, --r.bottom;
        }
    };
    auto bevel = [&](TBevelCut cut) {
        if (cut == bvNone) return;
        // bvRaised and bvSpace both take the raised colours.
        if (cut == bvLowered)
            frame3d(shadow, light, bevelWidth_);
        else
            frame3d(light, shadow, bevelWidth_);
    };
    bevel(bevelOuter_);
    // The border band is drawn in the face colour on both sides, between the two bevels.
    frame3d(face, face, borderWidth_);
    bevel(bevelInner_);
    // The face fills whatever the bevels and border leave.
    fill(r.left, r.top, r.right, r.bottom, face);
}


}  // namespace vyn
