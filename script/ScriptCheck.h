#pragma once

#include <string>
#include <vector>

#include "script/api/CommandInfo.h"

namespace ORVEX::script {

// One finding of the script checker.
struct CheckFinding {
    std::string path;
    int line = 0;  // from 1
    std::string message;
    // Help that goes with the finding ("did you mean 'print'?"), or empty; --check writes
    // it to standard error.
    std::string hint{};
};

// Looks at a script file without running it and reports what would go wrong silently or
// late: parentheses and quotes that do not pair up, command words that neither the language
// nor a library knows (with the known command it is closest to as the hint), variables read
// (with "get" or "set") that the file never creates, and library commands given the wrong
// number of arguments or a literal argument of the wrong kind (a 0 where a Double belongs). The
// file is split into statements exactly as "file" would run it, so arguments that a command takes
// as raw text ("string", "integer", "double", "file", and everything after "nop") are not looked
// into.
class ScriptChecker {
  public:
    // `libraryCommands`: the commands of the libraries the script will have (the built-in
    // robot library); must outlive the checker.
    explicit ScriptChecker(const CommandInfoList& libraryCommands);

    // Checks the file at `path`; findings are appended in line order. A file that cannot be
    // read is one finding (line 0).
    void checkFile(const std::string& path, std::vector<CheckFinding>& findings) const;
    // Checks `bytes` as the contents of a file named `path`.
    void checkText(const std::string& path, const std::string& bytes,
                   std::vector<CheckFinding>& findings) const;

    // "PATH:LINE: MESSAGE" (or "PATH: MESSAGE" for line 0).
    static std::string format(const CheckFinding& finding);
    // "PATH:LINE: HINT", the same way.
    static std::string formatHint(const CheckFinding& finding);

  private:
    const CommandInfoList& libraryCommands_;
};

}  // namespace ORVEX::script
