#pragma once
// TPropDlg1, the control's property page "Options": grid and AutoQuery, the toolbar mode, the
// profile file and the profile policy. It works on the control's IDispatch by property name
// ("Grid", "AutoQuery", "ToolBarmode", "filename", "Config"; names match in any case), so any
// object with those properties will do.
//
// The header keeps Qt out (the widgets are only named here) so that the automation layer can
// show the page.
#include <memory>

#include "platform/com/dispatch.h"

class QWidget;
class QGroupBox;
class QCheckBox;
class QRadioButton;
class QLineEdit;
class QToolButton;

namespace vyn {

class TPropDlg1 {
public:
    // The page's form (caption "Options", 364 x 277 pixels), child of `parent` when given.
    explicit TPropDlg1(QWidget* parent = nullptr);
    ~TPropDlg1();
    TPropDlg1(const TPropDlg1&) = delete;
    TPropDlg1& operator=(const TPropDlg1&) = delete;

    // The object the page reads and writes; one reference is held. Null detaches.
    void SetObject(com::IDispatch* control);
    com::IDispatch* Object() const { return control_.get(); }

    // Control to page. A property that cannot be read leaves its widgets as they are; the
    // result is the first failure (its error information left on the thread), else S_OK.
    com::HRESULT UpdatePropertyPage();
    // Page to control, every property attempted; the result is the first failure, else S_OK.
    com::HRESULT UpdateObject();

    // The form; owned by the page unless it was given a parent.
    QWidget* Form() const { return form_; }

    // The widgets, named after themselves (QObject::objectName) as well.
    QGroupBox* GroupBox1 = nullptr;  // " Options "
    QCheckBox* Cb1 = nullptr;        // "Display a Grid"
    QCheckBox* cb3 = nullptr;        // "AutoQuery"
    QGroupBox* GroupBox2 = nullptr;  // " Toolbar Mode "
    QRadioButton* rz1 = nullptr;     // "None"
    QRadioButton* rz2 = nullptr;     // "Fixed"
    QRadioButton* rz3 = nullptr;     // "Floating"
    QGroupBox* GroupBox3 = nullptr;  // " Config "
    QLineEdit* VYNellipses1 = nullptr;       // the profile file name
    QToolButton* VYNellipses1Browse = nullptr;  // "...": a file-open dialog, "Any Files (*.*)"
    QCheckBox* CheckBox1 = nullptr;  // "Load Config on Startup"
    QCheckBox* CheckBox2 = nullptr;  // "Save Config on Exit"

private:
    void Browse();

    QWidget* form_;
    bool ownsForm_;
    com::ComPtr<com::IDispatch> control_;
};

// Shows the page for `control` in a modal dialog with OK, Cancel and Apply: the page is filled
// from the control first; Apply writes it to the control, OK writes and closes, Cancel closes.
// A write that fails shows the error's description and keeps the dialog open. True when the
// dialog was closed with OK. A null control shows nothing and answers false.
bool ShowPropertyPage(com::IDispatch* control, QWidget* parent = nullptr);

}  // namespace vyn
