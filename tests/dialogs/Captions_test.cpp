// Every caption and value of every dialog shows whole at the default application font, at 1.5, 1.75
// and 2 times it and at 0.8 times it: the visible buttons,
// labels, check boxes, radio buttons, value boxes and file-name boxes of each dialog (each page of it) are
// walked, and a text that needs more width than its widget gives it, or holds a character that no
// installed font draws, is a failure. Each state walked is kept as a screenshot.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "dialogs/ColorGrid.h"
#include "dialogs/Ellipses.h"
#include "dialogs/OpenDialogEx.h"
#include "dialogs/PropDlg1.h"
#include "dialogs/StyleDlg.h"
#include "dialogs/TAboutDlg.h"
#include "dialogs/TThemeDlg.h"
#include "dialogs/TViewDlg.h"
#include "dialogs/Tftoolbar.h"
#include "dialogs/dialog_test_support.h"
#include "map/VynMap.h"
#include "platform/win/gui.h"
#include "platform/win/messages.h"
#include "themes/Tdwg.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QApplication>
#include <QDialog>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabWidget>
#include <QTextDocument>
#include <QToolButton>

namespace {

using namespace vyn;
using namespace vyn::testing;
namespace fs = std::filesystem;

const std::string kData = VYN_TEST_DATA;

// The text as drawn: mnemonic ampersands gone ("&&" stays one).
QString Drawn(QString text) {
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

// Whether some installed font has a glyph for c (the font fallback takes any of them).
bool Drawable(char32_t c) {
    static std::map<char32_t, bool> known;
    if (c < 0x100) return true;
    const auto found = known.find(c);
    if (found != known.end()) return found->second;
    bool any = false;
    for (const QString& family : QFontDatabase::families()) {
        if (QFontMetrics(QFont(family)).inFontUcs4(c)) {
            any = true;
            break;
        }
    }
    return known[c] = any;
}

// The width the widget gives its text, or -1 when it shows none to measure.
int TextRoom(QWidget* w, QString& text) {
    QStyle* style = w->style();
    // A push button, check box or radio button: the contents rectangle its style gives the text.
    const auto contents = [&](QAbstractButton* b, QStyle::SubElement element) {
        text = Drawn(b->text());
        QStyleOptionButton o;
        o.initFrom(b);
        o.text = b->text();
        o.icon = b->icon();
        o.iconSize = b->iconSize();
        int room = style->subElementRect(element, &o, b).width();
        if (element == QStyle::SE_PushButtonContents && !b->icon().isNull()) room -= b->iconSize().width() + 4;
        return room;
    };
    if (auto* b = qobject_cast<QPushButton*>(w)) return contents(b, QStyle::SE_PushButtonContents);
    if (auto* c = qobject_cast<QCheckBox*>(w)) return contents(c, QStyle::SE_CheckBoxContents);
    if (auto* r = qobject_cast<QRadioButton*>(w)) return contents(r, QStyle::SE_RadioButtonContents);
    if (auto* t = qobject_cast<QToolButton*>(w)) {
        if (t->text().isEmpty() || (!t->icon().isNull() && t->toolButtonStyle() == Qt::ToolButtonIconOnly)) return -1;
        text = Drawn(t->text());
        // The label is drawn inside the button's frame.
        return t->width() - 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, t);
    }
    if (auto* l = qobject_cast<QLabel*>(w)) {
        if (l->wordWrap() || l->text().isEmpty() || l->textFormat() == Qt::RichText ||
            (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text())))
            return -1;
        text = l->text();
        int indent = l->indent();
        if (indent < 0) indent = l->frameWidth() > 0 ? l->fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 : 0;
        return l->contentsRect().width() - 2 * l->margin() - indent;
    }
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        // A value: what the box shows inside its frame and margins.
        text = e->text();
        const QMargins m = e->textMargins();
        return e->width() - 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, e) - 4 - m.left() - m.right();
    }
    if (auto* e = dynamic_cast<TVYNellipses*>(w)) {
        text = e->Caption();
        // The caption is drawn from 2 pixels in to 2 pixels short of the browse button.
        return e->BrowseButton()->x() - 2 - 2;
    }
    return -1;
}

