/*
 * Holds a program's command-line options and turns that one table into argument parsing, --help
 * text and a man page section. flag, value and rest fill options_; parse then walks the arguments,
 * looks up each option and calls its setter. exitFor turns the outcome into output text and an
 * exit code, and emit writes the text. usage and manOptions both go through listed, namesOf and
 * helpOf, so the two show the same options, names and defaults. Options must be registered before
 * parse, usage or manOptions is called.
 */
#include "util/OptionTable.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "util/Version.h"

namespace ORVEX {

namespace {

constexpr size_t kHelpColumn = 23;  // where the help lines of --help begin
constexpr size_t kWidth = 79;
constexpr size_t kManSourceWidth = 90;  // longest source line of the man page's option text

const char* const kHelp = "--help";
const char* const kVersionOption = "--version";
const char* const kManOptions = "--man-options";

// True for "-h", "--port" and "--", not for "-" or "-5", so a negative number in a help text keeps
// the normal font. The cast is needed because isalpha is undefined for negative char values.
bool isOptionWord(const std::string& word) {
    return word.size() > 1 && word[0] == '-' &&
           (word[1] == '-' || std::isalpha(static_cast<unsigned char>(word[1])));
}

// "--port N", "-h, --help", "--wall-limit S, --for S": the names of `option` as --help and the
// man page list them, a short alias first.
std::vector<std::string> namesOf(const Option& option) {
    std::vector<std::string> names;
    auto add = [&](const std::string& name) {
        names.push_back(option.value.empty() ? name : name + " " + option.value);
    };
    const bool shortAlias = option.alias.size() == 2;
    if (shortAlias) {
        add(option.alias);
    }
    add(option.name);
    if (!option.alias.empty() && !shortAlias) {
        add(option.alias);
    }
    return names;
}

// The help of `option` with its default.
std::string helpOf(const Option& option) {
    return option.defaultText.empty() ? option.help
                                      : option.help + " (default: " + option.defaultText + ")";
}

// Splits `text` at spaces.
std::vector<std::string> wordsOf(const std::string& text) {
    std::vector<std::string> words;
    size_t begin = 0;
    while (begin < text.size()) {
        const size_t end = text.find(' ', begin);
        const size_t stop = end == std::string::npos ? text.size() : end;
        // Adjacent spaces give no empty word between them.
        if (stop > begin) {
            words.push_back(text.substr(begin, stop - begin));
        }
        begin = stop + 1;
    }
    return words;
}

// Text for roff: backslashes and minus signs escaped.
std::string roffEscape(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '\\') {
            out += "\\e";
        } else if (c == '-') {
            // A bare "-" may be set as a hyphen; the escaped one stays a minus sign that can be
            // copied into a shell.
            out += "\\-";
        } else {
            out += c;
        }
    }
    return out;
}

// One word of a help line for the man page: option names bold, the option's placeholder
// italic, any brackets and punctuation around them upright.
std::string manWord(const std::string& word, const std::string& placeholder) {
    // Opening and closing marks are peeled off first, so that "(--port)," is recognised as
    // "--port" and only that part turns bold.
    size_t begin = 0;
    while (begin < word.size() && (word[begin] == '(' || word[begin] == '\'')) {
        ++begin;
    }
    size_t end = word.size();
    while (end > begin && std::string(".,;:)'").find(word[end - 1]) != std::string::npos) {
        --end;
    }
    const std::string core = word.substr(begin, end - begin);
    const char* font = isOptionWord(core)                            ? "\\fB"
                       : !placeholder.empty() && core == placeholder ? "\\fI"
                                                                     : nullptr;
    if (font == nullptr) {
        return roffEscape(word);
    }
    return roffEscape(word.substr(0, begin)) + font + roffEscape(core) + "\\fR" +
           roffEscape(word.substr(end));
}

// A line of roff text that the formatter cannot take for a request (a line that starts with a
// dot or a quote would be one).
std::string requestSafe(const std::string& line) {
    return !line.empty() && (line[0] == '.' || line[0] == '\'') ? "\\&" + line : line;
}

}  // namespace

int OptionExit::emit() const {
    std::fputs(out.c_str(), stdout);
    // Flushed before stderr is written, so the two keep their order when both go to the same
    // place.
    std::fflush(stdout);
    std::fputs(err.c_str(), stderr);
    return code;
}

OptionTable::OptionTable(std::string program) : program_(std::move(program)) {}

