#pragma once

#include <cstddef>
#include <string>

namespace ORVEX::grader {

// Keeps a bounded record of a stream of unknown length: its first `headBytes` and its last
// `tailBytes`, and how many bytes lay between them. A script's log keeps both ends this way:
// what it printed first (its set-up) and what it printed last (where it failed).
class HeadAndTail {
  public:
    HeadAndTail(size_t headBytes, size_t tailBytes)
        : headBytes_(headBytes), tailBytes_(tailBytes) {}

    // Appends `bytes` to the stream.
    void append(const std::string& bytes);
    // Counts `count` bytes of the stream that were lost before they reached append (a reader
    // that had to throw them away); they count as cut.
    void lost(size_t count) { lost_ += count; }

    // The stream as kept: all of it when nothing was cut; else the head, a line of its own
    // saying how many bytes were cut there ("[... 1234 bytes cut here ...]"), and the tail.
    std::string text() const;
    // Bytes of the stream that are not in text().
    size_t cutBytes() const;

  private:
    size_t headBytes_;
    size_t tailBytes_;
    std::string head_;
    // The bytes after the head; trimmed to the last tailBytes_ once it holds twice as many,
    // so each byte is moved at most once more.
    std::string tail_;
    size_t dropped_ = 0;  // bytes trimmed off the front of tail_
    size_t lost_ = 0;
};

}  // namespace ORVEX::grader
