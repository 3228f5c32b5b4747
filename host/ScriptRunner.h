#pragma once
// Runs script lines (ScriptParser.h) against a control through IDispatch and writes what
// happens, one line each:
//   = value[, value ...]          a result: the member's return value, then each out and in/out
//                                 argument after the call, in declaration order
//   error 0xXXXXXXXX: description a member that failed (from its error information)
// A put prints nothing when it succeeds. Out-only arguments are supplied by the host and are
// not written in the script; in/out arguments are written with their input values, so
// "ScreenToMap 100 50" prints the two map coordinates the control gives back.
#include <functional>
#include <istream>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "ScriptParser.h"
#include "platform/com/dispatch.h"

namespace vynhost {

class ScriptRunner {
public:
    // `control` is held for the runner's life; `out` receives the result lines.
    ScriptRunner(vyn::com::IDispatch* control, std::ostream& out);

    // Runs one line. False when it failed to parse (or names a value that was never kept);
    // the reason is in *error. A member that fails is not a parse failure: it prints an error
    // line and returns true.
    bool RunLine(std::string_view line, std::string* error);

    // Runs every line of `in`. False when one failed to parse: each such failure is written to
    // `errors` (may be null) as "NAME:LINE: reason", the first also to *first (may be null).
    bool RunAll(std::istream& in, const std::string& name, std::ostream* errors, std::string* first = nullptr);

    // Called after every statement that called the control (the container pumps its events);
    // not while the statements of an event run.
    std::function<void()> afterCall;

    // Runs the statements given for the event (see "on" in ScriptParser.h), in order; the
    // container calls it for every event it receives. An event fired while they run (say, a
    // repaint they cause) runs none.
    void RunHandlers(const std::string& event);

    void Clear() {
        kept_.clear();
        handlers_.clear();
    }

private:
    bool Argument(const Token& t, vyn::com::Variant* v, std::string* error) const;
    vyn::com::IDispatch* Target(const Statement& st) const;
    void Call(vyn::com::IDispatch* target, const Statement& st, std::vector<vyn::com::Variant>& args,
              const std::string& keep);
    void Put(vyn::com::IDispatch* target, const Statement& st, vyn::com::Variant& value);
    void PrintFailure(vyn::com::HRESULT hr, vyn::com::EXCEPINFO& excep);

    vyn::com::ComPtr<vyn::com::IDispatch> control_;
    std::ostream& out_;
    std::map<std::string, vyn::com::Variant> kept_;  // by lower-case name
    std::map<std::string, std::vector<std::string>> handlers_;  // by lower-case event name
    bool inHandler_ = false;
};

}  // namespace vynhost
