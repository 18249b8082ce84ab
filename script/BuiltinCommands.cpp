// The keyword table and the commands that are not control forms.

#include "script/BuiltinCommands.h"

#include <cstdlib>
#include <exception>
#include <ostream>
#include <unordered_map>

#include "script/CommandSuggestion.h"
#include "script/Console.h"
#include "script/ScriptSource.h"
#include "script/Syntax.h"
#include "script/api/ScriptError.h"
#include "util/FileAccess.h"

namespace ORVEX::script {

// Looks up the handler for a keyword, implements the handlers that are not control forms, and
// passes other commands on to the libraries. A handler reads its arguments through the Statement,
// either as raw token text or by evaluating them as nested statements, and leaves its value in
// `result`. Arithmetic runs through binary, comparisons through compare, and "and"/"or" through
// bitwise. runLibraryCommand tries the built-in libraries first, then the loaded modules. Failures
// either write a message and call statementFailed, or leave as a ScriptError.
BuiltinCommands::Handler BuiltinCommands::find(const std::string& word) {
    // Keywords are distinct words, so a hash lookup finds the same handler as comparing
    // them one by one in their defined order.
    static const std::unordered_map<std::string, Handler> keywords = {
        {"global", &global},
        {"begin", &begin},
        {"while", &whileLoop},
        {"if", &ifElse},
        {"case", &caseOf},
        {"cond", &cond},
        {"nop", &nop},
        {"NOP", &nop},
        {"path", &path},
        {"file", &file},
        {"load_module", &loadModule},
        {"print", &print},
        {"print_new_line", &printNewLine},
        {"print_one_line", &printOneLine},
        {"integer", &integer},
        {"double", &toDouble},
        {"string", &string},
        {"+", &add},
        {"-", &subtract},
        {"*", &multiply},
        {"/", &divide},
        {"comp.eq", &equal},
        {"==", &equal},
        {"comp.lt", &less},
        {"<", &less},
        {"comp.gt", &greater},
        {">", &greater},
        {"not", &logicalNot},
        {"and", &logicalAnd},
        {"or", &logicalOr},
        {"get", &get},
        {"set", &set},
        {"user.input", &userInput},
        {"index", &index},
        {"new", &newVariable},
    };
    const auto it = keywords.find(word);
    return it == keywords.end() ? nullptr : it->second;
}

namespace {

// Offers the statement to one library. The interpreter's own error passes unchanged; any
// other exception a library lets out (a module built elsewhere may throw anything) becomes
// an error naming the command and, for a loaded module, the module, so it ends the line and
// not the program.
[[noreturn]] void libraryFailed(Statement& s, const std::string* moduleName,
                                const std::string& what) {
    // For a command "jump" of a module "legs" the full text reads: Command 'jump' of module 'legs'
    // failed: ..., while a built-in library passes a null name and the module part drops out.
    std::string message = "Command '" + s.tokenizer().token(0) + "'";
    if (moduleName != nullptr) {
        message += " of module '" + *moduleName + "'";
    }
    throw ScriptError(message + " failed: " + what);
}

// True means the library ran the statement. False means the command is not its own or its
// interface version is above 1, and the caller goes on to the next library.
bool offerToLibrary(CommandLibrary& library, Statement& s, const std::string* moduleName) {
    try {
        // The version test comes first and short-circuits, so runCommand is not called through an
        // interface newer than the one used here. Both calls sit inside the try, so a throw from
        // either is handled below.
        return library.interfaceVersion() <= 1 &&
               library.runCommand(s.tokenizer(), s.local.list(), s.result, s.interpreter,
                                  s.libraries, s.global);
    } catch (const ScriptError&) {
        // This clause has to stay first: further down, the interpreter's own error would be
        // wrapped in a second "Command ... failed:" message.
        throw;
    } catch (const std::exception& error) {
        libraryFailed(s, moduleName, error.what());
    } catch (...) {
        libraryFailed(s, moduleName, "unknown exception");
    }
}

}  // namespace

// Built on the first call and then shared; closestCommand holds pointers to its rows while it
// searches. A row gives word, usage, description, and fewest and most arguments, so "if" takes 2
// to 3. A keyword added to find needs a row here too, or it cannot be suggested for a misspelling.
// Of equally close words the earlier row wins.
const CommandInfoList& BuiltinCommands::info() {
    // Argument counts are not checked for keywords; -1 means "any".
    static const CommandInfoList table = {
        {"global", "global STATEMENT", "run with every declaration in the global scope", 1, 1},
        {"begin", "begin STATEMENT...", "run statements in order; the last one's value", 1, -1},
        {"while", "while CONDITION STATEMENT...", "loop while the condition is not 0", 1, -1},
        {"if", "if CONDITION THEN [ELSE]", "THEN when the condition is not 0, else ELSE", 2, 3},
        {"case", "case VALUE LABEL STATEMENT...", "the statement of the first equal label", 1, -1},
        {"cond", "cond TEST STATEMENT...", "the statement of the first test that is not 0", 1, -1},
        {"nop", "nop ANYTHING", "do nothing (also NOP; used for comments)", 0, -1},
        {"NOP", "NOP ANYTHING", "do nothing", 0, -1},
        {"path", "path DIRECTORY", "also look for files and modules in DIRECTORY", 1, 1},
        {"file", "file NAME", "run the script file NAME", 1, 1},
        {"load_module", "load_module NAME", "load a command library", 1, 1},
        {"print", "print VALUE", "write the value with its type and a line end", 1, 1},
        {"print_new_line", "print_new_line 0", "write a line end", 0, -1},
        {"print_one_line", "print_one_line VALUE", "write the value alone, no line end", 1, 1},
        {"integer", "integer TEXT", "the whole number written in TEXT", 1, 1},
        {"double", "double TEXT", "the number written in TEXT", 1, 1},
        {"string", "string TEXT", "TEXT as it is written", 1, 1},
        {"+", "+ A B", "add", 2, 2},
        {"-", "- A B", "subtract", 2, 2},
        {"*", "* A B", "multiply", 2, 2},
        {"/", "/ A B", "divide (whole numbers: towards zero)", 2, 2},
        {"comp.eq", "comp.eq A B", "1 when equal, else 0 (also ==)", 2, 2},
        {"==", "== A B", "1 when equal, else 0", 2, 2},
        {"comp.lt", "comp.lt A B", "1 when A < B, else 0 (also <)", 2, 2},
        {"<", "< A B", "1 when A < B, else 0", 2, 2},
        {"comp.gt", "comp.gt A B", "1 when A > B, else 0 (also >)", 2, 2},
        {">", "> A B", "1 when A > B, else 0", 2, 2},
        {"not", "not A", "1 when A is 0, else 0", 1, 1},
        {"and", "and A B...", "bitwise and of whole numbers", 1, -1},
        {"or", "or A B...", "bitwise or of whole numbers", 1, -1},
        {"get", "get NAME", "the value of a variable", 1, 1},
        {"set", "set NAME VALUE", "give a variable a new value", 2, 2},
        {"user.input", "user.input integer|string|char|kbhit", "read from the keyboard", 1, 1},
        {"index", "index NAME PART...", "the name NAME.PART... (for arrays)", 1, -1},
        {"new", "new TYPE NAME | new array NAME TYPE SIZE", "make a variable", 2, 4},
    };
    return table;
}

// The first library that accepts the statement ends the search, so a built-in library's command
// hides one of the same name in a module, and an earlier module's hides a later one's.
void BuiltinCommands::runLibraryCommand(Statement& s) {
    for (CommandLibrary* library : s.libraries) {
        if (library != nullptr && offerToLibrary(*library, s, nullptr)) {
            s.interpreter.reportExplanations();
            return;
        }
    }
    // By index: a module's command may load further modules.
    std::vector<ModuleRecord>& modules = s.interpreter.modules;
    // The size is read again each round, so modules loaded during the loop are offered the
    // statement as well.
    for (size_t i = 0; i < modules.size(); ++i) {
        CommandLibrary* library = modules[i].library.get();
        // A copy, because loading a module may grow the vector and move its records, while the
        // name is still needed if the command then throws.
        const std::string name = modules[i].name;
        if (library != nullptr && offerToLibrary(*library, s, &name)) {
            s.interpreter.reportExplanations();
            return;
        }
    }
    s.out() << "Syntax error '" << s.text() << "'\n";
    // For "prnt" this gives "print", unless a library command is closer: a word of four letters
    // may be one edit away, and one inserted letter is enough. An empty answer means nothing was
    // close, and no hint is given.
    const std::string meant = closestCommand(s.token(0), s.interpreter.libraryCommands());
    if (!meant.empty()) {
        s.interpreter.explain("did you mean '" + meant + "'?");
    }
    s.interpreter.statementFailed();
}

void BuiltinCommands::path(Statement& s) {
    Object directory;
    s.evaluate(1, directory);
    // Appended without testing that the directory exists. The order matters, as "file" tries the
    // directories in the order they were added.
    s.interpreter.searchPaths.push_back(directory.getString());
}

// Runs a script file's one statement in this statement's scope, so its declarations end
// with the "file" statement unless it runs inside "global".
void BuiltinCommands::file(Statement& s) {
    // The name is the raw token, not an evaluated argument as in "path" and "load_module". It is
    // copied because the alias may replace it and a token's text is valid only until the next
    // token call.
    std::string name = s.token(1);
    if (name == ScriptInterpreter::kFileAliasWord && !s.interpreter.fileAlias.empty()) {
        name = s.interpreter.fileAlias;
    }
    const std::vector<std::string>& folders = s.interpreter.readableFolders;
    // An empty folder list means reading is not restricted, and the whole check is skipped.
    if (!folders.empty()) {
        // The file the name would open: as written, else through the search paths.
        std::string opens = name;
        // Each round tests the previous candidate before building the next. With search paths A
        // and B, the rounds test NAME and then A/NAME, and leave B/NAME in `opens` untested.
        for (const std::string& path : s.interpreter.searchPaths) {
            if (ORVEX::isRegularFile(opens)) {
                break;
            }
            opens = path + "/" + name;
        }
        // Tests the candidate the loop ended on. If nothing was found, the name as written is
        // judged instead of the last path tried.
        if (!ORVEX::isRegularFile(opens)) {
            opens = name;
        }
        // load below receives the plain name and searches for itself, so the loop above has to
        // follow the same search order for this check to concern the file that load opens.
        if (!ORVEX::insideFolders(opens, folders)) {
            s.out() << "Cannot open file '" << name
                    << "': a graded script reads only files in its own folder (in a folder of "
                       "several scripts, only its own file) and its exercise's folder\n";
            s.interpreter.statementFailed();
            return;
        }
    }
    ScriptSource source;
    if (!source.load(name, s.interpreter.searchPaths)) {
        s.out() << "Cannot open file '" << name << "'";
        if (!folders.empty()) {
            // In a graded run the other scripts of the batch are there but cannot be opened.
            s.out() << ": not there, or not to be read (a graded script reads only its own "
                       "folder and its exercise's folder, and no other script)";
        }
        s.out() << "\n";
        s.interpreter.statementFailed();
        return;
    }
    // An empty script is not an error: nothing runs and `result` stays NULL.
    if (source.text().empty()) {
        return;
    }
    s.interpreter.runSource(source, s.local, s.result, s.libraries, s.global);
}

void BuiltinCommands::loadModule(Statement& s) {
    Object name;
    // Evaluated, so the module name may come from a variable or another command.
    s.evaluate(1, name);
    s.interpreter.loadModule(name.getString());
}

void BuiltinCommands::print(Statement& s) {
    Object value;
    s.evaluate(1, value);
    // An argument that yields no value, such as a nested "print", leaves NULL, which is written as
    // a word here.
    if (value.isNull()) {
        s.out() << "NULL";
    } else {
        value.print(s.out(), true);
    }
    s.out() << "\n";
}

// The argument is neither evaluated nor used. It is there because a handler only gets statements
// of two or more tokens, hence the 0 in the usage text.
void BuiltinCommands::printNewLine(Statement& s) {
    s.out() << "\n";
}

void BuiltinCommands::printOneLine(Statement& s) {
    Object value;
    s.evaluate(1, value);
    if (value.isNull()) {
        s.out() << "NULL";
    } else {
        value.print(s.out(), false);
    }
}

void BuiltinCommands::integer(Statement& s) {
    s.result.setInteger(atoiValue(s.token(1)));
}

void BuiltinCommands::toDouble(Statement& s) {
    // strtod reads the longest number at the start and the rest is ignored: "2.5abc" gives 2.5,
    // and text that starts with no number gives 0.
    s.result.setDouble(std::strtod(s.token(1).c_str(), nullptr));
}

void BuiltinCommands::string(Statement& s) {
    // The token is not run, so "string get" gives the text "get".
    s.result.setString(s.token(1));
}

namespace {

using Arithmetic = void (*)(const Object&, const Object&, Object&);
using Comparison = bool (*)(const Object&, const Object&);

// Other marks an operation that storeNumberResult must not be given, since it multiplies for
// whatever is not Add or Subtract.
enum class NumberOperation { Add, Subtract, Multiply, Other };

// The sum, difference or product of two numbers, as the value library computes it (32-bit
// wrapping for two Integers, else in doubles), stored with a spare payload. Returns false
// for any other operands, which the value library's arithmetic then handles.
bool storeNumberResult(Statement& s, NumberOperation op, const Object& first,
                       const Object& second) {
    PayloadPool& pool = s.interpreter.payloads();
    if (first.is(ObjectType::Integer) && second.is(ObjectType::Integer)) {
        // Unsigned arithmetic makes overflow wrap, where signed overflow would be undefined:
        // 2147483647 + 1 is stored as -2147483648.
        const auto a = static_cast<uint32_t>(*static_cast<const int32_t*>(first.payload));
        const auto b = static_cast<uint32_t>(*static_cast<const int32_t*>(second.payload));
        const uint32_t value = op == NumberOperation::Add        ? a + b
                               : op == NumberOperation::Subtract ? a - b
                                                                 : a * b;
        pool.setInteger(s.result, static_cast<int32_t>(value));
        return true;
    }
    double a = 0;
    double b = 0;
    // On false `result` is still untouched, so the caller can hand the same operands to the
    // general operation.
    if (!numberValue(first, a) || !numberValue(second, b)) {
        return false;
    }
    pool.setDouble(s.result, op == NumberOperation::Add        ? a + b
                             : op == NumberOperation::Subtract ? a - b
                                                               : a * b);
    return true;
}

void binary(Statement& s, Arithmetic operation, NumberOperation op) {
    ScratchObject firstValue(s);
    ScratchObject secondValue(s);
    // The first operand may refer to the variable itself only if evaluating the second declares
    // nothing, since a new declaration could move that variable. Nothing runs after the second
    // operand, so it may always refer. The scratch objects are declared first so that they outlive
    // both references.
    const Object& first = s.valueOf(1, firstValue, s.declaresNothing(2));
    const Object& second = s.valueOf(2, secondValue, true);
    if (op != NumberOperation::Other && storeNumberResult(s, op, first, second)) {
        return;
    }
    operation(first, second, s.result);
}

void compare(Statement& s, Comparison comparison) {
    ScratchObject firstValue(s);
    ScratchObject secondValue(s);
    // The operands follow the same reference rule as in binary.
    const Object& first = s.valueOf(1, firstValue, s.declaresNothing(2));
    const Object& second = s.valueOf(2, secondValue, true);
    s.interpreter.payloads().setInteger(s.result, comparison(first, second) ? 1 : 0);
}

// Shared by "and", "or" and "not"; each caller returns right after it without setting a value.
void notIntegerMessage(Statement& s) {
    s.out() << "Syntax error '" << s.text() << "'; 'and' argument not integer.\n";
    s.interpreter.statementFailed();
}

// Bitwise "and" / "or" over all arguments, each evaluated; a String in the last position
// (the empty token of a trailing separator) ends the list.
void bitwise(Statement& s, bool isAnd) {
    // This start value survives only when the sole argument is a String, giving 1 for "and" and 0
    // for "or".
    int32_t accumulator = isAnd ? 1 : 0;
    const int last = s.count() - 1;
    for (int i = 1; i <= last; ++i) {
        Object value;
        // There is no short circuit: after a 0 in "and" the later arguments still run, with their
        // side effects.
        s.evaluate(i, value);
        if (value.is(ObjectType::Integer)) {
            const int32_t bits = value.getInteger();
            if (i == 1) {
                // The first number replaces the start value, which would otherwise mask its bits:
                // "and 6 3" takes 6, then 6 & 3 = 2, and "or 6 3" gives 7.
                accumulator = bits;
            } else {
                accumulator = isAnd ? (accumulator & bits) : (accumulator | bits);
            }
        } else if (value.is(ObjectType::String) && i == last) {
            break;
        } else {
            // A Double, a NULL or a String before the last position ends up here, and what was
            // accumulated is dropped.
            notIntegerMessage(s);
            return;
        }
    }
    s.result.setInteger(accumulator);
}

}  // namespace

void BuiltinCommands::add(Statement& s) {
    // The qualifier is needed: inside this member a plain `add` would name the handler itself, not
    // the value library's function.
    binary(s, &script::add, NumberOperation::Add);
}
void BuiltinCommands::subtract(Statement& s) {
    binary(s, &script::subtract, NumberOperation::Subtract);
}
void BuiltinCommands::multiply(Statement& s) {
    binary(s, &script::multiply, NumberOperation::Multiply);
}
void BuiltinCommands::divide(Statement& s) {
    binary(s, &script::divide, NumberOperation::Other);
}
void BuiltinCommands::equal(Statement& s) {
    compare(s, &script::equal);
}
void BuiltinCommands::less(Statement& s) {
    compare(s, &script::less);
}
void BuiltinCommands::greater(Statement& s) {
    compare(s, &script::greater);
}

void BuiltinCommands::logicalNot(Statement& s) {
    ScratchObject value(s);
    s.evaluate(1, value);
    if (!value->is(ObjectType::Integer)) {
        notIntegerMessage(s);
        return;
    }
    // A test for 0, not a bit flip: "not 2" gives 0.
    s.result.setInteger(value->getInteger() == 0 ? 1 : 0);
}

void BuiltinCommands::logicalAnd(Statement& s) {
    // Works on bits, so "and 1 2" gives 0 although both count as true in a condition. Results of
    // comparisons, being 0 or 1, combine as expected.
    bitwise(s, true);
}

void BuiltinCommands::logicalOr(Statement& s) {
    bitwise(s, false);
}

// "user.input" KIND: "integer" and "string" read a line (at most 99 characters are kept,
// the rest of the line is discarded), "char" waits for a key, "kbhit" takes a waiting key
// (as a signed 8-bit code) or gives 0. Any other kind reads nothing and leaves NULL.
void BuiltinCommands::userInput(Statement& s) {
    constexpr size_t kMaxLine = 99;
    Object kindValue;
    s.evaluate(1, kindValue);
    const std::string& kind = kindValue.getString();
    Console& console = s.interpreter.console();
    std::ostream& out = s.out();
    if (kind == "integer" || kind == "string") {
        // The prompt has no line end, so it is flushed to be visible before the read waits.
        out << (kind == "integer" ? "\nPlease enter an integer: " : "\nPlease enter a string: ")
            << std::flush;
        std::string line;
        console.readLine(line, kMaxLine);
        s.interpreter.checkInterrupt();  // Ctrl-C while waiting: no value
        if (kind == "integer") {
            s.result.setInteger(atoiValue(line));
        } else {
            s.result.setString(line);
        }
    } else if (kind == "char") {
        out << "\nPlease press a key: " << std::flush;
        const int key = console.readKey();
        s.interpreter.checkInterrupt();
        out << "\n";
        // A negative key stands for no key and becomes 0.
        s.result.setInteger(key < 0 ? 0 : key);
    } else if (kind == "kbhit") {
        const int key = console.pollKey();
        // Nothing waits here, so there is no prompt or interrupt check. The cast makes codes above
        // 127 negative, so 200 gives -56, whereas "char" keeps 200.
        s.result.setInteger(key < 0 ? 0 : static_cast<int8_t>(key));
    }
}

}  // namespace ORVEX::script
