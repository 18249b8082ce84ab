/*
 * Turns a JSON text into a tree of JsonValue by recursive descent: one cursor moves forward over
 * the text, the next character decides what kind of value follows, and objects and arrays call the
 * same routine for their parts. A failure returns false through the nested calls and leaves the
 * cursor where reading stopped, which gives the byte offset in the message. Readers then walk the
 * finished tree with the [] lookup and the typed getters, whose fallbacks make a test for each
 * absent member unnecessary.
 */
#include "apps/grader/Json.h"

#include <cstdlib>

namespace ORVEX::grader {

namespace {

// Keeps a reference to the text, not a copy, so the text must outlive the parser. The cursor is
// not reset, so an instance serves for one parse.
class Parser {
  public:
    explicit Parser(const std::string& text) : text_(text) {}

    bool parse(JsonValue& value, std::string& error) {
        // The comma expression skips trailing blanks before the end is tested: "1 " passes, while
        // "1 2" fails at byte 2.
        if (!parseValue(value, 0) || (skipSpace(), pos_ != text_.size())) {
            error = "not valid JSON at byte " + std::to_string(pos_);
            return false;
        }
        return true;
    }

  private:
    // Bounds the recursion, and with it the stack, on deeply nested input. The outermost value has
    // depth 0, so depths 0 to 64 are read and a value at depth 65 fails.
    static constexpr int kMaxDepth = 64;

    void skipSpace() {
        while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\n' ||
                                       text_[pos_] == '\r' || text_[pos_] == '\t')) {
            ++pos_;
        }
    }

    // Moves the cursor only on a full match, so a failed try leaves it in place for the next one.
    // What follows the word is left to the caller, which then finds a stray letter where a comma,
    // a bracket or the end must be.
    bool literal(const char* word) {
        const std::string w = word;
        if (text_.compare(pos_, w.size(), w) != 0) {
            return false;
        }
        pos_ += w.size();
        return true;
    }

    bool parseString(std::string& out) {
        if (pos_ >= text_.size() || text_[pos_] != '"') {
            return false;
        }
        ++pos_;
        while (pos_ < text_.size()) {
            const char c = text_[pos_++];
            if (c == '"') {
                return true;
            }
            if (c != '\\') {
                out.push_back(c);
                continue;
            }
            // A backslash as the last byte has no escape letter after it.
            if (pos_ >= text_.size()) {
                return false;
            }
            const char e = text_[pos_++];
            switch (e) {
                case 'n':
                    out.push_back('\n');
                    break;
                case 't':
                    out.push_back('\t');
                    break;
                case 'r':
                    out.push_back('\r');
                    break;
                case 'b':
                    out.push_back('\b');
                    break;
                case 'f':
                    out.push_back('\f');
                    break;
                case 'u': {
                    if (pos_ + 4 > text_.size()) {
                        return false;
                    }
                    const unsigned code = std::strtoul(text_.substr(pos_, 4).c_str(), nullptr, 16);
                    pos_ += 4;
                    // UTF-8 for the basic plane; the grader writes only control characters so.
                    if (code < 0x80) {
                        out.push_back(static_cast<char>(code));
                    } else if (code < 0x800) {
                        // Two bytes: for 00e9 the upper bits give 3 and the low six 0x29, so C3 A9
                        // is written.
                        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
                        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
                    } else {
                        // Three bytes: 20ac becomes E2 82 AC.
                        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
                        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
                        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
                    }
                    break;
                }
                default:
                    // The quote, backslash and slash stand for themselves; so does a letter
                    // without a case above.
                    out.push_back(e);
                    break;
            }
        }
        // The text ended before the closing quote.
        return false;
    }

    // On success the cursor stands just past the value; on failure `value` may be partly filled.
    bool parseValue(JsonValue& value, int depth) {
        if (depth > kMaxDepth) {
            return false;
        }
        skipSpace();
        if (pos_ >= text_.size()) {
            return false;
        }
        const char c = text_[pos_];
        if (c == '{') {
            value.type = JsonValue::Type::Object;
            ++pos_;
            skipSpace();
            // The empty object is settled before the loop, because the loop demands a key each
            // time round. For the same reason a comma before the closing brace fails.
            if (pos_ < text_.size() && text_[pos_] == '}') {
                ++pos_;
                return true;
            }
            for (;;) {
                skipSpace();
                std::string key;
                if (!parseString(key)) {
                    return false;
                }
                skipSpace();
                if (pos_ >= text_.size() || text_[pos_] != ':') {
                    return false;
                }
                ++pos_;
                // The member is created in the map and parsed in place, which avoids copying a
                // whole subtree.
                if (!parseValue(value.members[key], depth + 1)) {
                    return false;
                }
                skipSpace();
                if (pos_ < text_.size() && text_[pos_] == ',') {
                    ++pos_;
                    continue;
                }
                if (pos_ < text_.size() && text_[pos_] == '}') {
                    ++pos_;
                    return true;
                }
                return false;
            }
        }
        if (c == '[') {
            value.type = JsonValue::Type::Array;
            ++pos_;
            skipSpace();
            if (pos_ < text_.size() && text_[pos_] == ']') {
                ++pos_;
                return true;
            }
            for (;;) {
                // The element is appended first and filled in place. The reference stays valid
                // because the nested call grows only the element's own lists.
                value.items.emplace_back();
                if (!parseValue(value.items.back(), depth + 1)) {
                    return false;
                }
                skipSpace();
                if (pos_ < text_.size() && text_[pos_] == ',') {
                    ++pos_;
                    continue;
                }
                if (pos_ < text_.size() && text_[pos_] == ']') {
                    ++pos_;
                    return true;
                }
                return false;
            }
        }
        if (c == '"') {
            value.type = JsonValue::Type::String;
            return parseString(value.text);
        }
        if (literal("true")) {
            value.type = JsonValue::Type::Bool;
            value.boolean = true;
            return true;
        }
        if (literal("false")) {
            value.type = JsonValue::Type::Bool;
            return true;
        }
        if (literal("null")) {
            return true;
        }
        // The null that ends c_str() stops strtod at the end of the text. If it consumed nothing,
        // the character begins no JSON value.
        const char* start = text_.c_str() + pos_;
        char* end = nullptr;
        value.number = std::strtod(start, &end);
        if (end == start) {
            return false;
        }
        value.type = JsonValue::Type::Number;
        pos_ += static_cast<size_t>(end - start);
        return true;
    }

    const std::string& text_;
    size_t pos_ = 0;
};

}  // namespace

// A missing key gives one shared null value and, unlike std::map's own [], inserts nothing. A
// value that is no object has no members, so chained lookups such as v["a"]["b"] need no check
// between them.
const JsonValue& JsonValue::operator[](const std::string& key) const {
    static const JsonValue null;
    const auto it = members.find(key);
    return it == members.end() ? null : it->second;
}

bool parseJson(const std::string& text, JsonValue& value, std::string& error) {
    // Clears what an earlier parse left, since the parser relies on the defaults for null and
    // false.
    value = JsonValue();
    return Parser(text).parse(value, error);
}

}  // namespace ORVEX::grader
