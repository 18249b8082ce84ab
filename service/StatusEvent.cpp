/*
 * Builds status events, turns each into one line of JSON, and reads such a line back into an
 * event. The named constructors fill in only the fields their kind of event carries, and line()
 * leaves out negative numbers and empty texts, so the fields themselves decide what is written.
 * parse() goes the other way with a small forward-only Reader whose position is shared by all its
 * read functions. Members with unknown names or unexpected value types are stepped over as long as
 * they are well-formed JSON, while malformed text makes the whole parse fail.
 */
#include "service/StatusEvent.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "util/JsonText.h"

namespace ORVEX::service {

namespace {

// The comma comes first, so this may only follow a member already written; line() ensures that by
// writing the event name before anything else. `name` goes out unescaped and must be a plain
// literal, whereas `text` passes through jsonString.
void appendMember(std::string& out, const char* name, const std::string& text) {
    out += ",\"";
    out += name;
    out += "\":";
    out += jsonString(text);
}

void appendMember(std::string& out, const char* name, int number) {
    out += ",\"";
    out += name;
    out += "\":";
    out += std::to_string(number);
}

// `code` (a UTF-16 unit or a whole code point) as UTF-8.
void appendUtf8(std::string& out, unsigned code) {
    // The size of the code picks one to four bytes: the lead byte holds the top bits and each
    // later byte six more. For example 0xE9 becomes C3 A9, and 0x20AC becomes E2 82 AC.
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// A reader of one JSON text. Each read function starts at `at` (blanks allowed first),
// moves past what it read and returns false on malformed input, `at` then anywhere.
class Reader {
  public:
    // Keeps a reference, not a copy: the text must outlive the reader.
    explicit Reader(const std::string& text) : text_(text) {}

    void skipBlanks() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' ||
                                      text_[at_] == '\n' || text_[at_] == '\r')) {
            ++at_;
        }
    }
    // Trailing blanks count as the end, so the newline that line() appends does not make parse()
    // fail.
    bool atEnd() {
        skipBlanks();
        return at_ == text_.size();
    }
    // Takes `c` when it comes next.
    bool take(char c) {
        skipBlanks();
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    bool peek(char c) {
        skipBlanks();
        return at_ < text_.size() && text_[at_] == c;
    }

    // Replaces `out` with the decoded string. Blanks are skipped only before the opening quote;
    // inside the string every character counts. False when the closing quote never comes.
    bool readString(std::string& out) {
        if (!take('"')) {
            return false;
        }
        out.clear();
        while (at_ < text_.size()) {
            const char c = text_[at_++];
            if (c == '"') {
                return true;
            }
            // JSON forbids raw control characters in strings. The cast matters where char is
            // signed: bytes of UTF-8 sequences would otherwise be negative and be refused here
            // too.
            if (static_cast<unsigned char>(c) < 0x20) {
                return false;
            }
            if (c != '\\') {
                out += c;
                continue;
            }
            if (at_ >= text_.size()) {
                return false;
            }
            const char escape = text_[at_++];
            switch (escape) {
                case '"':
                case '\\':
                case '/':
                    out += escape;
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'u': {
                    unsigned code = 0;
                    if (!readHex4(code)) {
                        return false;
                    }
                    // Code points above 0xFFFF arrive as two escapes, a high half and a low half.
                    // D83D followed by DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                    if (code >= 0xD800 && code < 0xDC00 && text_.compare(at_, 2, "\\u") == 0) {
                        const size_t mark = at_;
                        at_ += 2;
                        unsigned low = 0;
                        if (readHex4(low) && low >= 0xDC00 && low < 0xE000) {
                            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                        } else {
                            // The second escape was no low half, so go back and let the loop read
                            // it on its own: D83D followed by 0041 yields U+FFFD and then 'A'. If
                            // its hex digits are bad, that second reading fails the string.
                            at_ = mark;
                        }
                    }
                    if (code >= 0xD800 && code < 0xE000) {
                        code = 0xFFFD;  // half a pair
                    }
                    appendUtf8(out, code);
                    break;
                }
                default:
                    return false;
            }
        }
        return false;
    }