// The setter takes no argument, so it is wrapped to fit the signature shared by all options; the
// empty string returned means accepted. The reference, as in value and rest, lets the caller
// complete the entry, for example with an alias. It holds only until the next option is added,
// since options_ may then move its elements.
Option& OptionTable::flag(const std::string& name, const std::string& help,
                          std::function<void()> set) {
    Option option;
    option.name = name;
    option.help = help;
    option.set = [set = std::move(set)](const std::string&) {
        set();
        return std::string();
    };
    options_.push_back(std::move(option));
    return options_.back();
}

// set gets the typed text and returns an empty string to accept it, or else a phrase for what it
// wants, which parse puts after "needs" in its message.
Option& OptionTable::value(const std::string& name, const std::string& placeholder,
                           const std::string& defaultText, const std::string& help,
                           std::function<std::string(const std::string&)> set) {
    options_.push_back(
        {name, "", Option::Takes::Value, placeholder, defaultText, help, std::move(set)});
    return options_.back();
}

// Takes all remaining arguments; the setter runs once for each until it refuses one.
Option& OptionTable::rest(const std::string& name, const std::string& placeholder,
                          const std::string& help,
                          std::function<std::string(const std::string&)> set) {
    options_.push_back({name, "", Option::Takes::Rest, placeholder, "", help, std::move(set)});
    return options_.back();
}

// --help and --version are added to a copy for display only: they have no setter, and parse
// handles them before it calls find. --man-options is recognised by parse but not listed here.
std::vector<Option> OptionTable::listed() const {
    std::vector<Option> all = options_;
    Option help;
    help.name = kHelp;
    help.alias = "-h";
    help.help = "print the list of options and exit";
    all.push_back(help);
    Option version;
    version.name = kVersionOption;
    version.help = "print the program's name and version and exit; it goes alone";
    all.push_back(version);
    return all;
}

const Option* OptionTable::find(const std::string& name) const {
    for (const Option& option : options_) {
        if (option.name == name || (!option.alias.empty() && option.alias == name)) {
            return &option;
        }
    }
    return nullptr;
}

// Works from left to right and calls setters as it goes, so options before an error or a --help
// have already taken effect when it returns. The built-in options are tested before the table, so
// an entry of the same name would not be reached.
OptionParse OptionTable::parse(int argc, const char* const* argv) const {
    OptionParse result;
    auto fail = [&result](std::string error) {
        result.outcome = OptionParse::Outcome::Error;
        result.error = std::move(error);
        return result;
    };
    // Hands `value` to `option`; false (with the error) when it is refused.
    auto take = [&](const Option& option, const std::string& typed, const std::string& value) {
        const std::string needs = option.set(value);
        if (needs.empty()) {
            return true;
        }
        fail("option " + typed + " needs " + needs +
             (value.empty() ? "" : ", not '" + value + "'"));
        return false;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == kHelp || arg == "-h") {
            result.outcome = OptionParse::Outcome::Help;
            return result;
        }
        if (arg == kVersionOption || arg == kManOptions) {
            if (argc != 2) {
                // Names another argument for the message: the second when this one comes first,
                // else the first.
                const std::string other = argv[i == 1 ? 2 : 1];
                return fail("option " + arg + " goes alone, not with '" + other + "'");
            }
            result.outcome = arg == kVersionOption ? OptionParse::Outcome::Version
                                                   : OptionParse::Outcome::ManOptions;
            return result;
        }
        // A lone "-" and an empty argument count as operands, not as options.
        if (arg.size() < 2 || arg[0] != '-') {
            if (!operand) {
                return fail("unexpected argument '" + arg + "' (try --help)");
            }
            operand(arg);
            continue;
        }
        const Option* option = find(arg);
        if (option == nullptr) {
            return fail("unknown option '" + arg + "' (try --help)");
        }
        if (option->takes == Option::Takes::Nothing) {
            option->set("");
            continue;
        }
        // Covers rest options as well: they need at least one value.
        if (i + 1 >= argc) {
            return fail("option " + arg + " needs a value");
        }
        if (option->takes == Option::Takes::Value) {
            // The next argument is taken as it stands, even with a leading "-", so "--offset -5"
            // can work and "--port --help" hands "--help" to the setter.
            if (!take(*option, arg, argv[++i])) {
                return result;
            }
            continue;
        }
        // Everything left belongs to this option, --help included; i ends at the last argument,
        // which also ends the outer loop.
        while (i + 1 < argc) {
            if (!take(*option, arg, argv[++i])) {
                return result;
            }
        }
    }
    return result;
}

