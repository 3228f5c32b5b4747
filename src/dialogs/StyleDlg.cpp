/*
 * Runs the style properties dialog: five pages of controls (pen, brush, font, mark, other) beside
 * a list of the drawing's styles, loaded from one style and written back to it. The constructor
 * saves every style of the drawing to a text backup, fills the list and loads the chosen style
 * through LayerToControls, which sets Updating so that the control handlers write nothing while
 * the controls are filled. After that, each control change repaints its sample and the list and is
 * applied at once to every selected style through ApplyToSelected. Moving to another row first
 * writes the controls into the style shown before (ListBox1Click), and Cancel rebuilds all styles
 * from the backup (RestoreStyles). Ok ends exec with 1, and ExecuteStyleDialog then commits the
 * controls to the current style; a static initializer installs that function as
 * TvynLayer::DialogHook.
 */
#include "dialogs/StyleDlg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyledItemDelegate>

#include <algorithm>
#include <utility>
#include <exception>
#include <set>
#include <vector>

#include "dialogs/FormHelpers.h"
#include "dialogs/GdiPaint.h"
#include "drawing/TArtist.h"
#include "platform/core/ansi.h"
#include "platform/core/format.h"
#include "platform/core/msgbox.h"
#include "platform/core/stream.h"
#include "platform/core/system.h"
#include "platform/win/filedialogs.h"
#include "platform/win/gui.h"
#include "styles/TextLines.h"
#include "themes/Tdwg.h"

namespace vyn {

namespace {

// The pages' part of the form (423 pixels) and the style list panel's least width; the panel
// grows to its buttons' captions, and the form with it.
constexpr int kPagesWidth = 423, kClientHeight = 430;
// The list panel is never narrower than this; BuildForm widens it when its five buttons need more
// room.
constexpr int kStylePanelWidth = 161;
// Colors moves a grown color group left so that its right edge stops at this x.
constexpr int kPageRight = 412;  // the pages' usable width inside the page control
// A second mouse-up on the same row within this many milliseconds opens the rename box
// (ListMouseUp).
constexpr std::uint32_t kRenameClickMs = 250;
// NewStyleFrom adds nothing once the list already holds this many rows.
constexpr int kMaxListStyles = kMaxThemeStyles;
// COLORREF keeps blue in its high byte (0x00BBGGRR), so these constants are the navy, blue, white
// and black their names give; PaintRow uses them for the row background and text.
constexpr COLORREF kNavy = 0x800000, kBlue = 0xFF0000, kWhite = 0xFFFFFF, kBlack = 0;

// Sets the Qt object name to the form's control name and hands back the same pointer, so that
// creation, naming and storing fit in one expression.
template <class W>
W* Named(W* w, const char* name) {
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// The label goes 3 pixels below the given y, so that it sits level with the text of the edit box
// or combo placed at that same y; all coordinates are form pixels put through forms::Scaled.
QLabel* Caption(QWidget* parent, const char* text, int x, int y) {
    auto* l = new QLabel(QString::fromLatin1(text), parent);
    l->move(forms::Scaled(parent, QPoint(x, y + 3)));
    l->adjustSize();
    return l;
}

// Items are added in the order given, so an item's index is the code that the handlers write to
// the style (with an offset for the brush and the mark).
QComboBox* Combo(QWidget* parent, const char* name, std::initializer_list<const char*> items, QRect r) {
    auto* c = Named(new QComboBox(parent), name);
    for (const char* i : items) c->addItem(QString::fromLatin1(i));
    c->setGeometry(forms::Scaled(parent, r));
    return c;
}

// Editable, so that SelectComboText can show a font name that no installed family matches.
QComboBox* FontCombo(QWidget* parent, const char* name, QRect r) {
    auto* c = Named(new QComboBox(parent), name);
    c->setEditable(true);
    c->addItems(QFontDatabase::families());
    c->setGeometry(forms::Scaled(parent, r));
    return c;
}

// autoInc is set only for the visibility limit boxes, whose steps then follow the size of the
// value instead of Increment.
TVYNSpEdit* Spin(QWidget* parent, const char* name, QRect r, bool autoInc = false) {
    auto* e = Named(new TVYNSpEdit(parent), name);
    e->AutoInc = autoInc;
    e->setGeometry(forms::Scaled(parent, r));
    return e;
}

// A check box at least as wide as its caption needs at the form's font.
QCheckBox* Check(QWidget* parent, const char* name, const char* text, QRect r) {
    // The rectangle is scaled first and then only widened to the caption's size hint; a box is
    // never made narrower than the form asks.
    auto* c = Named(new QCheckBox(QString::fromLatin1(text), parent), name);
    r = forms::Scaled(parent, r);
    r.setWidth(std::max(r.width(), c->sizeHint().width()));
    c->setGeometry(r);
    return c;
}

// The width a tool button's caption needs: the text inside its frame, with a little air.
int ToolButtonWidth(const QToolButton* b) {
    // With a frame width of 1 the result is the text width plus 8 pixels.
    return b->fontMetrics().horizontalAdvance(b->text()) + 2 * b->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) + 6;
}

QGroupBox* Group(QWidget* parent, const char* name, const char* text, QRect r) {
    auto* g = Named(new QGroupBox(QString::fromLatin1(text), parent), name);
    g->setGeometry(forms::Scaled(parent, r));
    return g;
}

TclrGroup* Colors(QWidget* parent, const char* name, int x, int y) {
    // The group may already be wider than its form width at this point, which is why the move
    // below clamps its x.
    auto* g = Named(new TclrGroup(parent), name);
    // Grown for its captions: still on the page.
    g->move(std::min(forms::Scaled(parent, x), forms::Scaled(parent, kPageRight) - g->width()), forms::Scaled(parent, y));
    return g;
}

// Painted on the button-face color, so each sample shows on the page's own background.
TGdiPaintBox* PaintBox(QWidget* parent, const char* name, QRect r) {
    auto* b = Named(new TGdiPaintBox(parent), name);
    b->setGeometry(forms::Scaled(parent, r));
    b->Background = ColorToRGB(SystemColor(COLOR_BTNFACE));
    return b;
}

// Selects the item with the text, or shows the text in the box when no item has it.
void SelectComboText(QComboBox* c, const QString& text) {
    // The match is exact and case sensitive; "arial" does not select an "Arial" item and goes into
    // the edit text instead.
    const int i = c->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (i >= 0)
        c->setCurrentIndex(i);
    else
        c->setEditText(text);
}

// Both helpers treat the style's byte strings as UTF-8.
QString FromAnsi(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }
AnsiString ToAnsi(const QString& s) { return s.toUtf8().toStdString(); }

// The style-object accessors report through result codes that these values cannot fail.
template <class O, class T>
T Read(const O& o, TStyleResult (O::*f)(T&) const) {
    // Calls the const getter through the member pointer and returns its out value; the result code
    // is dropped.
    T v{};
    (void)(o.*f)(v);
    return v;
}

// The horizontal and vertical alignment codes of the combo items, and back.
constexpr std::int32_t kHorizontal[] = {1, 3, 2};   // Left, Center, Right
// The codes of both tables are indexed by combo item: the horizontal code sits in bits 0-1 and the
// vertical one in bits 2-3, Center setting both bits of its pair (3 and 12).
constexpr std::int32_t kVertical[] = {4, 12, 8};    // Top, Center, Bottom
// Maps the low two bits back to a ComboBox8 item: 1 gives 0 (Left), 3 gives 1 (Center), 2 gives 2
// (Right); 0 gives -1, which LayerToControls takes to mean leave the box as it is.
int HorizontalItem(std::int32_t a) {
    switch (a & 3) {
        case 1: return 0;
        case 2: return 2;
        case 3: return 1;
        default: return -1;
    }
}
int VerticalItem(std::int32_t a) {
    // Shifts out the horizontal bits and matches what is left, so 8 (Bottom) gives 2 and 12 gives
    // 1; a code with any bit above bit 3 set gives -1.
    switch (a >> 2) {
        case 1: return 0;
        case 2: return 2;
        case 3: return 1;
        default: return -1;
    }
}

// Example: v = 5 with bit 4 turned off gives 1; turned on again it gives 5.
void SetBit(std::int32_t& v, std::int32_t bit, bool on) { v = on ? (v | bit) : (v & ~bit); }

// Copies the Dib pixel by pixel into an RGB32 image, taking each channel out of the COLORREF; a
// bitmap with no picture or an empty one gives a null QImage, which ShowImage turns into an empty
// pixmap.
QImage ToQImage(const TBitmap& b) {
    const Dib* d = b.Picture();
    if (!d || d->empty()) return {};
    QImage image(d->width, d->height, QImage::Format_RGB32);
    for (int y = 0; y < d->height; ++y)
        for (int x = 0; x < d->width; ++x) {
            const COLORREF c = d->pixel(x, y);
            image.setPixel(x, y, qRgb(GetRValue(c), GetGValue(c), GetBValue(c)));
        }
    return image;
}

void GdiLine(HDC dc, int style, int width, COLORREF c, int x1, int y1, int x2, int y2) {
    // The old pen is selected back before the new one is deleted, as GDI does not free an object
    // still selected into a device context.
    const HPEN pen = CreatePen(style, width, c);
    const HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, x1, y1, nullptr);
    LineTo(dc, x2, y2);
    SelectObject(dc, old);
    DeleteObject(pen);
}

// Each row keeps its style's pointer as an integer in Qt::UserRole; the list does not own the
// style, and a null item gives null.
TvynLayer* RowStyle(const QListWidgetItem* item) {
    return item ? reinterpret_cast<TvynLayer*>(item->data(Qt::UserRole).value<quintptr>()) : nullptr;
}

// The form open now (the dialog is modal: one at a time).
TStyleDlg* g_styleDlg = nullptr;

}  // namespace

// ---- The rows of the style list, painted by the row painter ----------------------------------

class TStyleDlg::RowDelegate : public QStyledItemDelegate {
public:
    // Parented to the dialog, so it is destroyed with it.
    explicit RowDelegate(TStyleDlg* dlg) : QStyledItemDelegate(dlg), dlg_(dlg) {}
    // Translating the painter to the row's top-left corner lets PaintRow draw in row coordinates
    // starting at (0, 0); PaintThroughGdi hands it a device context of the row's size on white.
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const TvynLayer* style = reinterpret_cast<TvynLayer*>(index.data(Qt::UserRole).value<quintptr>());
        if (!style) return;
        // Focus means the current row, whether or not it is selected; PaintRow gives it navy
        // before the blue of a selected row.
        const bool focused = dlg_->ListBox1->currentRow() == index.row();
        const bool selected = option.state & QStyle::State_Selected;
        p->save();
        p->translate(option.rect.topLeft());
        PaintThroughGdi(*p, option.rect.width(), option.rect.height(), kWhite, [&](HDC dc) {
            dlg_->PaintRow(dc, *style, option.rect.width(), option.rect.height(), focused, selected);
        });
        p->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        // The row is as tall as the rename box, so that the box fits over a row exactly when
        // ListMouseUp places it.
        return QSize(forms::Scaled(dlg_, 100), dlg_->Editor->sizeHint().height());
    }

private:
    TStyleDlg* dlg_;
};