    // A JSON number; `integral` tells whether it is a whole number within int.
    bool readNumber(int& value, bool& integral) {
        skipBlanks();
        const size_t start = at_;
        if (at_ < text_.size() && text_[at_] == '-') {
            ++at_;
        }
        const size_t digits = at_;
        while (at_ < text_.size() && isDigit(text_[at_])) {
            ++at_;
        }
        // At least one digit is needed and a leading zero must stand alone: "0" and "-0" pass, "-"
        // and "007" are refused.
        if (at_ == digits || (text_[digits] == '0' && at_ - digits > 1)) {
            return false;
        }
        // A fraction or exponent makes the number non-integral even when its value is whole, as in
        // 1.0 or 1e3. `value` is then left untouched, so callers must check `integral` first.
        integral = true;
        if (at_ < text_.size() && text_[at_] == '.') {
            integral = false;
            if (!skipDigits()) {
                return false;
            }
        }
        if (at_ < text_.size() && (text_[at_] == 'e' || text_[at_] == 'E')) {
            integral = false;
            if (at_ + 1 < text_.size() && (text_[at_ + 1] == '+' || text_[at_ + 1] == '-')) {
                ++at_;
            }
            if (!skipDigits()) {
                return false;
            }
        }
        if (integral) {
            // strtoll reports overflow through errno but does not clear it on success, so an older
            // error would be mistaken for one. A number outside int, such as 2147483648, is still
            // valid JSON: the read succeeds with `integral` false.
            errno = 0;
            const long long whole = std::strtoll(text_.c_str() + start, nullptr, 10);
            integral = errno == 0 && whole >= INT_MIN && whole <= INT_MAX;
            value = integral ? static_cast<int>(whole) : 0;
        }
        return true;
    }

    // Any JSON value, thrown away.
    bool skipValue(int depth = 0) {
        // Bounds the recursion, so deeply nested input is refused instead of exhausting the stack.
        if (depth > 64) {
            return false;
        }
        skipBlanks();
        if (at_ >= text_.size()) {
            return false;
        }
        const char c = text_[at_];
        if (c == '"') {
            std::string ignored;
            return readString(ignored);
        }
        if (c == '{' || c == '[') {
            const char close = c == '{' ? '}' : ']';
            ++at_;
            // The empty container is handled first because the loop below demands an entry on
            // every pass. That also refuses a trailing comma, as in [1,].
            if (take(close)) {
                return true;
            }
            do {
                if (c == '{') {
                    std::string ignored;
                    if (!readString(ignored) || !take(':')) {
                        return false;
                    }
                }
                if (!skipValue(depth + 1)) {
                    return false;
                }
            } while (take(','));
            return take(close);
        }
        for (const char* word : {"true", "false", "null"}) {
            const std::string literal = word;
            // Only the prefix is compared. With "truex" the word is taken and the caller then
            // fails on the 'x', which is neither a comma nor a closing bracket.
            if (text_.compare(at_, literal.size(), literal) == 0) {
                at_ += literal.size();
                return true;
            }
        }
        int ignored = 0;
        bool integral = false;
        return readNumber(ignored, integral);
    }

  private:
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }

    // One or more digits after the character at `at` ('.', 'e', a sign).
    bool skipDigits() {
        // Steps over the '.', 'e' or sign without checking it; readNumber leaves `at_` on that
        // character.
        ++at_;
        const size_t start = at_;
        while (at_ < text_.size() && isDigit(text_[at_])) {
            ++at_;
        }
        return at_ > start;
    }

    // Takes exactly four hex digits of either case, shifting each in from the right: "00e9" gives
    // 0xE9.
    bool readHex4(unsigned& code) {
        if (at_ + 4 > text_.size()) {
            return false;
        }
        code = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = text_[at_++];
            code <<= 4;
            if (isDigit(c)) {
                code |= static_cast<unsigned>(c - '0');
            } else if (c >= 'a' && c <= 'f') {
                code |= static_cast<unsigned>(c - 'a' + 10);
            } else if (c >= 'A' && c <= 'F') {
                code |= static_cast<unsigned>(c - 'A' + 10);
            } else {
                return false;
            }
        }
        return true;
    }

    const std::string& text_;
    size_t at_ = 0;
};

// Reads a member's value into `text` when it is a JSON text, else skips it.
bool readTextMember(Reader& in, std::string& text) {
    if (in.peek('"')) {
        return in.readString(text);
    }
    return in.skipValue();
}

