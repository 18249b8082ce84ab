/*
 * Compares command arguments with one-letter kinds and words a hint for an argument that does not
 * fit. argumentKinds splits a command's kind text into pairs of name and letter, kindTakes tests a
 * letter against a value's type, and argumentKindHint builds the message from the pair, the token
 * as written and the type. An empty optional type stands for NULL throughout.
 */
#include "script/api/ArgumentKinds.h"

#include <cctype>

namespace ORVEX::script {

namespace {

const char* kindWords(char kind) {
    switch (kind) {
        case 'S':
            return "a String";
        case 'I':
            return "an Integer";
        case 'D':
            return "a Double";
        case 'N':
            return "a number";
        case 'T':
            return "a String or a number";
        case 'U':
            return "a library value";
        default:
            return "anything";
    }
}

const char* typeWords(std::optional<ObjectType> type) {
    if (!type) {
        return "NULL";
    }
    switch (*type) {
        case ObjectType::String:
            return "a String";
        case ObjectType::Integer:
            return "an Integer";
        case ObjectType::Double:
            return "a Double";
        default:
            return "a library value";
    }
}

bool isDigit(char c) {
    // The cast is needed because isdigit is undefined for negative values, which bytes above 127
    // become where char is signed.
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

// The length of the run of digits at `from` of `text`.
size_t digitsAt(const std::string& text, size_t from) {
    size_t end = from;
    while (end < text.size() && isDigit(text[end])) {
        ++end;
    }
    return end - from;
}

// "-12" and the like: an Integer literal written in digits only.
bool isWholeLiteral(const std::string& text) {
    // For "-12" sign is 1 and digits is 2, which together reach the size 3. A lone "-" fails for
    // want of a digit, and "1x" because the digits stop early.
    const size_t sign = !text.empty() && text[0] == '-' ? 1 : 0;
    const size_t digits = digitsAt(text, sign);
    return digits > 0 && sign + digits == text.size();
}

// "2.0", "-1." and the like: a Double literal whose value is whole; `whole` gets "2", "-1".
bool isWholeDoubleLiteral(const std::string& text, std::string& whole) {
    // For "-1." the dot is found at index 2, no zeros need checking and whole becomes "-1". "2.50"
    // fails at the 5 and ".0" for lack of a leading digit; whole is then left untouched.
    const size_t sign = !text.empty() && text[0] == '-' ? 1 : 0;
    const size_t digits = digitsAt(text, sign);
    if (digits == 0 || sign + digits >= text.size() || text[sign + digits] != '.') {
        return false;
    }
    for (size_t i = sign + digits + 1; i < text.size(); ++i) {
        if (text[i] != '0') {
            return false;
        }
    }
    whole = text.substr(0, sign + digits);
    return true;
}

// A word that could be a variable's name: a letter or "_", then letters, digits, "_", ".".
bool isNameLike(const std::string& text) {
    if (text.empty() || !(std::isalpha(static_cast<unsigned char>(text[0])) || text[0] == '_')) {
        return false;
    }
    for (const char c : text) {
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.')) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::vector<ArgumentKind> argumentKinds(const CommandInfo& info,
                                        const std::vector<std::string>& tokens) {
    // kindsFor takes precedence over the fixed kinds, so the expected kinds can depend on the
    // tokens of the call.
    const char* text = info.kindsFor != nullptr ? info.kindsFor(tokens) : info.kinds;
    std::vector<ArgumentKind> kinds;
    if (text == nullptr) {
        return kinds;
    }
    const std::string all(text);
    size_t start = 0;
    while (start < all.size()) {
        size_t end = all.find(' ', start);
        if (end == std::string::npos) {
            end = all.size();
        }
        const std::string item = all.substr(start, end - start);
        // The last colon splits the item, so a name may hold colons itself: "a:b:I" gives name
        // "a:b" and kind 'I'. Items without exactly one character after that colon are dropped, as
        // are the empty ones between doubled blanks.
        const size_t colon = item.rfind(':');
        if (colon != std::string::npos && colon + 2 == item.size()) {
            kinds.push_back({item.substr(0, colon), item[colon + 1]});
        }
        // After the last item this is one past the size, which ends the loop.
        start = end + 1;
    }
    return kinds;
}

bool kindTakes(char kind, std::optional<ObjectType> type) {
    // This must come before the NULL test: '-' is the one kind that also takes NULL.
    if (kind == '-') {
        return true;
    }
    if (!type) {
        return false;
    }
    switch (kind) {
        case 'S':
            return *type == ObjectType::String;
        case 'I':
            return *type == ObjectType::Integer;
        case 'D':
            return *type == ObjectType::Double;
        case 'N':
            return *type == ObjectType::Integer || *type == ObjectType::Double;
        case 'T':
            return *type != ObjectType::UserType;
        case 'U':
            return *type == ObjectType::UserType;
        default:
            return true;  // a letter this build does not know: nothing to say
    }
}

std::string argumentKindHint(const std::string& word, int index, const ArgumentKind& argument,
                             const std::string& token, std::optional<ObjectType> type) {
    std::string hint = word + ": argument " + std::to_string(index) + " (" + argument.name +
                       ") must be " + kindWords(argument.kind);
    std::string whole;
    // The literal test keeps this advice to plain numbers: "5" gives "write 5.0, not 5", while an
    // Integer from a nested statement such as "(get n)" falls through to the general wording.
    if (argument.kind == 'D' && type == ObjectType::Integer && isWholeLiteral(token)) {
        return hint + ": write " + token + ".0, not " + token;
    }
    // The reverse case: "2.0" gives "write 2, not 2.0". A token like "2.5" has no equal Integer to
    // suggest, so it gets the general wording.
    if (argument.kind == 'I' && type == ObjectType::Double && isWholeDoubleLiteral(token, whole)) {
        return hint + ": write " + whole + ", not " + token;
    }
    if (token.empty() && type == ObjectType::String) {
        return hint + "; it is missing or empty";
    }
    const bool wantsValue = argument.kind == 'I' || argument.kind == 'D' || argument.kind == 'N' ||
                            argument.kind == 'U';
    // A bare word where a value is wanted may be a variable named without get, so the token
    // "speed" is answered with "write (get speed)". Kinds that take a String are left out, since a
    // plain word fits them.
    if (wantsValue && type == ObjectType::String && isNameLike(token)) {
        return hint + ", not the word '" + token + "' (for a variable write (get " + token + "))";
    }
    return hint + ", not " + typeWords(type);
}

}  // namespace ORVEX::script
