#pragma once
// TAboutDlg, the about box "About VynMapX": the control's name, its version from the build and
// the news address, which a click opens with the desktop's default handler.
//
// The address is a setting of the build (VYN_NEWS_ADDRESS), checked to be a plain https address
// before it is shown or opened; it is opened through ShellOpen (platform/core/system.h), whose
// handler starts the opener without a shell and does not wait for it.
#include <cstdint>

#include "platform/core/ansi.h"

class QDialog;
class QFrame;
class QLabel;
class QPushButton;
class QWidget;

namespace vyn {

class TAboutDlg {
public:
    explicit TAboutDlg(QWidget* parent = nullptr);
    ~TAboutDlg();
    TAboutDlg(const TAboutDlg&) = delete;
    TAboutDlg& operator=(const TAboutDlg&) = delete;

    // The form (objectName "AboutDlg"), owned by the dialog object.
    QDialog* Form() const { return form_; }

    // The address label's click: opens the address (when it passed the check), then beeps once;
    // a box ("Warning") says so when nothing could open it.
    void Edit1Click();

    QFrame* Panel1 = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* Label1 = nullptr;   // "VynMapX"
    QLabel* Label3 = nullptr;   // the version line
    QFrame* Bevel1 = nullptr;
    QFrame* Bevel2 = nullptr;
    QLabel* Label5 = nullptr;   // "For Latest News and Pricing Info Visit"
    QLabel* Edit1 = nullptr;    // the address, blue and underlined
    QPushButton* Button1 = nullptr;  // "&Ok"

private:
    QDialog* form_;
};

// "Version " and the four parts joined by points.
AnsiString FormatVersion(std::uint32_t major, std::uint32_t minor, std::uint32_t release, std::uint32_t build);
// The version of this build as FormatVersion writes it.
AnsiString GetVersionString();
// The news address of this build; empty when the build's setting is not a plain https address.
AnsiString NewsAddress();
// A plain https address: "https://", a host of letters, digits, '-' and '.', then optionally a
// path of unreserved characters and '/', at most 255 characters, nothing a program could read as
// an option or a second argument.
bool IsPlainHttpsAddress(std::string_view address);

// Shows the about box modally and frees it.
void ShowAboutBox();

}  // namespace vyn
