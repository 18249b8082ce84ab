#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace ORVEX::script {

// A script file as the interpreter runs it, with the way back to its lines: the statement
// text (line ends turned into blanks, then normalised) and, for each of its characters, the
// line of the file it came from.
class ScriptSource {
  public:
    // Reads `name` as "file" does (as written, then each search path, "/" and the name).
    // False when no candidate opens.
    bool load(const std::string& name, const std::vector<std::string>& searchPaths);
    // Takes `bytes` as the file's contents, read from `path`.
    void assign(const std::string& path, const std::string& bytes);

    // The path that opened (the name as written, or joined with a search path).
    const std::string& path() const { return path_; }
    // The file's one statement, normalised; empty for a file of blanks only.
    const std::string& text() const { return text_; }
    // The line (from 1) of character `offset` of text(); the last line past its end.
    int lineAt(size_t offset) const;

    // Where a statement or argument text running inside the statement that starts at
    // `from` begins in text(): the first place at or after `from` where it is written, or
    // `from` itself when it cannot be found as written (its quotes or TABs were taken out).
    size_t locate(const std::string& inner, size_t from) const;

  private:
    std::string path_;
    std::string text_;
    std::vector<int> lines_;  // per character of text_
    int lastLine_ = 1;
};

}  // namespace ORVEX::script
