// Built-in command libraries: dispatch order, the version rule and "new" of library types.

#include <gtest/gtest.h>

#include "ShellHarness.h"
#include "script/api/ScriptError.h"
#include "script/api/UserObject.h"

namespace ORVEX::script::testing {
namespace {

// Runs script lines through a shell that is handed fake command libraries and compares the exact
// text it prints. The fake answers a word with its own tag, so the output shows which library in
// the list took a statement, and its counter shows whether it was asked at all. It also makes
// variables of one type, which is how "new" is exercised. Each test declares its libraries before
// the shell that receives their addresses, so they are destroyed after it.
#define TMP "(vesk::interpreter)temp"

class TestValue : public UserObject {
  public:
    explicit TestValue(std::string type) : UserObject(std::move(type)) {}
    std::ostream& printValue(std::ostream& out) const override { return out << "value"; }
};

// Answers `word` with its own tag; "tag.sum A B" evaluates both arguments through the
// interpreter; "tag.in NAME STATEMENT" runs STATEMENT in a scope of the library's own that
// holds the Integer NAME (the number of commands run so far); "tag.fail" throws. Makes
// variables of type `type`.
class TestLibrary : public CommandLibrary {
  public:
    TestLibrary(std::string tag, std::string word, std::string type, int version = 1)
        : tag_(std::move(tag)), word_(std::move(word)), type_(std::move(type)), version_(version) {}

    bool runCommand(ORVEX::Tokenizer& tokens, StateList& scope, Object& result,
                    Interpreter& interpreter, const LibraryList& libraries, bool global) override {
        ++runs;
        const std::string word = tokens.token(0);
        if (word == word_) {
            result.setString(tag_);
            return true;
        }
        if (word == tag_ + ".sum") {
            Object a;
            Object b;
            interpreter.execute(tokens.token(1), scope, a, libraries, global, true);
            interpreter.execute(tokens.token(2), scope, b, libraries, global, true);
            result.setInteger(a.getInteger() + b.getInteger());
            return true;
        }
        if (word == tag_ + ".in") {
            StateList own;
            Object variable;
            variable.name = tokens.token(1);
            variable.type = ObjectType::Integer;
            variable.payload = new int32_t(runs);
            own.append(variable);
            interpreter.execute(tokens.token(2), own, result, libraries, false, true);
            return true;
        }
        if (word == tag_ + ".fail") {
            throw ScriptError(tag_ + " failed");
        }
        return false;
    }

    // One call appends one variable under the given name, so an array of two takes two calls, for
    // "c.0" and "c.1".
    bool createVariable(const std::string& typeName, const std::string& name,
                        StateList& scope) override {
        if (typeName != type_) {
            return false;
        }
        Object variable;
        variable.setUserObject(new TestValue(type_));
        variable.name = name;
        scope.append(variable);
        return true;
    }

    int interfaceVersion() const override { return version_; }

    int runs = 0;

  private:
    std::string tag_, word_, type_;
    int version_;
};

TEST(Libraries, AskedInListOrderAfterTheKeywords) {
    TestLibrary first("first", "shared.word", "first.type");
    TestLibrary second("second", "shared.word", "second.type");
    // The leading null entry checks that dispatch passes over empty places in the list.
    ShellHarness shell("", {nullptr, &first, &second});
    EXPECT_EQ(shell.runLine("shared.word 1"), "String " TMP " = first\n\n");
    // The first library declines this word; the second evaluates its arguments to 2 and 3 and
    // answers 5.
    EXPECT_EQ(shell.runLine("second.sum 2 (+ 1 2)"), "Integer " TMP " = 5\n\n");
    EXPECT_EQ(shell.runLine("second.fail 1"), "Error: second failed\nNULL\n\n");
    // Keywords come first; a single token is a literal and never reaches a library.
    first.runs = 0;
    EXPECT_EQ(shell.run({"print 1", "shared.word"}),
              "Integer " TMP " = 1\nNULL\n\nString " TMP " = shared.word\n\n");
    EXPECT_EQ(first.runs, 0);
    EXPECT_EQ(shell.runLine("nobody.knows 1"), "Syntax error 'nobody.knows 1'\nNULL\n\n");
}

TEST(Libraries, LibrariesAboveVersionOneOnlyMakeVariables) {
    TestLibrary future("future", "future.word", "future.type", 2);
    TestLibrary current("current", "current.word", "current.type");
    ShellHarness shell("", {&future, &current});
    EXPECT_EQ(shell.runLine("future.word 1"), "Syntax error 'future.word 1'\nNULL\n\n");
    EXPECT_EQ(future.runs, 0);
    // The version 2 library stands first and makes "f", but declines "current.type", so the array
    // elements come from the library after it.
    EXPECT_EQ(shell.run({"global (new future.type f)", "global (new array c current.type 2)",
                         "!store", "get f"}),
              "NULL\n\nNULL\n\nState List:\n<3, f>\n<1, c.size>\n<3, c.0>\n<3, c.1>\n\n\n"
              "future.type f = value\n\n");
}

// A library sees the statement's scope: its arguments read local variables.
TEST(Libraries, ArgumentsAreEvaluatedInTheStatementScope) {
    TestLibrary library("lib", "lib.word", "lib.type");
    ShellHarness shell("", {&library});
    EXPECT_EQ(shell.runLine("begin (new integer a) (set a 4) (lib.sum (get a) (get a))"),
              "Integer " TMP " = 8\n\n");
    // "global" makes the library's evaluations use the global scope.
    EXPECT_EQ(shell.run({"global (new integer g)", "set g 3", "global (lib.sum (get g) 1)"}),
              "NULL\n\nNULL\n\nInteger " TMP " = 4\n\n");
    // A scope the library made itself is seen while it runs, and only then.
    EXPECT_EQ(shell.runLine("begin (new integer k) (while (< (get k) 2) (lib.in a (print (get a))) "
                            "(lib.in b (print (get a))) (set k (+ (get k) 1)))"),
              "Integer a = 3\nNULL\nInteger a = 5\nNULL\nNULL\n\n");
}

}  // namespace
}  // namespace ORVEX::script::testing
