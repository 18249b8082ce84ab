#pragma once

#include <string>
#include <vector>

namespace ORVEX::script {

// What the shell's "!help" and the script checker know about one command of a library: its
// word, how many arguments it takes, and a one-line description.
struct CommandInfo {
    const char* word;
    const char* usage;    // the word and its arguments as a script writes them
    const char* summary;  // what it does, in a few words
    int minArguments;
    int maxArguments;
    // When set, the exact number of arguments the statement's tokens (token 0 is the word)
    // call for, or -1 when it cannot be told from the text (min/max then apply). Used where
    // an argument's literal text decides how many follow.
    int (*argumentsFor)(const std::vector<std::string>& tokens) = nullptr;
};

using CommandInfoList = std::vector<CommandInfo>;

}  // namespace ORVEX::script