// The record rows of the Other page: the pieces between tabs, one per header column.
class FieldRowDelegate : public QStyledItemDelegate {
public:
    // The header is not owned; it gives the column widths that each row's pieces follow.
    FieldRowDelegate(QObject* parent, QHeaderView* header) : QStyledItemDelegate(parent), header_(header) {}
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const bool selected = option.state & QStyle::State_Selected;
        // Unselected rows take the button color, so the list looks like a panel.
        p->fillRect(option.rect, selected ? option.palette.highlight() : option.palette.button());
        p->setPen(selected ? option.palette.highlightedText().color() : option.palette.text().color());
        // Example: "3\tNAME\tSmith" with sections of 50 and 100 pixels puts "3" at 0, "NAME" at 50
        // and "Smith" at 150; the last section's width is never used.
        const QStringList pieces = index.data().toString().split(QLatin1Char('\t'));
        int x = option.rect.left();
        for (int i = 0; i < pieces.size(); ++i) {
            // The 10000-pixel rectangle lets a piece run on past its column instead of being cut
            // at the edge.
            p->drawText(QRect(x, option.rect.top(), 10000, option.rect.height()), Qt::AlignLeft | Qt::AlignTop,
                        pieces[i].trimmed());
            // Pieces beyond the header's columns advance by 100 scaled pixels each.
            x += i < header_->count() ? header_->sectionSize(i) : forms::Scaled(header_, 100);
        }
    }

private:
    QHeaderView* header_;
};

// ---- The form --------------------------------------------------------------------------------

TStyleDlg::TStyleDlg(TvynLayer& layer)
    : QDialog(nullptr), image1_(std::make_unique<TBitmap>()), image2_(std::make_unique<TBitmap>()) {
    // All controls and their handlers exist before any style is chosen; until Layer is set below,
    // nothing is loaded into them.
    BuildForm();
    // Widens the Name column; the Field column was set to 50 in BuildOtherPage.
    Header1->resizeSection(1, forms::Scaled(Header1, 100));
    Button3->setText(QStringLiteral("Details <<"));
    // Drawing is the layer's owner; when it is null the style stands alone, and the list, backup
    // and record browser are left out.
    Layer = &layer;
    Drawing = layer.Owner;
    if (Drawing) {
        Panel13->setText(FromAnsi(Drawing->Name()));
        // The record scroll bar covers records 0 to Count - 1; with no records its maximum stays
        // 0.
        if (Drawing->Count > 0) ScrollBar1->setMaximum(Drawing->Count - 1);
        ScrollBar1->setValue(0);
        Edit4->setText(QStringLiteral("0"));
        // Every style is written into one memory stream and kept as text, which RestoreStyles
        // reads back when Cancel is pressed.
        TMemoryStream backup;
        for (std::int32_t i = 0; i < Drawing->StyleCount(); ++i) Drawing->GetStyle(i)->SaveToStream(backup);
        backup_ = std::string(backup.View());
    }
    // Edit4 holds "0" here (or its built text when there is no drawing), so the field list shows
    // record 0.
    FillSampleFields();
    Panel6->setVisible(Drawing != nullptr);
    if (Drawing) {
        Button3->show();
        FillStyleList();
        // The layer's ID is used as its row number; SelectStyle points Layer at that row's style
        // and loads it.
        SelectStyle(layer.ID());
    } else {
        // Without a drawing the form is only as wide as the pages.
        setFixedWidth(forms::Scaled(this, kPagesWidth));
        Button3->hide();
    }
    // Loads the controls from Layer; with a drawing this runs again after SelectStyle has done it
    // once.
    LayerToControls();
    g_styleDlg = this;
}

TStyleDlg::~TStyleDlg() {
    if (g_styleDlg == this) g_styleDlg = nullptr;
}

void TStyleDlg::BuildForm() {
    // The form is built in a fixed order: pages, list panel, bottom buttons, popup menu, then the
    // command connections and finally the live handlers, which need every control already made.
    setObjectName(QStringLiteral("StyleDlg"));
    setWindowTitle(QStringLiteral("Style Properties"));
    // The list panel's width is known once its buttons are made; the form takes it then.
    setFixedSize(forms::Scaled(this, QSize(kPagesWidth + kStylePanelWidth, kClientHeight)));

    // Shows the drawing's name above the pages.
    Panel13 = Named(new QLabel(this), "Panel13");
    Panel13->setGeometry(forms::Scaled(Panel13, QRect(0, 0, 420, 22)));
    Panel13->setFrameStyle(QFrame::Panel | QFrame::Sunken);

    PageControl1 = Named(new QTabWidget(this), "PageControl1");
    PageControl1->setGeometry(forms::Scaled(PageControl1, QRect(0, 24, 420, 364)));
    // Each entry names a page and the member that builds its controls; the table's order is the
    // order of the tabs.
    struct PageDef {
        const char* name;
        const char* caption;
        void (TStyleDlg::*build)(QWidget*);
    } pages[] = {{"TabSheet1", "Pen", &TStyleDlg::BuildPenPage},
                 {"TabSheet2", "Brush", &TStyleDlg::BuildBrushPage},
                 {"TabSheet3", "Font", &TStyleDlg::BuildFontPage},
                 {"TabSheet4", "Mark", &TStyleDlg::BuildMarkPage},
                 {"TabSheet5", "Other", &TStyleDlg::BuildOtherPage}};
    for (const PageDef& d : pages) {
        auto* page = Named(new QWidget, d.name);
        (this->*d.build)(page);
        PageControl1->addTab(page, QString::fromLatin1(d.caption));
    }
    PageControl1->setCurrentIndex(3);  // the Mark page

    // The list panel, hidden when there is no drawing and shown or hidden by Details.
    Panel6 = Named(new QWidget(this), "Panel6");
    Panel7 = Named(new QLabel(QStringLiteral(" Styles"), Panel6), "Panel7");
    // Auto-filled so that the gray window color of the palette below is painted behind the white
    // caption.
    Panel7->setAutoFillBackground(true);
    {
        QPalette pal = Panel7->palette();
        pal.setColor(QPalette::Window, QColor(128, 128, 128));
        pal.setColor(QPalette::WindowText, Qt::white);
        Panel7->setPalette(pal);
    }
    // The field pointer lets the loop store each new button in its own member.
    struct ButtonDef {
        QToolButton** field;
        const char* name;
        const char* caption;
    } buttons[] = {{&SpeedButton1, "SpeedButton1", "New"},
                   {&SpeedButton4, "SpeedButton4", "Copy"},
                   {&SpeedButton7, "SpeedButton7", "Insert"},
                   {&SpeedButton3, "SpeedButton3", "Delete"},
                   {&SpeedButton2, "SpeedButton2", "Clear"}};
    // Each button as wide as its caption (32 pixels at least), the panel as wide as the row.
    int x = 0;
    for (const ButtonDef& b : buttons) {
        *b.field = Named(new QToolButton(Panel6), b.name);
        (*b.field)->setText(QString::fromLatin1(b.caption));
        // Example: a caption needing 40 pixels gives a 40-pixel button, one needing 20 gets the
        // 32-pixel least.
        const int w = std::max(forms::Scaled(this, 32), ToolButtonWidth(*b.field));
        (*b.field)->setGeometry(x, forms::Scaled(this, 22), w, forms::Scaled(this, 22));
        x += w;
    }
    const auto px = [this](int n) { return forms::Scaled(this, n); };
    // Kept in panelWidth_, since ToggleDetails widens the form by exactly this much.
    panelWidth_ = std::max(px(kStylePanelWidth), x);
    // Replaces the first fixed size now that the panel's width is known.
    setFixedSize(px(kPagesWidth) + panelWidth_, px(kClientHeight));
    Panel6->setGeometry(px(kPagesWidth), 0, panelWidth_, px(392));
    Panel7->setGeometry(0, 0, panelWidth_, px(20));
    ListBox1 = Named(new QListWidget(Panel6), "ListBox1");
    ListBox1->setGeometry(0, px(46), panelWidth_, px(300));
    // Extended selection lets the live handlers write into several styles at once; ApplyToSelected
    // visits every selected row.
    ListBox1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Names are not edited in place by the list; renaming goes through the Editor box opened by
    // ListMouseUp.
    ListBox1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListBox1->setUniformItemSizes(true);
    // No context menu event, as the right button is handled by eventFilter, which pops up
    // PopupMenu1 itself.
    ListBox1->setContextMenuPolicy(Qt::NoContextMenu);
    // A child of the viewport so that it lies over a row; it stays hidden until a rename starts.
    Editor = Named(new QLineEdit(ListBox1->viewport()), "Editor");
    Editor->setFrame(false);
    Editor->hide();
    // The filter sees its Enter, Escape and focus-out, which finish or drop the rename.
    Editor->installEventFilter(this);
    ListBox1->setItemDelegate(new RowDelegate(this));
    // The viewport's mouse presses and releases reach eventFilter, which passes them to
    // ListMouseDown and ListMouseUp.
    ListBox1->viewport()->installEventFilter(this);
    ScrollBar2 = Named(new QScrollBar(Qt::Horizontal, Panel6), "ScrollBar2");
    ScrollBar2->setGeometry(0, px(348), panelWidth_, px(16));
    // Scrolls the rows' content sideways in pixels: FillStyleList sets the maximum to the widest
    // name, and PaintRow shifts every row left by the value.
    ScrollBar2->setMaximum(0);
    // Shows the number of styles, refreshed whenever rows are added or removed.
    Panel17 = Named(new QLabel(Panel6), "Panel17");
    Panel17->setGeometry(0, px(366), panelWidth_, px(22));
    Panel17->setAlignment(Qt::AlignCenter);

    Button3 = Named(new QPushButton(this), "Button3");
    // As wide as the longer of its two captions needs.
    Button3->setText(QStringLiteral("Details <<"));
    // Measured while the caption is the longer "Details <<".
    const int detailsWidth = Button3->sizeHint().width();
    Button3->setGeometry(forms::Scaled(Button3, QRect(8, 398, 90, 25)));
    // The button stays at least 90 scaled pixels wide.
    Button3->resize(std::max(Button3->width(), detailsWidth), Button3->height());
    // The progress panel is shown only while EnumerateStyles runs.
    Panel8 = Named(new QWidget(this), "Panel8");
    Panel8->hide();
    ProgressBar1 = Named(new QProgressBar(Panel8), "ProgressBar1");
    ProgressBar1->setRange(0, 100);
    Button1 = Named(new QPushButton(QStringLiteral("&Ok"), this), "Button1");
    // Ok and Cancel stand at the pages' right edge: unscaled, Ok spans 253 to 333 and Cancel 339
    // to 419.
    Button1->setGeometry(px(kPagesWidth - 170), px(398), px(80), px(25));
    Button2 = Named(new QPushButton(QStringLiteral("&Cancel"), this), "Button2");
    Button2->setGeometry(px(kPagesWidth - 84), px(398), px(80), px(25));
    // The progress panel between Details and Ok.
    const int progressX = std::max(px(104), Button3->geometry().right() + px(6));
    Panel8->setGeometry(progressX, px(398), std::min(px(220), Button1->x() - px(4) - progressX), px(25));
    ProgressBar1->setGeometry(0, px(2), Panel8->width(), px(21));
    for (QPushButton* b : {Button1, Button2, Button3}) {
        // No button is the default, so Enter presses none of them; keyPressEvent also drops Enter
        // and Escape at the form.
        b->setAutoDefault(false);
        b->setDefault(false);
    }

    PopupMenu1 = Named(new QMenu(this), "PopupMenu1");
    Clear1 = PopupMenu1->addAction(QStringLiteral("Clear"));
    Clear1->setObjectName(QStringLiteral("Clear1"));
    New1 = PopupMenu1->addAction(QStringLiteral("New"));
    New1->setObjectName(QStringLiteral("New1"));
    Delete1 = PopupMenu1->addAction(QStringLiteral("Delete"));
    Delete1->setObjectName(QStringLiteral("Delete1"));
    PopupMenu1->addSeparator();
    // These two entries are disabled and have no action attached.
    PopupMenu1->addAction(QStringLiteral("Save to File"))->setEnabled(false);
    PopupMenu1->addAction(QStringLiteral("Load From File"))->setEnabled(false);

    // The commands.
    QObject::connect(Button1, &QPushButton::clicked, this, [this] { done(1); });
    // Cancel rebuilds the drawing's styles from the backup before closing; exec then returns 2 and
    // nothing is committed.
    QObject::connect(Button2, &QPushButton::clicked, this, [this] {
        if (Drawing) RestoreStyles();
        done(2);
    });
    // Shows or hides the list panel and resizes the form with it.
    QObject::connect(Button3, &QPushButton::clicked, this, [this] { ToggleDetails(); });
    // New copies the drawing's first style, not the current row; a rename in progress is committed
    // first, before rows can move.
    const auto newStyle = [this] {
        CloseRenameBox();
        if (Drawing && Drawing->GetStyle(0)) NewStyleFrom(*Drawing->GetStyle(0));
    };
    QObject::connect(SpeedButton1, &QToolButton::clicked, this, newStyle);
    QObject::connect(New1, &QAction::triggered, this, newStyle);
    // Copy takes the current row's style as the template; with no current row nothing happens.
    QObject::connect(SpeedButton4, &QToolButton::clicked, this, [this] {
        CloseRenameBox();
        if (TvynLayer* s = RowStyle(ListBox1->currentItem())) NewStyleFrom(*s);
    });
    QObject::connect(SpeedButton7, &QToolButton::clicked, this, [this] {
        CloseRenameBox();
        // The new style is inserted at the current row and then selected there once the list is
        // rebuilt.
        const int i = ListBox1->currentRow();
        if (!Drawing || i < 0) return;
        if (!Drawing->InsertStyle(i)) return;  // the theme holds all it may
        FillStyleList();
        SelectStyle(i);
    });
    QObject::connect(SpeedButton3, &QToolButton::clicked, this, [this] {
        CloseRenameBox();
        // Example: with five rows and the last one current, the list has four rows after the
        // delete, so row 3 is chosen.
        int i = ListBox1->currentRow();
        DeleteSelected();
        FillStyleList();
        if (i >= ListBox1->count()) i = ListBox1->count() - 1;
        SelectStyle(i);
    });
    // Unlike the Delete button, the menu entry leaves the rebuilding and reselection to
    // DeleteSelected alone.
    QObject::connect(Delete1, &QAction::triggered, this, [this] {
        CloseRenameBox();
        DeleteSelected();
    });
    const auto clear = [this] {
        CloseRenameBox();
        ClearStyles();
    };
    QObject::connect(SpeedButton2, &QToolButton::clicked, this, clear);
    QObject::connect(Clear1, &QAction::triggered, this, clear);
    QObject::connect(ListBox1, &QListWidget::currentRowChanged, this, [this] {
        // The signal fires for changes made by code too; selecting_ is set around those, so only
        // the user's moves write the controls back and load the new row.
        if (!selecting_) ListBox1Click();
    });
    // The rows are painted with the new offset.
    QObject::connect(ScrollBar2, &QScrollBar::valueChanged, this, [this] { ListBox1->viewport()->update(); });

    WireLiveHandlers();
}

