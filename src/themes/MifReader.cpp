#include "themes/MifReader.h"

#include <algorithm>
#include <limits>

#include "platform/core/codepage.h"
#include "platform/core/files.h"
#include "platform/core/numbers.h"
#include "styles/TXstream.h"
#include "themes/Tdwg.h"

namespace vyn {

namespace {

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::string_view TrimView(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// The first word of a line (its leading letters after blanks), upper-cased, and the text after it.
AnsiString FirstWord(std::string_view line, std::string_view* rest = nullptr) {
    std::size_t i = 0;
    while (i < line.size() && IsBlank(line[i])) ++i;
    const std::size_t start = i;
    while (i < line.size() && ((line[i] >= 'A' && line[i] <= 'Z') || (line[i] >= 'a' && line[i] <= 'z'))) ++i;
    if (rest) *rest = line.substr(i);
    return UpperAscii(line.substr(start, i - start));
}

// The next blank-separated word of s (blanks and TABs, runs of them count once); s moves past it.
std::string_view NextToken(std::string_view& s) {
    std::size_t i = 0;
    while (i < s.size() && IsBlank(s[i])) ++i;
    const std::size_t start = i;
    while (i < s.size() && !IsBlank(s[i])) ++i;
    const std::string_view token = s.substr(start, i - start);
    s.remove_prefix(i);
    return token;
}

// A coordinate that is no degrees sets `notDegrees` (and gives 1) rather than collapse unseen.
std::int32_t TokenMicro(std::string_view& s, bool& notDegrees) {
    const double degrees = StrToFloatDef(NextToken(s));
    if (!IsMicroDegrees(degrees)) notDegrees = true;
    return ToMicro(degrees);
}

TMifColumn ParseColumn(std::string_view line, AnsiString& wholeName) {
    std::string_view rest = line;
    const std::string_view name = NextToken(rest);
    wholeName = AnsiString(name);
    TMifColumn column;
    column.Name = AnsiString(name.substr(0, kMaxMifColumnName));
    const std::string_view type = NextToken(rest);
    if (type.empty()) return column;
    char letter = type.front();
    if (letter >= 'a' && letter <= 'z') letter = char(letter - 'a' + 'A');
    switch (letter) {
        case 'I':
            column.Type = 'I';
            column.Width = 4;
            break;
        case 'D':
            column.Type = '8';
            column.Width = 8;
            break;
        case 'C': {
            column.Type = 'C';
            column.Width = 40;
            // The width is the number between the line's first "(" and its last character.
            const std::string_view trimmed = TrimView(line);
            const std::size_t open = trimmed.find('(');
            if (open != std::string_view::npos) {
                const std::size_t end = trimmed.size() - 1;
                column.Width = open < end ? MifLeadingInt(trimmed.substr(open + 1, end - open - 1)) : 0;
            }
            break;
        }
        default:
            column.Type = letter;
            column.Width = 0;
            break;
    }
    return column;
}

}  // namespace

bool ReadMifLine(TStream& stream, AnsiString& line) {
    line.clear();
    char c = 0;
    if (stream.Read(&c, 1) != 1) return false;
    for (;;) {
        if (c == '\n') return true;
        if (c == '\r') {
            char next = 0;
            if (stream.Read(&next, 1) == 1 && next != '\n') stream.Seek(-1, soFromCurrent);
            return true;
        }
        if (line.size() < kMaxMifLine) line += c;
        if (stream.Read(&c, 1) != 1) return true;
    }
}

std::int32_t MifLeadingInt(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    std::int64_t v = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        v = v * 10 + (text[i] - '0');
        if (v > std::int64_t(std::numeric_limits<std::int32_t>::max()) + 1) v = std::int64_t(1) << 32;
    }
    return Saturate32(negative ? -v : v);
}

TMifHeader ReadMifHeader(TStream& stream) {
    TMifHeader header;
    AnsiString line;
    while (ReadMifLine(stream, line)) {
        std::string_view rest;
        const AnsiString word = FirstWord(line, &rest);
        if (word == "DATA" && TrimView(rest).empty()) {
            header.HasData = true;
            break;
        }
        if (word == "VERSION") {
            header.Version = MifLeadingInt(rest);
        } else if (word == "DELIMITER") {
            // The character between the quotes: Delimiter ",".
            const std::string_view d = TrimView(rest);
            if (d.size() >= 2 && d.front() == '"' && d[1] != '"') header.Delimiter = d[1];
        } else if (word == "CHARSET") {
            // The name between the quotes: Charset "WindowsLatin1".
            std::string_view c = TrimView(rest);
            if (c.size() >= 2 && c.front() == '"') c = c.substr(1, c.find('"', 1) - 1);
            const int codePage = CodePageOfMifCharset(c);
            header.CodePage = codePage ? codePage : kCodePageAnsi;
        } else if (word == "COORDSYS") {
            header.CoordSys = AnsiString(TrimView(rest));
        } else if (word == "COLUMNS") {
            header.Columns.clear();
            header.ColumnNames.clear();
            const std::int32_t n = MifLeadingInt(rest);
            for (std::int32_t i = 0; i < n && ReadMifLine(stream, line); ++i) {
                AnsiString name;
                header.Columns.push_back(ParseColumn(line, name));
                header.ColumnNames.push_back(std::move(name));
            }
        }
    }
    // Column names in UTF-8, once the Charset is known wherever it stands.
    for (std::size_t i = 0; i < header.ColumnNames.size(); ++i) {
        header.ColumnNames[i] = CodePageToUtf8(header.CodePage, header.ColumnNames[i]);
        header.Columns[i].Name = AnsiString(Utf8Prefix(header.ColumnNames[i], kMaxMifColumnName));
    }
    return header;
}

TMifObjectReader::TMifObjectReader(TStream& stream, std::int32_t, TScratchTable& table)
    : stream_(stream), table_(table) {
    auto* x = dynamic_cast<TXstream*>(&stream);
    if (x && x->Cached()) blocked_ = x;
}

bool TMifObjectReader::Line(AnsiString& line) {
    return blocked_ ? blocked_->ReadLineInto(line, kMaxMifLine) : ReadMifLine(stream_, line);
}

bool TMifObjectReader::Line(AnsiString& line, bool needed) {
    if (Line(line)) return true;
    if (needed) cut_ = true;
    return false;
}

bool TMifObjectReader::LastLineCut() {
    const std::int64_t size = stream_.Size();
    if (size <= 0 || stream_.Position() < size) return false;
    char last = 0;
    const bool read = stream_.Seek(size - 1, soFromBeginning) == size - 1 && stream_.Read(&last, 1) == 1;
    stream_.Seek(size, soFromBeginning);
    return read && last != '\n' && last != '\r';
}

void TMifObjectReader::ReadCoordinates(std::int64_t n) {
    for (std::int64_t i = 0; i < n && Line(line_, true); ++i) {
        std::string_view s = line_;
        const std::int32_t x = TokenMicro(s, notDegrees_);
        // The file's last line, without its line end and its Y: cut in the middle of the line.
        if (TrimView(s).empty() && LastLineCut()) {
            cut_ = true;
            return;
        }
        const std::int32_t y = TokenMicro(s, notDegrees_);
        table_.AddPoint(x, y);
    }
}

void TMifObjectReader::ReadSections(std::int64_t n) {
    for (std::int64_t i = 0; i < n && !cut_ && Line(line_, true); ++i) {
        const std::int32_t c = MifLeadingInt(line_);
        table_.BeginPart();
        ReadCoordinates(c);
    }
}

void TMifObjectReader::SkipCollection(std::int64_t n) {
    // Its parts are Region, Pline and Multipoint clauses of their own; they are read over here so
    // that they are not taken for objects.
    for (std::int64_t parts = 0; parts < n && !cut_ && Line(line_, true);) {
        std::string_view rest;
        const AnsiString word = FirstWord(line_, &rest);
        if (word == "REGION") {
            ReadSections(MifLeadingInt(rest));
        } else if (word == "PLINE") {
            std::string_view after = rest;
            if (FirstWord(after, &after) == "MULTIPLE")
                ReadSections(MifLeadingInt(after));
            else
                ReadCoordinates(MifLeadingInt(rest));
        } else if (word == "MULTIPOINT") {
            ReadCoordinates(MifLeadingInt(rest));
        } else {
            continue;
        }
        ++parts;
    }
    table_.Clear();
}

void TMifObjectReader::ReadText(std::string_view rest, TMifObject& object) {
    // The text stands after the word, or alone on the next line; the rectangle follows.
    std::string_view text = TrimView(rest);
    if (text.empty() && Line(line_, true)) text = TrimView(line_);
    object.Text = UpperAscii(CodePageToUtf8(codePage_, text));
    TMicroExtents r{};
    if (Line(line_, true)) {
        TIntPoint a, b;
        ReadTwoPoints(line_, a, b);
        r = {std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y)};
    }
    object.Rect = r;
}

