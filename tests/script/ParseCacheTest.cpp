// Statements run from cached splits must behave exactly as statements split as they run.
// A beforeStatement hook turns the cache off, so the same lines run both ways and must
// write the same text.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/script/ShellHarness.h"

namespace ORVEX::script::testing {
namespace {

// `depth` nested additions around `innermost`.
std::string nested(int depth, const std::string& innermost) {
    std::string text;
    for (int i = 0; i < depth; ++i) {
        text += "(+ 1 ";
    }
    return "begin " + text + innermost + std::string(static_cast<size_t>(depth), ')');
}

// A statement longer than any kept split, with short ones inside it.
std::string longStatement() {
    std::string text = "begin (new integer total)";
    for (int i = 0; text.size() <= ParseCache::kMaxText; ++i) {
        text += " (set total (+ (get total) " + std::to_string(i) + "))";
    }
    return text + " (get total)";
}

// Runs `lines` with a fresh shell each way and returns {cached, split as run}.
std::pair<std::string, std::string> bothWays(const std::vector<std::string>& lines,
                                             const std::string& input) {
    ShellHarness cached(input);
    ShellHarness plain(input);
    plain.interpreter().beforeStatement = [](ORVEX::Tokenizer&) {};
    return {cached.run(lines), plain.run(lines)};
}

TEST(ParseCache, StatementsBehaveAsWhenSplitAsTheyRun) {
    struct Program {
        Program(std::vector<std::string> shellLines, std::string typed = "")
            : lines(std::move(shellLines)), input(std::move(typed)) {}
        std::vector<std::string> lines;
        std::string input;  // for user.input
    };
    const Program programs[] = {
        {{"print 1", "+ 1 2.5", "- 7", "* 3 (string x)", "/ 7 2", "/ 1 0", "/ 1.0 0"}},
        {{"new integer x", "get x", "global (new integer x)", "set x 5", "get x", "print (get x)",
          "set x (string five)", "get x", "!store", "!clear", "get x"}},
        {{"begin (new integer i) (while (comp.lt (get i) 3) (print (get i)) (set i (+ (get i) "
          "1)))",
          "while 1 (begin (print 1) break)",
          "begin (new integer i) (while (< (get i) 5) (set i "
          "(+ (get i) 1)) (if (== (get i) 2) continue) (print (get i)))",
          "while (string no) (print 1)", "while 1.5 x"}},
        {{"if 0 (print 1)", "if 1 a b", "if 1.5 a b", "case 2 1 a 2 b default c",
          "case 9 1 a default c", "case 9 1 a", "case 1 1", "cond 0 a 1 b", "cond 0 a 0",
          "cond (string s) a", "nop", "NOP x", "nop"}},
        {{"begin (new array a integer 3) (set (index a 1) 7) (print (get (index a 1))) (get "
          "a.size)",
          "index a 1 (string s) (string) (string \" x\")", "index a 1.5", "new array b double 0",
          "new array c string 2"}},
        {{"get nothing", "print (get nothing)", "set nothing 1", "print_one_line (get nothing)",
          "print_new_line", "print_new_line ", "print_new_line x", "comp.eq (get no) (get no)",
          "not (get no)", "and 1 (get no)", "or 1 2 ", "and 3 6", "not 0", "not x"}},
        {{"global (new integer (user.input string))", "new integer (user.input string)",
          "user.input integer", "user.input nothing", "!store"},
         "(vesk::interpreter)temp\nabc\n42\n"},
        {{"print \"a b\" ", "print \"a (b\"", "print (\"x y\")", "print a\tb", "print (a\tb)",
          "print a  b", "print ,", "print (x (y z))", "print (unclosed", "print unmatched)",
          "no_such_command 1 2", "integer 12abc", "double 2.5x", "string (a b)"}},
        {{longStatement(), nested(900, "(get nothing)"), nested(997, "(get nothing)"),
          nested(998, "(get nothing)"), nested(999, "(get nothing)"), nested(997, "0"),
          nested(998, "0"), nested(999, "0"), "begin (new integer n) " + nested(997, "(get n)"),
          "+ 1 2"}},
        {{"path " + std::string(ORVEX_SOURCE_DIR) + "/tests/script/sessions/scripts",
          "global (file count.txt)", "!store", "print (get total)", "file no_such_file.txt",
          "begin (new integer k) (while (< (get k) 3) (file count.txt) (set k (+ (get k) 1)))",
          "print (get total)"}},
    };
    for (const Program& program : programs) {
        const auto [cached, plain] = bothWays(program.lines, program.input);
        EXPECT_EQ(cached, plain) << program.lines.front();
    }
}

TEST(ParseCache, ForgettingEverythingKeepsResults) {
    // Enough distinct statements, each kept, to pass the cache's budget
    // several times; each must still give its own value, and a statement run before the
    // cache was emptied runs as before.
    ShellHarness shell;
    ASSERT_EQ(shell.runLine("+ 2 3"), "Integer (vesk::interpreter)temp = 5\n\n");
    const std::string padding(200, 'p');
    for (int i = 0; i < 60000; ++i) {
        const std::string line = "begin (string " + padding + ") (+ " + std::to_string(i) + " 1)";
        const std::string expected =
            "Integer (vesk::interpreter)temp = " + std::to_string(i + 1) + "\n\n";
        ASSERT_EQ(shell.runLine(line), expected) << i;
    }
    EXPECT_EQ(shell.runLine("+ 2 3"), "Integer (vesk::interpreter)temp = 5\n\n");
}

// A subclass that counts the statements its execute sees.
class CountingInterpreter : public ScriptInterpreter {
  public:
    using ScriptInterpreter::ScriptInterpreter;
    void execute(const std::string& text, StateList& parent, Object& result,
                 const LibraryList& libraries, bool global, bool newScope) override {
        ++statements;
        ScriptInterpreter::execute(text, parent, result, libraries, global, newScope);
    }
    int statements = 0;
};

TEST(ParseCache, ASubclassSeesEveryNestedStatement) {
    std::ostringstream out;
    Console console(-1);
    CountingInterpreter interpreter(out, console);
    Object result;
    const LibraryList libraries;
    // The statement, then "+ (get i) 1"'s arguments... : every text is run through execute.
    interpreter.execute("begin (new integer i) (set i (+ (get i) 1)) (get i)", interpreter.globals,
                        result, libraries, false, true);
    EXPECT_EQ(result.getInteger(), 1);
    // begin; new integer i; integer; i; set i (...); i; + (get i) 1; get i; i; 1; get i; i
    EXPECT_EQ(interpreter.statements, 12);
}

}  // namespace
}  // namespace ORVEX::script::testing
