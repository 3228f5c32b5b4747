// The host program run as a user runs it: vynregsvr registers a library into a registry file of
// the test's own, and vynhost --script runs a script against the class it creates from there.
#include "HostProcess.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

using namespace hosttest;

class TestModuleScript : public ::testing::Test {
protected:
    void SetUp() override {
        Outcome r = host.Register(VYN_COM_TEST_MODULE);
        ASSERT_EQ(r.status, 0) << r.err;
        ASSERT_NE(r.out.find("registered "), std::string::npos) << r.out;
    }
    Outcome Script(const std::string& text) { return host.Script(text, "VynComTest.TestCtl"); }
    HostProcess host;
};

TEST_F(TestModuleScript, CallsGetsPutsAndKeepsByName) {
    Outcome r = Script(
        "# a comment, then an empty line\n"
        "\n"
        "count = 5\n"                  // a put: members ignore case
        "COUNT\n"
        "Name = \"say \"\"hi\"\" .\\x\"\n"
        "name\n"
        "Add 2 3.5\n"
        "it = Item 1\n"                // keeps an object
        "IT.Value = 7\n"
        "it.value\n"
        "Nested it 0\n"                // a kept object as an argument; it fails
        "n = Add 1 2\n"                // keeps a number
        "Count = n\n"                  // a put of a kept value
        "Count\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Results(r.out),
              "= 5\n"
              "= \"say \"\"hi\"\" .\\x\"\n"
              "= 5.5\n"
              "= <ITestItem>\n"
              "= 7\n"
              "error 0x8000FFFF: Broken \xE2\x82\xAC text\n"  // the item's failure, its euro sign in UTF-8
              "= 3\n"
              "= 3\n");
}

TEST_F(TestModuleScript, OutArgumentsAndRecordsPrintAfterTheResult) {
    Outcome r = Script("Swap 1.5 -2\nGetPair\nExtents\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Results(r.out),
              "= -2, 1.5\n"                               // in/out: the values after the call
              "= 0, \"\"\n"                               // out only: not written in the script
              "= {Xmin: 0, Ymin: 0, Xmax: 0, Ymax: 0}\n");
}

TEST_F(TestModuleScript, EventsPrintWithTheirArgumentsWhereTheyHappen) {
    Outcome r = Script("Raise 3\nCount\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("event Changed(3, 1.5)\n"
                         "event Named(\"event\")\n"
                         "event Found(<ITestItem \"first\">, 3)\n"
                         "= 0\n"),
              std::string::npos)
        << r.out;
}

TEST_F(TestModuleScript, FailuresPrintTheirCodeAndDescriptionAndTheScriptGoesOn) {
    Outcome r = Script(
        "Fail -2147024809\n"        // E_INVALIDARG from the member, with its error information
        "it = Item 1\n"
        "it.Fail -2147467259\n"     // E_FAIL from a kept object
        "NoSuchMember 1\n"
        "Add 1\n"                   // wrong argument count: refused before the call
        "Count = \"many\"\n"        // a put the member's type refuses
        "bad = NoSuchMember\n"      // a failed keep keeps nothing callable ...
        "bad.Value\n"               // ... which is a failure, not a parse error
        "Count\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Results(r.out),
              "error 0x80070057: Failed on purpose\n"
              "= <ITestItem>\n"
              "error 0x80004005: Failed on purpose\n"
              "error 0x80020006: Unknown name\n"
              "error 0x8002000E: Add takes 2 arguments\n"
              "error 0x80020005: Type mismatch\n"
              "error 0x80020006: Unknown name\n"
              "error 0x80020005: bad is not an object\n"
              "= 0\n");
}

