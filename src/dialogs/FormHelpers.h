#pragma once
// Small helpers the forms share: widgets named after their components, texts between the
// engine's code page and Qt, and the file-extension tests of the theme forms.
#include <QObject>
#include <QString>

#include <string_view>

#include "platform/core/ansi.h"
#include "platform/core/files.h"

namespace vyn::forms {

// The widget with its component name as objectName.
template <class W>
W* Named(W* w, const char* name) {
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

inline QString ToQt(const AnsiString& s) { return QString::fromUtf8(AnsiToUtf8(s)); }
inline AnsiString FromQt(const QString& s) { return Utf8ToAnsi(s.toUtf8().toStdString()); }
// File names are UTF-8 (platform/core/files.h), not engine text: they cross to Qt as they are.
inline QString FileNameToQt(std::string_view utf8) { return QString::fromUtf8(utf8.data(), qsizetype(utf8.size())); }
inline std::string FileNameFromQt(const QString& s) { return s.toUtf8().toStdString(); }

// The upper-cased extension cut to four characters (".jpeg" compares as ".JPE").
inline AnsiString UpperExt4(std::string_view name) {
    AnsiString ext = ExtractFileExt(name).substr(0, 4);
    for (char& c : ext)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return ext;
}

// Images placed by their extents file; files a theme can only hold in memory.
inline bool IsImageExt(const AnsiString& ext) { return ext == ".BMP" || ext == ".GIF" || ext == ".JPG"; }
inline bool ForcesLoadMode(const AnsiString& ext) { return ext == ".DEM" || ext == ".GIF" || ext == ".JPG"; }

}  // namespace vyn::forms
