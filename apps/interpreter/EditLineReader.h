#pragma once

#include <csignal>
#include <string>

#include "script/LineReader.h"

struct editline;
struct history;

namespace ORVEX::interpreter {

// Lines typed on a terminal, with line editing and a history of the lines entered. The
// history can be kept in a file across sessions (at most kHistorySize lines; a file that
// cannot be read or written is ignored).
class EditLineReader : public script::LineReader {
  public:
    static constexpr int kHistorySize = 1000;

    // `program` names the editor instance; input and output are the process's standard
    // streams, which must be a terminal. `historyFile`: where the history is loaded from and
    // saved to after every line; empty for none. `interruptFlag` (not owned, may be null):
    // raised by Ctrl-C, which then clears the line being typed and shows a new prompt.
    explicit EditLineReader(const char* program, std::string historyFile = "",
                            volatile std::sig_atomic_t* interruptFlag = nullptr);
    ~EditLineReader() override;
    EditLineReader(const EditLineReader&) = delete;
    EditLineReader& operator=(const EditLineReader&) = delete;

    bool readLine(const std::string& prompt, std::string& line) override;

  private:
    static char* promptOf(editline* editor);

    editline* editor_ = nullptr;
    history* history_ = nullptr;
    std::string prompt_;
    std::string historyFile_;
    volatile std::sig_atomic_t* interruptFlag_;
};

}  // namespace ORVEX::interpreter
