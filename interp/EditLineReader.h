#pragma once

#include <string>

#include "interp/LineReader.h"

struct editline;
struct history;

namespace vesk::interp {

// Lines typed on a terminal, with line editing and a history of the lines entered in this
// session (nothing is read from or written to disk).
class EditLineReader : public LineReader {
  public:
    // `program` names the editor instance; input and output are the process's standard
    // streams, which must be a terminal.
    explicit EditLineReader(const char* program);
    ~EditLineReader() override;
    EditLineReader(const EditLineReader&) = delete;
    EditLineReader& operator=(const EditLineReader&) = delete;

    bool readLine(const std::string& prompt, std::string& line) override;

  private:
    static char* promptOf(editline* editor);

    editline* editor_ = nullptr;
    history* history_ = nullptr;
    std::string prompt_;
};

}  // namespace vesk::interp