TEST_F(TestModuleScript, ALineThatDoesNotParseSetsTheExitStatusAndTheRestStillRuns) {
    const struct {
        const char* line;
        const char* why;
    } cases[] = {
        {"Name \"open", "unterminated string"},
        {"Add 1 zz", "nothing is kept under the name zz"},
        {"zz.Value", "nothing is kept under the name zz"},
        {"Count = 1 2", "a put takes one value"},
        {"42", "a member name is expected"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        Outcome r = Script(std::string("Count = 4\n") + c.line + "\nCount\n");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(Results(r.out), "= 4\n");
        EXPECT_NE(r.err.find("t.vms:2: " + std::string(c.why)), std::string::npos) << r.err;
    }
}

TEST_F(TestModuleScript, StandardInputAndBadCommandLines) {
    Outcome r = host.Exec(VYNHOST_EXE, {"--progid", "VynComTest.TestCtl", "--script", "-"}, "Count = 9\nCount\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Results(r.out), "= 9\n");

    EXPECT_EQ(host.Exec(VYNHOST_EXE, {"--script"}).status, 2);
    EXPECT_EQ(host.Exec(VYNHOST_EXE, {"--size", "0x10", "--script", "-"}).status, 2);
    EXPECT_EQ(host.Exec(VYNHOST_EXE, {"--script", QString::fromStdString(host.Path("missing.vms"))}).status, 2);
    Outcome unknown = host.Exec(VYNHOST_EXE, {"--progid", "VynComTest.Nothing", "--script", "-"}, "Count\n");
    EXPECT_EQ(unknown.status, 2);
    EXPECT_EQ(unknown.out.rfind("error 0x800401F3: cannot create VynComTest.Nothing", 0), 0u) << unknown.out;
}

TEST_F(TestModuleScript, UnregisteringRemovesTheClass) {
    Outcome u = host.Register(VYN_COM_TEST_MODULE, true);
    EXPECT_EQ(u.status, 0) << u.err;
    Outcome r = Script("Count\n");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out.rfind("error 0x", 0), 0u) << r.out;
    EXPECT_EQ(host.Register("/no/such/library.so").status, 1);
    EXPECT_EQ(host.Exec(VYNREGSVR_EXE, {}).status, 2);
}

}  // namespace

namespace {

// A new user's first run: nothing registered yet. The host says so and how to register the
// control; --help answers at once.
TEST(HostFirstRun, AnUnregisteredControlIsExplainedWithTheCommandThatRegistersIt) {
    HostProcess host;  // an empty registry file of its own
    Outcome r = host.Exec(VYNHOST_EXE, {"--script", "-"}, "ThemeCount\n");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "error 0x800401F3: cannot create VynMapCtl.VynMapX: it is not registered in " +
                         host.Path("registry") + "\n");
    // The tool and the library are the ones the build made, with absolute paths.
    const std::string library = QFileInfo(VYNMAPX_LIBRARY).canonicalFilePath().toStdString();
    const std::string tool = QFileInfo(VYNREGSVR_EXE).canonicalFilePath().toStdString();
    EXPECT_NE(r.err.find("Register the control library first:\n    " + tool + " " + library + "\n"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("VYNMAPX_REGISTRY names (now " + host.Path("registry") + ")"), std::string::npos) << r.err;

    // Once registered as told, the host runs.
    ASSERT_EQ(host.Exec(tool.c_str(), {QString::fromStdString(library)}).status, 0);
    r = host.Exec(VYNHOST_EXE, {"--script", "-"}, "ThemeCount\n");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(Results(r.out), "= 0\n");

    // Another class: the advice names no library it cannot know.
    r = host.Exec(VYNHOST_EXE, {"--progid", "Other.Thing", "--script", "-"}, "\n");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("Register the library that provides Other.Thing first:\n    " + tool + " LIBRARY\n"),
              std::string::npos)
        << r.err;
}

TEST(HostFirstRun, HelpPrintsTheUsageAndSucceeds) {
    HostProcess host;
    for (const char* program : {VYNHOST_EXE, VYNREGSVR_EXE}) {
        for (const char* flag : {"--help", "-h"}) {
            Outcome r = host.Exec(program, {flag});
            EXPECT_EQ(r.status, 0) << program << " " << flag;
            EXPECT_EQ(r.out.rfind("usage: ", 0), 0u) << r.out;
            EXPECT_NE(r.out.find("VYNMAPX_REGISTRY"), std::string::npos) << r.out;
            EXPECT_EQ(r.err, "");
        }
        Outcome wrong = host.Exec(program, {"--no-such-option"});
        EXPECT_EQ(wrong.status, 2) << program;
        EXPECT_EQ(wrong.err.rfind("usage: ", 0), 0u) << wrong.err;
    }
}

}  // namespace
