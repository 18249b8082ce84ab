/*
 * Splits a stream between a head that fills first and a tail that may grow to twice its limit
 * before it is cut back, then joins the two around a count of what is missing.
 */
#include "apps/grader/HeadAndTail.h"

#include <algorithm>

namespace ORVEX::grader {

void HeadAndTail::append(const std::string& bytes) {
    size_t used = 0;
    // A loss closes the head for good, since bytes after a gap would not follow on from it.
    if (head_.size() < headBytes_ && lost_ == 0) {
        used = std::min(headBytes_ - head_.size(), bytes.size());
        head_.append(bytes, 0, used);
    }
    tail_.append(bytes, used, std::string::npos);
    if (tail_.size() > 2 * tailBytes_) {
        const size_t extra = tail_.size() - tailBytes_;
        tail_.erase(0, extra);
        dropped_ += extra;
    }
}

size_t HeadAndTail::cutBytes() const {
    return dropped_ + lost_ + (tail_.size() > tailBytes_ ? tail_.size() - tailBytes_ : 0);
}

std::string HeadAndTail::text() const {
    const size_t cut = cutBytes();
    if (cut == 0) {
        return head_ + tail_;
    }
    std::string out = head_;
    if (!out.empty() && out.back() != '\n') {
        out += '\n';
    }
    out += "[... " + std::to_string(cut) + " bytes cut here ...]\n";
    // With limits 4 and 3, "abcdefghij" gives "abcd", 3 bytes cut, "hij".
    out.append(tail_, tail_.size() - std::min(tail_.size(), tailBytes_), std::string::npos);
    return out;
}

}  // namespace ORVEX::grader
