// Statement execution: scopes, control forms, variables, script files and nesting limits.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "ShellHarness.h"

namespace ORVEX::script::testing {
namespace {

#define TMP "(vesk::interpreter)temp"

TEST(Execution, ScopeRules) {
    expectOutputs({
        // "begin" declarations are visible to its later statements.
        {{"begin (new integer i) (while (comp.lt (get i) 3) (print (get i)) (set i (+ (get i) "
          "1)))"},
         "Integer i = 0\nInteger i = 1\nInteger i = 2\nNULL\n\n"},
        // An inner declaration hides the outer one for "get"; "set" reaches both.
        {{"global (new integer x)", "set x 1", "begin (new integer x) (print (get x)) (set x 5)",
          "get x"},
         "NULL\n\nNULL\n\nInteger x = 0\nNULL\n\nInteger x = 5\n\n"},
        // Inside "global" every declaration goes to the global scope.
        {{"global (begin (new integer a) (new double b))", "!store"},
         "NULL\n\nState List:\n<1, a>\n<2, b>\n\n\n"},
        // An argument's declaration ends with the argument.
        {{"begin (print (begin (new integer t) (get t))) (get t)"},
         "Integer " TMP " = 0\nNULL\n\n"},
        // A scope sees its enclosing scope as it was when the statement started: a global
        // declared meanwhile is not visible to the block, only to later lines.
        {{"begin (global (new integer late)) (print (get late))", "get late"},
         "NULL\nNULL\n\nInteger late = 0\n\n"},
        // "set" of another type changes nothing.
        {{"global (new integer x)", "set x 2.5", "get x"}, "NULL\n\nNULL\n\nInteger x = 0\n\n"},
    });
}

// A statement that runs again (a loop's body, a script file) finds the variables of the
// scope it runs in this time: ones declared since it last ran, ones made afresh in each
// pass, hidden ones, and those of another scope when it runs elsewhere.
TEST(Execution, VariablesAreFoundAgainWhenScopesChange) {
    expectOutputs({
        // v is declared after the first pass looked for it, then a second v hides it.
        {{"begin (new integer k) (while (< (get k) 2) (print (get v)) (new integer v) (set v 5) "
          "(set k (+ (get k) 1)))"},
         "NULL\nInteger v = 5\nNULL\n\n"},
        // A block's variable is made anew in every pass.
        {{"begin (new integer i) (while (< (get i) 3) (begin (new integer y) (set y (+ (get i) "
          "10)) (print (get y))) (set i (+ (get i) 1)))"},
         "Integer y = 10\nInteger y = 11\nInteger y = 12\nNULL\n\n"},
        // "set" in a loop reaches the hidden global as well.
        {{"global (new integer x)",
          "begin (new integer x) (new integer n) (while (< (get n) 2) "
          "(set x (+ (get n) 7)) (set n (+ (get n) 1)))",
          "get x"},
         "NULL\n\nNULL\n\nInteger x = 8\n\n"},
        // A variable read as an operand keeps its value while the next operand declares
        // into the same scope.
        {{"global (new integer g)", "set g 4", "+ (get g) (global (begin (new integer h) 1))"},
         "NULL\n\nNULL\n\nInteger " TMP " = 5\n\n"},
        // The globals emptied and filled again between lines.
        {{"global (new integer g)", "set g 3", "print (get g)", "!clear", "global (new double g)",
          "print (get g)"},
         "NULL\n\nNULL\n\nInteger g = 3\nNULL\n\n\n\nNULL\n\nDouble g = 0\nNULL\n\n"},
    });
}

// A block's value read from its own variable outlives the variable's scope, also when an
// error ends the statement.
TEST(Execution, ValuesOutliveTheirScope) {
    expectOutputs({
        {{"begin (new integer x) (set x 4) (get x)"}, "Integer " TMP " = 4\n\n"},
        {{"begin (new array a integer 2) (set a.1 9) (get (index a 1))"},
         "Integer " TMP " = 9\n\n"},
        {{"print (begin (new double d) (set d 1.5) (get d))"}, "Double " TMP " = 1.5\nNULL\n\n"},
        {{"begin (new integer x) (set x 4) (while (get (if (comp.eq (get x) 4) x 5)) (set x 5) "
          "(get x))"},
         "Error: getString error - type is NULL or not string\nInteger " TMP " = 5\n\n"},
        // A global variable's value keeps its name.
        {{"global (new integer g)", "begin (new integer x) (get g)"}, "NULL\n\nInteger g = 0\n\n"},
    });
}

TEST(Execution, ControlForms) {
    expectOutputs({
        {{"if 0 (print 1)"}, "String " TMP " = \n\n"},
        {{"if 1 (print 1) (print 2)"}, "Integer " TMP " = 1\nNULL\n\n"},
        {{"if -1 yes no"}, "String " TMP " = yes\n\n"},
        {{"if 1.5 a b"}, "Error: getInteger error - type is NULL or not int\nNULL\n\n"},
        {{"while 1 (begin (print 1) break)"}, "Integer " TMP " = 1\nString " TMP " = break\n\n"},
        {{"while abc (print 1)"}, "Syntax error; condition of while loop not integer\nNULL\n\n"},
        {{"while 0 (print 1)"}, "NULL\n\n"},
        // "continue" skips the rest of the pass; the loop's value is its last body value.
        {{"begin (new integer i) (while (comp.lt (get i) 4) (set i (+ (get i) 1)) (if (comp.eq "
          "(get i) 2) continue nop) (print_one_line (get i)))"},
         "134NULL\n\n"},
        // "break" from an inner loop is the inner loop's value, so it ends the outer loop too.
        {{"while 1 (print 1) (while 1 break)"}, "Integer " TMP " = 1\nString " TMP " = break\n\n"},
        {{"case 2 1 a 2 b default c"}, "String " TMP " = b\n\n"},
        {{"case 9 1 a default c"}, "String " TMP " = c\n\n"},
        {{"case 9 1 a"}, "NULL\n\n"},
        {{"case 1 1"}, "NULL\n\n"},
        {{"case 2 2.0 double"}, "String " TMP " = double\n\n"},
        {{"case abc abc (print 1)"}, "Integer " TMP " = 1\nNULL\n\n"},
        {{"cond 0 a 1 b"}, "String " TMP " = b\n\n"},
        {{"cond 0 a 0 b"}, "NULL\n\n"},
        {{"cond 1"}, "NULL\n\n"},
        {{"cond 1.5 a"}, "Error: getInteger error - type is NULL or not int\nNULL\n\n"},
        {{"nop 1"}, "NULL\n\n"},
        {{"NOP (print 1)"}, "NULL\n\n"},
        {{"begin"}, "String " TMP " = begin\n\n"},
        {{"begin 1 2 3"}, "Integer " TMP " = 3\n\n"},
    });
}

TEST(Execution, VariablesArraysAndIndexes) {
    expectOutputs({
        {{"global (new array a integer 3)", "!store", "get a.size"},
         "NULL\n\nState List:\n<1, a.size>\n<1, a.0>\n<1, a.1>\n<1, a.2>\n\n\nInteger a.size = "
         "3\n\n"},
        {{"global (new array d double 0)", "!store"}, "NULL\n\nState List:\n<1, d.size>\n\n\n"},
        {{"global (new array a integer 2)", "set (index a 1) 7", "get (index a 1)"},
         "NULL\n\nNULL\n\nInteger a.1 = 7\n\n"},
        {{"new array a integer x"}, "Error: getInteger error - type is NULL or not int\nNULL\n\n"},
        {{"new array a 5 1"}, "Error: getString error - type is NULL or not string\nNULL\n\n"},
        {{"global (new array big integer 1000001)", "!store"},
         "Error: Array size 1000001 is above the limit of 1000000 elements.\nNULL\n\nState "
         "List:\n\n\n"},
        {{"global (new unknown.type u)", "!store"}, "NULL\n\nState List:\n\n\n"},
        {{"new 5 x"}, "Error: getString error - type is NULL or not string\nNULL\n\n"},
        {{"index a 3"}, "String " TMP " = a.3\n\n"},
        {{"index a b 2"}, "String " TMP " = a.b.2\n\n"},
        {{"index a \"\" (string \" x\") c"}, "String " TMP " = a.c\n\n"},
        {{"index a 1.5"}, "Syntax error 'index a 1.5'; index not integer or string.\nNULL\n\n"},
        {{"index 5 1"}, "Error: getString error - type is NULL or not string\nNULL\n\n"},
        // The marker written in a script is split like any text, so it is no marker.
        {{"global (new integer (vesk::interpreter)temp)", "!store"},
         "NULL\n\nState List:\n<1, vesk::interpretertemp>\n\n\n"},
    });
}

TEST(Execution, MarkerAsVariableNameIsRefused) {
    ShellHarness shell(std::string(TMP) + "\n");
    EXPECT_EQ(shell.run({"global (new integer (user.input string))", "!store"}),
              "\nPlease enter a string: Illegal name of variable; on line 'new integer "
              "(user.input string)'\nNULL\n\nState List:\n\n\n");
}

// Nesting deeper than the limit is an error, not a stack overflow.
TEST(Execution, NestingDepthIsLimited) {
    auto nested = [](int depth) {
        std::string text;
        for (int i = 0; i < depth; ++i) {
            text += "(+ 1 ";
        }
        text += "0";
        text += std::string(static_cast<size_t>(depth), ')');
        return "begin " + text;
    };
    ShellHarness shell;
    EXPECT_EQ(shell.runLine(nested(900)), "Integer " TMP " = 900\n\n");
    EXPECT_EQ(shell.runLine(nested(5000)), "Error: Statements nested too deeply.\nNULL\n\n");
    // The interpreter is usable afterwards.
    EXPECT_EQ(shell.runLine("+ 1 2"), "Integer " TMP " = 3\n\n");
}

class ScriptFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = ::testing::TempDir() + "interp_scripts_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        ASSERT_EQ(std::system(("rm -rf '" + dir_ + "' && mkdir -p '" + dir_ + "'").c_str()), 0);
    }
    void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }
    void write(const std::string& name, const std::string& text) {
        std::ofstream(dir_ + "/" + name, std::ios::binary) << text;
    }
    std::string dir_;
};

