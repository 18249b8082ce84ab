#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "script/ParsedStatement.h"
#include "script/PayloadPool.h"
#include "script/Scope.h"
#include "script/api/CommandInfo.h"
#include "script/api/Interpreter.h"
#include "util/Tokenizer.h"

// For the few functions every statement passes through, which compilers would otherwise
// leave as calls.
#if defined(__GNUC__)
#define ORVEX_ALWAYS_INLINE inline __attribute__((always_inline))
#else
#define ORVEX_ALWAYS_INLINE inline
#endif

namespace ORVEX::script {

class Console;
class ScriptSource;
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

    // execute(parent.token(index), ...) for token `index` of a running statement's split:
    // the token's own split is taken from the cache instead of splitting its text again.
    void executeToken(const ParsedStatement& parent, int index, Scope& scope, Object& result,
                      const LibraryList& libraries, bool global, bool newScope);

    // The variable called `name` that the "get" or "set" statement `site` (a cached split)
    // reads in `view`: where StateList::locate(view, name) finds it. The place is kept in
    // the site and used again while nothing it depends on can have changed.
    StateList::Place findVariable(const ParsedStatement& site, const std::string& name,
                                  StateList::View view) {
        const ParsedStatement::VariableSlot& slot = site.variableSlot();
        if (slot.epoch == epoch_ && slot.view == view) {
            const StateList::Place& place = slot.place;
            // The entry is looked at again only as a guard against a list changed behind the
            // interpreter's back: an entry's storage never changes while it exists, and the
            // epoch rules keep the entry there.
            if (place.list == nullptr ||
                (place.index < place.list->size() &&
                 place.list->variableAt(place.index).payload == slot.payload)) {
                return place;
            }
        }
        return locateVariable(site, name, view);
    }

    // The Tokenizer of the running statement's nesting level, holding `statement`'s text:
    // what a command library is handed.
    ORVEX::Tokenizer& tokenizerFor(const ParsedStatement& statement);

    // The text of token `index` of a running statement's split when that token, run as a
    // statement, would give a String literal (its value is then that text); null otherwise.
    // Throws as running the token would when statements are nested too deeply.
    const std::string* literalText(const ParsedStatement& parent, int index) {
        const ParsedStatement* parsed =
            useCache() ? parses_.child(parent, index, splitter_) : nullptr;
        if (parsed == nullptr || !parsed->isStringLiteral()) {
            return nullptr;
        }
        if (depth_ >= kMaxDepth) {
            nestedTooDeeply();
        }
        return &parsed->token(0);
    }
    // For a command that only reads the value of its argument `index` (run in `scope` with
    // the `global` flag): when that token runs without a scope of its own (a literal, or,
    // with `mayRefer`, "get" of a name written as a literal), runs it as a statement that
    // stores nowhere (it begins as every statement does, and may throw as one does) and
    // returns the value it would have given: the literal's kept value, or the variable
    // itself (as "get" would refer to it; an Object without payload when there is none),
    // valid until the next declaration. Null otherwise, and nothing has run.
    const Object* readOnlyValue(const ParsedStatement& parent, int index, Scope& scope, bool global,
                                bool mayRefer) {
        if (!useCache()) {
            return nullptr;
        }
        const ParsedStatement* parsed = parses_.child(parent, index, splitter_);
        if (parsed == nullptr) {
            return nullptr;
        }
        if (parsed->count() == 1) {
            beginStatement(unstored_);
            return &parsed->literal();
        }
        const ParsedStatement* name = mayRefer ? variableName(*parsed) : nullptr;
        if (name == nullptr) {
            return nullptr;
        }
        beginStatement(unstored_);
        const StateList::Place place =
            findVariable(*parsed, name->token(0), global ? globalScope_.view() : scope.view());
        return place.list != nullptr ? &place.list->variableAt(place.index) : &noVariable_;
    }
    // Whether argument `index` is a literal or "get" of a name written as a literal: running
    // it declares nothing, so a variable read before it stays where it is.
    bool declaresNothing(const ParsedStatement& parent, int index) {
        const ParsedStatement* parsed =
            useCache() ? parses_.child(parent, index, splitter_) : nullptr;
        return parsed != nullptr && (parsed->count() == 1 || variableName(*parsed) != nullptr);
    }

    // Spare number payloads for the values statements make.
    PayloadPool& payloads() { return pool_; }

    // An Object for a handler's own use: NULL, named either nothing or the temporary marker
    // (as a value the handler evaluates into it would be named anyway); handed back with
    // releaseScratch (last taken, first handed back, the Object itself passed back). Objects are
    // reused so that their names keep their storage and the marker need not be written again.
    Object& takeScratch() {
        if (scratchUsed_ == scratch_.size()) {
            scratch_.push_back(std::make_unique<Object>());
        }
        return *scratch_[scratchUsed_++];
    }
    void releaseScratch(Object& object) {
        --scratchUsed_;
        // What destroying a new Object does with what it was given, without giving up the
        // storage of its name; an invalid tag leaks as it would there.
        if (object.payload != nullptr) {
            if (object.isTemporary() &&
                static_cast<uint32_t>(object.type) <= static_cast<uint32_t>(ObjectType::UserType)) {
                pool_.keep(object.type, object.payload);
            }
            object.payload = nullptr;
        }
        object.type = ObjectType::String;
        if (!object.isTemporary()) {
            object.name.clear();
        }
    }

