#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "script/api/Object.h"
#include "script/api/StateList.h"
#include "util/Tokenizer.h"

namespace ORVEX::script {

class PayloadPool;
struct Statement;

// A statement text split once: its tokens exactly as the statement Tokenizer hands them
// out, the value of a one-token statement, the handler of its keyword, and (made on first
// use) the split of each token when it runs as a statement of its own. Splitting depends on
// nothing but the text, so a statement that runs again (a loop body, a condition, a script
// file) is not split again.
class ParsedStatement {
  public:
    using Handler = void (*)(Statement&);

    // Splits `text` with `splitter`, which must have the statement configuration.
    ParsedStatement(const std::string& text, ORVEX::Tokenizer& splitter);

    const std::string& text() const { return text_; }
    int count() const { return count_; }
    // Token `index`, or the empty text outside 0 .. count() - 1, as Tokenizer::token.
    const std::string& token(int index) const {
        return index >= 0 && index < count() ? tokens_[static_cast<size_t>(index)] : empty();
    }

    // One-token statements: stores the literal into `result` as storeLiteral does, with a
    // spare payload from `pool` for a number.
    void storeLiteral(Object& result, PayloadPool& pool) const;
    // A one-token statement whose value is a String (its token's text).
    bool isStringLiteral() const { return count() == 1 && literalType_ == ObjectType::String; }
    // A one-token statement's value as running it would store it (a temporary), kept for
    // commands that only read their argument's value; valid as long as this split.
    const Object& literal() const { return literal_; }
    // The keyword's handler, or null when the statement goes to the command libraries.
    Handler handler() const { return handler_; }
    // Whether the keyword is "get".
    bool isGet() const { return isGet_; }

    // Characters this split keeps (texts and tokens), for the cache's budget.
    size_t size() const { return size_; }

    // Where the variable a "get" or "set" statement names was found when it last ran: the
    // view it looked in, the interpreter's scope epoch at that moment, and the place found.
    // Kept and checked by ScriptInterpreter::findVariable.
    struct VariableSlot {
        StateList::View view;
        uint64_t epoch = 0;
        StateList::Place place;
        const void* payload = nullptr;  // the storage of the variable found
    };
    VariableSlot& variableSlot() const { return slot_; }

  private:
    friend class ParseCache;
    static const std::string& empty();

    std::string text_;
    std::vector<std::string> tokens_;
    int count_ = 0;  // tokens_.size()
    Object literal_;
    ObjectType literalType_ = ObjectType::String;
    int32_t integer_ = 0;
    double double_ = 0;
    Handler handler_ = nullptr;
    bool isGet_ = false;
    size_t size_ = 0;
    mutable VariableSlot slot_;
    // Per token, its own split once asked for (null before, or when too long to keep).
    mutable std::vector<std::unique_ptr<ParsedStatement>> children_;
};

// The splits of the statement texts an interpreter has run, found by text (a statement run
// from the shell, a file or a library) or as the token of an enclosing split (an argument,
// a body statement). Texts longer than kMaxText are not kept: the interpreter splits them
// as it runs them. The cache forgets everything when it outgrows its budget, at a moment
// when no statement is running (trim).
class ParseCache {
  public:
    // Long enough for the loops of a script file, comments inside them included; a chain of
    // nested splits (at most ScriptInterpreter::kMaxDepth of them, each shorter than its
    // parent) then keeps a few megabytes at worst until the next trim.
    static constexpr size_t kMaxText = 4096;
    static constexpr size_t kBudget = 4 << 20;  // characters kept in all splits together

    // The split of `text`, made now if it is new; null when the text is too long to keep.
    const ParsedStatement* find(const std::string& text, ORVEX::Tokenizer& splitter);
    // The split of token `index` of `parent`; null when that token is too long to keep.
    const ParsedStatement* child(const ParsedStatement& parent, int index,
                                 ORVEX::Tokenizer& splitter) {
        if (index >= 0 && index < parent.count()) {
            if (const ParsedStatement* made = parent.children_[static_cast<size_t>(index)].get()) {
                return made;
            }
        }
        return makeChild(parent, index, splitter);
    }
    // Forgets every split when over budget. Only while no statement runs: running
    // statements refer to their splits.
    void trim();

  private:
    const ParsedStatement* makeChild(const ParsedStatement& parent, int index,
                                     ORVEX::Tokenizer& splitter);

    std::unordered_map<std::string, std::unique_ptr<ParsedStatement>> roots_;
    size_t size_ = 0;
};

}  // namespace ORVEX::script
