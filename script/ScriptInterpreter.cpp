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

namespace ORVEX::script {

namespace {

// Counts one level of nested execution for as long as it lives.
class DepthGuard {
  public:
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
    : Interpreter(out), console_(&console), errors_(&std::cerr) {}

ScriptInterpreter::~ScriptInterpreter() {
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

ORVEX::Tokenizer& ScriptInterpreter::tokenizerAt(int depth) {
    while (static_cast<int>(tokenizers_.size()) <= depth) {
        tokenizers_.push_back(std::make_unique<ORVEX::Tokenizer>(ORVEX::Tokenizer::forStatement()));
    }
    return *tokenizers_[depth];
}

bool ScriptInterpreter::isExactlyScriptInterpreter() const {
    return typeid(*this) == typeid(ScriptInterpreter);
}

void ScriptInterpreter::execute(const std::string& text, StateList& parent, Object& result,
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

void ScriptInterpreter::executeToken(const ParsedStatement& parent, int index, StateList& scope,
                                     Object& result, const LibraryList& libraries, bool global,
                                     bool newScope) {
    const ParsedStatement* parsed = useCache() ? parses_.child(parent, index, splitter_) : nullptr;
    if (parsed != nullptr) {
        executeParsed(*parsed, scope, result, libraries, global, newScope);
    } else {
        execute(parent.token(index), scope, result, libraries, global, newScope);
    }
}

const std::string* ScriptInterpreter::literalText(const ParsedStatement& parent, int index) {
    const ParsedStatement* parsed = useCache() ? parses_.child(parent, index, splitter_) : nullptr;
    if (parsed == nullptr || !parsed->isStringLiteral()) {
        return nullptr;
    }
    if (depth_ >= kMaxDepth) {
        throw ScriptError("Statements nested too deeply.");
    }
    return &parsed->token(0);
}

ORVEX::Tokenizer& ScriptInterpreter::tokenizerFor(const ParsedStatement& statement) {
    ORVEX::Tokenizer& tokens = tokenizerAt(depth_ - 1);
    tokens.setText(statement.text());
    return tokens;
}

void ScriptInterpreter::executeParsed(const ParsedStatement& statement, StateList& parent,
                                      Object& result, const LibraryList& libraries, bool global,
                                      bool newScope) {
    result.release();
    if (depth_ == 0) {
        failureReported_ = false;
    }
    if (beforeInterruptCheck) {
        beforeInterruptCheck();
    }
    checkInterrupt();
    if (depth_ >= kMaxDepth) {
        throw ScriptError("Statements nested too deeply.");
    }
    const DepthGuard level(depth_);
    enterLevel(statement.text());
    if (statement.count() == 1) {
        statement.storeLiteral(result);
        return;
    }
    StateList local(&parent);
    StateList& declarations = global ? globals : newScope ? local : parent;
    Statement running{*this, &statement, nullptr, local, declarations, result, libraries, global};
    runStatement(statement.handler(), running);
}

void ScriptInterpreter::executeText(const std::string& text, StateList& parent, Object& result,
                                    const LibraryList& libraries, bool global, bool newScope) {
    result.release();
    if (depth_ == 0) {
        failureReported_ = false;
    }
    if (beforeInterruptCheck) {
        beforeInterruptCheck();
    }
    checkInterrupt();
    if (depth_ >= kMaxDepth) {
        throw ScriptError("Statements nested too deeply.");
    }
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
    StateList local(&parent);
    StateList& declarations = global ? globals : newScope ? local : parent;
    Statement running{*this, nullptr, &tokens, local, declarations, result, libraries, global};
    runStatement(BuiltinCommands::find(tokens.token(0)), running);
}

void ScriptInterpreter::runStatement(ParsedStatement::Handler handler, Statement& running) {
    try {
        if (handler) {
            handler(running);
        } else {
            BuiltinCommands::runLibraryCommand(running);
        }
    } catch (...) {
        // The innermost statement the error leaves is the one that failed.
        if (!failureReported_) {
            failureReported_ = true;
            statementFailed();
        }
        // The shell shows the value as it stands after an error, so it must survive too.
        try {
            running.local.clearKeeping(running.result);
        } catch (const ScriptError&) {
        }
        throw;
    }
    running.local.clearKeeping(running.result);
}

void ScriptInterpreter::runSource(const ScriptSource& source, StateList& parent, Object& result,
                                  const LibraryList& libraries, bool global) {
    files_.push_back(FileFrame{&source, depth_ + 1});
    try {
        execute(source.text(), parent, result, libraries, global, false);
    } catch (...) {
        files_.pop_back();
        throw;
    }
    files_.pop_back();
}

// Follows the running statements from the file's statement inwards, finding each in the
// text of the one that runs it, and so arrives at the line of the innermost one.
void ScriptInterpreter::statementFailed() {
    if (files_.empty() || depth_ < 1) {
        return;
    }
    const FileFrame& file = files_.back();
    if (file.level > depth_ || texts_.size() < static_cast<size_t>(depth_)) {
        return;
    }
    size_t offset = 0;
    for (int level = file.level + 1; level <= depth_; ++level) {
        offset = file.source->locate(*texts_[static_cast<size_t>(level - 1)], offset);
    }
    const std::string& text = *texts_[static_cast<size_t>(depth_ - 1)];
    *errors_ << file.source->path() << ":" << file.source->lineAt(offset) << ": "
             << text.substr(0, 60) << "\n"
             << std::flush;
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
        handle = SharedLibrary::open(file);
        if (handle != nullptr) {
            break;
        }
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