// The height the widget gives a line of its text, or -1 when it shows none to measure.
int LineRoom(QWidget* w) {
    const int frame = w->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, w);
    if (auto* l = qobject_cast<QLabel*>(w)) return l->text().isEmpty() || l->wordWrap() ? -1 : l->contentsRect().height() - 2 * l->margin();
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text().isEmpty() ? -1 : b->height();
    if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w)) return w->height() - 2 * frame;
    return -1;
}

// The cut texts of every visible widget under root, as "dialog: object 'text' needs n, has m".
std::vector<std::string> CutTexts(QWidget* root, const std::string& where) {
    std::vector<std::string> cut;
    std::vector<QWidget*> all{root};
    for (QWidget* w : root->findChildren<QWidget*>()) all.push_back(w);
    // Two controls that show text, side by side in one parent, overlap: one hides the other's text.
    // A plain label counts as far as its text reaches.
    const auto textExtent = [](QWidget* w) -> QRect {
        if (auto* l = qobject_cast<QLabel*>(w)) {
            if (l->text().isEmpty() || l->wordWrap() || l->frameWidth() > 0) return l->geometry();
            return {l->pos(), QSize(std::min(l->width(), l->fontMetrics().horizontalAdvance(l->text()) + 2 * l->margin()), l->height())};
        }
        if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text().isEmpty() ? QRect() : b->geometry();
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QGroupBox*>(w))
            return w->geometry();
        return {};
    };
    for (QWidget* w : all) {
        if (!w->isVisible() || w->isWindow()) continue;
        const QRect a = textExtent(w);
        if (a.isEmpty()) continue;
        for (QObject* o : w->parent()->children()) {
            auto* v = qobject_cast<QWidget*>(o);
            if (!v || v <= w || !v->isVisible() || v->isWindow()) continue;
            const QRect b = textExtent(v);
            if (!b.isEmpty() && a.intersects(b))
                cut.push_back(where + ": " + w->objectName().toStdString() + " (" + w->metaObject()->className() +
                              ") overlaps " + v->objectName().toStdString() + " (" + v->metaObject()->className() + ")");
        }
    }
    for (QWidget* w : all) {
        if (!w->isVisible()) continue;
        // A widget reaching out of its parent is cut by it, whatever room it has itself.
        if (w != root && w->parentWidget() && !w->isWindow() && !w->parentWidget()->rect().contains(w->geometry()) &&
            (qobject_cast<QGroupBox*>(w) || qobject_cast<QAbstractButton*>(w) || qobject_cast<QLabel*>(w) ||
             qobject_cast<QLineEdit*>(w)))
            cut.push_back(where + ": " + w->objectName().toStdString() + " (" + w->metaObject()->className() +
                          ") reaches out of " + w->parentWidget()->objectName().toStdString());
        const int lineRoom = LineRoom(w);
        if (lineRoom >= 0 && lineRoom < w->fontMetrics().height())
            cut.push_back(where + ": " + w->objectName().toStdString() + " (" + w->metaObject()->className() +
                          ") gives a line " + std::to_string(lineRoom) + " pixels, its font needs " +
                          std::to_string(w->fontMetrics().height()));
        QString text;
        const int room = TextRoom(w, text);
        if (room < 0 || text.isEmpty()) continue;
        const int need = w->fontMetrics().horizontalAdvance(text);
        const std::string name = w->objectName().isEmpty() ? w->metaObject()->className() : w->objectName().toStdString();
        if (need > room)
            cut.push_back(where + ": " + name + " '" + text.toStdString() + "' needs " + std::to_string(need) +
                          " pixels, has " + std::to_string(room));
        for (char32_t c : text.toUcs4())
            if (!Drawable(c))
                cut.push_back(where + ": " + name + " '" + text.toStdString() + "' holds U+" +
                              QString::number(std::uint32_t(c), 16).toUpper().toStdString() +
                              ", which no installed font draws");
    }
    return cut;
}

