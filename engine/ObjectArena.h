#pragma once

#include <cstddef>

namespace ORVEX::engine {

// Memory for the objects the simulation step reads every frame, robots and sensors. Blocks of
// one size class (sizes rounded up to 16 bytes, up to 1 KiB; larger objects are plain heap
// allocations) come from the same chunks, handed out in the order they are asked for, so the
// robots of a crowd, and the sensors of each kind (each kind falls in a class of its own, or
// shares it with a kind of the same size), lie side by side in creation order instead of
// scattered among everything else the heap holds: the step, walking the robots in order, then
// reads memory in order and the processor's prefetching keeps up with it. A freed block is
// handed out again for the next object of its class; chunks are never given back. One arena
// serves the process; it is safe to use from any thread. Under AddressSanitizer every block is
// a plain heap allocation, so that the sanitizer still sees each object's bounds and lifetime.
class ObjectArena {
  public:
    // A block of at least `size` bytes aligned for any object of that size (up to
    // alignof(std::max_align_t)), owned by the caller until release. Throws std::bad_alloc
    // when memory runs out, as operator new does.
    static void* allocate(std::size_t size);
    // Gives back a block of `size` bytes (the size it was allocated with) from allocate.
    static void release(void* block, std::size_t size) noexcept;
};

// Class-specific allocation through the arena, for a type T to inherit operator new and
// delete from (`class Robot : public InArena`). With a virtual destructor the sized delete
// gets the size of the object's own type, so one base serves a whole hierarchy.
struct InArena {
    static void* operator new(std::size_t size) { return ObjectArena::allocate(size); }
    static void operator delete(void* block, std::size_t size) noexcept {
        ObjectArena::release(block, size);
    }
};

}  // namespace ORVEX::engine
