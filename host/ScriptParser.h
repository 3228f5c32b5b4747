#pragma once
// The script language of the host's script mode: one call a line.
//
//   Member arg ...            calls a method or gets a property of the control
//   Member = value            puts a property
//   name = Member arg ...     keeps the result under a name
//   name.Member ...           the same forms on a kept object (name.Member = value puts)
//   on Event statement        runs the statement each time the control fires Event (after the
//                             event's line is printed), in the order such lines were given
//   # ...                     a comment (so is an empty line)
//
// Arguments are numbers (integers that fit 32 bits cross as long, others as double), "quoted
// strings" (a doubled "" is one quote; backslashes are plain characters, so ".\file" works),
// arrays of numbers in brackets, blank- or comma-separated ([10 20, 30 40]: of longs when every
// number is one, else of doubles; point lists are x, y pairs), or kept names. Names of members,
// events and kept values ignore case.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vynhost {

struct Token {
    enum Kind { Number, String, Name, Array };
    Kind kind = Number;
    std::string text;   // the string's contents (UTF-8) or the name
    double number = 0;
    bool integer = false;  // a Number written without point or exponent that fits 32 bits; an
                           // Array all of whose numbers are
    std::vector<double> numbers;  // Array
};

struct Statement {
    enum Kind { Empty, Call, Put, Keep, Handler };
    Kind kind = Empty;
    std::string keep;     // Keep: the name the result is kept under
    std::string object;   // the kept object called; empty: the control
    std::string member;       // Handler: the event's name
    std::vector<Token> args;  // Put: exactly one, the value
    std::string handler;      // Handler: the statement to run, as written
    // "a = b" with no point in a and b a single name: a put of the kept value b when b is kept,
    // else keeping the result of member b under a. The runner decides.
    bool putOrKeep = false;
};

// Parses one line; nullopt with a description in *error when the line is not a statement.
std::optional<Statement> ParseLine(std::string_view line, std::string* error);

}  // namespace vynhost
