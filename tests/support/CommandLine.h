#pragma once

#include <string>
#include <vector>

namespace ORVEX::support {

// One command line of a program and what it must come to.
struct CommandLineCase {
    std::vector<std::string> args;  // without the program
    int exitCode = 0;
    // Standard output: exactly this, or, when it ends in "...", beginning with what comes
    // before ("..." alone: anything).
    std::string out;
    // Standard error: empty, or the one line "PROGRAM: err".
    std::string err;
};

// The cases every program answers alike: --help and -h print `usage` (a CommandLineCase::out
// pattern) with exit code 0, --version prints "PROGRAM VERSION" with exit code 0, and
// --version with anything else or an unknown option is refused with exit code 2.
std::vector<CommandLineCase> commonCommandLineCases(const std::string& program,
                                                    const std::string& usage);

// Runs the program file `programPath` (named `program` in its messages) with `c.args` in
// `directory`, with an empty standard input, for at most 20 seconds. Returns "" when its exit
// code, standard output and standard error are what `c` says, else what differs.
std::string checkCommandLine(const std::string& programPath, const std::string& program,
                             const CommandLineCase& c, const std::string& directory);

// The OPTIONS section of the man page file `page`: from its ".SH OPTIONS" line up to the next
// ".SH" line. Empty when the page cannot be read or has no such section.
std::string manPageOptions(const std::string& page);

}  // namespace ORVEX::support
