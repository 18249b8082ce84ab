#include "script/ScriptCheck.h"

#include <algorithm>
#include <set>
#include <unordered_set>

#include "script/BuiltinCommands.h"
#include "script/CommandSuggestion.h"
#include "script/ScriptSource.h"
#include "script/Syntax.h"
#include "script/api/ArgumentKinds.h"
#include "script/api/Object.h"
#include "util/Tokenizer.h"

namespace ORVEX::script {

namespace {

// Files a script runs with "file" are followed this deep for the variables they create.
constexpr int kMaxIncludeDepth = 8;
// Statements nested deeper than this are not looked into (the interpreter refuses them).
constexpr int kMaxNesting = ScriptInterpreter::kMaxDepth;

std::string quoted(const std::string& text) {
    return "'" + text + "'";
}

// Columns of a TAB when the layout of lines is compared.
constexpr int kTabWidth = 4;

// One "(" not yet closed, or one closed on a later line than its own.
struct OpenParenthesis {
    int line;
    int column;
};

// Pairs parentheses and checks that quotes close, on the file's own lines. Inside
// parentheses the interpreter pairs parentheses without regard to quotes, so a parenthesis
// there counts even between quotes; only outside all parentheses do quotes protect them. A
// quote left open at the end of its line is reported there (scripts keep quoted texts on one
// line), and checking goes on from the next line.
//
// Pairing by the text alone finds that a parenthesis is missing or extra, but often far from
// where: a "(" never closed is reported at the outermost statement that stays open, an
// extra ")" where the outermost one runs out. With `byLayout` the lines' indentation is
// taken as the author's intent as well. A line that starts where a "(" of an earlier line
// stands, or to the left of it, should find that "(" closed: it is reported as never closed
// at its own line and taken as closed. A line indented further right than a "(" that the
// line before closed belongs inside it: the ")" that closed it is reported as extra at that
// line, and the "(" taken as still open. Lines that start with ")" say nothing about layout.
std::vector<CheckFinding> pairParentheses(const std::string& bytes, const std::string& path,
                                          bool byLayout) {
    std::vector<CheckFinding> out;
    std::vector<OpenParenthesis> open;
    // Parentheses of earlier lines closed on the current line and on the last line with
    // something on it, in the order they were closed (innermost first).
    std::vector<OpenParenthesis> closedHere;
    std::vector<OpenParenthesis> closedBefore;
    int closedBeforeLine = 0;  // the line closedBefore were closed on
    bool inQuote = false;
    int quoteLine = 0;
    int line = 1;
    int column = 0;
    bool lineStarted = false;  // a character other than a blank came on this line
    for (const char c : bytes) {
        if (c == '\n') {
            if (inQuote) {
                out.push_back({path, quoteLine, "'\"' is not closed on its line"});
                inQuote = false;
            }
            ++line;
            column = 0;
            if (lineStarted) {
                closedBefore.swap(closedHere);
                closedHere.clear();
                closedBeforeLine = line - 1;
            }
            lineStarted = false;
            continue;
        }
        const int at = column;
        column = c == '\t' ? (column / kTabWidth + 1) * kTabWidth : column + 1;
        if (c == ' ' || c == '\t' || c == '\r') {
            continue;
        }
        if (!lineStarted) {
            lineStarted = true;
            if (byLayout && c != ')') {
                // The innermost parenthesis the line before closed that this line is
                // indented into was closed too early, and so was each one closed after it.
                for (size_t k = 0; k < closedBefore.size(); ++k) {
                    if (closedBefore[k].column < at) {
                        for (size_t reopened = closedBefore.size(); reopened-- > k;) {
                            open.push_back(closedBefore[reopened]);
                        }
                        for (size_t n = k; n < closedBefore.size(); ++n) {
                            out.push_back({path, closedBeforeLine, "')' has no matching '('"});
                        }
                        closedBefore.clear();
                        break;
                    }
                }
                while (!open.empty() && open.back().line < line && open.back().column >= at) {
                    out.push_back({path, open.back().line, "'(' is never closed"});
                    open.pop_back();
                }
            }
        }
        if (c == '"') {
            inQuote = !inQuote;
            quoteLine = line;
            continue;
        }
        if (c != '(' && c != ')') {
            continue;
        }
        if (inQuote) {
            if (open.empty()) {
                continue;  // protected by the quotes
            }
            out.push_back({path, line,
                           std::string("'") + c +
                               "' between quotes still counts as a parenthesis inside "
                               "parentheses"});
        }
        if (c == '(') {
            open.push_back({line, at});
        } else if (open.empty()) {
            out.push_back({path, line, "')' has no matching '('"});
        } else {
            if (open.back().line < line) {
                closedHere.push_back(open.back());
            }
            open.pop_back();
        }
    }
    if (inQuote) {
        out.push_back({path, quoteLine, "'\"' is not closed"});
    }
    for (const OpenParenthesis& left : open) {
        out.push_back({path, left.line, "'(' is never closed"});
    }
    return out;
}

// The findings about parentheses and quotes: pairing by layout when the text alone does not
// pair up and the layout accounts for it with no more findings (a file laid out in a way of
// its own would otherwise draw findings of its layout), else by the text.
void checkPairs(const std::string& bytes, std::vector<CheckFinding>& out, const std::string& path) {
    std::vector<CheckFinding> byText = pairParentheses(bytes, path, false);
    if (!byText.empty()) {
        std::vector<CheckFinding> byLayout = pairParentheses(bytes, path, true);
        if (byLayout.size() <= byText.size()) {
            byText.swap(byLayout);
        }
    }
    out.insert(out.end(), byText.begin(), byText.end());
}

// What one walk over a file's statements collects.
class Walk {
  public:
    Walk(const ScriptSource& source, const CommandInfoList& libraries, int includeDepth,
         std::set<std::string>& visited)
        : source_(source), libraries_(libraries), includeDepth_(includeDepth), visited_(visited) {}