void TStyleDlg::BuildPenPage(QWidget* page) {
    // The style combo's item index is the pen style written to the style and used by
    // PaintPenSample.
    Caption(page, "Style:", 10, 12);
    ComboBox1 = Combo(page, "ComboBox1", {"Solid", "Dash", "Dot", "DashDot", "DashDotDot", "Clear"}, {60, 12, 120, 22});
    Caption(page, "Inner:", 10, 44);
    SpEdit1 = Spin(page, "SpEdit1", {60, 44, 70, 21});
    Caption(page, "Outer:", 10, 76);
    SpEdit7 = Spin(page, "SpEdit7", {60, 76, 70, 21});
    clrGroup1 = Colors(page, "clrGroup1", 220, 8);
    PaintBox3 = PaintBox(page, "PaintBox3", {10, 170, 390, 80});
    static_cast<TGdiPaintBox*>(PaintBox3)->OnPaint = [this](HDC dc, int w, int h) { PaintPenSample(dc, w, h); };
}

void TStyleDlg::BuildBrushPage(QWidget* page) {
    Caption(page, "Style:", 10, 12);
    // Item 0, "User Bitmap", stands for brush style -1: the handlers write the index minus one.
    ComboBox2 = Combo(page, "ComboBox2",
                      {"User Bitmap", "Solid", "Clear", "Horizontal", "Vertical", "LtHatch", "RtHatch", "Grid", "Cross"},
                      {60, 12, 120, 22});
    CheckBox2 = Check(page, "CheckBox2", "Transparent", {60, 44, 120, 20});
    clrGroup2 = Colors(page, "clrGroup2", 220, 8);
    // Image1 shows image1_, the brush picture that Browse replaces.
    auto* bitmap = Group(page, "GroupBox4", " Bitmap ", {10, 150, 190, 120});
    Image1 = Named(new QLabel(bitmap), "Image1");
    Image1->setGeometry(forms::Scaled(Image1, QRect(10, 20, 72, 72)));
    Image1->setFrameStyle(QFrame::Box);
    Button4 = Named(new QPushButton(QStringLiteral("Browse ..."), bitmap), "Button4");
    Button4->setGeometry(forms::Scaled(Button4, QRect(90, 44, 90, 25)));
    PaintBox2 = PaintBox(page, "PaintBox2", {210, 150, 190, 120});
    static_cast<TGdiPaintBox*>(PaintBox2)->OnPaint = [this](HDC dc, int w, int h) { PaintBrushSample(dc, w, h); };
}

void TStyleDlg::BuildFontPage(QWidget* page) {
    Caption(page, "Name:", 10, 8);
    ComboBox3 = FontCombo(page, "ComboBox3", {60, 8, 150, 22});
    Caption(page, "Size:", 10, 36);
    SpEdit4 = Spin(page, "SpEdit4", {60, 36, 60, 21});
    // The font's visibility limits use steps that follow the value's size.
    auto* limits = Group(page, "GroupBox5", " Visibility Limits ", {10, 64, 200, 78});
    Caption(limits, "Lower:", 8, 20);
    SpEdit2 = Spin(limits, "SpEdit2", {50, 20, 60, 21}, true);
    Caption(limits, "Upper:", 8, 48);
    SpEdit3 = Spin(limits, "SpEdit3", {50, 48, 60, 21}, true);
    CheckBox1 = Check(limits, "CheckBox1", "Visible", {120, 20, 70, 20});
    Caption(page, "Horizontal:", 10, 148);
    ComboBox8 = Combo(page, "ComboBox8", {"Left", "Center", "Right"}, {80, 148, 80, 22});
    Caption(page, "Vertical:", 10, 174);
    ComboBox9 = Combo(page, "ComboBox9", {"Top ", "Center", "Bottom"}, {80, 174, 80, 22});
    Caption(page, "Casing:", 10, 200);
    ComboBox6 = Combo(page, "ComboBox6", {"None", "Lower", "Upper", "Proper"}, {80, 200, 80, 22});
    Caption(page, "Shadow:", 10, 226);
    ComboBox7 = Combo(page, "ComboBox7", {"None", "Outline", "Raised", "Lowered"}, {80, 226, 80, 22});
    CheckBox4 = Check(page, "CheckBox4", "Bold", {170, 148, 50, 20});
    CheckBox5 = Check(page, "CheckBox5", "Italic", {170, 170, 50, 20});
    CheckBox9 = Check(page, "CheckBox9", "Underline", {170, 192, 50, 20});
    CheckBox10 = Check(page, "CheckBox10", "StrikeOut", {170, 214, 50, 20});
    clrGroup3 = Colors(page, "clrGroup3", 228, 4);
    // The offset and the label options stand right of the style boxes, however wide those are.
    int styleRight = 0;
    // The right edge of the widest of the four style boxes.
    for (QCheckBox* c : {CheckBox4, CheckBox5, CheckBox9, CheckBox10}) styleRight = std::max(styleRight, c->geometry().right());
    const auto px = [page](int n) { return forms::Scaled(page, n); };
    // Example, unscaled: boxes ending at 230 move the offset group to 237; boxes ending earlier
    // leave it at 228.
    const int right = std::max(px(228), styleRight + px(7));
    auto* offset = Named(new QGroupBox(QStringLiteral(" Text Offset "), page), "GroupBox6");
    // The group keeps to the page: it is 177 wide at most, and narrower when it starts further
    // right.
    offset->setGeometry(right, px(140), std::min(px(177), px(kPageRight) - right), px(50));
    Caption(offset, "X:", 8, 20);
    VYNSpEdit3 = Spin(offset, "VYNSpEdit3", {22, 20, 52, 21});
    Caption(offset, "Y:", 80, 20);
    VYNSpEdit4 = Spin(offset, "VYNSpEdit4", {96, 20, 52, 21});
    CheckBox11 = Check(page, "CheckBox11", "Proximity Detect", {0, 194, 120, 20});
    CheckBox17 = Check(page, "CheckBox17", "Single Inst.", {0, 214, 120, 20});
    CheckBox18 = Check(page, "CheckBox18", "Frame", {0, 234, 120, 20});
    // Only the x moves; each box keeps its row.
    for (QCheckBox* c : {CheckBox11, CheckBox17, CheckBox18}) c->move(right, c->y());
    PaintBox4 = PaintBox(page, "PaintBox4", {10, 258, 395, 70});
    static_cast<TGdiPaintBox*>(PaintBox4)->OnPaint = [this](HDC dc, int w, int h) { PaintFontSample(dc, w, h); };
}

