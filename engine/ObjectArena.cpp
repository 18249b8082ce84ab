#include "engine/ObjectArena.h"

#include <memory_resource>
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

struct Arena {
    std::mutex mutex;
    // Pools by block size; each pool hands out the blocks of its chunks in address order.
    std::pmr::unsynchronized_pool_resource pools;
};

// Never destroyed: objects held by other static objects (the process-wide world) may be
// freed after every static of this file would have been.
Arena& arena() {
    static Arena* const instance = new Arena();
    return *instance;
}

}  // namespace

void* ObjectArena::allocate(std::size_t size) {
    if (kPlainHeap) {
        return ::operator new(size);
    }
    Arena& a = arena();
    std::lock_guard<std::mutex> lock(a.mutex);
    return a.pools.allocate(size, alignof(std::max_align_t));
}

void ObjectArena::release(void* block, std::size_t size) noexcept {
    if (block == nullptr) {
        return;
    }
    if (kPlainHeap) {
        ::operator delete(block);
        return;
    }
    Arena& a = arena();
    std::lock_guard<std::mutex> lock(a.mutex);
    a.pools.deallocate(block, size, alignof(std::max_align_t));
}

}  // namespace ORVEX::engine
