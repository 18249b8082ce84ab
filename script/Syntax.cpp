#include "script/Syntax.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "script/api/Object.h"
#include "util/FileAccess.h"

namespace ORVEX::script {

namespace {

// normalizeStatement's walk; records origins only when `origins` is given.
void normalize(std::string& text, std::vector<size_t>* origins) {
    if (origins != nullptr) {
        origins->clear();
    }
    const size_t last = text.find_last_not_of(' ');
    if (last == std::string::npos) {
        text.clear();
        return;
    }
    std::string out;
    out.reserve(last + 8);
    bool inWord = false;
    int blanksSeen = 0;
    bool afterOpen = false;
    for (size_t i = 0; i <= last; ++i) {
        const char c = text[i];
        if (c == '(' && inWord && blanksSeen == 0) {
            out += ' ';
            if (origins != nullptr) {
                origins->push_back(i);
            }
        }
        if (c != ' ') {
            inWord = true;
        }
        if (c != ' ' && c != '\t') {
            blanksSeen = 0;
        }
        if (inWord && (c != ' ' || !afterOpen)) {
            out += c;
            if (origins != nullptr) {
                origins->push_back(i);
            }
        }
        if (c == ' ') {
            ++blanksSeen;
            inWord = false;
        } else {
            afterOpen = c == '(';
        }
    }
    text.swap(out);
}

}  // namespace

void normalizeStatement(std::string& text) {
    normalize(text, nullptr);
}

void normalizeStatement(std::string& text, std::vector<size_t>& origins) {
    normalize(text, &origins);
}

int atoiValue(const std::string& text) {
    // strtol saturates where atoi's behaviour is undefined; the narrowing keeps the low
    // 32 bits, which is what atoi does for values that fit in a long.
    return static_cast<int>(std::strtol(text.c_str(), nullptr, 10));
}

void storeLiteral(const std::string& text, Object& result) {
    if (text.empty()) {
        result.setString(text);
        return;
    }
    const char first = text[0];
    const bool candidate =
        (first >= '0' && first <= '9') || ((first == '-' || first == '.') && text.size() > 1);
    if (!candidate) {
        result.setString(text);
        return;
    }
    const auto dots = std::count(text.begin(), text.end(), '.');
    if (dots == 0) {
        result.setInteger(atoiValue(text));
    } else if (dots == 1) {
        result.setDouble(std::strtod(text.c_str(), nullptr));
    } else {
        result.setString(text);
    }
}

namespace {

// Reads the whole regular file at `path` (at most kScriptFileLimit bytes) into `text`; false
// if it cannot be opened or is no regular file (a folder, a FIFO, a device are never waited
// for).
bool readFile(const std::string& path, std::string& text) {
    if (readRegularFile(path, kScriptFileLimit, text) != FileStatus::Read) {
        return false;
    }
    stripByteOrderMark(text);  // a UTF-8 byte-order mark is no part of the first line
    return true;
}

}  // namespace

bool readScriptBytes(const std::string& name, const std::vector<std::string>& searchPaths,
                     std::string& text, std::string& openedPath) {
    if (readFile(name, text)) {
        openedPath = name;
        return true;
    }
    for (const std::string& path : searchPaths) {
        const std::string candidate = path + "/" + name;
        if (readFile(candidate, text)) {
            openedPath = candidate;
            return true;
        }
    }
    return false;
}

bool readScriptFile(const std::string& name, const std::vector<std::string>& searchPaths,
                    std::string& text) {
    std::string openedPath;
    if (!readScriptBytes(name, searchPaths, text, openedPath)) {
        return false;
    }
    std::replace(text.begin(), text.end(), '\n', ' ');
    std::replace(text.begin(), text.end(), '\r', ' ');
    return true;
}

}  // namespace ORVEX::script
