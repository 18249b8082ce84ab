// Fuzz target: the interpreter on arbitrary statements.
//
// Every line of the input is run as a shell line, the robot command library built in (it
// has no connection, so its requests fail at once). The interpreter's beforeStatement hook
// sees every statement, nested ones included, and keeps the run inside the process and
// bounded by refusing (with a ScriptError, as any failing statement):
// - "file", "load_module", "user.input" and "orvex::connect": no file, shared library,
//   console or network is touched;
// - "new" with a fifth token other than a small literal count, since an array of any size
//   a script computes is a valid request for that much memory;
// - every statement once kMaxSteps statements or kMaxCharacters characters of statement
//   text have run, which ends endless loops.

#include <cstdint>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "robotlib/OrvexModule.h"
#include "script/Console.h"
#include "script/ScriptInterpreter.h"
#include "script/Shell.h"
#include "script/api/CommandLibrary.h"
#include "script/api/ScriptError.h"
#include "util/Tokenizer.h"

namespace {

using namespace ORVEX::script;

constexpr long kMaxSteps = 5000;
constexpr size_t kMaxCharacters = 1 << 18;
constexpr size_t kMaxArrayCountDigits = 4;

// Discards everything written to it.
class NullBuffer : public std::streambuf {
  protected:
    int overflow(int c) override { return c; }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

bool isSmallCount(const std::string& token) {
    if (token.empty() || token.size() > kMaxArrayCountDigits) {
        return false;
    }
    for (char c : token) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

// Refuses the statements the harness does not run (see the top of the file).
class StatementGuard {
  public:
    void operator()(ORVEX::Tokenizer& statement) {
        characters_ += statement.getText().size();
        if (++steps_ > kMaxSteps || characters_ > kMaxCharacters) {
            throw ScriptError("step budget used up");
        }
        if (statement.count() < 2) {
            return;  // a literal
        }
        const std::string word = statement.token(0);
        if (word == "file" || word == "load_module" || word == "user.input" ||
            word == "orvex::connect") {
            throw ScriptError("disabled in the harness");
        }
        if (word == "new" && statement.count() >= 5 && !isSmallCount(statement.token(4))) {
            throw ScriptError("array size not a small literal");
        }
    }

  private:
    long steps_ = 0;
    size_t characters_ = 0;
};

// Standard input is never read: "user.input" does not run, and this console is at its end.
Console& closedConsole() {
    static Console console(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    return console;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    NullBuffer discard;
    std::ostream out(&discard);
    ORVEX::robotlib::OrvexModule robotCommands;
    {
        ScriptInterpreter interpreter(out, closedConsole());
        interpreter.beforeStatement = StatementGuard();
        LibraryList libraries{&robotCommands};
        Shell shell(interpreter, libraries, out);
        size_t start = 0;
        while (start <= text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos) {
                end = text.size();
            }
            if (!shell.runLine(text.substr(start, end - start))) {
                break;
            }
            start = end + 1;
        }
    }
    return 0;
}