std::string OptionTable::usage() const {
    std::string text;
    for (size_t i = 0; i < synopsis.size(); ++i) {
        text += (i == 0 ? "usage: " : "       ") + program_ +
                (synopsis[i].empty() ? "" : " " + synopsis[i]) + "\n";
    }
    text += about;
    text += "\n";
    for (const Option& option : listed()) {
        std::string names;
        for (const std::string& name : namesOf(option)) {
            names += (names.empty() ? "" : ", ") + name;
        }
        std::string line = "  " + names;
        // Two spaces of indent and two of gap leave 19 characters for the names; longer ones get
        // their own line and the help starts below.
        if (line.size() + 2 > kHelpColumn) {
            text += line + "\n";
            line.clear();
        }
        line.resize(kHelpColumn, ' ');
        bool lineEmpty = true;  // no help word on `line` yet
        for (const std::string& word : wordsOf(helpOf(option))) {
            // The first word on a line is placed whatever its length; later ones move down when
            // the line would pass 79 characters.
            if (!lineEmpty && line.size() + 1 + word.size() > kWidth) {
                text += line + "\n";
                line.assign(kHelpColumn, ' ');
                lineEmpty = true;
            }
            line += (lineEmpty ? "" : " ") + word;
            lineEmpty = false;
        }
        text += line + "\n";
    }
    if (!footer.empty()) {
        text += "\n" + footer;
    }
    return text;
}

std::string OptionTable::manOptions() const {
    std::string text = ".SH OPTIONS\n";
    for (const Option& option : listed()) {
        text += ".TP\n";
        std::string label;
        for (const std::string& name : namesOf(option)) {
            // namesOf joins name and placeholder with a space, so "--port N" is cut into a bold
            // "--port" and an italic "N". Without a space, substr returns the whole name.
            const size_t space = name.find(' ');
            label += label.empty() ? "" : ", ";
            label += "\\fB" + roffEscape(name.substr(0, space)) + "\\fR";
            if (space != std::string::npos) {
                label += " \\fI" + roffEscape(name.substr(space + 1)) + "\\fR";
            }
        }
        text += label + "\n";
        std::string help = helpOf(option);
        if (!help.empty()) {
            help[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(help[0])));
            if (help.back() != '.') {
                help += '.';
            }
        }
        // The text is filled by the formatter; its source lines are kept short for diffs.
        std::string line;
        for (const std::string& word : wordsOf(help)) {
            const std::string roff = manWord(word, option.value);
            if (!line.empty() && line.size() + 1 + roff.size() > kManSourceWidth) {
                // The guard is applied to finished lines, since wrapping decides which word comes
                // first.
                text += requestSafe(line) + "\n";
                line.clear();
            }
            line += (line.empty() ? "" : " ") + roff;
        }
        text += requestSafe(line) + "\n";
    }
    return text;
}

// Help, version and option text go to stdout with code 0, an error to stderr with code 2. Run also
// gives code 0, with no text, so the caller has to look at the outcome to tell whether to go on.
OptionExit OptionTable::exitFor(const OptionParse& parsed) const {
    switch (parsed.outcome) {
        case OptionParse::Outcome::Help:
            return {0, usage(), ""};
        case OptionParse::Outcome::Version:
            return {0, program_ + " " + kVersion + "\n", ""};
        case OptionParse::Outcome::ManOptions:
            return {0, manOptions(), ""};
        case OptionParse::Outcome::Run:
            return {0, "", ""};
        case OptionParse::Outcome::Error:
            break;
    }
    return {2, "", program_ + ": " + parsed.error + "\n"};
}

// Accepts a decimal number from low to high, both included, that fills text to its end; out is
// left alone on refusal. With bounds 1 and 100, "100" passes while "101", "12x" and "" do not.
bool OptionTable::wholeNumber(const std::string& text, long long low, long long high,
                              long long& out) {
    if (text.empty()) {
        return false;
    }
    // strtoll reports overflow through errno but does not reset it on success, so an old error
    // would reject a good number.
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || value < low || value > high) {
        return false;
    }
    out = value;
    return true;
}

// Works like wholeNumber for the range above 0 up to and including high.
bool OptionTable::positiveNumber(const std::string& text, double high, double& out) {
    if (text.empty()) {
        return false;
    }
    errno = 0;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // The isfinite test is what stops "nan", for which both comparisons are false.
    if (errno != 0 || *end != '\0' || !std::isfinite(value) || value <= 0 || value > high) {
        return false;
    }
    out = value;
    return true;
}

}  // namespace ORVEX
