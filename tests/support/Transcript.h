#pragma once

#include <string>
#include <vector>

namespace ORVEX::support {

// Splits a shell transcript at its prompts: element i is what the shell printed for line i.
inline std::vector<std::string> splitAtPrompts(const std::string& output) {
    static const std::string kPrompt = "ORVEX > ";
    std::vector<std::string> parts;
    size_t start = output.find(kPrompt);
    while (start != std::string::npos) {
        start += kPrompt.size();
        const size_t next = output.find(kPrompt, start);
        parts.push_back(
            output.substr(start, next == std::string::npos ? std::string::npos : next - start));
        start = next;
    }
    return parts;
}

}  // namespace ORVEX::support
