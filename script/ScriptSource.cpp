/*
 * Turns a script file's bytes into one normalised statement and remembers which line each of its
 * characters came from. assign builds the text and the line table together; lineAt and locate only
 * read them, so both depend on the table having one entry per character of the text.
 */
#include "script/ScriptSource.h"

#include "script/Syntax.h"

namespace ORVEX::script {

bool ScriptSource::load(const std::string& name, const std::vector<std::string>& searchPaths) {
    std::string bytes;
    std::string opened;
    if (!readScriptBytes(name, searchPaths, bytes, opened)) {
        return false;
    }
    assign(opened, bytes);
    return true;
}

void ScriptSource::assign(const std::string& path, const std::string& bytes) {
    path_ = path;
    // Line of every byte; a line feed belongs to the line it ends.
    std::vector<int> byteLines(bytes.size());
    int line = 1;
    for (size_t i = 0; i < bytes.size(); ++i) {
        byteLines[i] = line;
        if (bytes[i] == '\n') {
            ++line;
        }
    }
    lastLine_ = line;
    text_ = bytes;
    for (char& c : text_) {
        if (c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    std::vector<size_t> origins;
    if (!text_.empty()) {
        normalizeStatement(text_, origins);
    }
    lines_.resize(origins.size());
    for (size_t i = 0; i < origins.size(); ++i) {
        lines_[i] = byteLines[origins[i]];
    }
}

int ScriptSource::lineAt(size_t offset) const {
    return offset < lines_.size() ? lines_[offset] : lastLine_;
}

size_t ScriptSource::locate(const std::string& inner, size_t from) const {
    if (inner.empty() || from >= text_.size()) {
        return from;
    }
    const size_t found = text_.find(inner, from);
    return found == std::string::npos ? from : found;
}

}  // namespace ORVEX::script
