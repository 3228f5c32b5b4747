#pragma once
// The numeric edit box with its up and down buttons (TVYNSpEdit), the pair of repeating arrow
// buttons it embeds (TspButton) and the repeating speed button itself (TTimerSpeedButton).
//
// Events are plain callbacks, named as on the forms. The repeat of a held button goes through the
// platform timer (platform/win/timer.h), so tests drive it with a TManualClock.
#include <QLineEdit>
#include <QToolButton>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/win/timer.h"

namespace vyn {

// A speed button that, with AllowTimer, clicks again 400 ms after the press and then every
// 100 ms while it is held down; the ordinary click on release happens as well.
class TTimerSpeedButton : public QToolButton {
public:
    explicit TTimerSpeedButton(QWidget* parent = nullptr);

    bool AllowTimer = true;
    bool FocusRect = false;  // a focus rectangle inset 3 pixels, moved 1 pixel while pressed
    std::function<void()> OnClick;  // every click: the ordinary one and each repeat

    bool Repeating() const { return timer_.Enabled(); }

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    void TimerExpired();
    TTimer timer_;
};

// Two timer buttons, up over down, sharing the middle row; 20 x 25 pixels by default.
class TspButton : public QWidget {
public:
    explicit TspButton(QWidget* parent = nullptr);

    TTimerSpeedButton* UpButton() const { return up_; }
    TTimerSpeedButton* DownButton() const { return down_; }
    // The button that holds the focus mark (the up button at first).
    TTimerSpeedButton* FocusedButton() const { return focused_; }

    QWidget* FocusControl = nullptr;  // takes the focus when a button is pressed
    std::function<void()> OnUpClick;
    std::function<void()> OnDownClick;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void Layout();
    void Click(TTimerSpeedButton* b);
    TTimerSpeedButton* up_;
    TTimerSpeedButton* down_;
    TTimerSpeedButton* focused_;
};

// A real value in an edit box, with up and down buttons. The text is the only store of the
// value: Value reads it, SetValue writes it (formatted as FormatValue says).
class TVYNSpEdit : public QLineEdit {
public:
    explicit TVYNSpEdit(QWidget* parent = nullptr);

    // A range is in force only while MaxValue > MinValue.
    double MinValue = 0;
    double MaxValue = 0;
    std::int32_t Increment = 1;
    bool AutoInc = false;   // steps that follow the value's size instead of Increment
    bool AutoSelect = true;  // entering by keyboard selects the text

    // False makes the text refuse typing, paste and cut (the buttons still work).
    bool EditorEnabled() const { return editorEnabled_; }
    void SetEditorEnabled(bool enabled) { editorEnabled_ = enabled; }

    // The text as a number: text that holds no number reads as 0; a number too large for a
    // double reads as MinValue.
    double Value() const;
    void SetValue(double x);
    // Value to the nearest integer, halves to even (2.5 gives 2, 3.5 gives 4).
    std::int32_t ivalue() const;

    virtual void StepUp();
    virtual void StepDown();

    // The smallest height that shows the font: its height, a quarter of the smaller of it and the
    // system font's height, four border heights and one.
    int MinEditHeight() const;

    TspButton* Button() const { return button_; }

    // Fired whenever the text changes (typing, SetValue, a step).
    std::function<void()> OnChange;

    // The text that SetValue writes for x: values of 1 and more clamped to the range in force and
    // written with up to six decimals, trailing zeros and point dropped ("12.5", "100"); 0 as "0";
    // other values (below 1, negatives) unclamped with up to six decimals and at least one
    // ("0.5", "-3.0", "0.001"). Not-a-number and infinities write "0".
    static std::string FormatValue(double x, double minValue, double maxValue);
    // The AutoInc step up from v (1000 from 1000 on, 100, 10, 1, else 0.1) and down (the same
    // with strict thresholds, so that 10 steps down to 9).
    static double AutoStepUp(double v);
    static double AutoStepDown(double v);
    // Whether a typed character is let through (digits, '+', '-', '.', control characters other
    // than Enter).
    static bool AcceptsChar(char32_t c);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    void PlaceButton();
    bool InRange(double v) const;
    TspButton* button_;
    bool editorEnabled_ = true;
};

}  // namespace vyn
