#pragma once

#include <cstddef>
#include <cstdint>

namespace ORVEX::fuzz {

// Takes a fuzz input apart from the front. Reading past the end gives zeros and empty
// pieces, so every input, however short, is a valid recipe.
class FuzzInput {
  public:
    FuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    bool empty() const { return pos_ >= size_; }
    size_t remaining() const { return size_ - pos_; }

    uint8_t byte() { return empty() ? 0 : data_[pos_++]; }

    // The next `count` bytes (fewer at the end of the input); `taken` receives how many.
    const uint8_t* bytes(size_t count, size_t& taken) {
        taken = count < remaining() ? count : remaining();
        const uint8_t* start = data_ + pos_;
        pos_ += taken;
        return start;
    }

    // Everything not read yet.
    const uint8_t* rest(size_t& taken) { return bytes(remaining(), taken); }

  private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

}  // namespace ORVEX::fuzz
