/*
 * Checks how host values are turned into text. ValueText prints a VARIANT in a fixed form: Empty,
 * Null, numbers, quoted strings with doubled quotes, Nothing, error codes, bracketed arrays and
 * records as field lists, with references followed to their target. NamedValueText also reads an
 * object's Name when it has one. Two small automation objects are declared here, one with a Name
 * getter that can be made to fail and one without a Name, so both forms can be seen.
 * EventPrinter::EventLine joins these texts into an event line, and MessagePrinter formats message
 * boxes both directly and when installed as the message handler.
 */
#include "ValueText.h"
#include "HostObjects.h"

#include <gtest/gtest.h>

#include "platform/com/autoobject.h"
#include "platform/com/errorinfo.h"
#include "platform/com/members.h"

// Two small objects: one with a Name (which fails once its item is gone), one without.
#define INAMEDTHING_MEMBERS(X) X(Get, Name, 1, (RetVal<Text>))
// INamedThing has a Text-valued Name getter, while IPlainThing below has only a Long Count, so
// NamedValueText finds a name on the first and none on the second.
VYN_COM_INTERFACE(INamedThing, "{3D0B9A10-7E21-4C55-9B0E-2F6A1C3D4E01}", "Named thing", INAMEDTHING_MEMBERS)
#define IPLAINTHING_MEMBERS(X) X(Get, Count, 1, (RetVal<Long>))
VYN_COM_INTERFACE(IPlainThing, "{3D0B9A10-7E21-4C55-9B0E-2F6A1C3D4E02}", "Plain thing", IPLAINTHING_MEMBERS)

