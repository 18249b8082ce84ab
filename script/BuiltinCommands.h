#pragma once

// Internal to the interpreter: the statement being run and the handlers of the keywords.

#include <cstdint>
#include <string>

#include "script/ParsedStatement.h"
#include "script/Scope.h"
#include "script/ScriptInterpreter.h"
#include "script/api/CommandInfo.h"
#include "script/api/CommandLibrary.h"
#include "script/api/Object.h"
#include "script/api/StateList.h"
#include "util/Tokenizer.h"

namespace ORVEX::script {

// Most elements "new array" makes (each costs some 150 to 250 bytes); a larger size is
// refused with an error before any variable is made.
inline constexpr int32_t kMaxArrayElements = 1000000;

// One running statement of two or more tokens, as its handler sees it. Its tokens come
// from its cached split (`parsed`) or, for a statement the interpreter splits as it runs it,
// from the Tokenizer of its nesting level (`tokens`).
struct Statement {
    ScriptInterpreter& interpreter;
    const ParsedStatement* parsed;
    ORVEX::Tokenizer* tokens;
    Scope& local;         // the statement's own scope
    Scope& declarations;  // where declarations go and variables are read
    Object& result;
    const LibraryList& libraries;
    bool global;

    int count() const { return parsed ? parsed->count() : tokens->count(); }
    // The raw text of token `index`, valid until the next call of token.
    const std::string& token(int index) {
        return parsed ? parsed->token(index) : tokens->token(index);
    }
    // The statement's text, for messages.
    const std::string& text() const { return parsed ? parsed->text() : tokens->getText(); }
    std::ostream& out() { return interpreter.output(); }
    // The statement split by a Tokenizer, as command libraries receive it.
    ORVEX::Tokenizer& tokenizer() { return tokens ? *tokens : interpreter.tokenizerFor(*parsed); }

    // Runs token `index` as a statement in this statement's scope into `into`, with the
    // statement's global flag unless `inGlobals`.
    void run(int index, Object& into, bool newScope, bool inGlobals = false) {
        const bool globalFlag = global || inGlobals;
        if (parsed) {
            interpreter.executeToken(*parsed, index, local, into, libraries, globalFlag, newScope);
        } else {
            interpreter.execute(tokens->token(index), local.list(), into, libraries, globalFlag,
                                newScope);
        }
    }
    // Evaluates argument `index` (a nested statement with a scope of its own) into `value`.
    void evaluate(int index, Object& value) { run(index, value, true); }
    // The value of argument `index`, for reading only: a literal's value as the split keeps
    // it, the variable itself for "get" of a written name when `mayRefer` (no statement runs
    // before the value is used, so the variable stays where it is), or else the argument
    // evaluated into `value`. Valid while `value` and the statement.
    const Object& valueOf(int index, Object& value, bool mayRefer) {
        if (parsed) {
            if (const Object* known =
                    interpreter.readOnlyValue(*parsed, index, local, global, mayRefer)) {
                return *known;
            }
        }
        evaluate(index, value);
        return value;
    }
    // Whether argument `index` declares nothing when it runs (ScriptInterpreter::declaresNothing).
    bool declaresNothing(int index) {
        return parsed && interpreter.declaresNothing(*parsed, index);
    }
    // Argument `index`'s text when it is a String literal (evaluating it would give that
    // text), or null; see ScriptInterpreter::literalText.
    const std::string* literal(int index) {
        return parsed ? interpreter.literalText(*parsed, index) : nullptr;
    }
};

// A handler's Object for an argument's value: behaves as a new local Object (NULL, and
// released as a local Object is destroyed when it goes) but reuses the interpreter's, so
// its name may already be the temporary marker.
class ScratchObject {
  public:
    explicit ScratchObject(Statement& s)
        : interpreter_(s.interpreter), object_(interpreter_.takeScratch()) {}
    ~ScratchObject() { interpreter_.releaseScratch(object_); }
    ScratchObject(const ScratchObject&) = delete;
    ScratchObject& operator=(const ScratchObject&) = delete;

    operator Object&() { return object_; }
    Object* operator->() { return &object_; }

  private:
    ScriptInterpreter& interpreter_;
    Object& object_;
};

// The keywords of the language and what they do. Every handler gets the statement after
// `result` was emptied; messages go to the interpreter's output, errors are thrown.
struct BuiltinCommands {
    using Handler = void (*)(Statement&);

    // The handler of keyword `word` (whole and case-sensitive), or null.
    static Handler find(const std::string& word);
    // Every keyword with its arguments and what it does, in the order they are compared.
    static const CommandInfoList& info();

    // Offers the statement to the built-in libraries, then to the loaded modules, and
    // writes the syntax-error message when none runs it.
    static void runLibraryCommand(Statement& s);

    // Control forms and variables (ControlForms.cpp).
    static void global(Statement& s);
    static void begin(Statement& s);
    static void whileLoop(Statement& s);
    static void ifElse(Statement& s);
    static void caseOf(Statement& s);
    static void cond(Statement& s);
    static void nop(Statement& s);
    static void newVariable(Statement& s);
    static void get(Statement& s);
    static void set(Statement& s);
    static void index(Statement& s);

    // Commands (BuiltinCommands.cpp).
    static void path(Statement& s);
    static void file(Statement& s);
    static void loadModule(Statement& s);
    static void print(Statement& s);
    static void printNewLine(Statement& s);
    static void printOneLine(Statement& s);
    static void integer(Statement& s);
    static void toDouble(Statement& s);
    static void string(Statement& s);
    static void add(Statement& s);
    static void subtract(Statement& s);
    static void multiply(Statement& s);
    static void divide(Statement& s);
    static void equal(Statement& s);
    static void less(Statement& s);
    static void greater(Statement& s);
    static void logicalNot(Statement& s);
    static void logicalAnd(Statement& s);
    static void logicalOr(Statement& s);
    static void userInput(Statement& s);
};

}  // namespace ORVEX::script