    Console& console() { return *console_; }

    // Loads the command library NAME ("load_module"); reports its outcome on the output.
    void loadModule(const std::string& name);

    // Where failures of statements from script files are pointed out: standard error unless
    // set otherwise. Must outlive the interpreter.
    void setErrorOutput(std::ostream& errors) { errors_ = &errors; }
    // Runs `source`'s statement (the "file" command) from a statement at the running level;
    // while it runs, statements of it that fail are pointed out on the error output.
    void runSource(const ScriptSource& source, Scope& parent, Object& result,
                   const LibraryList& libraries, bool global);
    // Called when the running statement fails by a message it writes itself, or an error
    // leaves it. When it comes from a script file, writes "FILE:LINE: " and its first 60
    // characters to the error output, then the lines handed to explain, each after the same
    // "FILE:LINE: " (from the shell, only those lines). A report that repeats one written
    // before in the same run (the same place and lines: a loop) is counted instead; the
    // counts are written as "FILE:LINE: STATEMENT (repeated N more times)" before the report
    // of a new place and when the run (the statement the shell runs) ends.
    void statementFailed();
    // Whether the statement last run from the top level (a shell line) failed as a whole:
    // an error left it, or a failure it reported itself (statementFailed) was its own or
    // that of the one statement of a script file it ran with "file" (and so on through
    // files run that way). Failures of inner statements that let it go on do not count.
    bool lastStatementFailed() const { return topFailed_; }

    // The word "file" takes for a file whose name the language cannot quote (a '"', a
    // parenthesis, ...): the host names the file in fileAlias and runs "file <run-file>", so
    // the name never passes through the statement's parsing.
    static constexpr const char* kFileAliasWord = "<run-file>";
    // The file kFileAliasWord stands for; empty: the word is an ordinary file name.
    std::string fileAlias;
    // A graded run's fence (the grader's confinement is the real one; this makes each refusal
    // a line of its own): when not empty, "file" reads only files in these folders, and
    // "load_module" loads only the module file onlyModule.
    std::vector<std::string> readableFolders;
    std::string onlyModule;
    // Writes what the running statement handed to explain, as statementFailed does, for a
    // command that returned; nothing when there is none. Unlike statementFailed it is no
    // failure of the statement (lastStatementFailed does not change).
    void reportExplanations() {
        if (!explanations_.empty()) {
            writeReport();
        }
    }

    // The commands of the built-in libraries, for the hint after an unknown command word;
    // not owned, may be null (the hint then knows the language's keywords only).
    void setLibraryCommands(const CommandInfoList* commands) { libraryCommands_ = commands; }
    const CommandInfoList* libraryCommands() const { return libraryCommands_; }

    // When set, called with the split statement before every statement runs, literals and
    // nested statements included; it may throw ScriptError to refuse the statement. Set or
    // unset between runs (statements from the shell). Unset in the program. Test harnesses use it
    // to keep scripts away from files, modules and the console, and to bound how much a script may
    // run.
    std::function<void(ORVEX::Tokenizer& statement)> beforeStatement;
    // When set, called before every statement, just before the interrupt flag is looked at,
    // with nothing to inspect, so statements still run from cached splits. A host that must
    // now and then take its own events (a web page's worker, to hear of Stop) does it here.
    std::function<void()> beforeInterruptCheck;