// The application font the dialogs are made at: the default's size times a factor.
struct FontCase {
    const char* name;
    double scale;
};

void PrintTo(const FontCase& c, std::ostream* os) { *os << c.name; }

// Sets the application font for the test's dialogs, and puts the default back after.
class Captions : public DialogTest, public ::testing::WithParamInterface<FontCase> {
protected:
    Captions() : saved_(QApplication::font()) {
        QFont f = saved_;
        if (f.pointSizeF() > 0)
            f.setPointSizeF(f.pointSizeF() * GetParam().scale);
        else
            f.setPixelSize(int(f.pixelSize() * GetParam().scale + 0.5));
        QApplication::setFont(f);
    }
    ~Captions() override { QApplication::setFont(saved_); }

    void Walk(QWidget* w, const std::string& where) {
        w->show();
        PumpUntilIdle();
        (void)SaveScreenshot(w, "captions_" + std::string(GetParam().name) + "_" + where);
        for (const std::string& c : CutTexts(w, where)) found.push_back(c);
    }
    std::vector<std::string> found;

private:
    QFont saved_;
};

INSTANTIATE_TEST_SUITE_P(Fonts, Captions,
                         ::testing::Values(FontCase{"default", 1.0}, FontCase{"large", 1.5}, FontCase{"small", 0.8},
                                           FontCase{"larger", 1.75}, FontCase{"double", 2.0}),
                         [](const ::testing::TestParamInfo<FontCase>& info) { return std::string(info.param.name); });

TEST_P(Captions, EveryDialogShowsItsTextsWhole) {
    TVynMap map;
    map.SetConfig(CfNone);
    map.SetBounds(0, 0, 400, 300);
    map.Loaded();
    for (const char* name : {"Roads of a long name", "b"}) {
        auto t = std::make_unique<Tdwg>(&map);
        t->SetFileName(kData + "/shp/ne_countries.shp");
        t->SetName(name);
        t->Extents = {-179999999, -89999999, 179999999, 89999999};
        map.AddTheme(std::move(t));
    }

    // The style editor: every page, the list panel, and the list panel after Details twice.
    {
        Tdwg theme(nullptr);
        for (int i = 1; i < 3; ++i) theme.AddStyle();
        TStyleDlg d(*theme.GetStyle(0));
        const char* pages[] = {"Pen", "Brush", "Font", "Mark", "Other"};
        for (int p = 0; p < 5; ++p) {
            d.PageControl1->setCurrentIndex(p);
            Walk(&d, std::string("StyleDlg_") + pages[p]);
        }
        d.Button3->click();
        d.Button3->click();
        Walk(&d, "StyleDlg_details_twice");
        // The list panel whole inside the form.
        EXPECT_LE(d.Panel6->geometry().right(), d.width() - 1) << "the style list panel is cut on the right";
    }
    {
        TvynLayer lone(0);
        TStyleDlg d(lone);
        d.PageControl1->setCurrentIndex(2);
        Walk(&d, "StyleDlg_alone");
    }
    // The theme manager: both pages.
    {
        TThemeDlg d(map);
        d.SetDialogCaption();
        d.FillThemeList();
        d.ShowMapSettings();
        Walk(d.Form(), "ThemeDlg_Main");
        d.SetCurrentRow(1);
        Walk(d.Form(), "ThemeDlg_Theme");
    }
    // The views dialog with its properties.
    {
        map.Views().Add(u"View of a long name", -100e6, -45e6, 1234.5);
        map.ViewsDialog = std::make_unique<TViewDlg>();
        auto& d = static_cast<TViewDlg&>(*map.ViewsDialog);
        WhenModal([&](QWidget*) {
            d.ShowProperties(0);
            Walk(d.Form(), "ViewDlg");
            d.Form()->reject();
        });
        ShowViewDialog(map);
    }
    {
        TAboutDlg d;
        Walk(d.Form(), "AboutDlg");
    }
    {
        TPropDlg1 d;
        Walk(d.Form(), "PropDlg1");
    }
    // The open dialog's extents panel, with its warning and with the widest extents line.
    {
        TopenDialogEx d;
        const fs::path gif = fs::temp_directory_path() / ("captions_" + std::to_string(::getpid()) + ".gif");
        const fs::path zix = fs::path(gif).replace_extension(".ZIX");
        std::ofstream(gif) << "x";
        d.DoSelectionChange(gif.string());
        d.PicturePanel->resize(560, 60);
        Walk(d.PicturePanel, "OpenDialogEx_panel");
        std::ofstream(zix) << "-179.999999,-89.999999,179.999999,89.999999\r\n";
        d.DoSelectionChange(gif.string());
        Walk(d.PicturePanel, "OpenDialogEx_panel_bounds");
        fs::remove(gif);
        fs::remove(zix);
    }
    // The toolbar, floating, with the largest scale.
    {
        Tftoolbar bar(map);
        bar.SetScaleText(5000);
        Walk(bar.Form(), "Toolbar");
    }
    // The colour group alone.
    {
        TclrGroup g;
        Walk(&g, "clrGroup");
    }
    for (const std::string& c : found) ADD_FAILURE() << c;
}