void TStyleDlg::BuildMarkPage(QWidget* page) {
    Caption(page, "Style:", 10, 8);
    // The item index minus two is the mark style, so "User Font" is -2 and "User Bitmap" is -1;
    // the box's text decides whether the Symbol group is enabled.
    ComboBox4 = Combo(page, "ComboBox4",
                      {"User Font", "User Bitmap", "Square", "Diamond", "Circle", "Triangle Up", "Triangle Dn",
                       "I-Beam", "Cross", "Plus", ""},
                      {60, 8, 120, 22});
    Caption(page, "Size:", 10, 36);
    SpEdit6 = Spin(page, "SpEdit6", {60, 36, 60, 21});
    auto* limits = Group(page, "GroupBox7", " Visibility Limits ", {10, 62, 200, 78});
    Caption(limits, "Lower:", 8, 20);
    VYNSpEdit1 = Spin(limits, "VYNSpEdit1", {50, 20, 70, 21}, true);
    Caption(limits, "Upper:", 8, 48);
    VYNSpEdit2 = Spin(limits, "VYNSpEdit2", {50, 48, 70, 21}, true);
    CheckBox3 = Check(limits, "CheckBox3", "Visible", {126, 20, 70, 20});
    // GroupBox8 is kept as a member, since EnableSymbolControls enables or disables it.
    GroupBox8 = Group(page, "GroupBox8", " Symbol ", {10, 144, 200, 78});
    Caption(GroupBox8, "Font:", 8, 20);
    ComboBox5 = FontCombo(GroupBox8, "ComboBox5", {50, 20, 140, 22});
    Caption(GroupBox8, "Code:", 8, 48);
    SpEdit5 = Spin(GroupBox8, "SpEdit5", {50, 48, 60, 21});
    // Label24 shows the symbol code's character in the chosen symbol font.
    Label24 = Named(new QLabel(GroupBox8), "Label24");
    Label24->setGeometry(forms::Scaled(Label24, QRect(120, 46, 70, 26)));
    auto* filter = Group(page, "GroupBox9", " Mark Object Filter ", {10, 226, 200, 40});
    CheckBox6 = Check(filter, "CheckBox6", "Point", {8, 16, 60, 20});
    CheckBox7 = Check(filter, "CheckBox7", "Line", {70, 16, 60, 20});
    CheckBox8 = Check(filter, "CheckBox8", "Region", {130, 16, 66, 20});
    // Side by side: a caption grown with the font moves the boxes after it, and the group holds them.
    for (const auto& [before, after] : {std::pair{CheckBox6, CheckBox7}, std::pair{CheckBox7, CheckBox8}})
        after->move(std::max(after->x(), before->geometry().right() + 1), after->y());
    // When the last box reaches the group's edge, the group widens to hold it with 4 scaled pixels
    // of room.
    if (CheckBox8->geometry().right() >= filter->width())
        filter->resize(CheckBox8->geometry().right() + 1 + forms::Scaled(filter, 4), filter->height());
    clrGroup4 = Colors(page, "clrGroup4", 228, 4);
    auto* bitmap = Group(page, "GroupBox10", " Bitmap ", {228, 140, 177, 86});
    Image2 = Named(new QLabel(bitmap), "Image2");
    Image2->setGeometry(forms::Scaled(Image2, QRect(8, 18, 60, 60)));
    Image2->setFrameStyle(QFrame::Box);
    Button5 = Named(new QPushButton(QStringLiteral("Browse ..."), bitmap), "Button5");
    Button5->setGeometry(forms::Scaled(Button5, QRect(76, 34, 90, 25)));
    // Paints the mark built from the current controls (PaintMarkSample).
    PaintBox1 = PaintBox(page, "PaintBox1", {228, 230, 177, 98});
    static_cast<TGdiPaintBox*>(PaintBox1)->OnPaint = [this](HDC dc, int w, int h) { PaintMarkSample(dc, w, h); };
}

void TStyleDlg::BuildOtherPage(QWidget* page) {
    auto* strings = Group(page, "GroupBox1", " Strings ", {4, 4, 404, 92});
    Caption(strings, "Format :", 8, 18);
    Edit1 = Named(new QLineEdit(strings), "Edit1");
    Edit1->setGeometry(forms::Scaled(Edit1, QRect(60, 18, 336, 21)));
    Caption(strings, "Query:", 8, 42);
    Edit2 = Named(new QLineEdit(strings), "Edit2");
    Edit2->setGeometry(forms::Scaled(Edit2, QRect(60, 42, 336, 21)));
    Caption(strings, "Rule:", 8, 66);
    Edit3 = Named(new QLineEdit(strings), "Edit3");
    Edit3->setGeometry(forms::Scaled(Edit3, QRect(60, 66, 336, 21)));
    // Each expression is kept to TvynLayer::kMaxExpr characters.
    for (QLineEdit* e : {Edit1, Edit2, Edit3}) e->setMaxLength(int(TvynLayer::kMaxExpr));
    // The filter makes Escape in the rule box put back the current style's stored rule.
    Edit3->installEventFilter(this);
    auto* limits = Group(page, "GroupBox2", " Style Visibility Limits ", {4, 98, 200, 74});
    Caption(limits, "Lower:", 8, 18);
    VYNSpEdit5 = Spin(limits, "VYNSpEdit5", {50, 18, 80, 21}, true);
    Caption(limits, "Upper:", 8, 44);
    VYNSpEdit6 = Spin(limits, "VYNSpEdit6", {50, 44, 80, 21}, true);
    CheckBox12 = Check(page, "CheckBox12", "Style Visible", {210, 104, 120, 20});
    CheckBox13 = Check(page, "CheckBox13", "Pens", {210, 128, 60, 20});
    CheckBox15 = Check(page, "CheckBox15", "Marks", {210, 150, 60, 20});
    // Example, unscaled: Pens ending at 250 and Marks at 262 give 266, so the second column stands
    // at max(270, 266) = 270.
    const int second = std::max(CheckBox13->geometry().right(), CheckBox15->geometry().right()) + 4;
    const auto px = [page](int n) { return forms::Scaled(page, n); };
    CheckBox14 = Check(page, "CheckBox14", "Brushes", {0, 128, 70, 20});
    CheckBox16 = Check(page, "CheckBox16", "AutoName", {0, 150, 80, 20});
    for (QCheckBox* c : {CheckBox14, CheckBox16}) c->move(std::max(px(270), second), c->y());
    auto* fields = Group(page, "GroupBox3", " Database Sample Fields ", {4, 174, 404, 160});
    // The enumeration button and the record's text take the width "Enumerate Styles" needs at the
    // right; the record browser has the rest.
    Button6 = Named(new QPushButton(QStringLiteral("Enumerate Styles"), fields), "Button6");
    // Example, unscaled: a size hint of 110 gives sideX = 398 - 110 = 288 and listWidth = 288 - 14
    // = 274.
    const int sideWidth = std::max(px(84), Button6->sizeHint().width());
    const int sideX = px(404 - 6) - sideWidth, listWidth = sideX - px(6 + 8);
    Header1 = Named(new QHeaderView(Qt::Horizontal, fields), "Header1");
    // The model gives the header its three column captions only; the field rows themselves are
    // plain list items.
    auto* model = new QStandardItemModel(0, 3, Header1);
    model->setHorizontalHeaderLabels({QStringLiteral("Field"), QStringLiteral("Name"), QStringLiteral("Value")});
    Header1->setModel(model);
    Header1->setGeometry(px(8), px(16), listWidth, px(20));
    Header1->resizeSection(0, px(50));
    ListBox2 = Named(new QListWidget(fields), "ListBox2");
    ListBox2->setGeometry(px(8), px(36), listWidth, px(92));
    // The delegate lays each row's tab-separated pieces under the header's columns, and a resized
    // column repaints the rows.
    ListBox2->setItemDelegate(new FieldRowDelegate(ListBox2, Header1));
    QObject::connect(Header1, &QHeaderView::sectionResized, ListBox2, [this] { ListBox2->viewport()->update(); });
    const int listRight = px(8) + listWidth;
    SpeedButton6 = Named(new QToolButton(fields), "SpeedButton6");
    SpeedButton6->setText(QStringLiteral("|<"));
    // The first-record button; >| goes to the last record, with the scroll bar between them and
    // Edit4 showing the number.
    SpeedButton6->setGeometry(forms::Scaled(SpeedButton6, QRect(8, 132, 24, 22)));
    Edit4 = Named(new QLineEdit(QStringLiteral("0"), fields), "Edit4");
    Edit4->setGeometry(listRight - px(64), px(132), px(64), px(22));
    SpeedButton5 = Named(new QToolButton(fields), "SpeedButton5");
    SpeedButton5->setText(QStringLiteral(">|"));
    SpeedButton5->setGeometry(Edit4->x() - px(28), px(132), px(24), px(22));
    ScrollBar1 = Named(new QScrollBar(Qt::Horizontal, fields), "ScrollBar1");
    ScrollBar1->setGeometry(px(34), px(134), SpeedButton5->x() - 2 - px(34), px(18));
    ScrollBar1->setMaximum(0);
    Panel16 = Named(new QLabel(fields), "Panel16");
    Panel16->setGeometry(sideX, px(16), sideWidth, px(60));
    Panel16->setWordWrap(true);
    Panel16->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Button6->setGeometry(sideX, px(100), sideWidth, px(50));
    // Enumerate stays disabled until a field row has been clicked, as EnumerateStyles uses that
    // row.
    Button6->setEnabled(false);
    Button6->setAutoDefault(false);
}

// ---- Live apply ------------------------------------------------------------------------------

void TStyleDlg::ApplyToSelected(const std::function<void(TvynLayer&)>& applier) {
    // While Updating is set the controls are being loaded from a style, so nothing is written
    // back; otherwise the applier runs for every selected row, which may include rows other than
    // the current one.
    if (Updating) return;
    for (int r = 0; r < ListBox1->count(); ++r) {
        QListWidgetItem* item = ListBox1->item(r);
        if (!item->isSelected()) continue;
        if (TvynLayer* s = RowStyle(item)) applier(*s);
    }
}

// Repaints the rows only; their names and pointers stay as they are.
void TStyleDlg::RefreshList() { ListBox1->viewport()->update(); }

