#include "apps/interpreter/EditLineReader.h"

#include <histedit.h>

#include <cstdio>
#include <iostream>

namespace ORVEX::interpreter {

EditLineReader::EditLineReader(const char* program, std::string historyFile,
                               volatile std::sig_atomic_t* interruptFlag)
    : historyFile_(std::move(historyFile)), interruptFlag_(interruptFlag) {
    editor_ = el_init(program, stdin, stdout, stderr);
    history_ = history_init();
    HistEvent event;
    history(history_, &event, H_SETSIZE, kHistorySize);
    history(history_, &event, H_SETUNIQUE, 1);
    if (!historyFile_.empty()) {
        history(history_, &event, H_LOAD, historyFile_.c_str());  // a missing file is fine
    }
    el_set(editor_, EL_CLIENTDATA, this);
    el_set(editor_, EL_PROMPT, &EditLineReader::promptOf);
    el_set(editor_, EL_EDITOR, "emacs");
    el_set(editor_, EL_HIST, history, history_);
    // With our own Ctrl-C handling the editor must leave SIGINT to it; otherwise the editor
    // looks after the terminal when a signal arrives.
    el_set(editor_, EL_SIGNAL, interruptFlag_ == nullptr ? 1 : 0);
}

EditLineReader::~EditLineReader() {
    el_end(editor_);
    history_end(history_);
}

char* EditLineReader::promptOf(editline* editor) {
    void* data = nullptr;
    el_get(editor, EL_CLIENTDATA, &data);
    return const_cast<char*>(static_cast<EditLineReader*>(data)->prompt_.c_str());
}

bool EditLineReader::readLine(const std::string& prompt, std::string& line) {
    prompt_ = prompt;
    for (;;) {
        // Output written through the C++ streams must appear before the editor draws.
        std::cout << std::flush;
        std::fflush(stdout);
        int count = 0;
        const char* text = el_gets(editor_, &count);
        if (interruptFlag_ != nullptr && *interruptFlag_ != 0) {
            // Ctrl-C at the prompt: forget what was typed and ask again.
            *interruptFlag_ = 0;
            el_reset(editor_);
            std::fputc('\n', stdout);
            continue;
        }
        if (text == nullptr || count <= 0) {
            if (text == nullptr) {
                std::fputc('\n', stdout);  // leave the terminal on a fresh line
            }
            return false;
        }
        line.assign(text, static_cast<size_t>(count));
        break;
    }
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
        line.pop_back();
    }
    if (!line.empty()) {
        HistEvent event;
        history(history_, &event, H_ENTER, line.c_str());
        if (!historyFile_.empty()) {
            history(history_, &event, H_SAVE, historyFile_.c_str());  // failure is ignored
        }
    }
    return true;
}

}  // namespace ORVEX::interpreter
