/*
 * Runs parsed script statements against a control through IDispatch and prints a result line or an
 * error line for each. RunLine parses a line, stores "on" handlers, settles the putOrKeep case,
 * turns tokens into variants with Argument, picks the target with Target, and then hands the
 * statement to Put or Call. Call reads the member's type description to lay out out and in/out
 * slots, invokes the member, prints the return value and out values, and keeps the result under a
 * name when asked. kept_ and handlers_ persist from line to line until Clear. inHandler_ stops
 * handlers from nesting and keeps afterCall from running while they do.
 */
#include "ScriptRunner.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "ValueText.h"
#include "platform/com/errorinfo.h"

namespace vynhost {

using namespace vyn::com;

namespace {

std::string Lower(std::string s) {
    // The cast to unsigned char is needed because std::tolower on a negative char, such as a UTF-8
    // byte, is undefined.
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The description of the member `id` of that kind in the target's type information; null when
// the object has none (it is then called with the arguments as written).
const MemberDesc* FindMember(IDispatch* target, DISPID id, InvokeKind kind, ComPtr<ITypeInfo>* keep) {
    const InterfaceDesc* desc = nullptr;
    // The description belongs to the type information, so the caller must hold `keep` for as long
    // as it uses the returned pointer.
    if (FAILED(target->GetTypeInfo(0, kDefaultLcid, keep->put())) || !*keep ||
        FAILED((*keep)->GetInterfaceDesc(&desc)) || !desc)
        return nullptr;
    return desc->find(id, kind);
}

}  // namespace

ScriptRunner::ScriptRunner(IDispatch* control, std::ostream& out) : control_(control), out_(out) {}

bool ScriptRunner::Argument(const Token& t, Variant* v, std::string* error) const {
    switch (t.kind) {
    case Token::Number:
        *v = t.integer ? Variant(std::int32_t(t.number)) : Variant(t.number);
        return true;
    case Token::String: *v = Variant(Wide(t.text)); return true;
    case Token::Array:
        // Every number in the array is a 32-bit integer here, so [10 20, 30 40] crosses as four
        // longs. One fractional value sends the whole array down the double branch.
        if (t.integer) {
            std::vector<std::int32_t> ints(t.numbers.begin(), t.numbers.end());
            *v = Variant::Array(std::span<const std::int32_t>(ints));
        } else {
            *v = Variant::Array(std::span<const double>(t.numbers));
        }
        return true;
    case Token::Name: {
        // Kept names ignore case, so the map is keyed by the lower-case name. A miss fails the
        // line instead of passing Empty.
        auto it = kept_.find(Lower(t.text));
        if (it == kept_.end()) {
            *error = "nothing is kept under the name " + t.text;
            return false;
        }
        *v = it->second;
        return true;
    }
    }
    // Reached only for a kind outside the enum, and *error is left unset.
    return false;
}

// An empty object means the control. The result is null both for a name that is not kept and for a
// kept value that is not an IDispatch, such as a number or the Empty left by a failed call.
IDispatch* ScriptRunner::Target(const Statement& st) const {
    if (st.object.empty()) return control_.get();
    auto it = kept_.find(Lower(st.object));
    if (it == kept_.end()) return nullptr;
    // Kept objects are held as IDispatch (see Call).
    const Variant& v = it->second;
    return v.vt == VT_DISPATCH ? v.pdispVal : nullptr;
}

bool ScriptRunner::RunLine(std::string_view line, std::string* error) {
    std::string ignored;
    // error may be null, so it is pointed at a local and every later write needs no check.
    if (!error) error = &ignored;
    std::optional<Statement> st = ParseLine(line, error);
    if (!st) return false;
    if (st->kind == Statement::Empty) return true;
    if (st->kind == Statement::Handler) {
        // The statement is stored as text and parsed again each time the event fires. Appending
        // keeps the handlers in the order their lines were given.
        handlers_[Lower(st->member)].push_back(st->handler);
        return true;
    }

    // The parser leaves a's name in keep and b in member. When b is kept, the line becomes a put
    // of the control's member a, whose argument is the name b, and Argument later resolves that
    // name to b's value. Otherwise the statement runs as parsed, calling member b.
    if (st->putOrKeep && kept_.count(Lower(st->member))) {
        // "a = b" with b kept: a put of b's value into the control's member a.
        Statement put;
        put.kind = Statement::Put;
        put.member = st->keep;
        put.args = {Token{Token::Name, st->member, 0, false, {}}};
        st = std::move(put);
    }

    // An object name that was never kept fails the line like a parse error. A kept name that is
    // not an object instead prints an error line below and still succeeds.
    if (!st->object.empty() && !kept_.count(Lower(st->object))) {
        *error = "nothing is kept under the name " + st->object;
        return false;
    }
    std::vector<Variant> args(st->args.size());
    // All arguments are converted before anything is invoked, so a missing kept name fails the
    // line without calling the control.
    for (std::size_t i = 0; i < args.size(); ++i)
        if (!Argument(st->args[i], &args[i], error)) return false;

    IDispatch* target = Target(*st);
    if (!target) {
        // Kept, but not an object (a number, or the result of a call that failed).
        out_ << "error " << HexCode(DISP_E_TYPEMISMATCH) << ": " << st->object << " is not an object\n";
        // Empties the kept name so it does not keep a value from an earlier line after this call
        // was skipped.
        if (st->kind == Statement::Keep) kept_[Lower(st->keep)] = Variant();
        out_.flush();
        return true;
    }
    // The reference keeps the target alive during the call. For "m = m.Member", Call replaces the
    // entry under m, which may hold the only reference to the object being called.
    ComPtr<IDispatch> hold(target);  // a call may replace what is kept under that name
    if (st->kind == Statement::Put)
        Put(target, *st, args.front());
    else
        Call(target, *st, args, st->kind == Statement::Keep ? st->keep : std::string());
    out_.flush();
    // Events pumped here may print, hence the second flush. Inside a handler this is skipped, so a
    // handler's own calls do not pump further events.
    if (afterCall && !inHandler_) afterCall();
    out_.flush();
    return true;
}

void ScriptRunner::RunHandlers(const std::string& event) {
    // Stops handlers from nesting. An event that fires while handlers run, for example from a call
    // they make, is dropped.
    if (inHandler_) return;
    auto it = handlers_.find(Lower(event));
    if (it == handlers_.end()) return;
    inHandler_ = true;
    // A copy, because a handler line may be an "on" statement that appends to this same vector
    // during the loop.
    const std::vector<std::string> lines = it->second;  // a statement may add handlers
    for (const std::string& line : lines) {
        std::string why;
        // Checked when it was given; a kept name that went since is reported like a call's failure.
        if (!RunLine(line, &why)) out_ << "error in " << event << ": " << why << '\n';
    }
    out_.flush();
    inHandler_ = false;
}

bool ScriptRunner::RunAll(std::istream& in, const std::string& name, std::ostream* errors, std::string* first) {
    bool ok = true;
    std::string line;
    // Line numbers start at 1. The loop goes on after a failure so that every bad line is
    // reported.
    for (long n = 1; std::getline(in, line); ++n) {
        std::string why;
        if (RunLine(line, &why)) continue;
        const std::string where = name + ":" + std::to_string(n) + ": " + why;
        // Flushes the results of earlier lines first, so they come before this failure when both
        // streams reach the same terminal.
        out_.flush();
        if (errors) *errors << where << std::endl;
        // Only the first failure is copied into *first.
        if (ok && first) *first = where;
        ok = false;
    }
    return ok;
}

void ScriptRunner::PrintFailure(HRESULT hr, EXCEPINFO& excep) {
    // FailureText may replace hr with the exception's own scode, and that code is the one printed.
    HRESULT code = hr;
    const std::string text = FailureText(hr, &excep, &code);
    out_ << "error " << HexCode(code) << ": " << text << '\n';
}

void ScriptRunner::Call(IDispatch* target, const Statement& st, std::vector<Variant>& given,
                        const std::string& keep) {
    // Clears the thread's error information so a stale description from an earlier call cannot be
    // reported for this one.
    SetErrorInfo(0, nullptr);
    const std::u16string name = Wide(st.member);
    const char16_t* names[] = {name.c_str()};
    DISPID id = DISPID_UNKNOWN;
    EXCEPINFO excep;
    if (HRESULT hr = target->GetIDsOfNames(IID_NULL, names, 1, kDefaultLcid, &id); FAILED(hr)) {
        PrintFailure(hr, excep);
        if (!keep.empty()) kept_[Lower(keep)] = Variant();
        return;
    }
    ComPtr<ITypeInfo> info;
    const MemberDesc* m = FindMember(target, id, InvokeKind::Method, &info);
    // A method is looked up first, then a property get. When neither is described, m stays null
    // and the arguments go as written.
    if (!m) m = FindMember(target, id, InvokeKind::Get, &info);

    // The call's arguments: out-only ones are slots the host supplies; in/out ones carry the
    // script's value in a slot; both cross as references to a variant.
    std::vector<Variant> slots;  // sized once: references into it must stay valid
    std::vector<Variant> args;
    std::vector<std::size_t> outs;  // indexes into slots, in declaration order
    if (m) {
        std::size_t written = 0, needed = 0;
        for (std::size_t i = 0; i < m->argCount(); ++i)
            if (m->params[i].flags != PARAMFLAG_FOUT) ++needed;
        // On a count mismatch the member is not invoked. The kept name is emptied and a
        // BADPARAMCOUNT line is printed.
        if (given.size() != needed) {
            if (!keep.empty()) kept_[Lower(keep)] = Variant();
            out_ << "error " << HexCode(DISP_E_BADPARAMCOUNT) << ": " << st.member << " takes " << needed
                 << (needed == 1 ? " argument" : " arguments") << '\n';
            return;
        }
        // The vector is sized before the ByRef pointers are taken, so no later growth can move the
        // slots they point into.
        slots.resize(m->argCount());
        for (std::size_t i = 0; i < m->argCount(); ++i) {
            const ParamDesc& p = m->params[i];
            if (p.flags & PARAMFLAG_FOUT) {
                // An in/out slot starts with the script's value. An out-only slot starts Empty for
                // the control to fill.
                if (p.flags & PARAMFLAG_FIN) slots[i] = given[written++];
                args.push_back(Variant::ByRef(static_cast<VARIANT*>(&slots[i])));
                outs.push_back(i);
            } else {
                args.push_back(given[written++]);
            }
        }
    } else {
        args = given;
    }

    Variant result;
    // raw shares its contents with args and slots, so both must outlive the invoke.
    std::vector<VARIANT> raw(args.begin(), args.end());  // shallow: args keeps ownership
    // Both flags are passed so the same syntax reaches a method or a property get.
    HRESULT hr = InvokeDispatch(target, id, DISPATCH_METHOD | DISPATCH_PROPERTYGET, raw, &result, &excep);
    if (FAILED(hr)) {
        PrintFailure(hr, excep);
        ClearExcepInfo(&excep);
        if (!keep.empty()) kept_[Lower(keep)] = Variant();
        return;
    }
    std::vector<std::string> shown;
    // With a description, the return value is shown only when the member declares one. Without a
    // description, it is shown when not Empty. Out values follow, so two out values and no return
    // value print "= x, y".
    if ((m && m->retval()) || (!m && result.vt != VT_EMPTY)) shown.push_back(ValueText(result));
    for (std::size_t i : outs) shown.push_back(ValueText(slots[i]));
    if (!shown.empty()) {
        out_ << "=";
        for (std::size_t i = 0; i < shown.size(); ++i) out_ << (i ? ", " : " ") << shown[i];
        out_ << '\n';
    }
    if (!keep.empty()) {
        // Objects are kept as IDispatch, so that the kept name can be called.
        if (result.vt == VT_UNKNOWN && result.punkVal) {
            ComPtr<IDispatch> d;
            result.punkVal->QueryInterface(IDispatch::iid, d.putVoid());
            if (d) result = Variant(d.get());
        }
        kept_[Lower(keep)] = std::move(result);
    }
}

void ScriptRunner::Put(IDispatch* target, const Statement& st, Variant& value) {
    SetErrorInfo(0, nullptr);
    const std::u16string name = Wide(st.member);
    const char16_t* names[] = {name.c_str()};
    DISPID id = DISPID_UNKNOWN;
    EXCEPINFO excep;
    if (HRESULT hr = target->GetIDsOfNames(IID_NULL, names, 1, kDefaultLcid, &id); FAILED(hr)) {
        PrintFailure(hr, excep);
        return;
    }
    VARIANT raw = value;  // shallow
    // Objects are passed by reference with PROPERTYPUTREF, and every other value with PROPERTYPUT.
    const std::uint16_t flags = value.vt == VT_DISPATCH ? DISPATCH_PROPERTYPUTREF : DISPATCH_PROPERTYPUT;
    HRESULT hr = InvokeDispatch(target, id, flags, std::span<VARIANT>(&raw, 1), nullptr, &excep);
    if (FAILED(hr)) PrintFailure(hr, excep);
    // Frees whatever strings the invoke stored in excep, whether it succeeded or not.
    ClearExcepInfo(&excep);
}

}  // namespace vynhost