void TStyleDlg::WireLiveHandlers() {
    // Builds a handler that repaints the sample, repaints the list and then applies the change;
    // the applier reads its control when it runs, so it writes the control's state at that moment.
    const auto live = [this](QWidget* sample, std::function<void(TvynLayer&)> applier) {
        return [this, sample, applier] {
            if (sample) sample->update();
            RefreshList();
            ApplyToSelected(applier);
        };
    };
    // Wraps a callback that ignores the signal's argument.
    const auto onIndex = [](QComboBox* c, std::function<void()> f) {
        QObject::connect(c, &QComboBox::currentIndexChanged, c, [f] { f(); });
    };
    const auto onCheck = [](QCheckBox* c, std::function<void()> f) {
        QObject::connect(c, &QCheckBox::toggled, c, [f] { f(); });
    };
    // Pen
    onIndex(ComboBox1, live(PaintBox3, [this](TvynLayer& s) { s.Pen()->SetStyle(ComboBox1->currentIndex()); }));
    SpEdit1->OnChange = live(PaintBox3, [this](TvynLayer& s) { s.Pen()->SetWidth(SpEdit1->ivalue()); });
    SpEdit7->OnChange = live(PaintBox3, [this](TvynLayer& s) { s.Pen()->SetOuterWidth(SpEdit7->ivalue()); });
    clrGroup1->OnChange = live(PaintBox3, [this](TvynLayer& s) {
        s.Pen()->SetColor(clrGroup1->ForeColor());
        s.Pen()->SetBackColor(clrGroup1->BackColor());
    });
    // Brush
    onIndex(ComboBox2, live(PaintBox2, [this](TvynLayer& s) { s.Brush()->SetStyle(ComboBox2->currentIndex() - 1); }));
    onCheck(CheckBox2, live(PaintBox2, [this](TvynLayer& s) { s.Brush()->SetTransparent(CheckBox2->isChecked() ? 1 : 0); }));
    clrGroup2->OnChange = live(PaintBox2, [this](TvynLayer& s) {
        s.Brush()->SetColor(clrGroup2->ForeColor());
        s.Brush()->SetBackColor(clrGroup2->BackColor());
    });
    QObject::connect(Button4, &QPushButton::clicked, this, [this] { BrowsePicture(false); });
    // Font
    QObject::connect(ComboBox3, &QComboBox::currentTextChanged, this,
                     live(PaintBox4, [this](TvynLayer& s) { s.Font()->SetName(ComboBox3->currentText().toStdU16String()); }));
    SpEdit4->OnChange = live(PaintBox4, [this](TvynLayer& s) { s.Font()->SetHeight(SpEdit4->ivalue()); });
    // The font's visibility limits have no sample and no list mark, so they are only applied.
    SpEdit2->OnChange = [this] { ApplyToSelected([this](TvynLayer& s) { s.Font()->SetLower(SpEdit2->ivalue()); }); };
    SpEdit3->OnChange = [this] { ApplyToSelected([this](TvynLayer& s) { s.Font()->SetUpper(SpEdit3->ivalue()); }); };
    // Replaces only the horizontal bits: with alignment 9 (Left and Bottom), Center gives (9 & ~3)
    // | 3 = 11.
    onIndex(ComboBox8, live(PaintBox4, [this](TvynLayer& s) {
                const int i = ComboBox8->currentIndex();
                if (i < 0) return;
                s.Font()->SetAlignment((s.Font()->Alignment() & ~3) | kHorizontal[i]);
            }));
    // Replaces only the vertical bits (4, 8 or 12) and keeps the horizontal ones.
    onIndex(ComboBox9, live(PaintBox4, [this](TvynLayer& s) {
                const int i = ComboBox9->currentIndex();
                if (i < 0) return;
                s.Font()->SetAlignment((s.Font()->Alignment() & ~12) | kVertical[i]);
            }));
    // The shadow choice goes into bits 4-5 of the style; Raised, item 2, sets 32; no item counts
    // as None.
    onIndex(ComboBox7, live(PaintBox4, [this](TvynLayer& s) {
                const int i = std::max(0, ComboBox7->currentIndex());
                s.Font()->SetStyle((s.Font()->Style() & ~48) | ((i & 3) << 4));
            }));
    // Bold, Italic, Underline and StrikeOut are style bits 1, 2, 4 and 8; each box changes its own
    // bit and keeps the rest.
    const std::pair<QCheckBox*, std::int32_t> styleBits[] = {{CheckBox4, 1}, {CheckBox5, 2}, {CheckBox9, 4}, {CheckBox10, 8}};
    for (const auto& entry : styleBits) {
        QCheckBox* const box = entry.first;
        const std::int32_t bit = entry.second;
        onCheck(box, live(PaintBox4, [box, bit](TvynLayer& s) {
                    std::int32_t v = s.Font()->Style();
                    SetBit(v, bit, box->isChecked());
                    s.Font()->SetStyle(v);
                }));
    }
    clrGroup3->OnChange = live(PaintBox4, [this](TvynLayer& s) {
        s.Font()->SetColor(clrGroup3->ForeColor());
        s.Font()->SetBackColor(clrGroup3->BackColor());
    });
    VYNSpEdit3->OnChange = live(PaintBox4, [this](TvynLayer& s) { s.Font()->SetOffsetX(VYNSpEdit3->ivalue()); });
    VYNSpEdit4->OnChange = live(PaintBox4, [this](TvynLayer& s) { s.Font()->SetOffsetY(VYNSpEdit4->ivalue()); });
    // These three font options have no sample of their own, except Frame, which repaints the font
    // sample.
    onCheck(CheckBox11, [this] { ApplyToSelected([this](TvynLayer& s) { s.Font()->SetCollisionDetection(CheckBox11->isChecked()); }); });
    onCheck(CheckBox17, [this] { ApplyToSelected([this](TvynLayer& s) { s.Font()->SetUseOnce(CheckBox17->isChecked()); }); });
    onCheck(CheckBox18, [this] {
        ApplyToSelected([this](TvynLayer& s) { s.Font()->SetFrame(CheckBox18->isChecked()); });
        PaintBox4->update();
    });
    // Mark
    onIndex(ComboBox4, [this] {
        // The symbol font and code are enabled only when the chosen mark style's text contains
        // "FONT".
        EnableSymbolControls(ComboBox4->currentText().toUpper().contains(QStringLiteral("FONT")));
        ApplyToSelected([this](TvynLayer& s) { s.Mark()->SetStyle(ComboBox4->currentIndex() - 2); });
        PaintBox1->update();
        RefreshList();
    });
    // The mark sample repaints, though the list is not repainted for a size change.
    SpEdit6->OnChange = [this] {
        ApplyToSelected([this](TvynLayer& s) { s.Mark()->SetSize(SpEdit6->ivalue()); });
        PaintBox1->update();
    };
    // The mark's limits take the real Value; sizes and codes elsewhere take ivalue, rounded.
    VYNSpEdit1->OnChange = [this] { ApplyToSelected([this](TvynLayer& s) { s.Mark()->SetLower(VYNSpEdit1->Value()); }); };
    VYNSpEdit2->OnChange = [this] { ApplyToSelected([this](TvynLayer& s) { s.Mark()->SetUpper(VYNSpEdit2->Value()); }); };
    onCheck(CheckBox3, [this] {
        ApplyToSelected([this](TvynLayer& s) { s.Mark()->SetVisible(CheckBox3->isChecked() ? 1 : 0); });
        RefreshList();
    });
    QObject::connect(ComboBox5, &QComboBox::currentTextChanged, this, [this] {
        // The label shows the code's character at 14 points in the chosen symbol font.
        Label24->setFont(QFont(ComboBox5->currentText(), 14));
        // Only the low byte of the code is shown: 321 shows the character with code 65, 'A'.
        Label24->setText(QString(QChar(char16_t(SpEdit5->ivalue() & 0xFF))));
        ApplyToSelected([this](TvynLayer& s) { s.Mark()->SetSymbolFont(std::string_view(ToAnsi(ComboBox5->currentText()))); });
        PaintBox1->update();
        RefreshList();
    });
    SpEdit5->OnChange = [this] {
        Label24->setText(QString(QChar(char16_t(SpEdit5->ivalue() & 0xFF))));
        PaintBox1->update();
        ApplyToSelected([this](TvynLayer& s) { s.Mark()->SetSymbol(SpEdit5->ivalue()); });
        RefreshList();
    };
    // Each box reads and sets one bit of the mark's object filter, so the other filter bits are
    // kept for every style.
    const std::pair<QCheckBox*, std::int32_t> filterBits[] = {{CheckBox6, 1}, {CheckBox7, 2}, {CheckBox8, 4}};
    for (const auto& [box, bit] : filterBits)
        onCheck(box, [this, box, bit] {
            ApplyToSelected([box, bit](TvynLayer& s) {
                std::int32_t v = Read(*s.Mark(), &TVynMark::GetVisFilter);
                SetBit(v, bit, box->isChecked());
                s.Mark()->SetVisFilter(v);
            });
        });
    clrGroup4->OnChange = [this] {
        // The mark sample repaints before the colors are applied, and the list after.
        PaintBox1->update();
        ApplyToSelected([this](TvynLayer& s) {
            s.Mark()->SetColor(clrGroup4->ForeColor());
            s.Mark()->SetBorderColor(clrGroup4->BackColor());
        });
        RefreshList();
    };
    QObject::connect(Button5, &QPushButton::clicked, this, [this] { BrowsePicture(true); });
    // Other
    QObject::connect(Edit1, &QLineEdit::textChanged, this, [this] {
        ApplyToSelected([this](TvynLayer& s) { s.SetFormatStr(std::string_view(ToAnsi(Edit1->text()))); });
    });
    // Each text box writes its expression to the selected styles on every change, typing included.
    QObject::connect(Edit2, &QLineEdit::textChanged, this, [this] {
        ApplyToSelected([this](TvynLayer& s) { s.SetQueryStr(std::string_view(ToAnsi(Edit2->text()))); });
    });
    QObject::connect(Edit3, &QLineEdit::textChanged, this, [this] {
        ApplyToSelected([this](TvynLayer& s) { s.SetRuleStr(std::string_view(ToAnsi(Edit3->text()))); });
    });
    VYNSpEdit5->OnChange = [this] { ApplyToSelected([this](TvynLayer& s) { s.SetLower(VYNSpEdit5->Value()); }); };
    VYNSpEdit6->OnChange = [this] { ApplyToSelected([this](TvynLayer& s) { s.SetUpper(VYNSpEdit6->Value()); }); };
    onCheck(CheckBox12, [this] {
        // A visible style is stored as -1, a hidden one as 0.
        ApplyToSelected([this](TvynLayer& s) { s.SetVisible(CheckBox12->isChecked() ? -1 : 0); });
        RefreshList();
    });
    // The record browser and the enumeration.
    QObject::connect(ScrollBar1, &QScrollBar::valueChanged, this, [this](int v) {
        // The record number goes into Edit4 first, as FillSampleFields reads it from there.
        Edit4->setText(QString::number(v));
        FillSampleFields();
    });
    QObject::connect(SpeedButton6, &QToolButton::clicked, this, [this] { ScrollBar1->setValue(0); });
    QObject::connect(SpeedButton5, &QToolButton::clicked, this, [this] {
        // The last record is Count - 1; with no records the scroll bar keeps the value at its
        // minimum.
        if (Drawing) ScrollBar1->setValue(Drawing->Count - 1);
    });
    QObject::connect(ListBox2, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        // The clicked field row is shown in Panel16, and its row number is the column
        // EnumerateStyles uses.
        Button6->setEnabled(true);
        Panel16->setText(item->text());
    });
    QObject::connect(Button6, &QPushButton::clicked, this, [this] { EnumerateStyles(); });
}

// Gives the font box and the code box a white base when on and gray when off, and enables or
// disables their group.
void TStyleDlg::EnableSymbolControls(bool on) {
    for (QWidget* w : {static_cast<QWidget*>(ComboBox5), static_cast<QWidget*>(SpEdit5)}) {
        QPalette pal = w->palette();
        pal.setColor(QPalette::Base, on ? QColor(255, 255, 255) : QColor(192, 192, 192));
        w->setPalette(pal);
    }
    GroupBox8->setEnabled(on);
}

// ---- Loading and committing ------------------------------------------------------------------

