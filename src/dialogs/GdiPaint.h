#pragma once
// Painting a widget through our GDI layer: the drawing goes into a memory device context over a
// 24-bit bitmap the size of the widget, which is then shown in the widget's paint event.
#include <QPainter>
#include <QWidget>

#include <functional>

#include "platform/gdi/gdi.h"

namespace vyn {

// Runs `draw` on a device context over w x h pixels first filled with `background`, and draws the
// result at (0, 0) with the painter.
void PaintThroughGdi(QPainter& painter, int w, int h, COLORREF background,
                     const std::function<void(HDC dc)>& draw);

// A widget painted through the GDI layer by its OnPaint (the paint boxes of the forms).
class TGdiPaintBox : public QWidget {
public:
    explicit TGdiPaintBox(QWidget* parent = nullptr) : QWidget(parent) {}
    std::function<void(HDC dc, int w, int h)> OnPaint;
    COLORREF Background = 0xC0C0C0;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        PaintThroughGdi(p, width(), height(), Background, [this](HDC dc) {
            if (OnPaint) OnPaint(dc, width(), height());
        });
    }
};

// A colour value ($00BBGGRR) as a Qt colour and back.
QColor ToQColor(COLORREF c);
COLORREF FromQColor(const QColor& c);

}  // namespace vyn
