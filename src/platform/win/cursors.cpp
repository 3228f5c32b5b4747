/*
 * Maps cursor numbers to Qt cursors and keeps the screen-wide cursor as a single Qt application
 * override. Negative numbers resolve to built-in Qt shapes and positive ones to cell images in a
 * process-wide table; any other number falls back to the arrow. InstallCursor checks and stores an
 * image, then rebuilds the override if the screen is showing that number. SetScreenCursor pushes,
 * changes or pops the one override it holds.
 */
#include "platform/win/cursors.h"

#include <QBitmap>
#include <QGuiApplication>
#include <QImage>

#include <map>

#include "platform/win/gui.h"
#include "platform/win/win_internal.h"

namespace vyn {

namespace {

// The table is a function-local static, so it exists on first use whatever order static
// initialisation runs in.
std::map<TCursor, TCursorShape>& Installed() {
    static std::map<TCursor, TCursorShape> table;
    return table;
}

TCursor g_screenCursor = crDefault;
// True while this file holds an entry on Qt's override-cursor stack; SetScreenCursor never pushes
// a second one.
bool g_overrideActive = false;

constexpr std::int32_t kMaxCursorSide = 256;

// Returns false for positive numbers and for any negative number without a case, leaving shape
// unset, so callers try the installed table next.
bool StandardShape(TCursor id, Qt::CursorShape& shape) {
    switch (id) {
        case crDefault: case crArrow: shape = Qt::ArrowCursor; return true;
        case crNone: shape = Qt::BlankCursor; return true;
        case crCross: shape = Qt::CrossCursor; return true;
        case crIBeam: shape = Qt::IBeamCursor; return true;
        case crSizeNESW: shape = Qt::SizeBDiagCursor; return true;
        case crSizeNS: shape = Qt::SizeVerCursor; return true;
        case crSizeNWSE: shape = Qt::SizeFDiagCursor; return true;
        case crSizeWE: shape = Qt::SizeHorCursor; return true;
        case crUpArrow: shape = Qt::UpArrowCursor; return true;
        case crHourGlass: case crSQLWait: shape = Qt::WaitCursor; return true;
        case crDrag: case crMultiDrag: shape = Qt::DragCopyCursor; return true;
        case crNoDrop: case crNo: shape = Qt::ForbiddenCursor; return true;
        case crHSplit: shape = Qt::SplitHCursor; return true;
        case crVSplit: shape = Qt::SplitVCursor; return true;
        case crAppStart: shape = Qt::BusyCursor; return true;
        case crHelp: shape = Qt::WhatsThisCursor; return true;
        case crHandPoint: shape = Qt::PointingHandCursor; return true;
        case crSizeAll: shape = Qt::SizeAllCursor; return true;
        default: return false;
    }
}

}  // namespace

namespace win {

QCursor QtCursor(TCursor id) {
    Qt::CursorShape shape;
    if (StandardShape(id, shape)) return QCursor(shape);
    const auto it = Installed().find(id);
    if (it == Installed().end()) return QCursor(Qt::ArrowCursor);
    // The cell count equals width x height here because InstallCursor refuses any other shape.
    const TCursorShape& c = it->second;
    // Qt's bitmap cursors: bitmap 1 + mask 1 black, 0 + 1 white, 0 + 0 transparent, 1 + 0 inverted.
    QImage bits(c.width, c.height, QImage::Format_MonoLSB), mask(c.width, c.height, QImage::Format_MonoLSB);
    // New QImage data is uninitialised, so both planes are cleared before the cells are drawn.
    bits.fill(0);
    mask.fill(0);
    for (std::int32_t y = 0; y < c.height; ++y)
        for (std::int32_t x = 0; x < c.width; ++x) {
            const std::uint8_t v = c.cells[std::size_t(y) * std::size_t(c.width) + std::size_t(x)];
            // Cell 3 gives bit 1 with mask 0, the inverted case; cell 2 gives bit 0 with mask 1,
            // white. Any value above 3 sets neither plane and shows as transparent.
            bits.setPixel(x, y, v == 1 || v == 3 ? 1 : 0);
            mask.setPixel(x, y, v == 1 || v == 2 ? 1 : 0);
        }
    return QCursor(QBitmap::fromImage(bits), QBitmap::fromImage(mask), c.hotX, c.hotY);
}

}  // namespace win

bool InstallCursor(TCursor id, const TCursorShape& shape) {
    if (id <= 0 || shape.width < 1 || shape.height < 1 || shape.width > kMaxCursorSide ||
        shape.height > kMaxCursorSide ||
        shape.cells.size() != std::size_t(shape.width) * std::size_t(shape.height) || shape.hotX < 0 ||
        shape.hotY < 0 || shape.hotX >= shape.width || shape.hotY >= shape.height)
        return false;
    Installed()[id] = shape;
    win::ReapplyCursors();
    if (g_screenCursor == id) {
        // The screen cursor already equals id, so SetScreenCursor would return at once. A number
        // no caller uses gets past that check, and because the override is still active, it is
        // replaced with the new image.
        g_screenCursor = crDefault - 1000;  // force the override to be made again
        SetScreenCursor(id);
    }
    return true;
}

bool IsCursorInstalled(TCursor id) { return Installed().count(id) != 0; }

bool IsKnownCursor(TCursor id) {
    Qt::CursorShape shape;
    return StandardShape(id, shape) || IsCursorInstalled(id);
}

TCursor ScreenCursor() { return g_screenCursor; }

void SetScreenCursor(TCursor cursor) {
    // Repeating the current cursor changes nothing, which keeps pushes and pops on Qt's stack
    // paired.
    if (cursor == g_screenCursor) return;
    g_screenCursor = cursor;
    EnsureGuiApplication();
    if (cursor == crDefault) {
        if (g_overrideActive) QGuiApplication::restoreOverrideCursor();
        g_overrideActive = false;
    } else if (g_overrideActive) {
        QGuiApplication::changeOverrideCursor(win::QtCursor(cursor));
    } else {
        QGuiApplication::setOverrideCursor(win::QtCursor(cursor));
        g_overrideActive = true;
    }
}

}  // namespace vyn
