// The script checker on small scripts with one mistake each, on the shipped examples, and
// the line a failing statement of a running script is pointed out at.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ShellHarness.h"
#include "robotlib/OrvexModule.h"
#include "script/BuiltinCommands.h"
#include "script/ScriptCheck.h"

namespace ORVEX::script::testing {
namespace {

namespace fs = std::filesystem;

std::string findingsOf(const std::string& script) {
    const ScriptChecker checker(ORVEX::robotlib::OrvexModule::commandInfo());
    std::vector<CheckFinding> findings;
    checker.checkText("s.txt", script, findings);
    std::string text;
    for (const CheckFinding& finding : findings) {
        text += ScriptChecker::format(finding) + "\n";
        if (!finding.hint.empty()) {
            text += ScriptChecker::formatHint(finding) + "\n";
        }
    }
    return text;
}

TEST(ScriptCheck, FindsEachKindOfMistakeOnItsLine) {
    struct Case {
        const char* what;
        std::string script;
        std::string findings;
    };
    const Case cases[] = {
        {"a clean script", "begin\n  (new integer i)\n  (set i (+ (get i) 1))\n  (print (get i))\n",
         ""},
        // The missing ")" of the loop on line 3 would take lines 4 and 5 into its body.
        {"a parenthesis not closed",
         "begin\n  (new integer i)\n  (while (comp.lt (get i) 3) (set i (+ (get i) 1))\n"
         "  (print (get i))\n  (print 2)\n",
         "s.txt:3: '(' is never closed\n"},
        {"a parenthesis too many", "begin\n  (print 1))\n  (print 2)\n",
         "s.txt:2: ')' has no matching '('\n"},
        {"a quote not closed", "begin\n  (print_one_line \"half)\n  (print 2)\n",
         "s.txt:2: ')' between quotes still counts as a parenthesis inside parentheses\n"
         "s.txt:2: '\"' is not closed on its line\n"},
        {"parentheses between quotes inside parentheses",
         "begin\n  (print_one_line (string \"a (b\"))\n",
         "s.txt:2: '(' between quotes still counts as a parenthesis inside parentheses\n"
         "s.txt:2: '(' is never closed\n"},
        {"an unknown command word", "begin\n  (print 1)\n\n  (prnt 2)\n",
         "s.txt:4: unknown command 'prnt'\ns.txt:4: did you mean 'print'?\n"},
        {"an unknown command word close to nothing", "begin\n  (frobnicate 2)\n",
         "s.txt:2: unknown command 'frobnicate'\n"},
        {"a misspelt variable", "begin\n  (new integer count)\n  (print (get cuont))\n",
         "s.txt:3: variable 'cuont' is read but never created in this file (it reads as "
         "NULL)\n"},
        {"a variable set but never created",
         "begin\n  (new integer count)\n  (set conut 1)\n  (set conut 2)\n",
         "s.txt:3: variable 'conut' is set but never created in this file (setting it does "
         "nothing)\n"},
        {"arrays and their elements",
         "begin\n  (new array a integer 3)\n  (print (get a.size))\n"
         "  (print (get (index a 1)))\n",
         ""},
        {"robot commands with too few and too many arguments",
         "begin\n  (orvex::add_robot bob)\n  (orvex::move_command bob 1 2)\n"
         "  (orvex::add_sensor bob IR360 t 1.0 0.0)\n  (orvex::add_sensor bob LINE f 0.1 0.0 )\n",
         "s.txt:2: orvex::add_robot takes 2 arguments, not 1 (orvex::add_robot ROBOT TYPE)\n"
         "s.txt:3: orvex::move_command takes 2 arguments, not 3 (orvex::move_command ROBOT "
         "CODE)\n"
         "s.txt:4: orvex::add_sensor takes 6 arguments, not 5 (orvex::add_sensor ROBOT "
         "IR|IR360|PROXIMITY|LINE|LIGHT SENSOR ...)\n"},
        // Literals are judged by the kinds the library gives its arguments; the kinds of
        // add_sensor's numbers follow from the sensor kind.
        {"literal arguments of the wrong kind",
         "begin\n  (orvex::add_sensor bob IR front 0.35 0)\n"
         "  (orvex::add_sensor bob IR360 s 1 0.0 1.0)\n  (orvex::move_command bob 1.0)\n"
         "  (orvex::set_drive bob speed 0)\n  (orvex::event::get e x)\n"
         "  (orvex::add_robot 7 1)\n  (orvex::connect 127.0.0.1 50010.0)\n",
         "s.txt:2: orvex::add_sensor: argument 5 (ANGLE) must be a Double: write 0.0, not 0\n"
         "s.txt:3: orvex::add_sensor: argument 4 (RANGE) must be a Double: write 1.0, not 1\n"
         "s.txt:3: orvex::add_sensor: argument 6 (SWEEPING) must be an Integer: write 1, not 1.0\n"
         "s.txt:4: orvex::move_command: argument 2 (CODE) must be an Integer: write 1, not 1.0\n"
         "s.txt:5: orvex::set_drive: argument 2 (FORWARD) must be a number, not the word "
         "'speed' (for a variable write (get speed))\n"
         "s.txt:6: orvex::event::get: argument 1 (EVENT) must be a library value, not the word "
         "'e' (for a variable write (get e))\n"
         "s.txt:7: orvex::add_robot: argument 1 (ROBOT) must be a String, not an Integer\n"
         "s.txt:8: orvex::connect: argument 2 (PORT) must be an Integer: write 50010, not "
         "50010.0\n"},
        // Numbers either way where the command takes both, placeholders, statements (their
        // value is known only when they run) and an unknown sensor kind.
        {"arguments of the right kind",
         "begin\n  (orvex::connect 0)\n  (orvex::add_sensor bob PROXIMITY p 1.0 4)\n"
         "  (orvex::add_sensor bob IR f (get r) (integer 0))\n  (orvex::wait 2)\n"
         "  (orvex::set_drive bob 0 0.5)\n  (orvex::say bob 3)\n  (orvex::time 0)\n"
         "  (orvex::add_sensor bob LASER f 1 2)\n  (new double r)\n",
         ""},
        // Raw arguments and comments are not statements.
        {"comments and raw texts",
         "begin\n  (nop (frobnicate) (get nothing))\n"
         "  (print_one_line (string \"zap, get x\"))\n",
         ""},
        {"a whole file on one line with tabs", "begin\t(new integer x)\t(print (get y))\t(foo 1)\n",
         "s.txt:1: unknown command 'foo'\n"
         "s.txt:1: variable 'y' is read but never created in this file (it reads as NULL)\n"},
        // With a module loaded, its words cannot be known.
        {"words of a loaded module", "begin\n  (load_module Other)\n  (other::go 1)\n", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(findingsOf(c.script), c.findings) << c.what;
    }
}

// Where a "(" is never closed or a ")" is extra, by the lines' indentation: pairing by the
// text alone would name the outermost statement left open (line 9 in the first script) or
// the line where closing runs out (line 10 in the second).
TEST(ScriptCheck, ParenthesesThatDoNotPairUpAreFoundWhereTheLayoutPutsThem) {
    struct Case {
        const char* what;
        std::string script;
        std::string findings;
    };
    const std::string head =
        "begin\n    (new integer i)\n    (new integer total)\n    (nop Counts to 5)\n"
        "    (while (comp.lt (get i) 5)\n        (set i (+ (get i) 1))\n"
        "        (set total (+ (get total) (get i))))\n    (print (get total))\n";
    const Case cases[] = {
        {"a ')' missing on line 11",
         head + "    (if (comp.gt (get total) 10)\n        (begin\n"
                "            (print_one_line (string \"big\")\n            (print_new_line 0))\n"
                "        (print 0))\n    (print 1)\n",
         "s.txt:11: '(' is never closed\n"},
        {"a ')' too many on line 9",
         "begin\n    (new integer i)\n    (while (comp.lt (get i) 5)\n"
         "        (set i (+ (get i) 1))\n        (print (get i)))\n    (if (get i)\n"
         "        (begin\n            (print 1)\n            (print 2)))\n"
         "        (print 3))\n    (print 4)\n",
         "s.txt:9: ')' has no matching '('\n"},
        {"a closing line of its own, TABs, then a ')' missing on line 6",
         "begin\n    (while (get i)\n        (print 1)\n    )\n\t(if (get i)\n"
         "\t\t(begin (print 2)\n\t\t\t(print 3)\n\t\t(print 4))\n",
         "s.txt:6: '(' is never closed\n"},
        // Remarks whose lines go back to the left would make the layout find more than the
        // text does, so the text decides.
        {"a layout of the author's own",
         "begin\n    (nop a remark\n    that goes on)\n    (print (get i)\n",
         "s.txt:4: '(' is never closed\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(findingsOf(c.script), c.findings) << c.what;
    }
}

TEST(ScriptCheck, VariablesOfFilesItRunsCountAsCreated) {
    const fs::path directory = fs::temp_directory_path() / "orvex-check-include";
    fs::create_directories(directory);
    std::ofstream(directory / "defs.txt") << "begin (new integer shared)\n";
    std::ofstream(directory / "main.txt")
        << "begin\n  (file defs.txt)\n  (print (get shared))\n  (print (get other))\n";
    const ScriptChecker checker(ORVEX::robotlib::OrvexModule::commandInfo());
    std::vector<CheckFinding> findings;
    checker.checkFile((directory / "main.txt").string(), findings);
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_EQ(findings[0].line, 4);
    EXPECT_NE(findings[0].message.find("'other'"), std::string::npos);

    findings.clear();
    checker.checkFile((directory / "missing.txt").string(), findings);
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_EQ(ScriptChecker::format(findings[0]),
              (directory / "missing.txt").string() + ": cannot be read");
    fs::remove_all(directory);
}

TEST(ScriptCheck, SaysNothingAboutTheShippedExamples) {
    const ScriptChecker checker(ORVEX::robotlib::OrvexModule::commandInfo());
    int files = 0;
    for (const auto& entry : fs::directory_iterator(std::string(ORVEX_SOURCE_DIR) + "/examples")) {
        if (entry.path().extension() != ".txt") {
            continue;
        }
        std::vector<CheckFinding> findings;
        checker.checkFile(entry.path().string(), findings);
        for (const CheckFinding& finding : findings) {
            ADD_FAILURE() << ScriptChecker::format(finding);
        }
        ++files;
    }
    EXPECT_GE(files, 8);
}

// Runs the interpreter program with `args` in `directory`; returns its exit code and leaves
// in `output` what it wrote to the streams `streams` sends down the pipe ("2>&1": both,
// "2>/dev/null": standard output, "2>&1 >/dev/null": standard error).
int runInterpreter(const fs::path& directory, const std::string& args, std::string& output,
                   const std::string& streams = "2>&1") {
    FILE* pipe = ::popen(("cd '" + directory.string() + "' && '" + ORVEX_INTERPRETER_PATH + "' " +
                          args + " " + streams)
                             .c_str(),
                         "r");
    char buffer[4096];
    size_t n;
    output.clear();
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        output.append(buffer, n);
    }
    const int status = ::pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The program: findings on standard output, their hints on standard error, exit code 1; 0
// for a clean file.
TEST(ScriptCheck, ProgramOptionReportsAndSetsTheExitCode) {
    const fs::path directory = fs::temp_directory_path() / "orvex-check-program";
    fs::create_directories(directory);
    std::ofstream(directory / "bad.txt") << "begin\n  (prnt 1)\n";
    std::ofstream(directory / "good.txt") << "begin\n  (print 1)\n";
    auto run = [&](const std::string& args, std::string& output,
                   const std::string& streams = "2>&1") {
        return runInterpreter(directory, args, output, streams);
    };
    std::string output;
    EXPECT_EQ(run("--check bad.txt good.txt", output, "2>/dev/null"), 1);
    EXPECT_EQ(output, "bad.txt:2: unknown command 'prnt'\n");
    EXPECT_EQ(run("--check bad.txt good.txt", output, "2>&1 >/dev/null"), 1);
    EXPECT_EQ(output, "bad.txt:2: did you mean 'print'?\n");
    EXPECT_EQ(run("--check good.txt", output), 0);
    EXPECT_EQ(output, "");
    EXPECT_EQ(run("--check", output), 2);
    fs::remove_all(directory);
}

// --run FILE: exit code 1 when the script could not be opened or an error stopped it, with
// standard output exactly as the line "file FILE" prints it.
TEST(RunOption, ExitCodeTellsWhetherTheScriptFailed) {
    const fs::path directory = fs::temp_directory_path() / "orvex-run-program";
    fs::create_directories(directory);
    std::ofstream(directory / "fine.txt") << "begin\n  (prnt 1)\n  (print 2)\n";
    std::ofstream(directory / "divides.txt") << "begin\n  (print 1)\n  (/ 1 0)\n  (print 2)\n";
    struct Case {
        std::string args;
        int status;
        std::string printed;
    };
    const Case cases[] = {
        {"--run fine.txt", 0,
         "Syntax error 'prnt 1'\nInteger (vesk::interpreter)temp = 2\nNULL\n\n"},
        {"--run divides.txt", 1,
         "Integer (vesk::interpreter)temp = 1\nError: Division by zero.\nNULL\n\n"},
        {"--run nosuch.txt", 1, "Cannot open file 'nosuch.txt'\nNULL\n\n"},
        {"--run", 2, ""},
    };
    for (const Case& c : cases) {
        std::string output;
        EXPECT_EQ(runInterpreter(directory, c.args, output, "2>/dev/null"), c.status) << c.args;
        EXPECT_EQ(output, c.printed) << c.args;
    }
    fs::remove_all(directory);
}

// A statement of a script file that fails is pointed out on the error output with the file,
// its line and its first 60 characters; what the shell prints stays as it was.
TEST(ErrorLocation, FailingStatementsOfScriptFilesPointAtTheirLine) {
    const fs::path directory = fs::temp_directory_path() / "orvex-error-lines";
    fs::create_directories(directory);
    const std::string longCall = "(frobnicate " + std::string(70, 'x') + ")";
    std::ofstream(directory / "inner.txt") << "begin\n\n  (get 5)\n";
    std::ofstream(directory / "main.txt")
        << "begin\n\t(new integer i)\n\t(if (get i)\n\t\t(print 1)\n\t\t(get 7))\n";
    std::ofstream(directory / "messages.txt")
        << "begin\n  (print 1)\n  (prnt 2)\n  (while (string x) nop)\n  " << longCall
        << "\n  (file nosuch.txt)\n  (file inner.txt)\n";
    struct Case {
        std::string line;
        std::string errors;
        std::string printed;
    };
    const std::string d = directory.string() + "/";
    const std::string getStringError =
        "Error: getString error - type is NULL or not string\nNULL\n\n";
    const Case cases[] = {
        {"file main.txt", d + "main.txt:5: get 7\n", getStringError},
        {"file messages.txt",
         d + "messages.txt:3: prnt 2\n" + d + "messages.txt:3: did you mean 'print'?\n" + d +
             "messages.txt:4: while (string x) nop\n" + d +
             "messages.txt:5: " + longCall.substr(1, 60) + "\n" + d +
             "messages.txt:6: file nosuch.txt\n" + d + "inner.txt:3: get 5\n",
         "Integer (vesk::interpreter)temp = 1\nSyntax error 'prnt 2'\n"
         "Syntax error; condition of while loop not integer\nSyntax error '" +
             longCall.substr(1, longCall.size() - 2) + "'\nCannot open file 'nosuch.txt'\n" +
             getStringError},
        // Typed at the shell, nothing comes from a file: only the hint is written.
        {"get 5", "", getStringError},
        {"prnt 1", "did you mean 'print'?\n", "Syntax error 'prnt 1'\nNULL\n\n"},
    };
    for (const Case& c : cases) {
        ShellHarness shell;
        std::ostringstream errors;
        shell.interpreter().setErrorOutput(errors);
        shell.interpreter().searchPaths.push_back(directory.string());
        EXPECT_EQ(shell.runLine(c.line), c.printed) << c.line;
        EXPECT_EQ(errors.str(), c.errors) << c.line;
    }
    fs::remove_all(directory);
}

// A report that repeats at one place in a run (a loop) is written once and counted; the count
// comes before the report of a new place and at the end of the run. Standard output keeps
// every message.
TEST(ErrorLocation, RepeatedReportsAreWrittenOnceAndCounted) {
    const fs::path directory = fs::temp_directory_path() / "orvex-error-repeats";
    fs::create_directories(directory);
    const std::string d = directory.string() + "/";
    std::ofstream(directory / "loop.txt")
        << "begin\n  (new integer i)\n  (while (comp.lt (get i) 3000)\n"
           "    (set i (+ (get i) 1))\n    (prnt (get i)))\n  (frobnicate 1)\n";
    std::ofstream(directory / "two.txt")
        << "begin\n  (new integer i)\n  (while (comp.lt (get i) 3)\n    (set i (+ (get i) 1))\n"
           "    (frobnicate 1)\n    (file nosuch.txt))\n";
    std::ofstream(directory / "once.txt") << "begin\n  (frobnicate 1)\n  (frobnicate 2)\n";
    struct Case {
        std::vector<std::string> lines;
        std::string errors;
        int messages;  // lines of standard output with the messages of the failures
    };
    const Case cases[] = {
        {{"file loop.txt"},
         d + "loop.txt:5: prnt (get i)\n" + d + "loop.txt:5: did you mean 'print'?\n" + d +
             "loop.txt:5: prnt (get i) (repeated 2999 more times)\n" + d +
             "loop.txt:6: frobnicate 1\n",
         3001},
        // Two places that take turns: each once, the counts at the end in their order.
        {{"file two.txt"},
         d + "two.txt:5: frobnicate 1\n" + d + "two.txt:6: file nosuch.txt\n" + d +
             "two.txt:5: frobnicate 1 (repeated 2 more times)\n" + d +
             "two.txt:6: file nosuch.txt (repeated 2 more times)\n",
         6},
        // Different statements on different lines are no repeats; a new run reports again.
        {{"file once.txt", "file once.txt"},
         d + "once.txt:2: frobnicate 1\n" + d + "once.txt:3: frobnicate 2\n" + d +
             "once.txt:2: frobnicate 1\n" + d + "once.txt:3: frobnicate 2\n",
         4},
        // Typed at the shell: the hint once, and no count without a place to name.
        {{"global (new integer n)", "while (comp.lt (get n) 5) (set n (+ (get n) 1)) (gte n)"},
         "did you mean 'get'?\n",
         5},
    };
    for (const Case& c : cases) {
        ShellHarness shell;
        std::ostringstream errors;
        shell.interpreter().setErrorOutput(errors);
        shell.interpreter().searchPaths.push_back(directory.string());
        std::istringstream printed(shell.run(c.lines));
        int messages = 0;
        for (std::string line; std::getline(printed, line);) {
            messages += line.rfind("Syntax error", 0) == 0 || line.rfind("Cannot open", 0) == 0;
        }
        EXPECT_EQ(errors.str(), c.errors) << c.lines.back();
        EXPECT_EQ(messages, c.messages) << c.lines.back();
    }
    fs::remove_all(directory);
}

// "!help" in the program: one line for every keyword, robot command and shell command.
TEST(Help, ListsEveryCommandOnALineOfItsOwn) {
    for (const CommandInfo& info : BuiltinCommands::info()) {
        EXPECT_NE(BuiltinCommands::find(info.word), nullptr) << info.word;
    }
    FILE* pipe =
        ::popen(("echo '!help' | '" + std::string(ORVEX_INTERPRETER_PATH) + "'").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        output.append(buffer, n);
    }
    ::pclose(pipe);
    std::vector<std::string> words;
    for (const CommandInfo& info : BuiltinCommands::info()) {
        words.push_back(info.usage);
    }
    for (const CommandInfo& info : ORVEX::robotlib::OrvexModule::commandInfo()) {
        words.push_back(info.usage);
    }
    for (const char* shellCommand : {"!help", "!store", "!clear", "!path", "!exit"}) {
        words.push_back(shellCommand);
    }
    for (const std::string& usage : words) {
        EXPECT_NE(output.find("\n  " + usage + " "), std::string::npos) << usage;
    }
    // Every keyword the interpreter knows is listed.
    EXPECT_EQ(BuiltinCommands::info().size(), 35u);
    EXPECT_EQ(output.substr(output.size() - 2 - 8), "\n\nORVEX > ");
}

}  // namespace
}  // namespace ORVEX::script::testing
