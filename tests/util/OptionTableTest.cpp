/*
 * Tests the option table from parsing to the usage text, the man page section and the exit
 * results. testTable builds a table whose setters record what they get in a Seen, and parse hands
 * it an argument list laid out like that of main. The parsing tests then compare the outcome and
 * error text or the recorded values, while the tests for printed text compare whole blocks, so a
 * change in wording or spacing shows up here.
 */
#include "util/OptionTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "util/Version.h"

namespace ORVEX {
namespace {

// What the test table sets.
struct Seen {
    bool flag = false;
    long long count = 0;
    std::string name;
    std::vector<std::string> files;
    std::vector<std::string> operands;
};

// The setters hold a reference to `seen`, so it must outlive the returned table; the tests declare
// it first.
OptionTable testTable(Seen& seen, bool operands) {
    OptionTable table("prog");
    table.flag("--flag", "a flag", [&seen] { seen.flag = true; });
    // The alias is set on what value() returns, so --many reaches the same setter as --count. The
    // "3" shows up in the usage as the default.
    table
        .value("--count", "N", "3", "how many",
               [&seen](const std::string& value) -> std::string {
                   // An empty string accepts the value. Any other text becomes the end of the
                   // message after "needs", as in "option --many needs a number from 1 to 9, not
                   // '0'".
                   return OptionTable::wholeNumber(value, 1, 9, seen.count)
                              ? ""
                              : "a number from 1 to 9";
               })
        .alias = "--many";
    table.value("--name", "TEXT", "", "a name", [&seen](const std::string& value) -> std::string {
        if (value.empty()) {
            return "a name";
        }
        seen.name = value;
        return "";
    });
    table.rest("--files", "FILE...", "files", [&seen](const std::string& file) -> std::string {
        seen.files.push_back(file);
        return "";
    });
    // Without this handler an argument that is no option is refused as unexpected; with it the
    // argument is collected.
    if (operands) {
        table.operand = [&seen](const std::string& operand) { seen.operands.push_back(operand); };
    }
    return table;
}

OptionParse parse(const OptionTable& table, std::vector<const char*> args) {
    // The parser expects the program's name in front, as in argv. `args` is a copy, so the
    // caller's list stays unchanged.
    args.insert(args.begin(), "prog");
    return table.parse(static_cast<int>(args.size()), args.data());
}

TEST(OptionTable, ParsesInOrderAndNamesTheFaultyOption) {
    using Outcome = OptionParse::Outcome;
    struct Case {
        std::vector<const char*> args;
        bool operands;
        Outcome outcome;
        std::string error;
    };
    // An error names the option as it was typed, so --many is not reported as --count. A lone "-"
    // is treated as an operand, not as an unknown option. An option that goes alone is refused
    // with the other argument quoted, whether that stands before it ('--flag') or after it
    // ('--help').
    const Case cases[] = {
        {{}, false, Outcome::Run, ""},
        {{"--count"}, false, Outcome::Error, "option --count needs a value"},
        {{"--many", "0"},
         false,
         Outcome::Error,
         "option --many needs a number from 1 to 9, not '0'"},
        {{"--count", "2x"},
         false,
         Outcome::Error,
         "option --count needs a number from 1 to 9, not '2x'"},
        {{"--name", ""}, false, Outcome::Error, "option --name needs a name"},
        {{"--bogus"}, false, Outcome::Error, "unknown option '--bogus' (try --help)"},
        {{"-"}, false, Outcome::Error, "unexpected argument '-' (try --help)"},
        {{"x"}, false, Outcome::Error, "unexpected argument 'x' (try --help)"},
        {{"x", "-"}, true, Outcome::Run, ""},
        {{"--files"}, false, Outcome::Error, "option --files needs a value"},
        // --help wins over what follows it, not over a fault before it.
        {{"--flag", "-h", "--bogus"}, false, Outcome::Help, ""},
        {{"--bogus", "--help"}, false, Outcome::Error, "unknown option '--bogus' (try --help)"},
        {{"--version"}, false, Outcome::Version, ""},
        {{"--man-options"}, false, Outcome::ManOptions, ""},
        {{"--flag", "--version"},
         false,
         Outcome::Error,
         "option --version goes alone, not with '--flag'"},
        {{"--man-options", "x"},
         true,
         Outcome::Error,
         "option --man-options goes alone, not with 'x'"},
        {{"--version", "--help"},
         false,
         Outcome::Error,
         "option --version goes alone, not with '--help'"},
    };
    for (const Case& c : cases) {
        // Fresh for each case, so nothing recorded by one case reaches the next.
        Seen seen;
        const OptionParse parsed = parse(testTable(seen, c.operands), c.args);
        EXPECT_EQ(parsed.outcome, c.outcome) << testing::PrintToString(c.args);
        EXPECT_EQ(parsed.error, c.error) << testing::PrintToString(c.args);
    }
}

TEST(OptionTable, SettersSeeTheirValues) {
    Seen seen;
    const OptionTable table = testTable(seen, true);
    // A value is taken as it is, even when it looks like an option; --files takes the rest.
    ASSERT_EQ(parse(table, {"a", "--many", "5", "--name", "--help", "--flag", "--files", "x",
                            "--count", "-"})
                  .outcome,
              OptionParse::Outcome::Run);
    EXPECT_TRUE(seen.flag);
    // Set through the alias --many. The later --count stands behind --files and is taken as a file
    // name, so the 5 stays.
    EXPECT_EQ(seen.count, 5);
    // --help is the value of --name here and does not ask for the help text.
    EXPECT_EQ(seen.name, "--help");
    EXPECT_EQ(seen.files, (std::vector<std::string>{"x", "--count", "-"}));
    EXPECT_EQ(seen.operands, (std::vector<std::string>{"a"}));
}

TEST(OptionTable, UsageAlignsWrapsAndShowsDefaults) {
    Seen seen;
    OptionTable table = testTable(seen, false);
    // The first form follows "usage: prog"; further ones get a line of their own, indented to
    // match.
    table.synopsis = {"[OPTION]...", "--files FILE..."};
    table.about = "Does things.\n";
    table.footer = "Exit codes: 0.\n";
    table.flag("--a-rather-long-option-name",
               "a help line long enough to need a second line when it is printed at the width of "
               "a terminal",
               [] {});
    // Help texts start after 23 characters: two spaces, the 19 of "--count N, --many N" and two
    // more. The long option does not fit in front of that column, so its help begins on the next
    // line. Its first help line is 23 + 56 = 79 characters long, and the word "printed" would have
    // taken it to 87.
    EXPECT_EQ(table.usage(),
              "usage: prog [OPTION]...\n"
              "       prog --files FILE...\n"
              "Does things.\n"
              "\n"
              "  --flag               a flag\n"
              "  --count N, --many N  how many (default: 3)\n"
              "  --name TEXT          a name\n"
              "  --files FILE...      files\n"
              "  --a-rather-long-option-name\n"
              "                       a help line long enough to need a second line when it is\n"
              "                       printed at the width of a terminal\n"
              "  -h, --help           print the list of options and exit\n"
              "  --version            print the program's name and version and exit; it goes\n"
              "                       alone\n"
              "\n"
              "Exit codes: 0.\n");
}

TEST(OptionTable, ManOptionsEscapeAndMarkNamesAndPlaceholders) {
    OptionTable table("prog");
    // No setter is needed, because this table is formatted and not used for parsing. The backslash
    // in the default checks the escape \e.
    table.value("--path", "DIR", "a\\b",
                "look in DIR (or in DIR's parent) before --other-option; x-y", nullptr);
    // A source line that begins with a dot would be read as a request by the man page formatter,
    // so the expected text has \& in front of it.
    table.flag("--dot",
               ".starts with a dot and goes on long enough to be split over two lines "
               "of the man page's source",
               [] {});
    const std::string man = table.manOptions();
    // Cut off before the built-in -h entry, which leaves the two options added above. Their help
    // gains a capital letter where it starts with one that has a capital, and a full stop after
    // the default. DIR is set in italics as a word of its own but left plain in "DIR's".
    EXPECT_EQ(man.substr(0, man.find(".TP\n\\fB\\-h")),
              ".SH OPTIONS\n"
              ".TP\n"
              "\\fB\\-\\-path\\fR \\fIDIR\\fR\n"
              "Look in \\fIDIR\\fR (or in DIR's parent) before \\fB\\-\\-other\\-option\\fR; "
              "x\\-y (default:\n"
              "a\\eb).\n"
              ".TP\n"
              "\\fB\\-\\-dot\\fR\n"
              "\\&.starts with a dot and goes on long enough to be split over two lines of the "
              "man page's\n"
              "source.\n");
    EXPECT_NE(man.find(".TP\n\\fB\\-h\\fR, \\fB\\-\\-help\\fR\n"), std::string::npos) << man;
    // Searched with the hyphen escaped, as the name would appear in the page. The parser accepts
    // --man-options, yet the page must not list it.
    EXPECT_EQ(man.find("man\\-options"), std::string::npos) << "hidden";
}

TEST(OptionTable, ExitsPrintWhatEveryProgramPrints) {
    Seen seen;
    const OptionTable table = testTable(seen, false);
    // The outcomes are put together by hand, so this checks the printing apart from the parsing.
    const OptionExit help = table.exitFor({OptionParse::Outcome::Help, ""});
    EXPECT_EQ(help.code, 0);
    EXPECT_EQ(help.out, table.usage());
    const OptionExit version = table.exitFor({OptionParse::Outcome::Version, ""});
    EXPECT_EQ(version.code, 0);
    EXPECT_EQ(version.out, std::string("prog ") + kVersion + "\n");
    const OptionExit error = table.exitFor({OptionParse::Outcome::Error, "option --x is bad"});
    EXPECT_EQ(error.code, 2);
    // A refusal leaves standard output empty; its message goes to standard error behind the
    // program's name.
    EXPECT_EQ(error.out, "");
    EXPECT_EQ(error.err, "prog: option --x is bad\n");
}

}  // namespace
}  // namespace ORVEX