    void run() { statement(source_.text(), 0, 0); }

    // The findings about reads and command words, once the whole file has been walked.
    void finish(std::vector<CheckFinding>& out) const {
        if (!loadsModules_) {
            for (const auto& word : unknownWords_) {
                const std::string meant = closestCommand(word.first, &libraries_);
                out.push_back({source_.path(), word.second, "unknown command " + quoted(word.first),
                               meant.empty() ? "" : "did you mean " + quoted(meant) + "?"});
            }
        }
        if (computedNames_) {
            return;  // the file makes variables whose names are known only when it runs
        }
        std::set<std::string> reported;
        for (const Read& read : reads_) {
            if (isCreated(read.name) || !reported.insert(read.name).second) {
                continue;
            }
            out.push_back({source_.path(), read.line,
                           "variable " + quoted(read.name) + (read.isSet ? " is set" : " is read") +
                               " but never created in this file (" +
                               (read.isSet ? "setting it does nothing" : "it reads as NULL") +
                               ")"});
        }
    }

    // The findings about the arguments of library commands.
    void addArguments(std::vector<CheckFinding>& out) const {
        out.insert(out.end(), arguments_.begin(), arguments_.end());
    }

    // Variables this file and the files it runs create.
    void mergeCreatedInto(Walk& other) const {
        other.created_.insert(created_.begin(), created_.end());
        other.arrays_.insert(arrays_.begin(), arrays_.end());
        other.computedNames_ = other.computedNames_ || computedNames_;
        other.loadsModules_ = other.loadsModules_ || loadsModules_;
    }

  private:
    struct Read {
        std::string name;
        int line;
        bool isSet;
    };

    bool isCreated(const std::string& name) const {
        if (created_.count(name) != 0) {
            return true;
        }
        const size_t dot = name.find('.');
        return dot != std::string::npos && arrays_.count(name.substr(0, dot)) != 0;
    }

