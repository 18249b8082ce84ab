// The control forms and the variable commands of the language.

#include <ostream>
#include <string>

#include "script/BuiltinCommands.h"
#include "script/api/ScriptError.h"

namespace ORVEX::script {

namespace {

// Tests the type before the text, so a value that is not a String never matches.
bool isString(const Object& value, const char* text) {
    return value.is(ObjectType::String) && value.getString() == text;
}

// Appends a number variable owned by `scope`.
template <typename T>
void appendNumber(StateList& scope, const std::string& name, ObjectType type, T value) {
    Object variable;
    variable.name = name;
    variable.type = type;
    variable.payload = new T(value);
    scope.append(variable);
}

// Makes one variable of `type` in the declaration scope: numbers here, any other type by
// the first built-in library that knows it. Loaded modules are not asked.
void makeVariable(Statement& s, const std::string& type, const std::string& name) {
    if (type == "integer") {
        appendNumber<int32_t>(s.declarations.list(), name, ObjectType::Integer, 0);
    } else if (type == "double") {
        appendNumber<double>(s.declarations.list(), name, ObjectType::Double, 0.0);
    } else {
        for (CommandLibrary* library : s.libraries) {
            if (library != nullptr && library->createVariable(type, name, s.declarations.list())) {
                return;
            }
        }
    }
}

}  // namespace

void BuiltinCommands::global(Statement& s) {
    s.run(1, s.result, true, true);
}

void BuiltinCommands::begin(Statement& s) {
    // Each argument runs into the same result, so what the last one leaves there is what an
    // enclosing whileLoop compares with "break" and "continue".
    for (int i = 1; i < s.count(); ++i) {
        s.run(i, s.result, false);
    }
}

// The body's value "break" ends the loop, "continue" the pass; both are plain Strings.
void BuiltinCommands::whileLoop(Statement& s) {
    ScratchObject condition(s);
    for (;;) {
        s.run(1, condition, false);
        // The condition runs again before each pass and must give an Integer; a Double stops the
        // loop with an error. The type is tested before getInteger reads the value.
        if (!condition->is(ObjectType::Integer)) {
            s.out() << "Syntax error; condition of while loop not integer\n";
            s.interpreter.statementFailed();
            return;
        }
        if (condition->getInteger() == 0) {
            return;
        }
        // The result is tested after each body statement, not once per pass. With body statements
        // A, B and C, a "continue" from B skips C and goes back to the condition, while a "break"
        // leaves without testing it again.
        for (int i = 2; i < s.count(); ++i) {
            s.run(i, s.result, false);
            if (isString(s.result, "break")) {
                return;
            }
            if (isString(s.result, "continue")) {
                break;
            }
        }
    }
}

void BuiltinCommands::ifElse(Statement& s) {
    ScratchObject condition(s);
    s.evaluate(1, condition);
    // Only the chosen branch is run: argument 2 for any non-zero condition, argument 3 for zero.
    s.run(condition->getInteger() != 0 ? 2 : 3, s.result, true);
}

void BuiltinCommands::caseOf(Statement& s) {
    ScratchObject value(s);
    s.evaluate(1, value);
    // Labels and bodies alternate from argument 2. With six tokens the labels are 2 and 4, their
    // bodies 3 and 5. Labels are evaluated in order and only until one matches.
    for (int i = 2; i < s.count(); i += 2) {
        ScratchObject label(s);
        s.evaluate(i, label);
        // A last label without a body ends the form with nothing run, even if it would match.
        if (i + 1 >= s.count()) {
            return;
        }
        // "default" matches any value where it stands, so pairs after it are never reached.
        if (isString(label, "default") || script::equal(value, label)) {
            s.run(i + 1, s.result, true);
            return;
        }
    }
}

void BuiltinCommands::cond(Statement& s) {
    // Tests and bodies alternate from argument 1: with five tokens the tests are 1 and 3, the
    // bodies 2 and 4. The first non-zero test wins, and later tests are not evaluated.
    for (int i = 1; i < s.count(); i += 2) {
        ScratchObject test(s);
        s.evaluate(i, test);
        if (i + 1 >= s.count()) {
            return;
        }
        if (test->getInteger() != 0) {
            s.run(i + 1, s.result, true);
            return;
        }
    }
}

// The arguments are not evaluated and the result is left as it was.
void BuiltinCommands::nop(Statement&) {}

// "new" TYPE NAME, or "new" "array" NAME ELEMENTTYPE SIZE: NAME.size and NAME.0 ...
void BuiltinCommands::newVariable(Statement& s) {
    Object type;
    Object name;
    s.evaluate(1, type);
    s.evaluate(2, name);
    const std::string& typeName = type.getString();
    const std::string& variable = name.getString();
    if (variable == kTemporaryName) {
        s.out() << "Illegal name of variable; on line '" << s.text() << "'\n";
        s.interpreter.statementFailed();
        return;
    }
    if (typeName != "array") {
        makeVariable(s, typeName, variable);
        return;
    }
    Object elementType;
    Object size;
    s.evaluate(3, elementType);
    s.evaluate(4, size);
    const int32_t count = size.getInteger();
    const std::string& element = elementType.getString();
    if (count > kMaxArrayElements) {
        // Refused before anything is made: a size that takes all memory would end the shell
        // and every variable with it.
        throw ScriptError("Array size " + std::to_string(count) + " is above the limit of " +
                          std::to_string(kMaxArrayElements) + " elements.");
    }
    appendNumber<int32_t>(s.declarations.list(), variable + ".size", ObjectType::Integer, count);
    for (int32_t i = 0; i < count; ++i) {
        makeVariable(s, element, variable + "." + std::to_string(i));
    }
}

// A literal name is used as its text: evaluating it would only copy that text. Where such a
// name was found is kept in the statement's split for the next time it runs.
void BuiltinCommands::get(Statement& s) {
    if (const std::string* literal = s.literal(1)) {
        const StateList::Place place =
            s.interpreter.findVariable(*s.parsed, *literal, s.declarations.view());
        if (place.list != nullptr) {
            s.result.referTo(place.list->variableAt(place.index));
        }
        return;
    }
    ScratchObject name(s);
    s.evaluate(1, name);
    s.declarations.lookup(name->getString(), s.result);
}

void BuiltinCommands::set(Statement& s) {
    if (const std::string* literal = s.literal(1)) {
        ScratchObject scratch(s);
        const Object& value = s.valueOf(2, scratch, true);
        const StateList::Place place =
            s.interpreter.findVariable(*s.parsed, *literal, s.declarations.view());
        if (place.matches == 1) {
            place.list->variableAt(place.index).set(value);
        } else if (place.matches > 1) {
            s.declarations.assign(*literal, value);
        }
        return;
    }
    ScratchObject name(s);
    ScratchObject value(s);
    s.evaluate(1, name);
    s.evaluate(2, value);
    s.declarations.assign(name->getString(), value);
}

void BuiltinCommands::index(Statement& s) {
    // Builds a variable's name, not its value: base "m" with parts 2 and "x" gives "m.2.x", which
    // get or set can then look up.
    Object base;
    s.evaluate(1, base);
    std::string name = base.getString();
    for (int i = 2; i < s.count(); ++i) {
        Object part;
        s.evaluate(i, part);
        if (part.is(ObjectType::Integer)) {
            name += "." + std::to_string(part.getInteger());
        } else if (part.is(ObjectType::String)) {
            const std::string& text = part.getString();
            // An empty part, such as a blank before the closing parenthesis leaves, adds no dot:
            // "m", "" and 3 give "m.3".
            if (!text.empty() && text[0] != ' ') {
                name += "." + text;
            }
        } else {
            s.out() << "Syntax error '" << s.text() << "'; index not integer or string.\n";
            s.interpreter.statementFailed();
            return;
        }
    }
    s.result.setString(name);
}

}  // namespace ORVEX::script
