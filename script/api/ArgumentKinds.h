#pragma once

#include <optional>
#include <string>
#include <vector>

#include "script/api/CommandInfo.h"
#include "script/api/Object.h"

namespace ORVEX::script {

// The kind letters of CommandInfo::kinds, what an argument of a library command takes:
//   S a String (a name or another word)   I an Integer   D a Double
//   N a number (an Integer or a Double)   T a String or a number
//   U a value of a library type (such as an event)
//   - anything (the command does not read the argument)
struct ArgumentKind {
    std::string name;  // as the usage writes it: ROBOT, ANGLE
    char kind;
};

// The arguments the command `info` describes for the statement `tokens` (token 0 is the
// word), in order; empty when it describes none.
std::vector<ArgumentKind> argumentKinds(const CommandInfo& info,
                                        const std::vector<std::string>& tokens);

// Whether kind letter `kind` takes a value of type `type` (nullopt: NULL, taken only by '-').
bool kindTakes(char kind, std::optional<ObjectType> type);

// The line that tells a script's author what is wrong with argument `index` (from 1) of
// command `word`, described as `argument`, written as `token`, whose value has type `type`
// (nullopt: NULL) that its kind does not take. A literal that only lacks or has a decimal
// point is shown rewritten: "orvex::add_sensor: argument 5 (ANGLE) must be a Double: write
// 0.0, not 0"; an empty one is called missing; otherwise "... must be a Double, not a String"
// with, for a plain word where a number or a library value belongs, how a variable of that
// name is read.
std::string argumentKindHint(const std::string& word, int index, const ArgumentKind& argument,
                             const std::string& token, std::optional<ObjectType> type);

}  // namespace ORVEX::script