void TStyleDlg::LayerToControls() {
    // With no style there is nothing to load, so the controls keep what they show.
    if (!Layer) return;
    // Every handler that the changes below fire still repaints, but ApplyToSelected writes nothing
    // until Updating is cleared.
    Updating = true;
    TvynLayer& s = *Layer;
    // Pen
    const TVynPen& pen = *s.Pen();
    ComboBox1->setCurrentIndex(Read(pen, &TVynPen::GetStyle));
    SpEdit1->SetValue(Read(pen, &TVynPen::GetWidth));
    SpEdit7->SetValue(Read(pen, &TVynPen::GetOuterWidth));
    clrGroup1->SetForeColor(Read(pen, &TVynPen::GetColor));
    clrGroup1->SetBackColor(Read(pen, &TVynPen::GetBackColor));
    // Brush
    TVynBrush& brush = *s.Brush();
    // Brush style -1 (user bitmap) is item 0, so the item is the style plus one.
    ComboBox2->setCurrentIndex(Read(static_cast<const TVynBrush&>(brush), &TVynBrush::GetStyle) + 1);
    CheckBox2->setChecked(Read(static_cast<const TVynBrush&>(brush), &TVynBrush::GetTransparent) != 0);
    clrGroup2->SetForeColor(Read(static_cast<const TVynBrush&>(brush), &TVynBrush::GetColor));
    clrGroup2->SetBackColor(Read(static_cast<const TVynBrush&>(brush), &TVynBrush::GetBackColor));
    // image1_ holds a copy of the brush bitmap; Browse replaces this copy, and ControlsToLayer
    // writes it back.
    image1_->Assign(*brush.Bitmap().GetBitmap());
    ShowImage(Image1, *image1_);
    // Font
    TVynFont& font = *s.Font();
    // A name matching no item is shown as the box's text.
    SelectComboText(ComboBox3, QString::fromStdU16String(font.Name()));
    SpEdit4->SetValue(font.Height());
    SpEdit2->SetValue(font.Lower());
    SpEdit3->SetValue(font.Upper());
    CheckBox1->setChecked(font.Visible() != 0);
    // An alignment code with no matching item leaves the box at its previous choice.
    if (const int h = HorizontalItem(font.Alignment()); h >= 0) ComboBox8->setCurrentIndex(h);
    if (const int v = VerticalItem(font.Alignment()); v >= 0) ComboBox9->setCurrentIndex(v);
    ComboBox6->setCurrentIndex(font.Casing());
    // Shadow is read from bits 4-5 of the font style.
    ComboBox7->setCurrentIndex((font.Style() >> 4) & 3);
    CheckBox4->setChecked(font.Style() & 1);
    CheckBox5->setChecked(font.Style() & 2);
    CheckBox9->setChecked(font.Style() & 4);
    CheckBox10->setChecked(font.Style() & 8);
    clrGroup3->SetForeColor(font.Color());
    clrGroup3->SetBackColor(font.BackColor());
    VYNSpEdit3->SetValue(font.OffsetX());
    VYNSpEdit4->SetValue(font.OffsetY());
    CheckBox11->setChecked(font.CollisionDetection() != 0);
    CheckBox17->setChecked(font.UseOnce() != 0);
    CheckBox18->setChecked(font.Frame() != 0);
    // Mark
    TVynMark& mark = *s.Mark();
    const TVynMark& cmark = mark;
    // Mark style -2 is item 0 ("User Font"), so the item is the style plus two.
    ComboBox4->setCurrentIndex(Read(cmark, &TVynMark::GetStyle) + 2);
    EnableSymbolControls(ComboBox4->currentText().toUpper().contains(QStringLiteral("FONT")));
    SpEdit6->SetValue(Read(cmark, &TVynMark::GetSize));
    VYNSpEdit1->SetValue(Read(cmark, &TVynMark::GetLower));
    VYNSpEdit2->SetValue(Read(cmark, &TVynMark::GetUpper));
    CheckBox3->setChecked(Read(cmark, &TVynMark::GetVisible) != 0);
    {
        const QSignalBlocker quiet(ComboBox5);  // the label's font follows the box only for the user
        SelectComboText(ComboBox5, FromAnsi(Read(cmark, &TVynMark::GetSymbolFont)));
    }
    SpEdit5->SetValue(Read(cmark, &TVynMark::GetSymbol));
    // Set here because ComboBox5's signal was blocked above and SpEdit5's handler writes nothing
    // while Updating is set.
    Label24->setText(QString(QChar(char16_t(SpEdit5->ivalue() & 0xFF))));
    const std::int32_t filter = Read(cmark, &TVynMark::GetVisFilter);
    CheckBox6->setChecked(filter & 1);
    CheckBox7->setChecked(filter & 2);
    CheckBox8->setChecked(filter & 4);
    clrGroup4->SetForeColor(Read(cmark, &TVynMark::GetColor));
    clrGroup4->SetBackColor(Read(cmark, &TVynMark::GetBorderColor));
    // image2_ holds a copy of the mark's bitmap, used by the sample and by ControlsToLayer.
    image2_->Assign(*mark.Bitmap().GetBitmap());
    ShowImage(Image2, *image2_);
    // Other
    Edit1->setText(FromAnsi(s.FormatStr()));
    Edit2->setText(FromAnsi(s.QueryStr()));
    Edit3->setText(FromAnsi(s.RuleStr()));
    VYNSpEdit5->SetValue(s.Lower());
    VYNSpEdit6->SetValue(s.Upper());
    CheckBox12->setChecked(s.Visible() != 0);
    // The four option boxes show bits 1, 2, 4 and 8 of the drawing's Flags.
    if (Drawing) {
        CheckBox13->setChecked(Drawing->Flags & 1);
        CheckBox14->setChecked(Drawing->Flags & 2);
        CheckBox15->setChecked(Drawing->Flags & 4);
        CheckBox16->setChecked(Drawing->Flags & 8);
    }
    // Once the colors are set, each group chooses again the side it had chosen, back or fore.
    for (TclrGroup* g : {clrGroup1, clrGroup2, clrGroup3, clrGroup4}) g->BackChosen() ? g->ChooseBack() : g->ChooseFore();
    // Updating is cleared before the repaints, so that later user changes are written again.
    Updating = false;
    for (QWidget* w : {PaintBox1, PaintBox2, PaintBox3, PaintBox4}) w->update();
    RefreshList();
}

// Writes every control into Layer alone, not into the other selected styles; called on Ok and
// before moving to another row.
void TStyleDlg::ControlsToLayer() {
    if (!Layer) {
        MsgBox("Layer Not defined", "", MB_OK);
        return;
    }
    TvynLayer& s = *Layer;
    TVynPen& pen = *s.Pen();
    // The pen style is the combo's index as it stands.
    pen.SetStyle(ComboBox1->currentIndex());
    pen.SetWidth(SpEdit1->ivalue());
    pen.SetOuterWidth(SpEdit7->ivalue());
    pen.SetColor(clrGroup1->ForeColor());
    pen.SetBackColor(clrGroup1->BackColor());

    TVynBrush& brush = *s.Brush();
    brush.SetStyle(ComboBox2->currentIndex() - 1);
    brush.SetTransparent(CheckBox2->isChecked() ? 1 : 0);
    brush.SetColor(clrGroup2->ForeColor());
    brush.SetBackColor(clrGroup2->BackColor());
    // The brush takes its picture from image1_, the copy shown on the page.
    brush.Bitmap().AssignBitmap(*image1_);

    TVynFont& font = *s.Font();
    font.SetName(ComboBox3->currentText().toStdU16String());
    font.SetHeight(SpEdit4->ivalue());
    font.SetLower(SpEdit2->Value());
    font.SetUpper(SpEdit3->Value());
    font.SetVisible(CheckBox1->isChecked() ? 1 : 0);
    // The alignment is built from both combos; a box with no item adds nothing, so with neither
    // chosen it is 0.
    std::int32_t alignment = 0;
    if (ComboBox8->currentIndex() >= 0) alignment += kHorizontal[ComboBox8->currentIndex()];
    if (ComboBox9->currentIndex() >= 0) alignment += kVertical[ComboBox9->currentIndex()];
    font.SetAlignment(alignment);
    font.SetCasing(ComboBox6->currentIndex());
    std::int32_t style = 0;
    if (CheckBox4->isChecked()) style |= 1;
    if (CheckBox5->isChecked()) style |= 2;
    if (CheckBox9->isChecked()) style |= 4;
    if (CheckBox10->isChecked()) style |= 8;
    // Shadow goes into bits 4-5, as in the live handler.
    style = (style & ~48) | ((std::max(0, ComboBox7->currentIndex()) & 3) << 4);
    font.SetStyle(style);
    font.SetColor(clrGroup3->ForeColor());
    font.SetBackColor(clrGroup3->BackColor());
    font.SetOffsetX(VYNSpEdit3->ivalue());
    font.SetOffsetY(VYNSpEdit4->ivalue());
    font.SetCollisionDetection(CheckBox11->isChecked());
    font.SetUseOnce(CheckBox17->isChecked());
    font.SetFrame(CheckBox18->isChecked());

    TVynMark& mark = *s.Mark();
    mark.SetStyle(ComboBox4->currentIndex() - 2);
    mark.SetSize(SpEdit6->ivalue());
    mark.SetLower(VYNSpEdit1->Value());
    mark.SetUpper(VYNSpEdit2->Value());
    mark.SetVisible(CheckBox3->isChecked() ? 1 : 0);
    mark.SetSymbolFont(std::string_view(ToAnsi(ComboBox5->currentText())));
    mark.SetSymbol(SpEdit5->ivalue());
    // Bits above 7 of the stored filter are kept; only the three box bits are replaced.
    std::int32_t filter = Read(static_cast<const TVynMark&>(mark), &TVynMark::GetVisFilter) & ~7;
    if (CheckBox6->isChecked()) filter |= 1;
    if (CheckBox7->isChecked()) filter |= 2;
    if (CheckBox8->isChecked()) filter |= 4;
    mark.SetVisFilter(filter);
    mark.SetColor(clrGroup4->ForeColor());
    mark.SetBorderColor(clrGroup4->BackColor());
    mark.Bitmap().AssignBitmap(*image2_);

    s.SetFormatStr(std::string_view(ToAnsi(Edit1->text())));
    s.SetQueryStr(std::string_view(ToAnsi(Edit2->text())));
    s.SetRuleStr(std::string_view(ToAnsi(Edit3->text())));
    s.SetLower(VYNSpEdit5->Value());
    s.SetUpper(VYNSpEdit6->Value());
    // Checked gives -1, as in the live handler.
    s.SetVisible(CheckBox12->isChecked() ? -1 : 0);
    if (Drawing) {
        // The boxes add their option bits; an unchecked box leaves its bit as it was.
        if (CheckBox13->isChecked()) Drawing->Flags |= 1;
        if (CheckBox14->isChecked()) Drawing->Flags |= 2;
        if (CheckBox15->isChecked()) Drawing->Flags |= 4;
        if (CheckBox16->isChecked()) Drawing->Flags |= 8;
    }
}

// ---- The style list --------------------------------------------------------------------------

void TStyleDlg::SelectStyle(std::int32_t i) {
    // Setting the current row fires currentRowChanged; selecting_ keeps that from running
    // ListBox1Click, which would write the controls into the style shown before. NoUpdate leaves
    // the other selected rows as they are.
    selecting_ = true;
    ListBox1->setCurrentRow(i, QItemSelectionModel::NoUpdate);
    selecting_ = false;
    // A row outside the list leaves no current style, and the controls are not reloaded.
    if (i < 0 || i >= ListBox1->count()) {
        Layer = nullptr;
        return;
    }
    QListWidgetItem* item = ListBox1->item(i);
    item->setSelected(true);
    Layer = RowStyle(item);
    // The title shows the chosen style's name.
    setWindowTitle(QStringLiteral(" Style Properties [ ") + FromAnsi(Layer->Name()) + QStringLiteral(" ]"));
    LayerToControls();
}

// Layer is still the style shown before, so the controls are written into it before the new row's
// style is loaded.
void TStyleDlg::ListBox1Click() {
    ControlsToLayer();
    const int row = ListBox1->currentRow();
    // Rows without a style pointer are not loaded.
    if (row >= 0 && RowStyle(ListBox1->item(row))) SelectStyle(row);
}

void TStyleDlg::FillStyleList() {
    // Clearing and adding can change the current row; selecting_ keeps those changes from
    // committing or loading anything.
    selecting_ = true;
    ListBox1->clear();
    selecting_ = false;
    if (!Drawing) return;
    const QFontMetrics metrics(ListBox1->font());
    int widest = 0;
    for (std::int32_t i = 0; i < Drawing->StyleCount(); ++i) {
        TvynLayer* s = Drawing->GetStyle(i);
        // Each row mirrors the drawing's style at the same index and stores its pointer.
        auto* item = new QListWidgetItem(FromAnsi(s->Name()));
        item->setData(Qt::UserRole, QVariant::fromValue(quintptr(s)));
        selecting_ = true;
        ListBox1->addItem(item);
        selecting_ = false;
        widest = std::max(widest, metrics.horizontalAdvance(item->text()));
    }
    // The widest name in pixels becomes the horizontal scroll range.
    ScrollBar2->setMaximum(widest);
    Panel17->setText(QString::number(Drawing->StyleCount()));
}

void TStyleDlg::NewStyleFrom(const TvynLayer& source) {
    if (!Drawing) return;
    const int n = ListBox1->count();
    // A full list gets no new style.
    if (n >= kMaxListStyles) return;
    // The template may be a style of the list: copy it before anything moves.
    TvynLayer copy(0);
    copy.Assign(source);
    // Only the new row is selected afterwards, so later live edits reach it alone.
    ListBox1->clearSelection();
    // A drawing that can take no more styles gives null, and nothing changes.
    TvynLayer* s = Drawing->AddStyle();
    if (!s) return;
    auto* item = new QListWidgetItem(FromAnsi(s->Name()));
    item->setData(Qt::UserRole, QVariant::fromValue(quintptr(s)));
    selecting_ = true;
    ListBox1->addItem(item);
    selecting_ = false;
    Panel17->setText(QString::number(Drawing->StyleCount()));
    // Loads the new style as it was made; the copied settings go into it below and are loaded
    // again.
    SelectStyle(n);
    ListBox1->setFocus();
    s->Assign(copy);
    Layer = s;
    LayerToControls();
}

