/*
 * Splits a statement text into tokens once and hands the same split out again, by text or by
 * position in an enclosing split. The constructor also settles what depends on the text alone: a
 * literal's value or a keyword's handler. Splits found by text sit in a map and own their nested
 * splits, so clearing the map in trim frees whole trees and ends every pointer handed out.
 */
#include "script/ParsedStatement.h"

#include "script/BuiltinCommands.h"
#include "script/PayloadPool.h"
#include "script/Syntax.h"

namespace ORVEX::script {

ParsedStatement::ParsedStatement(const std::string& text, ORVEX::Tokenizer& splitter)
    : text_(text) {
    splitter.setText(text);
    const int count = splitter.count();
    tokens_.reserve(static_cast<size_t>(count));
    size_ = text.size();
    for (int i = 0; i < count; ++i) {
        tokens_.push_back(splitter.token(i));
        // Text and tokens both count: "get x" split into "get" and "x" gives 5 + 3 + 1 = 9.
        size_ += tokens_.back().size();
    }
    count_ = count;
    children_.resize(tokens_.size());
    if (count == 1) {
        // Literals are computed once, by the same rules.
        script::storeLiteral(tokens_[0], literal_);
        literalType_ = literal_.type;
        if (literalType_ == ObjectType::Integer) {
            integer_ = literal_.getInteger();
        } else if (literalType_ == ObjectType::Double) {
            double_ = literal_.getDouble();
        }
    } else {
        handler_ = BuiltinCommands::find(tokens_[0]);
        isGet_ = handler_ == &BuiltinCommands::get;
    }
}

const std::string& ParsedStatement::empty() {
    static const std::string text;
    return text;
}

void ParsedStatement::storeLiteral(Object& result, PayloadPool& pool) const {
    switch (literalType_) {
        case ObjectType::Integer:
            pool.setInteger(result, integer_);
            break;
        case ObjectType::Double:
            pool.setDouble(result, double_);
            break;
        default:
            result.setString(tokens_[0]);
            break;
    }
}

const ParsedStatement* ParseCache::find(const std::string& text, ORVEX::Tokenizer& splitter) {
    if (text.size() > kMaxText) {
        return nullptr;
    }
    auto it = roots_.find(text);
    if (it == roots_.end()) {
        auto parsed = std::make_unique<ParsedStatement>(text, splitter);
        size_ += parsed->size();
        // The map holds pointers, so a split stays at its address when the map rehashes.
        it = roots_.emplace(text, std::move(parsed)).first;
    }
    return it->second.get();
}

const ParsedStatement* ParseCache::makeChild(const ParsedStatement& parent, int index,
                                             ORVEX::Tokenizer& splitter) {
    const std::string& text = parent.token(index);
    // An index out of range is harmless above, where token() gives the empty text, but must not
    // reach children_.
    if (index < 0 || index >= parent.count() || text.size() > kMaxText) {
        return nullptr;
    }
    std::unique_ptr<ParsedStatement>& slot = parent.children_[static_cast<size_t>(index)];
    if (!slot) {
        slot = std::make_unique<ParsedStatement>(text, splitter);
        // Nested splits count towards the cache's total, not the parent's size().
        size_ += slot->size();
    }
    return slot.get();
}

void ParseCache::trim() {
    // A total of exactly kBudget (4194304) is still kept.
    if (size_ > kBudget) {
        roots_.clear();
        size_ = 0;
    }
}

}  // namespace ORVEX::script
