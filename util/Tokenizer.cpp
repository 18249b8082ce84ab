#include "util/Tokenizer.h"

#include <algorithm>

namespace ORVEX {

namespace {
bool contains(const std::vector<char>& list, char c) {
    return std::find(list.begin(), list.end(), c) != list.end();
}
}  // namespace

Tokenizer Tokenizer::forDataFile() {
    Tokenizer t;
    t.addSeparator('=');
    t.addSeparator(',');
    t.addIgnorable(' ');
    return t;
}

Tokenizer Tokenizer::forStatement() {
    Tokenizer t;
    t.addIgnorable('\t');
    t.addSeparator(' ');
    t.addSeparator(',');
    t.addBracketPair('(', ')');
    t.addQuote('"');
    return t;
}

Tokenizer Tokenizer::forShellCommand() {
    Tokenizer t;
    t.addSeparator(' ');
    return t;
}

void Tokenizer::addIgnorable(char c) {
    ignorable_.push_back(c);
    recount();
}

void Tokenizer::addSeparator(char c) {
    separators_.push_back(c);
    recount();
}

void Tokenizer::addQuote(char c) {
    quotes_.push_back(c);
    recount();
}

void Tokenizer::addBracketPair(char open, char close) {
    brackets_.emplace_back(open, close);
    recount();
}

void Tokenizer::setText(const std::string& text) {
    text_ = text;
    recount();
}

bool Tokenizer::isIgnorable(char c) const {
    return contains(ignorable_, c);
}
bool Tokenizer::isSeparator(char c) const {
    return contains(separators_, c);
}
bool Tokenizer::isQuote(char c) const {
    return contains(quotes_, c);
}

bool Tokenizer::isBracketChar(char c) const {
    for (const auto& pair : brackets_) {
        if (pair.first == c || pair.second == c) {
            return true;
        }
    }
    return false;
}

int Tokenizer::openingPair(char c) const {
    for (size_t i = 0; i < brackets_.size(); ++i) {
        if (brackets_[i].first == c) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

size_t Tokenizer::findClose(size_t pos, int pair) const {
    const char open = brackets_[pair].first;
    const char close = brackets_[pair].second;
    int depth = 1;
    for (size_t i = pos + 1; i < text_.size(); ++i) {
        if (text_[i] == close) {
            if (--depth == 0) {
                return i;
            }
        } else if (text_[i] == open) {
            ++depth;
        }
    }
    return std::string::npos;
}

// Walks the text by the counting rules: a separator outside sections starts a new token;
// a quoted section ends only at a quote character; an unclosed section ends the walk.
void Tokenizer::recount() {
    tokenStarts_.clear();
    tokenStarts_.push_back(0);
    size_t i = 0;
    const size_t n = text_.size();
    while (i < n) {
        const char c = text_[i];
        if (isSeparator(c)) {
            tokenStarts_.push_back(i + 1);
            ++i;
        } else if (isQuote(c)) {
            size_t j = i + 1;
            while (j < n && !isQuote(text_[j])) {
                ++j;
            }
            i = j + 1;  // past the closing quote, or past the end when there is none
        } else if (int pair = openingPair(c); pair >= 0) {
            const size_t close = findClose(i, pair);
            i = close == std::string::npos ? n : close + 1;
        } else {
            ++i;
        }
    }
    tokenCount_ = static_cast<int>(tokenStarts_.size());
}

// Collects token `index` by the extraction rules. Inside a quoted section a bracket
// character also ends the section (and is dropped), so the token may reach further than
// the counting walk suggests; it ends at the first separator met outside sections.
const std::string& Tokenizer::token(int index) {
    currentToken_.clear();
    if (index < 0 || index >= tokenCount_) {
        return currentToken_;
    }
    size_t i = tokenStarts_[index];
    const size_t n = text_.size();
    while (i < n) {
        const char c = text_[i];
        if (isSeparator(c)) {
            break;
        }
        if (isQuote(c)) {
            ++i;
            while (i < n && !isQuote(text_[i])) {
                if (isBracketChar(text_[i])) {
                    break;  // the bracket character is dropped below, ordinary mode resumes
                }
                currentToken_ += text_[i];
                ++i;
            }
            ++i;  // past the closing quote or the bracket character
        } else if (int pair = openingPair(c); pair >= 0) {
            // The outermost open and close characters are not part of the token; an
            // unclosed section runs to the end of the text.
            const size_t close = findClose(i, pair);
            const size_t last = close == std::string::npos ? n : close;
            currentToken_.append(text_, i + 1, last - (i + 1));
            i = close == std::string::npos ? n : close + 1;
        } else {
            if (!isIgnorable(c)) {
                currentToken_ += c;
            }
            ++i;
        }
    }
    return currentToken_;
}

}  // namespace ORVEX