void TMifObjectReader::ReadTwoPoints(std::string_view s, TIntPoint& a, TIntPoint& b) {
    a.X = TokenMicro(s, notDegrees_);
    a.Y = TokenMicro(s, notDegrees_);
    b.X = TokenMicro(s, notDegrees_);
    // The file's last line, without its line end and its last number: cut in the middle of it.
    if (TrimView(s).empty() && LastLineCut()) cut_ = true;
    b.Y = TokenMicro(s, notDegrees_);
}

bool TMifObjectReader::Next(TMifObject& object) {
    if (notDegrees_ || cut_) return false;
    for (;;) {
        const std::int64_t offset = stream_.Position();
        if (!Line(line_)) return false;
        std::string_view rest;
        AnsiString word = FirstWord(line_, &rest);
        if (word.empty()) continue;
        object = TMifObject();
        object.Offset = offset;
        table_.Clear();
        int over = -1;  // the kind of an object read over (PassedOver)
        // A clause line that ends the file without its line end may have lost its count.
        if ((word == "PLINE" || word == "REGION" || word == "COLLECTION" || word == "MULTIPOINT") && LastLineCut())
            cut_ = true;
        if (word == "POINT") {
            object.Kind = kDwgPoints;
            std::string_view s = rest;
            const std::int32_t x = TokenMicro(s, notDegrees_);
            if (TrimView(s).empty() && LastLineCut()) cut_ = true;
            const std::int32_t y = TokenMicro(s, notDegrees_);
            table_.AddPoint(x, y);
        } else if (word == "PLINE") {
            object.Kind = kDwgPolyline;
            std::string_view after = rest;
            // n points in every version; only Pline Multiple n has sections.
            if (FirstWord(after, &after) == "MULTIPLE") {
                ReadSections(MifLeadingInt(after));
            } else {
                table_.BeginPart();
                ReadCoordinates(MifLeadingInt(rest));
            }
        } else if (word == "LINE") {
            // Line x1 y1 x2 y2: a polyline of two points.
            object.Kind = kDwgPolyline;
            table_.BeginPart();
            TIntPoint a, b;
            ReadTwoPoints(rest, a, b);
            table_.AddPoint(a);
            table_.AddPoint(b);
        } else if (word == "MULTIPOINT") {
            // Multipoint n, then n coordinate lines: a point set; one of no points is skipped.
            ReadCoordinates(MifLeadingInt(rest));
            object.Kind = table_.PointCount() > 0 ? kDwgPoints : 0;
        } else if (word == "REGION") {
            object.Kind = kDwgRegion;
            ReadSections(MifLeadingInt(rest));
        } else if (word == "TEXT") {
            object.Kind = kDwgText;
            ReadText(rest, object);
        } else if (word == "RECT") {
            // Rect x1 y1 x2 y2: a region of one ring round the box, from its south-west corner
            // eastward.
            object.Kind = kDwgRegion;
            TIntPoint a, b;
            ReadTwoPoints(rest, a, b);
            const std::int32_t w = std::min(a.X, b.X), e = std::max(a.X, b.X), s = std::min(a.Y, b.Y),
                               n = std::max(a.Y, b.Y);
            table_.BeginPart();
            for (const TIntPoint p : {TIntPoint{w, s}, TIntPoint{e, s}, TIntPoint{e, n}, TIntPoint{w, n}, TIntPoint{w, s}})
                table_.AddPoint(p);
        } else if (word == "COLLECTION") {
            SkipCollection(MifLeadingInt(rest));
            over = 3;
        } else if (word == "ARC" || word == "ROUNDRECT" || word == "ELLIPSE") {
            // Read over: their coordinate lines hold no clause word.
            over = word == "ARC" ? 0 : word == "ROUNDRECT" ? 1 : 2;
        } else if (word == "NONE") {
            // An object without geometry: nothing to read.
        } else {
            continue;  // Pen, Brush, Symbol, Smooth, Center, Font and any other line
        }
        object.Keyword = std::move(word);
        if (notDegrees_ || cut_) {
            table_.Clear();
            return false;
        }
        if (over >= 0) ++passedOver_[over];  // kept, without its geometry
        return true;
    }
}

