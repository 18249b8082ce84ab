#pragma once

#include <functional>
#include <string>
#include <vector>

namespace ORVEX {

// One option of a program's command line. Its entry in the program's OptionTable is the only
// place the option is described: the parser, --help and the man page's OPTIONS section are all
// made from it.
struct Option {
    // What follows the option on the command line.
    enum class Takes {
        Nothing,  // a flag
        Value,    // the next argument, whatever it looks like
        Rest,     // every argument after the option, at least one (FILE...)
    };
    std::string name;   // "--port"
    std::string alias;  // a second name of the same option ("-h", "--for"); empty: none
    Takes takes = Takes::Nothing;
    std::string value;        // placeholder of the value: "N", "FILE", "FILE..."
    std::string defaultText;  // shown as "(default: TEXT)"; empty: nothing shown
    // One line, lower case and without a full stop: what the option does and, for a number,
    // what it counts in which unit.
    std::string help;
    // Takes one value: "" for a flag, each argument in turn for Rest. Returns "" when the
    // value is taken, else what the option needs instead ("a port number from 0 to 65535"),
    // which makes the error line "option --port needs a port number from 0 to 65535, not 'x'".
    std::function<std::string(const std::string& value)> set;
};

// What parsing a command line against a table came to.
struct OptionParse {
    enum class Outcome {
        Run,         // every argument was taken
        Help,        // --help or -h: print the usage
        Version,     // --version alone
        ManOptions,  // --man-options alone: print the man page's OPTIONS section (hidden)
        Error,       // `error` says why
    };
    Outcome outcome = Outcome::Run;
    std::string error;  // one line naming the option or argument, without the program's name
};

// What a program whose command line does not lead to a run does instead.
struct OptionExit {
    int code = 0;     // 0 for help, version and man section, 2 for an error
    std::string out;  // for standard output
    std::string err;  // for standard error: one line, or nothing

    // Writes `out` and `err` to the standard streams and returns `code`.
    int emit() const;
};

// A program's options. Every table also knows --help (and -h) and --version, which behave the
// same in every program, and the hidden --man-options.
class OptionTable {
  public:
    explicit OptionTable(std::string program);

    // Adds an option. The reference is valid until the next option is added (to set `alias`).
    Option& flag(const std::string& name, const std::string& help, std::function<void()> set);
    Option& value(const std::string& name, const std::string& placeholder,
                  const std::string& defaultText, const std::string& help,
                  std::function<std::string(const std::string&)> set);
    // An option taking every argument after it; `set` is called once for each.
    Option& rest(const std::string& name, const std::string& placeholder, const std::string& help,
                 std::function<std::string(const std::string&)> set);

    // Takes each argument that is not an option ("-" counts as one). Without it such an
    // argument is an error.
    std::function<void(const std::string&)> operand;
    // The lines of --help above the options: what follows "usage: PROGRAM " (one entry per
    // way of calling the program), then the description, each line ending in "\n".
    std::vector<std::string> synopsis;
    std::string about;
    // The lines of --help below the options (the exit codes), each ending in "\n".
    std::string footer;

    // Parses argv[1 .. argc-1] in order, calling the setters of the options it meets. Stops at
    // --help or -h (Help) and at the first fault (Error). --version and --man-options must be
    // the only argument.
    OptionParse parse(int argc, const char* const* argv) const;

    // The --help text: synopsis, description, one entry per option with its default, footer.
    // Help lines are wrapped to 79 columns.
    std::string usage() const;
    // The roff source of the man page's OPTIONS section, from ".SH OPTIONS" on: one .TP
    // paragraph per option, in the order of --help.
    std::string manOptions() const;
    // What the program prints and returns for `parsed` when it is not Run (code 0 with the
    // usage, "PROGRAM VERSION" or the man section on standard output; code 2 with the line
    // "PROGRAM: ERROR" on standard error). Run gives code 0 and nothing to print.
    OptionExit exitFor(const OptionParse& parsed) const;

    const std::string& program() const { return program_; }

    // The whole of `text` as a whole number in [low, high]; false for anything else.
    static bool wholeNumber(const std::string& text, long long low, long long high, long long& out);
    // The whole of `text` as a finite number above 0 and at most `high`; false otherwise.
    static bool positiveNumber(const std::string& text, double high, double& out);

  private:
    // The program's options followed by --help and --version (without setters).
    std::vector<Option> listed() const;
    const Option* find(const std::string& name) const;

    std::string program_;
    std::vector<Option> options_;
};

}  // namespace ORVEX