namespace vynhost {
namespace {

using namespace vyn::com;

// One type library shared by both test classes; each ClassInfo points at it through .lib.
constexpr TypeLibInfo kThingLib{GuidLiteral("{3D0B9A10-7E21-4C55-9B0E-2F6A1C3D4E10}"), "HostThings", 1, 0, 0x409,
                                "host test things"};

// Automation object whose Name holds double quotes, so the tests see them doubled inside the
// printed name; setting gone makes the getter fail instead.
class TNamedThing : public AutoObject<TNamedThing, INamedThing> {
public:
    // Built once, on the first call, as a function-local static and returned by reference, with
    // INamedThing as the default interface.
    static const ClassInfo& Class() {
        static const ClassInfo info({.clsid = GuidLiteral("{3D0B9A10-7E21-4C55-9B0E-2F6A1C3D4E11}"),
                                     .className = "NamedThing",
                                     .help = "Named thing",
                                     .lib = &kThingLib,
                                     .defaultInterface = &INamedThing::Desc()});
        return info;
    }
    // The HRESULT comes from Boundary, so the ComError thrown while gone is set reaches the caller
    // as a failed result rather than as an exception.
    HRESULT get_Name(BSTR* v) override {
        return Boundary([&] {
            CheckPointer(v);
            if (gone) throw ComError(E_FAIL, "The theme is gone");
            *v = SysAllocString(u"say \"hi\"");
        });
    }
    // Switched on by the test after the object has already been printed with its name, to see how
    // a failing Name read is printed.
    bool gone = false;
};

// Object without a Name property: NamedValueText prints it as the bare <IPlainThing>.
class TPlainThing : public AutoObject<TPlainThing, IPlainThing> {
public:
    static const ClassInfo& Class() {
        static const ClassInfo info({.clsid = GuidLiteral("{3D0B9A10-7E21-4C55-9B0E-2F6A1C3D4E12}"),
                                     .className = "PlainThing",
                                     .help = "Plain thing",
                                     .lib = &kThingLib,
                                     .defaultInterface = &IPlainThing::Desc()});
        return info;
    }
    HRESULT get_Count(std::int32_t* v) override {
        return Boundary([&] {
            CheckPointer(v);
            *v = 1;
        });
    }
};

// ValueText keeps the bare <Interface> form. NamedValueText appends the quoted Name when the
// object gives one, also through a by-reference VARIANT, and event lines use the named form.
TEST(ValueText, EventsNameTheObjectsThatHaveANameAndOnlyThem) {
    ComPtr<TNamedThing> named = MakeObject<TNamedThing>();
    ComPtr<TPlainThing> plain = MakeObject<TPlainThing>();
    // The double cast picks the IDispatch base reached through INamedThing, so pdispVal is that
    // interface's pointer.
    Variant n(static_cast<IDispatch*>(static_cast<INamedThing*>(named.get())));
    Variant p(static_cast<IDispatch*>(static_cast<IPlainThing*>(plain.get())));
    // Kept in a local so Variant::ByRef below can point at an IDispatch* slot, the in/out shape an
    // event argument takes.
    IDispatch* raw = n.pdispVal;
    EXPECT_EQ(ValueText(n), "<INamedThing>");  // results keep their form
    EXPECT_EQ(NamedValueText(n), "<INamedThing \"say \"\"hi\"\"\">");
    EXPECT_EQ(NamedValueText(Variant::ByRef(&raw)), "<INamedThing \"say \"\"hi\"\"\">");  // in/out, as events pass it
    EXPECT_EQ(NamedValueText(p), "<IPlainThing>");
    EXPECT_EQ(NamedValueText(Variant(std::int32_t(4))), "4");
    // Plain VARIANT copies of n and p; the expected line shows a name for the first argument and
    // none for the second.
    const VARIANT args[] = {n, p};
    EXPECT_EQ(EventPrinter::EventLine("Found", args), "event Found(<INamedThing \"say \"\"hi\"\"\">, <IPlainThing>)");

    // A wrapper whose theme is gone prints without a name, and leaves no error behind.
    named->gone = true;
    // Once get_Name fails, the printed text drops the name instead of showing an error.
    EXPECT_EQ(NamedValueText(n), "<INamedThing>");
    ComPtr<IErrorInfo> info;
    // A result other than S_OK means no error object is pending, so the failed Name read left
    // nothing for a later caller to pick up.
    EXPECT_NE(GetErrorInfo(0, info.put()), S_OK);
}

using namespace vyn::com;

// Plain struct described by the field table below; each RecordField gives a name, a VARIANT type
// and a byte offset, so ValueText can read a Box without knowing its type.
struct Box {
    double Xmin, Ymin, Xmax, Ymax;
    std::int32_t n;
    VARIANT_BOOL on;
    BSTR name;
};
// Listed in declaration order, which is also the order the printed record shows them in.
const RecordField kBoxFields[] = {
    {"Xmin", VT_R8, offsetof(Box, Xmin)}, {"Ymin", VT_R8, offsetof(Box, Ymin)},
    {"Xmax", VT_R8, offsetof(Box, Xmax)}, {"Ymax", VT_R8, offsetof(Box, Ymax)},
    {"n", VT_I4, offsetof(Box, n)},       {"on", VT_BOOL, offsetof(Box, on)},
    {"name", VT_BSTR, offsetof(Box, name)},
};
// Ties the field table to Box's size; Variant::Record and ByRefRecord take it together with a Box
// pointer.
const RecordInfo kBox{GuidLiteral("{0C6D1F20-5E44-4F3B-9C1A-7D2E3F4A5B60}"), "Box", sizeof(Box), kBoxFields};

TEST(ValueText, Values) {
    double d = 2.5;
    // Static storage, so the span given to Variant::Array points at data that outlives the table.
    static constexpr double kHalves[] = {1, 2.5};
    // Shared by the direct string case and the by-reference case, which must print the same
    // doubled-quote text.
    Variant s(std::u16string_view(u"say \"hi\""));
    struct Case {
        Variant v;
        const char* text;
    };
    const Case cases[] = {
        {Variant(), "Empty"},
        {Variant::Null(), "Null"},
        {Variant(std::int32_t(-7)), "-7"},
        {Variant(0.1), "0.1"},
        {Variant(-180.0), "-180"},
        {Variant(1e-7), "1e-07"},
        {Variant::Bool(true), "True"},
        {Variant::Bool(false), "False"},
        {s, "\"say \"\"hi\"\"\""},
        {Variant(static_cast<IDispatch*>(nullptr)), "Nothing"},
        {Variant::Error(E_FAIL), "Error 0x80004005"},
        {Variant::ByRef(&d), "2.5"},
        {Variant::ByRef(static_cast<VARIANT*>(&s)), "\"say \"\"hi\"\"\""},
        {Variant::Array(std::span<const double>(kHalves)), "[1, 2.5]"},
        {Variant::Array(std::span<const std::int32_t>()), "[]"},
    };
    for (const Case& c : cases) EXPECT_EQ(ValueText(c.v), c.text);
}

// A record prints as {field: value, ...}, with each value in its own ValueText form, and a
// by-reference record prints the same.
TEST(ValueText, RecordsPrintTheirFields) {
    // name is allocated here and freed at the end of the test, because Box holds a raw BSTR.
    Box b{-180, -90, 180, 83.5, 3, VARIANT_TRUE, SysAllocString(u"w")};
    Variant v = Variant::Record(kBox, &b);
    EXPECT_EQ(ValueText(v), "{Xmin: -180, Ymin: -90, Xmax: 180, Ymax: 83.5, n: 3, on: True, name: \"w\"}");
    EXPECT_EQ(ValueText(Variant::ByRefRecord(kBox, &b)), ValueText(v));
    SysFreeString(b.name);
}

// Argument texts go inside parentheses after the event name. BoxLine quotes the caption and turns
// the message's newline into a space, so "two\nlines" prints as "two lines".
TEST(ValueText, EventAndBoxLines) {
    Variant a(std::int32_t(3)), b(std::u16string_view(u"  693.79 mi"));
    const VARIANT args[] = {a, b};  // shallow: a and b keep ownership
    EXPECT_EQ(EventPrinter::EventLine("Message", args), "event Message(3, \"  693.79 mi\")");
    EXPECT_EQ(EventPrinter::EventLine("Resize", {}), "event Resize()");
    EXPECT_EQ(MessagePrinter::BoxLine("Not Defined", "two\nlines"), "msgbox \"Not Defined\": two lines");
}

// Installs the printer as the message handler so MsgBox goes through it; for this yes/no box with
// the second button as default, the answer expected is IDNO.
TEST(ValueText, BoxesThroughTheHandlerArePrintedAndAnswered) {
    std::vector<std::string> lines;
    MessagePrinter printer([&](const std::string& l) { lines.push_back(l); });
    vyn::TMessageHandler* previous = vyn::SetMessageHandler(&printer);
    const int answer = vyn::MsgBox("Delete it?", "Theme", vyn::MB_YESNO | vyn::MB_DEFBUTTON2);
    // Restored before the checks, so a failing expectation does not leave the test printer
    // installed.
    vyn::SetMessageHandler(previous);
    EXPECT_EQ(answer, vyn::IDNO);
    EXPECT_EQ(lines, std::vector<std::string>{"msgbox \"Theme\": Delete it?"});
}

}  // namespace
}  // namespace vynhost
