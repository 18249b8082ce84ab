#include "script/ScriptInterpreter.h"

#include <iostream>
#include <typeinfo>

#include "script/BuiltinCommands.h"
#include "script/Console.h"
#include "script/ScriptSource.h"
#include "script/SharedLibrary.h"
#include "script/Syntax.h"
#include "script/api/ScriptError.h"
#include "util/DataPaths.h"
#include "util/FileAccess.h"

namespace ORVEX::script {

namespace {

// Counts one level of nested execution for as long as it lives.
class DepthGuard {
  public:
    // Inside the guard depth_ is the running statement's level, counted from 1. It drops back
    // during unwinding, so a catch block within the guarded function still sees the level that
    // failed.
    explicit DepthGuard(int& depth) : depth_(depth) { ++depth_; }
    ~DepthGuard() { --depth_; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

  private:
    int& depth_;
};

}  // namespace

ScriptInterpreter::ScriptInterpreter() : ScriptInterpreter(std::cout, Console::standardInput()) {}

ScriptInterpreter::ScriptInterpreter(std::ostream& out, Console& console)
    : Interpreter(out), console_(&console), errors_(&std::cerr) {
    // One text per level the nesting limit allows, so entering a level only stores.
    texts_.resize(static_cast<size_t>(kMaxDepth) + 1);
}

ScriptInterpreter::~ScriptInterpreter() {
    // Reset one by one because clearing a vector promises no order of destruction, and the
    // libraries are to go in load order.
    for (ModuleRecord& module : modules) {
        module.library.reset();
    }
    modules.clear();
    // Global variables may hold user objects a module made; they go while its code is
    // still loaded. A variable with an invalid tag cannot be released and is left.
    try {
        globals.clear();
    } catch (const ScriptError&) {
    }
    for (void* handle : moduleHandles) {
        SharedLibrary::close(handle);
    }
    moduleHandles.clear();
    searchPaths.clear();
}

// Here `depth` counts from 0, so callers pass depth_ - 1. The vector holds pointers, so growing it
// for a deeper level leaves references held by outer levels valid.
ORVEX::Tokenizer& ScriptInterpreter::tokenizerAt(int depth) {
    while (static_cast<int>(tokenizers_.size()) <= depth) {
        tokenizers_.push_back(std::make_unique<ORVEX::Tokenizer>(ORVEX::Tokenizer::forStatement()));
    }
    return *tokenizers_[depth];
}

// Compares the dynamic type. During construction that would be this class even for a subclass, and
// useCache keeps the first answer, so it must not be asked that early.
bool ScriptInterpreter::isExactlyScriptInterpreter() const {
    return typeid(*this) == typeid(ScriptInterpreter);
}

void ScriptInterpreter::execute(const std::string& text, StateList& parent, Object& result,
                                const LibraryList& libraries, bool global, bool newScope) {
    if (depth_ != 0) {
        executeInList(text, parent, result, libraries, global, newScope);
        return;
    }
    // Between runs anyone may have changed any list, or the hooks.
    ++epoch_;
    cacheOn_ = isExactlyScriptInterpreter() && !beforeStatement;
    runParent_ = &parent;
    explanations_.clear();
    Scope scope(parent);
    try {
        executeAtLevel(text, scope, result, libraries, global, newScope);
    } catch (...) {
        runParent_ = nullptr;
        endRun();
        throw;
    }
    runParent_ = nullptr;
    endRun();
}

bool ScriptInterpreter::isKnownList(const StateList& list) const {
    if (&list == &globals || &list == runParent_) {
        return true;
    }
    for (auto it = madeLists_.rbegin(); it != madeLists_.rend(); ++it) {
        if (*it == &list) {
            return true;
        }
    }
    return false;
}

void ScriptInterpreter::executeInList(const std::string& text, StateList& parent, Object& result,
                                      const LibraryList& libraries, bool global, bool newScope) {
    Scope scope(parent);
    if (isKnownList(parent)) {
        executeAtLevel(text, scope, result, libraries, global, newScope);
        return;
    }
    // A list a command library made itself: what was found in it holds only while it runs.
    ++epoch_;
    try {
        executeAtLevel(text, scope, result, libraries, global, newScope);
    } catch (...) {
        ++epoch_;
        throw;
    }
    ++epoch_;
}

StateList::Place ScriptInterpreter::locateVariable(const ParsedStatement& site,
                                                   const std::string& name, StateList::View view) {
    ParsedStatement::VariableSlot& slot = site.variableSlot();
    slot.view = view;
    slot.epoch = epoch_;
    slot.place = StateList::locate(view, name);
    slot.payload = slot.place.list != nullptr
                       ? slot.place.list->variableAt(slot.place.index).payload
                       : nullptr;
    return slot.place;
}

void ScriptInterpreter::executeAtLevel(const std::string& text, Scope& parent, Object& result,
                                       const LibraryList& libraries, bool global, bool newScope) {
    if (useCache()) {
        if (depth_ == 0) {
            parses_.trim();
        }
        if (const ParsedStatement* parsed = parses_.find(text, splitter_)) {
            executeParsed(*parsed, parent, result, libraries, global, newScope);
            return;
        }
    }
    executeText(text, parent, result, libraries, global, newScope);
}

void ScriptInterpreter::executeToken(const ParsedStatement& parent, int index, Scope& scope,
                                     Object& result, const LibraryList& libraries, bool global,
                                     bool newScope) {
    if (!useCache()) {
        execute(parent.token(index), scope.list(), result, libraries, global, newScope);
        return;
    }
    if (const ParsedStatement* parsed = parses_.child(parent, index, splitter_)) {
        if (parsed->count() == 1) {
            // A literal: nothing in it can fail, so it needs no level of its own.
            beginStatement(result);
            parsed->storeLiteral(result, pool_);
            return;
        }
        // "get" of a name written as a literal cannot fail either, and it reads through a
        // view its own scope would only pass on.
        if (const ParsedStatement* name = variableName(*parsed)) {
            beginStatement(result);
            const StateList::Place place =
                findVariable(*parsed, name->token(0), global ? globalScope_.view() : scope.view());
            if (place.list != nullptr) {
                result.referTo(place.list->variableAt(place.index));
            }
            return;
        }
        executeParsed(*parsed, scope, result, libraries, global, newScope);
    } else {
        // Too long to keep: split as it runs.
        executeText(parent.token(index), scope, result, libraries, global, newScope);
    }
}

ORVEX::Tokenizer& ScriptInterpreter::tokenizerFor(const ParsedStatement& statement) {
    ORVEX::Tokenizer& tokens = tokenizerAt(depth_ - 1);
    tokens.setText(statement.text());
    return tokens;
}

void ScriptInterpreter::nestedTooDeeply() {
    throw ScriptError("Statements nested too deeply.");
}

inline void ScriptInterpreter::executeParsed(const ParsedStatement& statement, Scope& parent,
                                             Object& result, const LibraryList& libraries,
                                             bool global, bool newScope) {
    beginStatement(result);
    const DepthGuard level(depth_);
    enterLevel(statement.text());
    if (statement.count() == 1) {
        statement.storeLiteral(result, pool_);
        return;
    }
    Scope local(parent.view(), madeLists_);
    Scope& declarations = global ? globalScope_ : newScope ? local : parent;
    Statement running{*this, &statement, nullptr, local, declarations, result, libraries, global};
    runStatement(statement.handler(), running);
}

void ScriptInterpreter::executeText(const std::string& text, Scope& parent, Object& result,
                                    const LibraryList& libraries, bool global, bool newScope) {
    beginStatement(result);
    const DepthGuard level(depth_);
    ORVEX::Tokenizer& tokens = tokenizerAt(depth_ - 1);
    tokens.setText(text);
    enterLevel(tokens.getText());
    if (beforeStatement) {
        beforeStatement(tokens);
    }
    if (tokens.count() == 1) {
        storeLiteral(tokens.token(0), result);
        return;
    }
    Scope local(parent.view(), madeLists_);
    Scope& declarations = global ? globalScope_ : newScope ? local : parent;
    Statement running{*this, nullptr, &tokens, local, declarations, result, libraries, global};
    runStatement(BuiltinCommands::find(tokens.token(0)), running);
}

inline void ScriptInterpreter::runStatement(ParsedStatement::Handler handler, Statement& running) {
    try {
        if (handler) {
            handler(running);
        } else {
            BuiltinCommands::runLibraryCommand(running);
        }
    } catch (...) {
        statementLeftByError(running);
        throw;
    }
    releaseLocal(running.local, running.result);
}

void ScriptInterpreter::statementLeftByError(Statement& running) {
    if (depth_ == 1) {
        topFailed_ = true;
    }
    // The innermost statement the error leaves is the one that failed; an outer one
    // speaks up again only with lines of its own to explain.
    if (!failureReported_ || !explanations_.empty()) {
        failureReported_ = true;
        statementFailed();
    }
    // The shell shows the value as it stands after an error, so it must survive too.
    try {
        releaseLocal(running.local, running.result);
    } catch (const ScriptError&) {
    }
}

void ScriptInterpreter::releaseMadeLocal(Scope& local, Object& result) {
    // The variables found in the scope's entries are gone, and another list may come to
    // live where it was.
    bool hadEntries = true;
    try {
        hadEntries = local.release(result);
    } catch (...) {
        ++epoch_;
        throw;
    }
    if (hadEntries) {
        ++epoch_;
    }
}

void ScriptInterpreter::runSource(const ScriptSource& source, Scope& parent, Object& result,
                                  const LibraryList& libraries, bool global) {
    files_.push_back(FileFrame{&source, depth_ + 1});
    try {
        if (useCache()) {
            executeAtLevel(source.text(), parent, result, libraries, global, false);
        } else {
            execute(source.text(), parent.list(), result, libraries, global, false);
        }
    } catch (...) {
        files_.pop_back();
        throw;
    }
    files_.pop_back();
}

// Follows the running statements from the file's statement inwards, finding each in the
// text of the one that runs it, and so arrives at the line of the innermost one.
void ScriptInterpreter::statementFailed() {
    // A script file's own statement failing is the failure of the "file" statement that
    // runs it, one level out.
    int level = depth_;
    // For example, a shell "file" at level 1 runs text at level 2; if that text fails, level goes
    // from 2 to 1 and the top counts as failed. A statement at level 3 inside the file matches no
    // frame, so it does not count.
    for (auto frame = files_.rbegin(); frame != files_.rend() && frame->level == level; ++frame) {
        --level;
    }
    if (level == 1) {
        topFailed_ = true;
    }
    writeReport();
}

void ScriptInterpreter::writeReport() {
    std::vector<std::string> lines;
    lines.swap(explanations_);
    if (depth_ < 1 || texts_[static_cast<size_t>(depth_ - 1)] == nullptr) {
        return;
    }
    const std::string statement = texts_[static_cast<size_t>(depth_ - 1)]->substr(0, 60);
    std::string location;  // "FILE:LINE: " for a statement of a script file
    if (!files_.empty() && files_.back().level <= depth_) {
        const FileFrame& file = files_.back();
        size_t offset = 0;
        for (int level = file.level + 1; level <= depth_; ++level) {
            offset = file.source->locate(*texts_[static_cast<size_t>(level - 1)], offset);
        }
        location = file.source->path() + ":" + std::to_string(file.source->lineAt(offset)) + ": ";
    }
    if (location.empty() && lines.empty()) {
        return;
    }
    std::string place = location + statement;
    for (const std::string& line : lines) {
        place += "\n" + line;
    }
    const auto known = reportIndex_.find(place);
    if (known != reportIndex_.end()) {
        ++reports_[known->second].repeats;
        return;
    }
    // A new place: how often the earlier ones repeated comes first, so that the lines keep
    // the order in which things went wrong.
    writeRepeatCounts();
    reportIndex_.emplace(place, reports_.size());
    reports_.push_back(Report{location.empty() ? "" : location + statement, 0});
    if (!location.empty()) {
        *errors_ << location << statement << "\n";
    }
    for (const std::string& line : lines) {
        *errors_ << location << line << "\n";
    }
    *errors_ << std::flush;
}

void ScriptInterpreter::writeRepeatCounts() {
    bool wrote = false;
    for (Report& report : reports_) {
        // The first occurrence was written in full and is not counted: four identical failures
        // give "(repeated 3 more times)". Reports from the shell have an empty countLine and show
        // no count.
        if (report.repeats > 0 && !report.countLine.empty()) {
            *errors_ << report.countLine << " (repeated " << report.repeats
                     << (report.repeats == 1 ? " more time)\n" : " more times)\n");
            wrote = true;
        }
        // Reset while the report stays known, so later repeats are counted afresh instead of being
        // added to a number already written.
        report.repeats = 0;
    }
    if (wrote) {
        *errors_ << std::flush;
    }
}

void ScriptInterpreter::endRun() {
    writeRepeatCounts();
    reportIndex_.clear();
    reports_.clear();
    explanations_.clear();
}

void ScriptInterpreter::loadModule(const std::string& name) {
    for (const ModuleRecord& module : modules) {
        if (module.name == name) {
            output() << "Module alreadly loaded.\n";
            return;
        }
    }
    // After the script's own search paths: the modules installed with the program.
    std::vector<std::string> paths = searchPaths;
    const std::string installed =
        ORVEX::DataPaths::moduleDirectory(ORVEX::DataPaths::installPrefix());
    if (!installed.empty()) {
        paths.push_back(installed);
    }
    void* handle = nullptr;
    for (const std::string& file :
         SharedLibrary::candidates(name, ORVEX::DataPaths::programDirectory(), paths)) {
        if (!onlyModule.empty() && !ORVEX::sameFile(file, onlyModule)) {
            continue;  // never opened, so none of its code runs
        }
        handle = SharedLibrary::open(file);
        if (handle != nullptr) {
            break;
        }
    }
    if (handle == nullptr && !onlyModule.empty()) {
        output() << "Cannot load module '" << name
                 << "': a graded script may load only the robot module\n";
        return;
    }
    if (handle == nullptr) {
        output() << "Cannot load module '" << name << "'\n";
        return;
    }
    void* factory = SharedLibrary::symbol(handle, "LoadCommandLibrary");
    if (factory == nullptr) {
        output() << "Error " << SharedLibrary::lastErrorCode() << "\n";
        SharedLibrary::close(handle);
        output() << "Cannot run command 'LoadCommandLibrary'\n";
        return;
    }
    // An exception thrown by the factory belongs to the module's code; its text is copied
    // and the exception destroyed before the module is unloaded. A ScriptError keeps its
    // text; anything else is reported with the module's name.
    CommandLibrary* library = nullptr;
    std::string failure;
    bool failed = false;
    try {
        library = reinterpret_cast<CommandLibrary* (*)()>(factory)();
    } catch (const ScriptError& error) {
        failure = error.what();
        failed = true;
    } catch (const std::exception& error) {
        failure = "'LoadCommandLibrary()' of module '" + name + "' failed: " + error.what();
        failed = true;
    } catch (...) {
        failure = "'LoadCommandLibrary()' of module '" + name + "' failed: unknown exception";
        failed = true;
    }
    if (failed) {
        SharedLibrary::close(handle);
        throw ScriptError(failure);
    }
    if (library == nullptr) {
        SharedLibrary::close(handle);
        output() << "'LoadCommandLibrary()' returned NULL.\n";
        return;
    }
    moduleHandles.push_back(handle);
    modules.push_back(ModuleRecord{std::unique_ptr<CommandLibrary>(library), name});
}

}  // namespace ORVEX::script