TEST_F(ScriptFiles, FileTextIsOneStatement) {
    write("two.txt", "begin (print 1)\r\n(print 2)\n");
    ShellHarness shell;
    EXPECT_EQ(shell.runLine("file " + dir_ + "/two.txt"),
              "Integer " TMP " = 1\nInteger " TMP " = 2\nNULL\n\n");
}

TEST_F(ScriptFiles, SearchPathsAreTriedInOrder) {
    write("defs.txt", "begin (new integer fromFile) (set fromFile 3)");
    ShellHarness shell;
    EXPECT_EQ(shell.run({"file defs.txt", "path /nonexistent", "path " + dir_,
                         "global (file defs.txt)", "get fromFile"}),
              "Cannot open file 'defs.txt'\nNULL\n\nNULL\n\nNULL\n\nNULL\n\nInteger fromFile = "
              "3\n\n");
}

TEST_F(ScriptFiles, FileDeclarationsEndWithTheFileStatement) {
    write("decl.txt", "new integer local");
    write("empty.txt", "");
    ShellHarness shell;
    shell.runLine("path " + dir_);
    EXPECT_EQ(shell.run({"begin (file decl.txt) (print (get local))", "get local"}),
              "NULL\nNULL\n\nNULL\n\n");
    EXPECT_EQ(shell.runLine("file empty.txt"), "NULL\n\n");
    EXPECT_EQ(shell.runLine("file " + dir_), "Cannot open file '" + dir_ + "'\nNULL\n\n");
}

