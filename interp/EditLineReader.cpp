/*
 * Reads edited lines from the terminal through libedit, which keeps the session's history. The
 * constructor ties editor, history and prompt callback together, and each read stores its prompt
 * for that callback to fetch while the line is drawn.
 */
#include "interp/EditLineReader.h"

#include <histedit.h>

#include <cstdio>
#include <iostream>

namespace vesk::interp {

EditLineReader::EditLineReader(const char* program) {
    editor_ = el_init(program, stdin, stdout, stderr);
    history_ = history_init();
    HistEvent event;
    history(history_, &event, H_SETSIZE, 1000);
    // An entry equal to the one just before it is not stored again.
    history(history_, &event, H_SETUNIQUE, 1);
    // The static prompt callback finds its object through this pointer, so the object must stay at
    // its address.
    el_set(editor_, EL_CLIENTDATA, this);
    el_set(editor_, EL_PROMPT, &EditLineReader::promptOf);
    el_set(editor_, EL_EDITOR, "emacs");
    el_set(editor_, EL_HIST, history, history_);
    el_set(editor_, EL_SIGNAL, 1);
}

EditLineReader::~EditLineReader() {
    // The editor refers to the history, so it goes first.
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
    // Output written through the C++ streams must appear before the editor draws.
    std::cout << std::flush;
    std::fflush(stdout);
    int count = 0;
    const char* text = el_gets(editor_, &count);
    // Null means end of input or an error. A blank line still arrives with its line feed, so it
    // returns true with an empty `line` and is left out of the history.
    if (text == nullptr || count <= 0) {
        if (text == nullptr) {
            std::fputc('\n', stdout);  // leave the terminal on a fresh line
        }
        return false;
    }
    line.assign(text, static_cast<size_t>(count));
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
        line.pop_back();
    }
    if (!line.empty()) {
        HistEvent event;
        history(history_, &event, H_ENTER, line.c_str());
    }
    return true;
}

}  // namespace vesk::interp
