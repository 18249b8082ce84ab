#pragma once

#include <csignal>
#include <iosfwd>
#include <string>
#include <vector>

#include "script/api/CommandLibrary.h"
#include "script/api/ModuleRecord.h"
#include "script/api/Object.h"
#include "script/api/ScriptError.h"
#include "script/api/StateList.h"
#include "script/api/WorkMeter.h"

namespace ORVEX::script {

// The interpreter as command libraries see it: the one virtual operation `execute` that
// evaluates a statement, and the state it owns. ScriptInterpreter is the implementation.
//
// The class has no out-of-line virtual function, so it has no key function: every binary
// that needs its type information (a module built with run-time type checks) emits its own
// copy, and a module needs nothing exported by the interpreter program.
class Interpreter {
  public:
    // The implementation's destructor releases the state below in its defined order.
    virtual ~Interpreter() = default;

    // Runs the statement `text` in scope `parent` and leaves its value in `result` (emptied
    // first). With `global`, declarations and variable access use `globals`; otherwise
    // with `newScope` declarations stay in the statement's own scope, and without it they
    // land in `parent`. Messages a statement reports itself go to the output; errors are
    // thrown as ScriptError and leave every enclosing statement.
    //
    // A command library evaluates its argument i with
    //   execute(tokens.token(i), scope, ownObject, libraries, global, true)
    // passing on the scope, libraries and global flag it was given.
    virtual void execute(const std::string& text, StateList& parent, Object& result,
                         const LibraryList& libraries, bool global, bool newScope) = 0;

    // Where statements write their messages: standard output in the program. Libraries
    // write theirs here too, so that they appear in order with the interpreter's.
    std::ostream& output() { return *out_; }

    // Hands the interpreter one line of help for the script's author about the running
    // statement: why it failed, or why its command gave 0 ("orvex::connect: cannot connect to
    // ..."). The interpreter writes such lines to its error output (standard error in the
    // program), never to the output, when the statement has failed or its command has
    // returned; from a script file each one follows the statement's "FILE:LINE:". A line
    // that repeats at the same place is written once.
    void explain(const std::string& line) { explanations_.push_back(line); }

    // Throws ScriptError "Interrupted." once the user has asked to stop the running
    // statement (Ctrl-C in the shell). The interpreter checks before every statement; a
    // command that waits a long time (a library's loop) calls it while it waits.
    void checkInterrupt() const {
        if (interruptFlag != nullptr && *interruptFlag != 0) {
            throw ScriptError("Interrupted.");
        }
    }

    // The global scope, listed by "!store" and emptied by "!clear".
    StateList globals;
    // Modules loaded with "load_module", in load order; their library objects are owned.
    std::vector<ModuleRecord> modules;
    // Directories added with "path", in order; used by "file" and "load_module".
    std::vector<std::string> searchPaths;
    // The shared-library handle of each loaded module, in the same order as `modules`.
    std::vector<void*> moduleHandles;
    // Set (non-zero) by whoever hosts the interpreter to stop the running statement; not
    // owned. Null: never interrupted.
    volatile std::sig_atomic_t* interruptFlag = nullptr;

  protected:
    explicit Interpreter(std::ostream& out) : out_(&out) {}
    Interpreter(const Interpreter&) = delete;
    Interpreter& operator=(const Interpreter&) = delete;

    std::ostream* out_;
    // Lines handed to explain and not written yet. Last, so that the members before it keep
    // their places for command libraries built before it existed.
    std::vector<std::string> explanations_;

  public:
    // Counts the statements this interpreter begins for a library that reports the script's
    // work (see WorkMeter). After explanations_, for the same reason.
    WorkMeter work;
};

}  // namespace ORVEX::script