// At twice the default font the widgets drawn in plain pixels before cut their texts: the
// toolbar's strip (31 pixels) clipped the scale box, the file-name box's browse button (24 pixels)
// its "...". Both follow the font now.
class GrownCaptions : public Captions {};

INSTANTIATE_TEST_SUITE_P(Fonts, GrownCaptions, ::testing::Values(FontCase{"double", 2.0}),
                         [](const ::testing::TestParamInfo<FontCase>& info) { return std::string(info.param.name); });

TEST_P(GrownCaptions, TheToolbarAndTheFileNameBoxShowTheirTextsWhole) {
    TVynMap map;
    map.SetConfig(CfNone);
    map.SetBounds(0, 0, 400, 300);
    map.Loaded();
    {
        Tftoolbar bar(map);
        bar.SetScaleText(5000);
        Walk(bar.Form(), "Toolbar");
    }
    {
        QWidget form;
        form.resize(400, 100);
        auto* box = new TVYNellipses(&form);
        box->setObjectName(QStringLiteral("ellipses"));
        box->setGeometry(8, 8, 300, box->height());
        box->SetText(QString::fromStdString(kData + "/shp/ne_countries.shp"));
        Walk(&form, "FileNameBox");
    }
    for (const std::string& c : found) ADD_FAILURE() << c;
}

// The colour group's swatches lie above its grid: no row of cells is hidden under them.
TEST_P(Captions, TheColourSwatchesLeaveTheGridWhole) {
    TclrGroup g;
    g.show();
    EXPECT_FALSE(g.Swatches()->geometry().intersects(g.Grid()->geometry()))
        << "swatches " << g.Swatches()->geometry().bottom() << ", grid from " << g.Grid()->geometry().top();
    for (QWidget* b : {static_cast<QWidget*>(g.ForeButton()), static_cast<QWidget*>(g.BackButton())}) {
        EXPECT_FALSE(b->geometry().intersects(g.Grid()->geometry())) << b->objectName().toStdString();
        EXPECT_FALSE(b->geometry().intersects(g.Swatches()->geometry())) << b->objectName().toStdString();
    }
    EXPECT_LE(g.Grid()->geometry().right(), g.width() - 1);
}

}  // namespace