// The same file's statement finds x in whichever scope it runs.
TEST_F(ScriptFiles, FileStatementsReadTheScopeTheyRunIn) {
    write("show.txt", "print (get x)");
    ShellHarness shell;
    shell.runLine("path " + dir_);
    EXPECT_EQ(shell.run({"global (new integer x)",
                         "begin (new integer x) (set x 1) (global (set x 7)) (file show.txt) "
                         "(global (file show.txt)) (file show.txt)"}),
              "NULL\n\nInteger x = 1\nInteger x = 7\nInteger x = 1\nNULL\n\n");
}

TEST_F(ScriptFiles, ScriptRunningItselfHitsTheNestingLimit) {
    write("self.txt", "file self.txt");
    ShellHarness shell;
    shell.runLine("path " + dir_);
    EXPECT_EQ(shell.runLine("file self.txt"), "Error: Statements nested too deeply.\nNULL\n\n");
}

// The host's hook before each interrupt check (a web page's worker takes its events there):
// it runs before every statement, and an interrupt it raises stops the running one at once.
TEST(Execution, HookBeforeEachInterruptCheckCanInterrupt) {
    ShellHarness shell("");
    volatile std::sig_atomic_t flag = 0;
    shell.interpreter().interruptFlag = &flag;
    int calls = 0;
    shell.interpreter().beforeInterruptCheck = [&] {
        if (++calls == 1000) {
            flag = 1;
        }
    };
    EXPECT_EQ(shell.runLine("while 1 (nop)"), "Interrupted.\n\n");
    EXPECT_EQ(calls, 1000);
    EXPECT_EQ(flag, 0);  // the shell has taken the interrupt
    calls = 0;
    EXPECT_EQ(shell.runLine("+ 1 (+ 2 3)"), "Integer " TMP " = 6\n\n");
    EXPECT_EQ(calls, 5);  // the statement and each argument, literals too
}

}  // namespace
}  // namespace ORVEX::script::testing
