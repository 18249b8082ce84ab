#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "interp/CommandLibrary.h"
#include "interp/ModuleRecord.h"
#include "interp/Object.h"
#include "interp/StateList.h"
#include "util/Tokenizer.h"

namespace vesk::interp {

class Console;
struct BuiltinCommands;

// Runs statements of the command language. A statement stays text: `execute` splits it,
// evaluates arguments by running their texts as statements of their own, and hands every
// command that is not built in to the command libraries (the given built-in list first,
// then the loaded modules).
//
// The Interpreter owns its global variables, its loaded modules and their shared-library
// handles. Command libraries reach it only through the virtual `execute`.
class Interpreter {
  public:
    // Statements nested deeper than this (arguments, blocks, script files running
    // themselves) throw "Statements nested too deeply." instead of overflowing the stack.
    static constexpr int kMaxDepth = 1000;

    // Writes to standard output and reads the process console.
    Interpreter();
    // Writes to `out` and reads "user.input" from `console`; both must outlive it.
    Interpreter(std::ostream& out, Console& console);
    // Destroys the modules' library objects (load order), then releases the global
    // variables, then unloads the modules' shared libraries (load order), so that nothing a
    // module made outlives its code.
    //
    // The virtual functions are inline on purpose: without an out-of-line virtual function
    // the class has no key function, so a module that needs its type information (a build
    // with run-time type checks) emits its own copy instead of requiring the interpreter
    // program to export it.
    virtual ~Interpreter() { shutDown(); }
    Interpreter(const Interpreter&) = delete;
    Interpreter& operator=(const Interpreter&) = delete;

    // Runs the statement `text` in scope `parent` and leaves its value in `result` (emptied
    // first). With `global`, declarations and variable access use `globals`; otherwise
    // with `newScope` declarations stay in the statement's own scope, and without it they
    // land in `parent`. Messages a statement reports itself go to the output; errors are
    // thrown as ScriptError and leave every enclosing statement.
    //
    // A value that refers to a variable released when the statement ends becomes a
    // temporary owning that storage, so it stays valid.
    virtual void execute(const std::string& text, StateList& parent, Object& result,
                         const LibraryList& libraries, bool global, bool newScope) {
        run(text, parent, result, libraries, global, newScope);
    }

    std::ostream& output() { return *out_; }
    Console& console() { return *console_; }

    // Loads the command library NAME ("load_module"); reports its outcome on the output.
    void loadModule(const std::string& name);

    StateList globals;
    std::vector<ModuleRecord> modules;
    std::vector<std::string> searchPaths;
    std::vector<void*> moduleHandles;

  private:
    friend struct BuiltinCommands;

    void run(const std::string& text, StateList& parent, Object& result,
             const LibraryList& libraries, bool global, bool newScope);
    void shutDown();

    // The statement splitter of nesting level `depth`, made on first use. Each level keeps
    // its own, so splitting a statement allocates nothing once the levels exist.
    ORVEX::Tokenizer& tokenizerAt(int depth);

    std::ostream* out_;
    Console* console_;
    int depth_ = 0;
    std::vector<std::unique_ptr<ORVEX::Tokenizer>> tokenizers_;
};

}  // namespace vesk::interp