std::string TMifObjectReader::PassedOver() const {
    static constexpr const char* kOne[] = {"an arc", "a rounded rectangle", "an ellipse", "a collection"};
    static constexpr const char* kMany[] = {"arcs", "rounded rectangles", "ellipses", "collections"};
    std::int64_t total = 0;
    std::vector<std::string> kinds;
    for (int k = 0; k < 4; ++k) {
        if (passedOver_[k] == 0) continue;
        total += passedOver_[k];
        kinds.push_back(passedOver_[k] == 1 ? kOne[k] : std::to_string(passedOver_[k]) + " " + kMany[k]);
    }
    if (total == 0) return {};
    std::string list;
    for (std::size_t i = 0; i < kinds.size(); ++i)
        list += (i == 0 ? "" : i + 1 == kinds.size() ? " and " : ", ") + kinds[i];
    return std::to_string(total) + (total == 1 ? " object (" + list + ") is of a kind" : " objects (" + list + ") are of kinds") +
           " the map does not read, and " + (total == 1 ? "is" : "are") + " shown empty";
}

bool TMifObjectReader::ReadAt(std::int64_t offset, TMifObject& object) {
    if (offset < 0 || stream_.Seek(offset, soFromBeginning) != offset) return false;
    return Next(object);
}

}  // namespace vyn