// Deletes every selected row but the first, from the bottom up, and then points each row left at
// the style now at its index.
void TStyleDlg::DeleteSelected() {
    if (!Drawing || ListBox1->currentRow() < 0) return;
    ListBox1->setUpdatesEnabled(false);
    int lowest = -1;
    bool layerGone = false;
    // Going down keeps the rows not yet visited at their numbers, and stopping at 1 means style 0
    // is never deleted. Example: rows 1 and 3 selected go as 3, then 1, so lowest ends as 1.
    for (int r = ListBox1->count() - 1; r >= 1; --r) {
        QListWidgetItem* item = ListBox1->item(r);
        if (!item->isSelected()) continue;
        // Noted so that a current style that went can be replaced below.
        if (RowStyle(item) == Layer) layerGone = true;
        Drawing->DeleteStyle(r);
        selecting_ = true;
        // takeItem removes the row and hands it over, so it is deleted here.
        delete ListBox1->takeItem(r);
        selecting_ = false;
        lowest = r;
    }
    // The rows left point at the renumbered styles.
    for (int r = 0; r < ListBox1->count(); ++r)
        ListBox1->item(r)->setData(Qt::UserRole, QVariant::fromValue(quintptr(Drawing->GetStyle(r))));
    Panel17->setText(QString::number(Drawing->StyleCount()));
    // The row that moved into the lowest deleted place becomes current; example: rows 2 and 3 go
    // out of six, row 2 is now the old row 4 and is chosen.
    if (lowest >= 0 && lowest < ListBox1->count()) {
        SelectStyle(lowest);
    } else if (layerGone) {
        // Only rows at the end went, the current style with them: the last row becomes current.
        SelectStyle(ListBox1->count() - 1);
    }
    // Drawing was held back while rows went; it is turned on and the list repainted once.
    ListBox1->setUpdatesEnabled(true);
    RefreshList();
}

void TStyleDlg::ClearStyles() {
    // Resets the drawing's styles, rebuilds the list and loads style 0, once directly and once
    // more through SelectStyle.
    if (!Drawing) return;
    Drawing->ResetStyles();
    FillStyleList();
    Layer = Drawing->GetStyle(0);
    LayerToControls();
    SelectStyle(0);
}

void TStyleDlg::RestoreStyles() {
    if (!Drawing) return;
    // Reads back the text saved by the constructor.
    TMemoryStream backup{std::string_view(backup_)};
    // Bitmaps already given to an earlier style in this pass; such an object is not emptied again.
    std::set<const TVynBitmap*> restored;
    std::int32_t n = 0;
    while (backup.Position() < backup.Size() && n < kMaxThemeStyles) {
        const AnsiString line = ReadCleanLine(backup);
        // Only a line starting "STYLE=" begins a style's block; any other line is skipped.
        if (line.rfind("STYLE=", 0) != 0) continue;
        // Blocks fill the existing styles in order and add styles when the backup has more.
        TvynLayer* style = n < Drawing->StyleCount() ? Drawing->GetStyle(n) : Drawing->AddStyle();
        // A drawing that can take no more styles ends the restore there.
        if (!style) break;
        // Back to a new style's state first: a block holds no line for what it leaves at the
        // default (an empty bitmap, for one).
        const TvynLayer fresh(n);
        // The mark would take the new style's bitmap: keep its own object (a wrapper may hold
        // it), emptied, unless an earlier style shares it and has just been given its picture.
        const std::shared_ptr<TVynBitmap> markBitmap = style->Mark()->Rec().Bitmap;
        // Assign copies the new style's state over everything, the mark's bitmap included; that is
        // why the pointer was saved first.
        style->Assign(fresh);
        if (markBitmap && !restored.count(markBitmap.get())) {
            style->Mark()->Rec().Bitmap = markBitmap;
            // The kept object is turned back and emptied before the block loads into it.
            markBitmap->SetAngle(0);
            markBitmap->AssignBitmap(TBitmap());
        }
        // Whichever object the mark now has, kept or new, counts as restored.
        restored.insert(style->Mark()->Rec().Bitmap.get());
        // The compiled code is cleared before loading and compiled again from the loaded texts.
        style->FormatExpr.Code.clear();
        style->QueryExpr.Code.clear();
        style->RuleExpr.Code.clear();
        // Reads the style's block on from the line after "STYLE=".
        style->LoadFromStream(backup);
        Drawing->CompileExpression(style->FormatExpr.Text, style->FormatExpr.Code);
        Drawing->CompileExpression(style->QueryExpr.Text, style->QueryExpr.Code);
        Drawing->CompileExpression(style->RuleExpr.Text, style->RuleExpr.Code);
        ++n;
    }
    while (Drawing->StyleCount() > std::max(n, 1)) Drawing->DeleteStyle(Drawing->StyleCount() - 1);
    // The styles' numbers are set again to match their places.
    Drawing->Styles().Renumber();
}

// A left press in the first 14 pixels of a row, where the tick is painted, toggles that style's
// visibility; a right press opens the popup menu at the cursor.
void TStyleDlg::ListMouseDown(QMouseEvent* e) {
    const QPoint at = e->position().toPoint();
    QListWidgetItem* item = ListBox1->itemAt(at);
    if (e->button() == Qt::LeftButton && at.x() < 14 && item) {
        TvynLayer* s = RowStyle(item);
        if (!s) return;
        // Visible styles become 0 and hidden ones -1.
        s->SetVisible(s->Visible() ? 0 : -1);
        // Only that row is repainted.
        ListBox1->viewport()->update(ListBox1->visualItemRect(item));
        // The box follows; when it changes, its handler runs as for a click of the user's.
        CheckBox12->setChecked(s->Visible() != 0);
    } else if (e->button() == Qt::RightButton) {
        // The position is mapped from the viewport to the screen for popup.
        PopupMenu1->popup(ListBox1->viewport()->mapToGlobal(at));
    }
}

// Two releases on the same row less than 250 ms apart open the rename box over it. Example:
// releases at ticks 1000 and 1180 on row 2 give 180, so the box opens for row 2.
void TStyleDlg::ListMouseUp() {
    const int row = ListBox1->currentRow();
    const std::uint32_t now = GetTickCount();
    // The difference is taken in 64 bits.
    const std::int64_t elapsed = std::int64_t(now) - std::int64_t(LastClickTick);
    if (elapsed < std::int64_t(kRenameClickMs) && row == LastClickIndex && row >= 0) {
        // EditorTag remembers which row the box renames.
        EditorTag = row;
        QRect r = ListBox1->visualItemRect(ListBox1->item(row));
        // The box starts at the viewport's left edge and covers the whole row.
        r.moveLeft(0);
        Editor->setGeometry(r);
        Editor->setText(FromAnsi(RowStyle(ListBox1->item(row))->Name()));
        Editor->show();
        Editor->selectAll();
        Editor->setFocus();
    }
    // Every release is remembered, so a third quick release on the row counts against the second.
    LastClickTick = now;
    LastClickIndex = row;
}

void TStyleDlg::EditorKeyPress(int key) {
    // Enter commits the name; the first Escape clears the box, and Escape in an empty box closes
    // it without renaming.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        EditorExit();
    } else if (key == Qt::Key_Escape) {
        if (!Editor->text().isEmpty()) {
            Editor->clear();
        } else {
            // With the tag at -1, a later EditorExit renames nothing.
            EditorTag = -1;
            Editor->hide();
        }
    }
}

void TStyleDlg::EditorExit() {
    // Hidden first, so a focus-out that hiding may cause finds the box invisible and does not call
    // this again.
    Editor->hide();
    const int row = EditorTag;
    // The tag is cleared before it is used, so any later call renames nothing.
    EditorTag = -1;  // committed once
    if (row < 0 || row >= ListBox1->count()) return;
    TvynLayer* s = RowStyle(ListBox1->item(row));
    if (!s) return;
    // The name is stored in the style, then in the row, and in the title when it is the current
    // style.
    s->SetName(std::string_view(ToAnsi(Editor->text())));
    ListBox1->item(row)->setText(Editor->text());
    if (s == Layer)
        setWindowTitle(QStringLiteral(" Style Properties [ ") + FromAnsi(s->Name()) + QStringLiteral(" ]"));
}

void TStyleDlg::CloseRenameBox() {
    // Commits the open rename before a command changes the rows.
    if (Editor->isVisible()) EditorExit();
}

void TStyleDlg::ToggleDetails() {
    // Shows the panel when hidden and hides it when shown.
    const bool visible = !Panel6->isVisible();
    Panel6->setVisible(visible);
    // The form is as wide as what it shows: the pages, and the whole list panel with them.
    setFixedWidth(forms::Scaled(this, kPagesWidth) + (visible ? panelWidth_ : 0));
    // The caption's arrows show which way the next click goes.
    Button3->setText(visible ? QStringLiteral("Details <<") : QStringLiteral("Details >>"));
}

bool TStyleDlg::eventFilter(QObject* watched, QEvent* e) {
    if (watched == ListBox1->viewport()) {
        // The press is handled here but not consumed, so the list still makes its row current; a
        // double-click is not acted on.
        if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick) {
            auto* m = static_cast<QMouseEvent*>(e);
            if (e->type() == QEvent::MouseButtonPress) ListMouseDown(m);
        } else if (e->type() == QEvent::MouseButtonRelease) {
            // The press has made its row current already.
            ListMouseUp();
        }
    } else if (watched == Editor) {
        if (e->type() == QEvent::KeyPress) {
            // Enter, Return and Escape are consumed so that they do not reach the list or the
            // form.
            const int key = static_cast<QKeyEvent*>(e)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
                EditorKeyPress(key);
                return true;
            }
        } else if (e->type() == QEvent::FocusOut && Editor->isVisible()) {
            EditorExit();
        }
    } else if (watched == Edit3 && e->type() == QEvent::KeyPress &&
               static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
        // Escape in the rule box puts back the current style's stored rule and is consumed.
        if (Layer) Edit3->setText(FromAnsi(Layer->RuleStr()));
        return true;
    }
    return QDialog::eventFilter(watched, e);
}

void TStyleDlg::keyPressEvent(QKeyEvent* e) {
    // The form has no default and no cancel button.
    if (e->key() == Qt::Key_Escape || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) return;
    // Every other key goes to QDialog as usual.
    QDialog::keyPressEvent(e);
}

void TStyleDlg::closeEvent(QCloseEvent* e) {
    // The caption's close button: neither restored nor committed.
    e->accept();
    // Exec returns 2, so ExecuteStyleDialog commits nothing.
    done(2);
}

// ---- Pictures, records and enumeration -------------------------------------------------------

void TStyleDlg::ShowImage(QLabel* box, const TBitmap& image) {
    const QImage q = ToQImage(image);
    box->setPixmap(q.isNull() ? QPixmap() : QPixmap::fromImage(q.scaled(box->size() - QSize(2, 2), Qt::KeepAspectRatio)));
}

