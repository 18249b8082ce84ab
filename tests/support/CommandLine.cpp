/*
 * Checks how a program answers its command line by running it and comparing exit code, standard
 * output and standard error with an expected case. The shared cases cover help, version and
 * unknown options, and checkCommandLine returns the differences as text, empty when all three
 * agree. manPageOptions separately cuts the options section out of a manual page source.
 */
#include "tests/support/CommandLine.h"

#include <fstream>

#include "tests/support/ChildProcess.h"
#include "util/Version.h"

namespace ORVEX::support {

namespace {

constexpr int kRunMs = 20000;

bool matches(const std::string& text, const std::string& pattern) {
    const std::string dots = "...";
    // A pattern ending in three dots matches by its beginning: "abc..." accepts "abcdef" but not
    // "ab", and "..." alone accepts any text.
    if (pattern.size() >= dots.size() &&
        pattern.compare(pattern.size() - dots.size(), dots.size(), dots) == 0) {
        return text.compare(0, pattern.size() - dots.size(), pattern, 0,
                            pattern.size() - dots.size()) == 0;
    }
    return text == pattern;
}

}  // namespace

std::vector<CommandLineCase> commonCommandLineCases(const std::string& program,
                                                    const std::string& usage) {
    // The last three cases also fix the order: the first argument decides which error is reported.
    return {
        {{"--help"}, 0, usage, ""},
        {{"-h"}, 0, usage, ""},
        {{"--version"}, 0, program + " " + kVersion + "\n", ""},
        {{"--version", "--bogus"}, 2, "", "option --version goes alone, not with '--bogus'"},
        {{"--bogus"}, 2, "", "unknown option '--bogus' (try --help)"},
        {{"--bogus", "--version"}, 2, "", "unknown option '--bogus' (try --help)"},
    };
}

std::string checkCommandLine(const std::string& programPath, const std::string& program,
                             const CommandLineCase& c, const std::string& directory) {
    std::vector<std::string> argv{programPath};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    ChildProcess process(argv, directory, "command-line");
    // Waiting first makes sure the output files are complete when read. A time-out shows up as
    // exit code -1, and the destructor then kills the process.
    const int exitCode = process.waitExit(kRunMs);
    std::string problems;
    if (exitCode != c.exitCode) {
        problems +=
            "exit code " + std::to_string(exitCode) + ", not " + std::to_string(c.exitCode) + "\n";
    }
    const std::string out = process.standardOutput();
    if (!matches(out, c.out)) {
        problems += "standard output:\n" + out + "\n";
    }
    const std::string err = process.standardError();
    // Unlike standard output, this is compared exactly, with the program's name in front and a
    // newline at the end.
    const std::string wantedErr = c.err.empty() ? "" : program + ": " + c.err + "\n";
    if (err != wantedErr) {
        problems += "standard error:\n" + err + "\n";
    }
    return problems;
}

std::string manPageOptions(const std::string& page) {
    std::ifstream in(page);
    std::string line;
    std::string section;
    bool inside = false;
    while (std::getline(in, line)) {
        const bool heading = line.rfind(".SH", 0) == 0;
        // Tested before `inside` is set, so the section's own heading does not end it; the next
        // .SH line does.
        if (heading && inside) {
            break;
        }
        inside = inside || line == ".SH OPTIONS";
        if (inside) {
            section += line + "\n";
        }
    }
    return section;
}

}  // namespace ORVEX::support
