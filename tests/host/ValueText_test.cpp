#include "ValueText.h"
#include "HostObjects.h"

#include <gtest/gtest.h>

#include "platform/com/members.h"

namespace vynhost {
namespace {

using namespace vyn::com;

struct Box {
    double Xmin, Ymin, Xmax, Ymax;
    std::int32_t n;
    VARIANT_BOOL on;
    BSTR name;
};
const RecordField kBoxFields[] = {
    {"Xmin", VT_R8, offsetof(Box, Xmin)}, {"Ymin", VT_R8, offsetof(Box, Ymin)},
    {"Xmax", VT_R8, offsetof(Box, Xmax)}, {"Ymax", VT_R8, offsetof(Box, Ymax)},
    {"n", VT_I4, offsetof(Box, n)},       {"on", VT_BOOL, offsetof(Box, on)},
    {"name", VT_BSTR, offsetof(Box, name)},
};
const RecordInfo kBox{GuidLiteral("{0C6D1F20-5E44-4F3B-9C1A-7D2E3F4A5B60}"), "Box", sizeof(Box), kBoxFields};

TEST(ValueText, Values) {
    double d = 2.5;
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
    };
    for (const Case& c : cases) EXPECT_EQ(ValueText(c.v), c.text);
}

TEST(ValueText, RecordsPrintTheirFields) {
    Box b{-180, -90, 180, 83.5, 3, VARIANT_TRUE, SysAllocString(u"w")};
    Variant v = Variant::Record(kBox, &b);
    EXPECT_EQ(ValueText(v), "{Xmin: -180, Ymin: -90, Xmax: 180, Ymax: 83.5, n: 3, on: True, name: \"w\"}");
    EXPECT_EQ(ValueText(Variant::ByRefRecord(kBox, &b)), ValueText(v));
    SysFreeString(b.name);
}

TEST(ValueText, EventAndBoxLines) {
    Variant a(std::int32_t(3)), b(std::u16string_view(u"  693.79 mi"));
    const VARIANT args[] = {a, b};  // shallow: a and b keep ownership
    EXPECT_EQ(EventPrinter::EventLine("Message", args), "event Message(3, \"  693.79 mi\")");
    EXPECT_EQ(EventPrinter::EventLine("Resize", {}), "event Resize()");
    EXPECT_EQ(MessagePrinter::BoxLine("Not Defined", "two\nlines"), "msgbox \"Not Defined\": two lines");
}

TEST(ValueText, BoxesThroughTheHandlerArePrintedAndAnswered) {
    std::vector<std::string> lines;
    MessagePrinter printer([&](const std::string& l) { lines.push_back(l); });
    vyn::TMessageHandler* previous = vyn::SetMessageHandler(&printer);
    const int answer = vyn::MsgBox("Delete it?", "Theme", vyn::MB_YESNO | vyn::MB_DEFBUTTON2);
    vyn::SetMessageHandler(previous);
    EXPECT_EQ(answer, vyn::IDNO);
    EXPECT_EQ(lines, std::vector<std::string>{"msgbox \"Theme\": Delete it?"});
}

}  // namespace
}  // namespace vynhost
