#pragma once

#include <string>
#include <vector>

namespace ORVEX::script {

class Object;

// Normalises the blanks of a shell line or a script file's text in place: leading and
// trailing blanks go, runs of blanks shrink to one, a blank directly after "(" goes, and a
// blank is put before a "(" that directly follows a word ("f(x)" becomes "f (x)"). TABs
// stay and quotes are not respected. Never applied to nested statements.
void normalizeStatement(std::string& text);
// The same, also giving for every character of the result the index in the original text
// it came from (a blank put before "(" gets the index of that "(").
void normalizeStatement(std::string& text, std::vector<size_t>& origins);

// Stores the value of a single-token statement in `result`: the empty String for an empty
// text; an Integer (leading decimal prefix, as atoi reads it) or a Double (as atof reads
// it) for a number candidate with no or one "."; otherwise a String holding the text.
// A number candidate starts with a digit, or is "-" or "." followed by more characters.
void storeLiteral(const std::string& text, Object& result);

// The integer value of `text` as the standard atoi reads it, without undefined behaviour
// for out-of-range numbers (they wrap like a conversion of strtol's result).
int atoiValue(const std::string& text);

// Reads the script file `name`, opened as written or else as each search path, "/" and the
// name, in order. Line feeds and carriage returns become blanks; every other byte stays.
// Returns false when no candidate opens as a regular file.
bool readScriptFile(const std::string& name, const std::vector<std::string>& searchPaths,
                    std::string& text);
// The same without turning line ends into blanks; `openedPath` receives the path that opened.
bool readScriptBytes(const std::string& name, const std::vector<std::string>& searchPaths,
                     std::string& text, std::string& openedPath);

}  // namespace ORVEX::script
