#pragma once

#include <string>
#include <utility>
#include <vector>

namespace ORVEX {

// Splits a text into tokens at separator characters that stand outside quoted and
// bracketed sections. Tokens are handed out by index with the quote characters and one
// level of brackets removed. Which characters separate, quote, bracket or are dropped is
// configured per use; every change of configuration or text recounts, so `count` always
// matches the current text and configuration.
//
// The start of every token is found once per recount; `token` then collects only the
// characters of the requested token instead of rescanning the whole text.
class Tokenizer {
  public:
    Tokenizer() = default;

    // The configuration of track and robot definition files: separators "=" and ",",
    // the blank ignorable, no quotes, no brackets.
    static Tokenizer forDataFile();
    // The interpreter's configuration for statements: ignorable TAB, separators blank and
    // comma, the bracket pair "(" ")", the quote character '"'.
    static Tokenizer forStatement();
    // The shell's configuration for "!" commands: the single separator blank.
    static Tokenizer forShellCommand();

    void addIgnorable(char c);
    void addSeparator(char c);
    void addQuote(char c);
    void addBracketPair(char open, char close);

    // Stores a copy of `text` and recounts.
    void setText(const std::string& text);
    const std::string& getText() const { return text_; }

    // Number of tokens: 1 + the separators outside sections (an empty text has one token).
    int count() const { return tokenCount_; }

    // Extracts token `index` and returns a reference to it, valid until the next call.
    // An index outside 0 .. count() - 1 yields the empty text.
    const std::string& token(int index);

  private:
    bool isIgnorable(char c) const;
    bool isSeparator(char c) const;
    bool isQuote(char c) const;
    bool isBracketChar(char c) const;
    // Index of the first bracket pair whose open character is `c`, or -1.
    int openingPair(char c) const;
    // Position of the close character matching the open character at `pos` of pair
    // `pair` (nested opens and closes of the same pair counted), or npos when unclosed.
    size_t findClose(size_t pos, int pair) const;
    void recount();

    std::string text_;
    std::vector<char> ignorable_;
    std::vector<char> separators_;
    std::vector<char> quotes_;
    std::vector<std::pair<char, char>> brackets_;
    int tokenCount_ = 0;
    // Position in text_ where each token begins (the character after its separator).
    std::vector<size_t> tokenStarts_;
    std::string currentToken_;
};

}  // namespace ORVEX