// Loads a picture from the chosen file into the brush copy (mark false) or the mark copy (mark
// true) and applies it at once to every selected style.
void TStyleDlg::BrowsePicture(bool mark) {
    TFileDialogRequest r;
    r.filter = "*.bmp|*.bmp";
    r.parent = this;
    const TFileDialogAnswer a = RunFileDialog(r);
    // A cancelled dialog or an empty choice changes nothing.
    if (!a.accepted || a.files.empty()) return;
    TBitmap picture;
    try {
        picture.LoadFromFile(a.files.front());
    } catch (const std::exception& e) {
        // The styles stay as they were.
        MsgBox(e.what(), "Error", MB_OK | MB_ICONERROR);
        return;
    }
    // The page's copy is replaced; ControlsToLayer later writes it to the current style.
    TBitmap& target = mark ? *image2_ : *image1_;
    target.Assign(picture);
    ShowImage(mark ? Image2 : Image1, target);
    ApplyToSelected([&](TvynLayer& s) {
        if (mark)
            s.Mark()->Bitmap().AssignBitmap(target);
        else
            s.Brush()->Bitmap().AssignBitmap(target);
    });
    (mark ? PaintBox1 : PaintBox2)->update();
    RefreshList();
}

// Refills the field list from one record of the drawing; the record number is read from Edit4, and
// each line shown is split at its tabs by FieldRowDelegate.
void TStyleDlg::FillSampleFields() {
    ListBox2->clear();
    if (!Drawing) return;
    std::vector<AnsiString> lines;
    // StrToIntVal turns Edit4's text into the record number.
    Drawing->ListRecord(lines, StrToIntVal(Edit4->text().toStdString()));
    for (const AnsiString& l : lines) ListBox2->addItem(FromAnsi(l));
}

void TStyleDlg::EnumerateStyles() {
    if (!Drawing) return;
    // The options take the bits that Flags uses for the four boxes: Pens 1, Brushes 2, Marks 4,
    // AutoName 8.
    std::int32_t options = 0;
    if (CheckBox13->isChecked()) options |= 1;
    if (CheckBox14->isChecked()) options |= 2;
    if (CheckBox15->isChecked()) options |= 4;
    if (CheckBox16->isChecked()) options |= 8;
    // The question comes before anything changes: Cancel leaves the styles and FLAGS as they are.
    if (MsgBox("Enumerating will Replace Current Styles\r\nContinue?", "Warning", MB_OKCANCEL | MB_ICONQUESTION) !=
        IDOK)
        return;
    const std::int32_t column = ListBox2->currentRow();
    // With no field row chosen nothing happens, even after Ok.
    if (column < 0) return;
    // A rename in progress is committed before the styles are replaced.
    CloseRenameBox();
    // Here Flags is replaced as a whole, unlike ControlsToLayer, which only adds bits.
    Drawing->Flags = options;
    // The styles are reset before enumeration builds new ones.
    ClearStyles();
    Panel8->show();
    // Each progress value is passed to the bar, whose range is 0 to 100.
    Drawing->EnumerateStyles(column, options, [this](std::int32_t p) { ProgressBar1->setValue(p); }, false);
    Panel8->hide();
    // Rebuilds the list from the new styles and loads the first.
    FillStyleList();
    SelectStyle(0);
}

// ---- Painting --------------------------------------------------------------------------------

void TStyleDlg::PaintRow(HDC dc, const TvynLayer& style, int width, int height, bool focused, bool selected) const {
    // The current row is navy even when also selected; selected rows are blue and all others
    // white.
    const COLORREF back = focused ? kNavy : (selected ? kBlue : kWhite);
    // Text and tick are black only on white; on either blue they are white.
    const COLORREF text = back == kWhite ? kBlack : kWhite;
    const HBRUSH b = CreateSolidBrush(back);
    FillRect(dc, RECT{0, 0, width, height}, b);
    DeleteObject(b);
    const int left = -ScrollBar2->value(), top = 0, bottom = height;
    if (style.Visible()) {
        // The check mark, drawn: two strokes of a tick.
        const POINT tick[] = {{left + 2, top + 8}, {left + 5, top + 11}, {left + 11, top + 4}};
        const HPEN pen = CreatePen(PS_SOLID, 2, text);
        const HGDIOBJ old = SelectObject(dc, pen);
        Polyline(dc, tick, 3);
        SelectObject(dc, old);
        DeleteObject(pen);
    }
    {
        // The artist paints with copies of the style's pen and brush, so the style itself is not
        // changed.
        TArtist artist(dc);
        artist.Pen().Assign(*style.Pen());
        artist.MoveTo(left + 20, top + 10);
        artist.LineTo(left + 30, top + 10);
        artist.Brush().Assign(*style.Brush());
        artist.FillRect(RECT{left + 35, top + 4, left + 45, bottom - 4});
        artist.RectFilled(left + 35, top + 4, left + 45, bottom - 4);
        // The symbol from a copy with its own bitmap, so that painting never turns the style's.
        TVynMark mark;
        mark.Assign(*style.Mark());
        // The copy gets a bitmap object of its own, so that setting its angle leaves the style's
        // shared bitmap as it was.
        mark.Rec().Bitmap = std::make_shared<TVynBitmap>();
        mark.Bitmap().AssignBitmap(*style.Mark()->Rec().Bitmap->GetBitmap());
        mark.Bitmap().SetAngle(0);
        artist.DrawMark(mark, left + 50, (top + bottom) / 2);
    }
    // The GUI font is selected for the name and the old font put back afterwards.
    const HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, text);
    TextOut(dc, left + 60, top + 2, style.Name());
    SelectObject(dc, oldFont);
}

// Draws the pen sample across the middle from the controls: when the inner width is below the
// outer width, an outer line in the back color goes first, then the inner line over it. Example:
// inner 1 and outer 3 gives a 3-pixel back line under a 1-pixel fore line.
void TStyleDlg::PaintPenSample(HDC dc, int w, int h) const {
    const int mid = h / 2;
    if (SpEdit1->Value() < SpEdit7->ivalue())
        GdiLine(dc, PS_SOLID, SpEdit7->ivalue(), clrGroup1->BackColor(), 8, mid, w - 8, mid);
    // The combo's items follow the GDI pen styles from PS_SOLID (0) to PS_NULL (5); the clamp
    // turns no item (-1) into solid.
    GdiLine(dc, std::clamp(ComboBox1->currentIndex(), 0, 5), SpEdit1->ivalue(), clrGroup1->ForeColor(), 8, mid, w - 8, mid);
}

// Paints a rectangle with a brush built from the controls: -1 is the user bitmap as a pattern
// (solid fore color when there is none), 0 is solid, 1 is a null brush on the button face, and 2
// onward is a hatch.
void TStyleDlg::PaintBrushSample(HDC dc, int w, int h) {
    const RECT r{8, 8, w - 8, h - 8};
    const int style = ComboBox2->currentIndex() - 1;
    HBRUSH brush = 0;
    if (style < 0) {
        brush = image1_->Empty() ? CreateSolidBrush(clrGroup2->ForeColor()) : CreatePatternBrush(image1_->Handle());
    } else if (style == 0) {
        brush = CreateSolidBrush(clrGroup2->ForeColor());
    } else if (style == 1) {
        LOGBRUSH lb;
        lb.lbStyle = BS_NULL;
        lb.lbColor = ColorToRGB(SystemColor(COLOR_BTNFACE));
        brush = CreateBrushIndirect(lb);
    } else {
        // Hatch styles start at item 3: Horizontal gives HS_HORIZONTAL (0), and Cross, item 8,
        // gives 5, HS_DIAGCROSS; anything higher is held to that.
        brush = CreateHatchBrush(std::min(style - 2, int(HS_DIAGCROSS)), clrGroup2->ForeColor());
    }
    // The outline uses the pen page's fore color.
    const HPEN pen = CreatePen(PS_SOLID, 1, clrGroup1->ForeColor());
    const HGDIOBJ ob = SelectObject(dc, brush), op = SelectObject(dc, pen);
    // Transparent leaves the gaps of a hatch unpainted; otherwise they take the back color.
    SetBkMode(dc, CheckBox2->isChecked() ? TRANSPARENT : OPAQUE);
    SetBkColor(dc, clrGroup2->BackColor());
    Rectangle(dc, r.left, r.top, r.right, r.bottom);
    SelectObject(dc, ob);
    SelectObject(dc, op);
    DeleteObject(brush);
    DeleteObject(pen);
}

// Builds a font from the controls, not from the style, and draws "ABCdefg" at the box's center;
// the black pixel marks that anchor point, so that alignment and offsets show against it.
void TStyleDlg::PaintFontSample(HDC dc, int w, int h) const {
    TArtist artist(dc);
    TVynFont& f = artist.Font();
    f.SetName(ComboBox3->currentText().toStdU16String());
    f.SetColor(clrGroup3->ForeColor());
    f.SetBackColor(clrGroup3->BackColor());
    f.SetHeight(SpEdit4->ivalue());
    f.SetFrame(CheckBox18->isChecked());
    std::int32_t alignment = ComboBox8->currentIndex() >= 0 ? kHorizontal[ComboBox8->currentIndex()] : 0;
    if (ComboBox9->currentIndex() >= 0) alignment += kVertical[ComboBox9->currentIndex()];
    f.SetAlignment(alignment);
    std::int32_t style = CheckBox4->isChecked() ? 1 : 0;
    if (CheckBox5->isChecked()) style |= 2;
    if (CheckBox9->isChecked()) style |= 4;
    if (CheckBox10->isChecked()) style |= 8;
    style = (style & ~48) | ((std::max(0, ComboBox7->currentIndex()) & 3) << 4);
    f.SetStyle(style);
    // No casing item counts as 0.
    f.SetCasing(std::max(0, ComboBox6->currentIndex()));
    f.SetOffsetX(VYNSpEdit3->ivalue());
    f.SetOffsetY(VYNSpEdit4->ivalue());
    SetPixel(dc, w / 2, h / 2, kBlack);
    artist.DrawText(w / 2, h / 2, "ABCdefg");
}

// Draws at the center a mark built from the controls, with the page's copy of the mark picture, so
// unsaved choices show.
void TStyleDlg::PaintMarkSample(HDC dc, int w, int h) const {
    TArtist artist(dc);
    TVynMark mark;
    mark.SetSymbolFont(std::string_view(ToAnsi(ComboBox5->currentText())));
    mark.SetSymbol(SpEdit5->ivalue());
    mark.Bitmap().AssignBitmap(*image2_);
    mark.SetStyle(ComboBox4->currentIndex() - 2);
    mark.SetColor(clrGroup4->ForeColor());
    mark.SetBorderColor(clrGroup4->BackColor());
    mark.SetSize(SpEdit6->ivalue());
    mark.Bitmap().SetAngle(0);
    artist.DrawMark(mark, w / 2, h / 2);
}

// ---- Entry -----------------------------------------------------------------------------------

void ExecuteStyleDialog(TvynLayer& layer) {
    // The GUI application must exist before any widget is made.
    EnsureGuiApplication();
    // The dialog is modal and lives only for this call.
    TStyleDlg dlg(layer);
    // Only Ok (result 1) commits the controls, into the style current when the dialog closed;
    // Cancel has already put the backup back.
    if (dlg.exec() == 1) dlg.ControlsToLayer();
}

namespace {
// The style editor waits behind the style's Dialog until this component is linked in.
[[maybe_unused]] const bool g_installed = [] {
    // Runs when this file's statics are initialized, so a style's DialogHook opens this dialog
    // from then on.
    TvynLayer::DialogHook = [](TvynLayer& style) { ExecuteStyleDialog(style); };
    return true;
}();
}  // namespace

}  // namespace vyn
