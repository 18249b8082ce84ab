#include "engine/ObjectArena.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <mutex>
#include <new>

namespace ORVEX::engine {

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPlainHeap = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kPlainHeap = true;
#else
constexpr bool kPlainHeap = false;
#endif
#else
constexpr bool kPlainHeap = false;
#endif

// Blocks come in sizes of whole granules up to kLargest bytes; larger objects are plain heap
// allocations. A granule keeps every block aligned as operator new aligns.
constexpr std::size_t kGranule = 16;
static_assert(kGranule >= alignof(std::max_align_t) && kGranule >= sizeof(void*));
constexpr std::size_t kLargest = 1024;
constexpr std::size_t kClasses = kLargest / kGranule;
// A chunk holds at least this many bytes, and at least 64 blocks of its size.
constexpr std::size_t kChunkBytes = 64 * 1024;

// The blocks of one size: those given back, most recent first (each holds the address of the
// next), then the untouched rest of the newest chunk, handed out in address order.
struct SizeClass {
    void* freed = nullptr;
    char* next = nullptr;
    char* end = nullptr;
};

struct Arena {
    std::mutex mutex;
    std::array<SizeClass, kClasses> classes;
};

// Never destroyed, nor are its chunks: objects held by other static objects (the process-wide
// world) may be freed after every static of this file would have been.
Arena& arena() {
    static Arena* const instance = new Arena();
    return *instance;
}

std::size_t classOf(std::size_t size) {
    return (std::max<std::size_t>(size, 1) + kGranule - 1) / kGranule - 1;
}

}  // namespace

void* ObjectArena::allocate(std::size_t size) {
    if (kPlainHeap || size > kLargest) {
        return ::operator new(size);
    }
    const std::size_t index = classOf(size);
    const std::size_t blockSize = (index + 1) * kGranule;
    Arena& a = arena();
    std::lock_guard<std::mutex> lock(a.mutex);
    SizeClass& c = a.classes[index];
    if (c.freed != nullptr) {
        void* block = c.freed;
        c.freed = *static_cast<void**>(block);
        return block;
    }
    if (c.next == nullptr || static_cast<std::size_t>(c.end - c.next) < blockSize) {
        const std::size_t bytes = std::max(kChunkBytes, 64 * blockSize);
        c.next = static_cast<char*>(::operator new(bytes));
        c.end = c.next + bytes;
    }
    void* block = c.next;
    c.next += blockSize;
    return block;
}

void ObjectArena::release(void* block, std::size_t size) noexcept {
    if (block == nullptr) {
        return;
    }
    if (kPlainHeap || size > kLargest) {
        ::operator delete(block);
        return;
    }
    Arena& a = arena();
    std::lock_guard<std::mutex> lock(a.mutex);
    SizeClass& c = a.classes[classOf(size)];
    *static_cast<void**>(block) = c.freed;
    c.freed = block;
}

}  // namespace ORVEX::engine
