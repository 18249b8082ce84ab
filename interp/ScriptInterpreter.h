#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "interp/Interpreter.h"
#include "util/Tokenizer.h"

namespace vesk::interp {

class Console;
struct BuiltinCommands;

// Runs statements of the command language. A statement stays text: `execute` splits it,
// evaluates arguments by running their texts as statements of their own, and hands every
// command that is not built in to the command libraries (the given built-in list first,
// then the loaded modules).
class ScriptInterpreter : public Interpreter {
  public:
    // Statements nested deeper than this (arguments, blocks, script files running
    // themselves) throw "Statements nested too deeply." instead of overflowing the stack.
    static constexpr int kMaxDepth = 1000;

    // Writes to standard output and reads the process console.
    ScriptInterpreter();
    // Writes to `out` and reads "user.input" from `console`; both must outlive it.
    ScriptInterpreter(std::ostream& out, Console& console);
    // Destroys the modules' library objects (load order), then releases the global
    // variables, then unloads the modules' shared libraries (load order), so that nothing a
    // module made outlives its code.
    ~ScriptInterpreter() override;

    // See Interpreter::execute. A value that refers to a variable released when the
    // statement ends becomes a temporary owning that storage, so it stays valid.
    void execute(const std::string& text, StateList& parent, Object& result,
                 const LibraryList& libraries, bool global, bool newScope) override;

    Console& console() { return *console_; }

    // Loads the command library NAME ("load_module"); reports its outcome on the output.
    void loadModule(const std::string& name);

    // When set, called with the split statement before every statement runs, literals and
    // nested statements included; it may throw ScriptError to refuse the statement.
    // Unset in the program. Test harnesses use it to keep scripts away from files, modules
    // and the console, and to bound how much a script may run.
    std::function<void(ORVEX::Tokenizer& statement)> beforeStatement;

  private:
    // The statement splitter of nesting level `depth`, made on first use. Each level keeps
    // its own, so splitting a statement allocates nothing once the levels exist.
    ORVEX::Tokenizer& tokenizerAt(int depth);

    Console* console_;
    int depth_ = 0;
    std::vector<std::unique_ptr<ORVEX::Tokenizer>> tokenizers_;
};

}  // namespace vesk::interp