  private:
    // The statement splitter of nesting level `depth`, made on first use. Each level keeps
    // its own, so splitting a statement allocates nothing once the levels exist.
    ORVEX::Tokenizer& tokenizerAt(int depth);
    // execute for a statement at any level; execute itself adds the start and end of a run.
    void executeAtLevel(const std::string& text, Scope& parent, Object& result,
                        const LibraryList& libraries, bool global, bool newScope);
    // execute for a statement nested in a running one, in a scope made by others.
    void executeInList(const std::string& text, StateList& parent, Object& result,
                       const LibraryList& libraries, bool global, bool newScope);
    // Whether `list` is the globals, the scope of the run, or a local scope the interpreter
    // made: lists whose entries change only as the interpreter knows.
    bool isKnownList(const StateList& list) const;
    // The end of a run: writes the counts of repeated reports and forgets the places.
    void endRun();
    // Writes the counts of the reports repeated since they were last written.
    void writeRepeatCounts();
    // Writes the running statement's place and the lines handed to explain (once per place,
    // counting repeats), without counting it as a failure.
    void writeReport();
    // What every statement does before it runs: empties `result`, counts it on `work`, starts
    // a top-level run's failure record afresh, lets the host look for Stop and honours it
    // (throws "Interrupted."), and refuses to nest past kMaxDepth.
    ORVEX_ALWAYS_INLINE void beginStatement(Object& result) {
        pool_.release(result);
        work.count();
        if (depth_ == 0) {
            failureReported_ = false;
            topFailed_ = false;
        }
        if (beforeInterruptCheck) {
            beforeInterruptCheck();
        }
        checkInterrupt();
        if (depth_ >= kMaxDepth) {
            nestedTooDeeply();
        }
    }
    // The split of the name of `statement` when it is "get" of a name written as a literal
    // and nesting leaves room for that name's level: such a "get" cannot fail. Else null.
    const ParsedStatement* variableName(const ParsedStatement& statement) {
        if (!statement.isGet() || depth_ + 1 >= kMaxDepth) {
            return nullptr;
        }
        const ParsedStatement* name = parses_.child(statement, 1, splitter_);
        return name != nullptr && name->isStringLiteral() ? name : nullptr;
    }
    // Throws "Statements nested too deeply.".
    [[noreturn]] static void nestedTooDeeply();
    // Runs a statement from its split (execute without the splitting).
    void executeParsed(const ParsedStatement& statement, Scope& parent, Object& result,
                       const LibraryList& libraries, bool global, bool newScope);
    // Runs a statement that has no cached split, splitting it at its nesting level.
    void executeText(const std::string& text, Scope& parent, Object& result,
                     const LibraryList& libraries, bool global, bool newScope);
    // Runs the keyword's handler (or, when it has none, the command libraries) on a statement
    // whose scope is set up, then releases that scope, keeping the value in the result; the
    // scope is released on the way out of an error too.
    void runStatement(ParsedStatement::Handler handler, Statement& running);
    // What an error leaving the running statement does on its way out: marks and reports
    // the failure, and releases the statement's scope keeping its value.
    void statementLeftByError(Statement& running);
    // Releases a running statement's local scope, keeping its value (Scope::release).
    void releaseLocal(Scope& local, Object& result) {
        if (local.made()) {
            releaseMadeLocal(local, result);
        }
    }
    void releaseMadeLocal(Scope& local, Object& result);
    // findVariable without a kept place: locates the variable and keeps the place in `site`.
    StateList::Place locateVariable(const ParsedStatement& site, const std::string& name,
                                    StateList::View view);
    // Whether statements may run from cached splits: not while beforeStatement needs every
    // statement's Tokenizer, nor in a subclass, whose execute must see every statement.
    // Settled when a run (a statement from the shell) starts.
    bool useCache() const { return cacheOn_; }
    bool isExactlyScriptInterpreter() const;

    // Records the text of the statement at the running level (see statementFailed).
    void enterLevel(const std::string& text) { texts_[static_cast<size_t>(depth_ - 1)] = &text; }

    // A script file being run: its source, and the level of the statement that is its text.
    struct FileFrame {
        const ScriptSource* source;
        int level;
    };

    Console* console_;
    std::ostream* errors_;
    int depth_ = 0;
    // The text of the running statement of each level (index = level - 1); entries past
    // depth_ are stale.
    std::vector<const std::string*> texts_;
    std::vector<FileFrame> files_;
    bool failureReported_ = false;  // the error now leaving the statements was pointed out
    bool topFailed_ = false;        // see lastStatementFailed
    // The reports written in this run, by their place and lines, each with the line its
    // count is written after ("FILE:LINE: STATEMENT", empty from the shell) and how often
    // it repeated since the count was last written.
    struct Report {
        std::string countLine;
        long repeats = 0;
    };
    std::unordered_map<std::string, size_t> reportIndex_;
    std::vector<Report> reports_;
    const CommandInfoList* libraryCommands_ = nullptr;
    std::vector<std::unique_ptr<ORVEX::Tokenizer>> tokenizers_;
    ORVEX::Tokenizer splitter_ = ORVEX::Tokenizer::forStatement();  // for new splits
    ParseCache parses_;
    PayloadPool pool_;
    Object unstored_;          // the result of statements run by readOnlyValue: always NULL
    const Object noVariable_;  // what readOnlyValue gives for a variable that is not there
    std::vector<std::unique_ptr<Object>> scratch_;
    size_t scratchUsed_ = 0;
    bool cacheOn_ = false;  // see useCache

    // Variable places kept in "get" and "set" statements (findVariable) hold while the
    // epoch stays: entries below a view's limit never change while their list has them, so
    // a place goes stale only when a list with entries is released (its address may come
    // back as another list) or when a list the interpreter does not watch may have changed
    // (the scope of a new run, a list a command library made). Each of these starts an epoch.
    uint64_t epoch_ = 1;
    Scope::MadeLists madeLists_;  // local scopes made and not yet released
    Scope globalScope_{globals};
    const StateList* runParent_ = nullptr;  // the scope the running top-level statement got
};

}  // namespace ORVEX::script
