#pragma once

#include <string>
#include <vector>

namespace ORVEX::script {

// What the shell's "!help", the script checker and the hints after a failed command know
// about one command of a library: its word, how many arguments it takes, a one-line
// description and, when given, the name and kind of each argument.
struct CommandInfo {
    const char* word;
    const char* usage;    // the word and its arguments as a script writes them
    const char* summary;  // what it does, in a few words
    int minArguments;
    int maxArguments;
    // The arguments in order as "NAME:K NAME:K ...", K one of the kind letters of
    // script/api/ArgumentKinds.h ("ROBOT:S TYPE:I"); null when they are not described.
    const char* kinds = nullptr;
    // When set, the exact number of arguments the statement's tokens (token 0 is the word)
    // call for, or -1 when it cannot be told from the text (min/max then apply). Used where
    // an argument's literal text decides how many follow.
    int (*argumentsFor)(const std::vector<std::string>& tokens) = nullptr;
    // When set, the kinds (as `kinds`) for the statement's tokens, used instead of `kinds`
    // where an argument's literal text or their number decides what follows; null when
    // they cannot be told.
    const char* (*kindsFor)(const std::vector<std::string>& tokens) = nullptr;
};

using CommandInfoList = std::vector<CommandInfo>;

}  // namespace ORVEX::script
