// Every script example the README gives runs as written: each code span of the README that is a
// script statement runs in the host on the control, after the examples that keep the names it
// uses (the nearest of each in the text) and a theme `t` of the sample countries, and prints no
// error and no message box.
#include "HostProcess.h"
#include "ScriptParser.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace hosttest;
using namespace vynhost;

const std::string kSamples = VYN_SAMPLES;

struct Example {
    std::string text;
    std::size_t at = 0;  // where the README has it
    Statement statement;
};

std::string Lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The words the README's syntax lines stand in with ("Member = value", "on Event statement").
bool IsSyntaxLine(const std::string& span) {
    std::istringstream words(span);
    std::string w;
    while (words >> w)
        if (w == "Member" || w == "value" || w == "arg" || w == "Event" || w == "statement" || w == "name") return true;
    return false;
}

// The code spans of the README that are script statements: with a blank (a bare name is the
// name of a member, not a call), parsed as a statement, not a syntax line, outside ``` blocks.
std::vector<Example> ScriptExamples() {
    std::ifstream in(std::string(VYN_SOURCE_DIR) + "/README.md");
    std::stringstream all;
    all << in.rdbuf();
    // The text outside ``` blocks (their lines blanked, so that positions stay), where a code
    // span may run over a line end.
    std::string text = all.str();
    for (std::size_t fence = text.find("```"); fence != std::string::npos;) {
        const std::size_t close = text.find("```", fence + 3);
        const std::size_t end = close == std::string::npos ? text.size() : close + 3;
        for (std::size_t i = fence; i < end; ++i)
            if (text[i] != '\n') text[i] = ' ';
        fence = close == std::string::npos ? close : text.find("```", end);
    }
    std::vector<Example> found;
    for (std::size_t open = text.find('`'); open != std::string::npos;) {
        const std::size_t close = text.find('`', open + 1);
        if (close == std::string::npos) break;
        std::string span = text.substr(open + 1, close - open - 1);
        for (char& c : span)
            if (c == '\n') c = ' ';
        std::string error;
        const auto parsed = ParseLine(span, &error);
        if (span.find(' ') != std::string::npos && parsed && parsed->kind != Statement::Empty && !IsSyntaxLine(span))
            found.push_back({span, open, *parsed});
        open = text.find('`', close + 1);
    }
    return found;
}

// The kept names a statement reads.
std::set<std::string> NamesUsed(const Statement& s) {
    std::set<std::string> names;
    if (!s.object.empty()) names.insert(Lower(s.object));
    for (const Token& t : s.args)
        if (t.kind == Token::Name) names.insert(Lower(t.text));
    if (s.kind == Statement::Handler) {
        std::string error;
        if (const auto inner = ParseLine(s.handler, &error)) {
            const std::set<std::string> more = NamesUsed(*inner);
            names.insert(more.begin(), more.end());
        }
    }
    return names;
}

std::string NameKept(const Statement& s) { return s.kind == Statement::Keep || s.putOrKeep ? Lower(s.keep) : ""; }

class ReadmeExamples : public ::testing::Test {
protected:
    void SetUp() override {
        Outcome r = host.Register(VYNMAPX_LIBRARY);
        ASSERT_EQ(r.status, 0) << r.err;
    }
    HostProcess host;
};

TEST_F(ReadmeExamples, EveryScriptExampleRunsAsWritten) {
    const std::vector<Example> examples = ScriptExamples();
    std::set<std::string> texts;
    for (const Example& e : examples) texts.insert(e.text);
    // The examples the README is known to give are among those found.
    for (const char* known : {"ScreenToMap 100 50 0 0", "GetArea g", "p.Color = 255",
                              "on PaintAfter p.Line -10 10 10 10", "SaveProfile \"map.cfg\""})
        EXPECT_TRUE(texts.count(known)) << known;

    // Where each name is kept.
    std::multimap<std::string, const Example*> keepers;
    for (const Example& e : examples)
        if (const std::string k = NameKept(e.statement); !k.empty()) keepers.emplace(k, &e);
    const auto nearest = [&](const std::string& name, std::size_t at) -> const Example* {
        const Example* best = nullptr;
        const auto range = keepers.equal_range(name);
        for (auto it = range.first; it != range.second; ++it) {
            const std::size_t d = it->second->at > at ? it->second->at - at : at - it->second->at;
            const std::size_t bd = best ? (best->at > at ? best->at - at : at - best->at) : std::string::npos;
            if (d < bd) best = it->second;
        }
        return best;
    };

    const std::string prelude = "t = ConnectTheme \"" + kSamples + "/ne_countries.shp\" 1\n"
                                "Filename = \"" + host.Path("Map.cfg") + "\"\n";
    for (const Example& e : examples) {
        // The example after what it needs, in the order needed.
        std::vector<const Example*> needed;
        std::set<const Example*> seen;
        std::function<void(const Example&)> need = [&](const Example& x) {
            for (const std::string& name : NamesUsed(x.statement)) {
                if (name == "t") continue;
                // A name no example keeps is a member's ("p = UserPaint"): the run shows it.
                const Example* k = nearest(name, x.at);
                if (k && k != &x && seen.insert(k).second) {
                    need(*k);
                    needed.push_back(k);
                }
            }
        };
        need(e);
        std::string script = prelude;
        for (const Example* k : needed) script += k->text + "\n";
        script += e.text + "\n";
        if (e.statement.kind == Statement::Handler) script += "RedrawMap\n";  // the event, so that it runs
        Outcome r = host.Script(script, "VynMapCtl.VynMapX", "example.vms");
        EXPECT_EQ(r.status, 0) << e.text << "\n" << r.err;
        const std::string res = Results(r.out);
        EXPECT_EQ(res.find("error"), std::string::npos) << e.text << "\n" << script << res;
        EXPECT_EQ(res.find("msgbox"), std::string::npos) << e.text << "\n" << script << res;
    }
}

}  // namespace
