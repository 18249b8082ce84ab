#pragma once

#include <string>
#include <vector>

#include "util/Tokenizer.h"

namespace ORVEX::script {

class CommandLibrary;
class Interpreter;
class Object;
class StateList;

// The built-in command libraries handed to every `execute` call; null entries are skipped.
using LibraryList = std::vector<CommandLibrary*>;

// A set of script commands that are not built in: the built-in libraries of the shell's
// list and the modules loaded with "load_module". Libraries are always destroyed through
// the virtual destructor. A loaded module provides one through an exported
//   extern "C" CommandLibrary* LoadCommandLibrary();
// that returns a new object, or null when it cannot make one.
class CommandLibrary {
  public:
    virtual ~CommandLibrary();

    // Runs the statement if its command word (tokens.token(0)) is one of this library's and
    // returns true; returns false for any other word. The interpreter calls this only for a
    // statement of two or more tokens that is no built-in keyword, after emptying `result`.
    //
    // `tokens` is the statement already split (token(1) and later are the raw argument
    // texts). An argument is evaluated with
    //   interpreter.execute(tokens.token(i), scope, ownObject, libraries, global, true)
    // and read with the Object accessors, whose errors may propagate. The command's value
    // goes into `result` through the setters, or `result` stays NULL. Errors are thrown as
    // ScriptError.
    virtual bool runCommand(ORVEX::Tokenizer& tokens, StateList& scope, Object& result,
                            Interpreter& interpreter, const LibraryList& libraries,
                            bool global) = 0;

    // "new" asks the built-in libraries (never loaded modules) for every variable of a type
    // other than "integer" and "double". A library that knows `typeName` appends to `scope`
    // a non-borrowed entry named `name` holding a new UserObject of that type and returns
    // true; otherwise it changes nothing and returns false.
    virtual bool createVariable(const std::string& typeName, const std::string& name,
                                StateList& scope) = 0;

    // The interface version this library implements; libraries answering more than 1 are
    // never asked to run commands.
    virtual int interfaceVersion() const = 0;
};

}  // namespace ORVEX::script
