#include "script/CommandSuggestion.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "script/BuiltinCommands.h"

namespace ORVEX::script {

namespace {

std::string lowered(const std::string& text) {
    std::string out = text;
    for (char& c : out) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

// The part after the last "::", or the whole text.
std::string tail(const std::string& text) {
    const size_t colons = text.rfind("::");
    return colons == std::string::npos ? text : text.substr(colons + 2);
}

// Edits (insert, delete, change, swap of neighbours) from `a` to `b`, counted up to `limit`
// and above it reported as limit + 1.
int editDistance(const std::string& a, const std::string& b, int limit) {
    const int n = static_cast<int>(a.size());
    const int m = static_cast<int>(b.size());
    if (std::abs(n - m) > limit) {
        return limit + 1;
    }
    // Three rows of the table: two back, one back, this one.
    std::vector<int> twoBack(m + 1), oneBack(m + 1), row(m + 1);
    for (int j = 0; j <= m; ++j) {
        oneBack[j] = j;
    }
    for (int i = 1; i <= n; ++i) {
        row[0] = i;
        int best = row[0];
        for (int j = 1; j <= m; ++j) {
            const int change = a[i - 1] == b[j - 1] ? 0 : 1;
            row[j] = std::min({oneBack[j] + 1, row[j - 1] + 1, oneBack[j - 1] + change});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
                row[j] = std::min(row[j], twoBack[j - 2] + 1);
            }
            best = std::min(best, row[j]);
        }
        if (best > limit) {
            return limit + 1;
        }
        twoBack.swap(oneBack);
        oneBack.swap(row);
    }
    return std::min(oneBack[m], limit + 1);
}

int allowedEdits(size_t length) {
    if (length <= 2) {
        return 0;
    }
    if (length <= 4) {
        return 1;
    }
    return length <= 11 ? 2 : 3;
}

}  // namespace

std::string closestCommand(const std::string& word, const CommandInfoList* libraryCommands) {
    if (word.empty()) {
        return "";
    }
    std::vector<const CommandInfo*> known;
    for (const CommandInfo& info : BuiltinCommands::info()) {
        known.push_back(&info);
    }
    if (libraryCommands != nullptr) {
        for (const CommandInfo& info : *libraryCommands) {
            known.push_back(&info);
        }
    }
    const std::string written = lowered(word);
    const std::string writtenTail = tail(written);
    const std::string writtenPrefix = written.substr(0, written.size() - writtenTail.size());
    std::string best;
    int bestDistance = 0;
    for (const CommandInfo* info : known) {
        if (word == info->word) {
            continue;  // known after all (to a library that was not asked): no other meant
        }
        const std::string candidate = lowered(info->word);
        const std::string candidateTail = tail(candidate);
        const std::string prefixed = "::" + written;
        int distance;
        int limit;
        if (candidate.size() > prefixed.size() &&
            candidate.compare(candidate.size() - prefixed.size(), prefixed.size(), prefixed) == 0) {
            distance = limit = 0;  // only the library's prefix is missing
        } else if (!writtenPrefix.empty() && candidateTail == writtenTail) {
            distance = limit = 1;  // another prefix, or one that is not needed
        } else if (!writtenPrefix.empty() &&
                   candidate.size() - candidateTail.size() == writtenPrefix.size() &&
                   candidate.compare(0, writtenPrefix.size(), writtenPrefix) == 0) {
            // The same prefix: the edits of the rest count, measured by its own length.
            limit = allowedEdits(writtenTail.size());
            distance = editDistance(writtenTail, candidateTail, limit);
        } else {
            limit = allowedEdits(written.size());
            distance = editDistance(written, candidate, limit);
        }
        if (distance <= limit && (best.empty() || distance < bestDistance)) {
            bestDistance = distance;
            best = info->word;
        }
    }
    return best;
}

}  // namespace ORVEX::script