    // The text of `token` when running it as a statement gives a String (a literal word).
    bool literalWord(const std::string& token, std::string& word) {
        splitter_.setText(token);
        if (splitter_.count() != 1) {
            return false;
        }
        word = splitter_.token(0);
        Object value;
        storeLiteral(word, value);
        return value.is(ObjectType::String);
    }

    const CommandInfo* libraryCommand(const std::string& word) const {
        for (const CommandInfo& info : libraries_) {
            if (word == info.word) {
                return &info;
            }
        }
        return nullptr;
    }

    // How many arguments the statement gives: a blank before a closing parenthesis leaves an
    // empty last token, which is no argument.
    static int givenArguments(const std::vector<std::string>& tokens) {
        int given = static_cast<int>(tokens.size()) - 1;
        while (given > 0 && tokens[static_cast<size_t>(given)].empty()) {
            --given;
        }
        return given;
    }

    void checkArity(const CommandInfo& info, const std::vector<std::string>& tokens, int line) {
        const int given = givenArguments(tokens);
        int low = info.minArguments;
        int high = info.maxArguments;
        if (info.argumentsFor != nullptr) {
            const int exact = info.argumentsFor(tokens);
            if (exact >= 0) {
                low = high = exact;
            }
        }
        if (given >= low && given <= high) {
            return;
        }
        const std::string wanted =
            low == high ? std::to_string(low) : std::to_string(low) + " to " + std::to_string(high);
        arguments_.push_back({source_.path(), line,
                              std::string(info.word) + " takes " + wanted +
                                  (low == 1 && high == 1 ? " argument" : " arguments") + ", not " +
                                  std::to_string(given) + " (" + info.usage + ")"});
    }

    // Literal arguments whose value the command does not take: each is a finding. Arguments
    // that are statements give their value only when they run and are not judged.
    void checkKinds(const CommandInfo& info, const std::vector<std::string>& tokens, int line) {
        const std::vector<ArgumentKind> kinds = argumentKinds(info, tokens);
        const int given = givenArguments(tokens);
        for (int i = 1; i <= given && i <= static_cast<int>(kinds.size()); ++i) {
            splitter_.setText(tokens[static_cast<size_t>(i)]);
            if (splitter_.count() != 1) {
                continue;
            }
            const std::string literal = splitter_.token(0);
            Object value;
            storeLiteral(literal, value);
            const ArgumentKind& kind = kinds[static_cast<size_t>(i - 1)];
            if (!kindTakes(kind.kind, value.type)) {
                arguments_.push_back({source_.path(), line,
                                      argumentKindHint(info.word, i, kind, literal, value.type)});
            }
        }
    }

    // Follows "file NAME": the variables that file creates count as created here.
    void include(const std::string& name) {
        if (includeDepth_ >= kMaxIncludeDepth) {
            return;
        }
        std::string directory = source_.path();
        const size_t slash = directory.rfind('/');
        directory = slash == std::string::npos ? "." : directory.substr(0, slash);
        ScriptSource included;
        if (!included.load(directory + "/" + name, {}) && !included.load(name, {})) {
            return;
        }
        if (!visited_.insert(included.path()).second) {
            return;
        }
        Walk inner(included, libraries_, includeDepth_ + 1, visited_);
        inner.run();
        inner.mergeCreatedInto(*this);
    }

    // Walks one statement that starts at `offset` of the file's text.
    void statement(const std::string& text, size_t offset, int nesting) {
        if (nesting > kMaxNesting) {
            return;
        }
        splitter_.setText(text);
        const int count = splitter_.count();
        if (count < 2) {
            return;  // a literal
        }
        std::vector<std::string> tokens;
        tokens.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            tokens.push_back(splitter_.token(i));
        }
        const std::string& word = tokens[0];
        const int line = source_.lineAt(offset);