// Reads a member's value into `number` when it is a whole number, else skips it.
bool readNumberMember(Reader& in, int& number) {
    // Anything that starts like another JSON type is skipped and leaves `number` as it was; what
    // remains must parse as a number.
    if (in.peek('"') || in.peek('{') || in.peek('[') || in.peek('t') || in.peek('f') ||
        in.peek('n')) {
        return in.skipValue();
    }
    int value = 0;
    bool integral = false;
    if (!in.readNumber(value, integral)) {
        return false;
    }
    // A fraction or a number beyond int is accepted but not stored, so the field keeps its earlier
    // value.
    if (integral) {
        number = value;
    }
    return true;
}

}  // namespace

StatusEvent StatusEvent::listening(int port) {
    StatusEvent e;
    e.event = "listening";
    e.port = port;
    return e;
}

StatusEvent StatusEvent::ready(const std::string& track) {
    StatusEvent e;
    e.event = "ready";
    e.track = track;
    return e;
}

StatusEvent StatusEvent::connected(int slot) {
    StatusEvent e;
    e.event = "connected";
    e.slot = slot;
    return e;
}

StatusEvent StatusEvent::disconnected(int slot) {
    StatusEvent e;
    e.event = "disconnected";
    e.slot = slot;
    return e;
}

StatusEvent StatusEvent::quiet(int slot, int limitMs) {
    StatusEvent e;
    e.event = "quiet";
    e.slot = slot;
    e.limitMs = limitMs;
    return e;
}

// An empty `message` is left out of the line, and so is a negative `code`; code 0 is written.
StatusEvent StatusEvent::end(const std::string& reason, int code, const std::string& message) {
    StatusEvent e;
    e.event = "end";
    e.reason = reason;
    e.code = code;
    e.message = message;
    return e;
}

// The order of members is fixed. Zero is a real value for the numbers, hence the tests against
// negatives: slot 0 is written as "slot":0.
std::string StatusEvent::line() const {
    std::string out = "{\"event\":";
    out += jsonString(event);
    if (port >= 0) {
        appendMember(out, "port", port);
    }
    if (slot >= 0) {
        appendMember(out, "slot", slot);
    }
    if (limitMs >= 0) {
        appendMember(out, "limit_ms", limitMs);
    }
    if (!track.empty()) {
        appendMember(out, "track", track);
    }
    if (!reason.empty()) {
        appendMember(out, "reason", reason);
    }
    if (code >= 0) {
        appendMember(out, "code", code);
    }
    if (!message.empty()) {
        appendMember(out, "message", message);
    }
    // The newline belongs to the result because StatusChannel::write sends this text as it is.
    out += "}\n";
    return out;
}

// True only for a single object with a textual "event" member and nothing but blanks after it.
// `out` is reset first, and on failure may hold the members read up to that point.
bool StatusEvent::parse(const std::string& line, StatusEvent& out) {
    out = StatusEvent();
    Reader in(line);
    bool named = false;
    if (!in.take('{')) {
        return false;
    }
    if (!in.take('}')) {
        do {
            std::string name;
            if (!in.readString(name) || !in.take(':')) {
                return false;
            }
            bool read = true;
            if (name == "event") {
                // Checked before reading, since readTextMember also succeeds on a value it merely
                // skipped. When "event" is repeated, the last one decides.
                named = in.peek('"');
                read = readTextMember(in, out.event);
            } else if (name == "port") {
                read = readNumberMember(in, out.port);
            } else if (name == "slot") {
                read = readNumberMember(in, out.slot);
            } else if (name == "limit_ms") {
                read = readNumberMember(in, out.limitMs);
            } else if (name == "code") {
                read = readNumberMember(in, out.code);
            } else if (name == "track") {
                read = readTextMember(in, out.track);
            } else if (name == "reason") {
                read = readTextMember(in, out.reason);
            } else if (name == "message") {
                read = readTextMember(in, out.message);
            } else {
                read = in.skipValue();
            }
            if (!read) {
                return false;
            }
        } while (in.take(','));
        if (!in.take('}')) {
            return false;
        }
    }
    return named && in.atEnd();
}

}  // namespace ORVEX::service