        int first = 1;  // arguments from here on are statements
        int last = count - 1;
        if (BuiltinCommands::find(word) != nullptr) {
            if (word == "nop" || word == "NOP" || word == "integer" || word == "double" ||
                word == "string") {
                return;  // raw text
            }
            if (word == "file") {
                std::string name = tokens[1];
                include(name);
                return;
            }
            if (word == "load_module") {
                loadsModules_ = true;
            }
            if (word == "new") {
                noteCreation(tokens);
            }
            if (word == "get" || word == "set") {
                std::string name;
                if (literalWord(tokens[1], name)) {
                    reads_.push_back({name, line, word == "set"});
                    first = 2;
                }
                if (word == "get") {
                    last = std::min(last, 1);
                }
            }
        } else if (const CommandInfo* info = libraryCommand(word)) {
            checkArity(*info, tokens, line);
            checkKinds(*info, tokens, line);
        } else {
            unknownWords_.emplace_back(word, line);
        }

        size_t cursor = offset;
        for (int i = first; i <= last; ++i) {
            const std::string& argument = tokens[static_cast<size_t>(i)];
            const size_t at = source_.locate(argument, cursor);
            const bool found = source_.text().compare(at, argument.size(), argument) == 0;
            statement(argument, found ? at : cursor, nesting + 1);
            if (found && !argument.empty()) {
                cursor = at + 1;
            }
        }
    }

    void noteCreation(const std::vector<std::string>& tokens) {
        std::string type;
        std::string name;
        if (!literalWord(tokens.size() > 1 ? tokens[1] : "", type) ||
            !literalWord(tokens.size() > 2 ? tokens[2] : "", name)) {
            computedNames_ = true;
            return;
        }
        if (type == "array") {
            arrays_.insert(name);
        } else {
            created_.insert(name);
        }
    }

    const ScriptSource& source_;
    const CommandInfoList& libraries_;
    int includeDepth_;
    std::set<std::string>& visited_;
    ORVEX::Tokenizer splitter_ = ORVEX::Tokenizer::forStatement();
    std::unordered_set<std::string> created_;
    std::unordered_set<std::string> arrays_;
    bool computedNames_ = false;
    bool loadsModules_ = false;
    std::vector<Read> reads_;
    std::vector<std::pair<std::string, int>> unknownWords_;
    std::vector<CheckFinding> arguments_;
};

}  // namespace

ScriptChecker::ScriptChecker(const CommandInfoList& libraryCommands)
    : libraryCommands_(libraryCommands) {}

void ScriptChecker::checkFile(const std::string& path, std::vector<CheckFinding>& findings) const {
    std::string bytes;
    std::string opened;
    if (!readScriptBytes(path, {}, bytes, opened)) {
        findings.push_back({path, 0, "cannot be read"});
        return;
    }
    checkText(path, bytes, findings);
}

void ScriptChecker::checkText(const std::string& path, const std::string& bytes,
                              std::vector<CheckFinding>& findings) const {
    std::vector<CheckFinding> found;
    checkPairs(bytes, found, path);
    // With parentheses or quotes out of pairs the statements are not the ones the author
    // meant, and what else could be said about them would mislead.
    if (found.empty()) {
        ScriptSource source;
        source.assign(path, bytes);
        std::set<std::string> visited{path};
        Walk walk(source, libraryCommands_, 0, visited);
        walk.run();
        walk.addArguments(found);
        walk.finish(found);
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const CheckFinding& a, const CheckFinding& b) { return a.line < b.line; });
    findings.insert(findings.end(), found.begin(), found.end());
}

std::string ScriptChecker::formatHint(const CheckFinding& finding) {
    return format(CheckFinding{finding.path, finding.line, finding.hint, ""});
}

std::string ScriptChecker::format(const CheckFinding& finding) {
    if (finding.line <= 0) {
        return finding.path + ": " + finding.message;
    }
    return finding.path + ":" + std::to_string(finding.line) + ": " + finding.message;
}

}  // namespace ORVEX::script
