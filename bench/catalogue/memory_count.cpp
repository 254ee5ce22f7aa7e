// Replaces the global allocation functions with counting ones (usable size of each block).
#include "memory_count.hpp"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <malloc.h>
#include <new>

namespace {

// Routes the operator new forms defined here through counted and the operator delete forms through
// release, which keep a running total and its peak while counting is on. start_counting resets
// both, and stop_counting reads the peak.
std::atomic<bool> counting{false};
std::atomic<std::int64_t> in_use{0};
std::atomic<std::int64_t> peak{0};

void* counted(void* block) {
    if (!block) throw std::bad_alloc();
    if (!counting.load(std::memory_order_relaxed)) return block;
    // Signed, because freeing blocks older than the count can take the total below zero.
    const std::int64_t now = in_use += static_cast<std::int64_t>(malloc_usable_size(block));
    std::int64_t seen = peak.load(std::memory_order_relaxed);
    // A failed exchange reloads seen, so a higher peak from another thread is never lowered.
    while (now > seen && !peak.compare_exchange_weak(seen, now, std::memory_order_relaxed)) {
    }
    return block;
}

void release(void* block) noexcept {
    if (!block) return;
    // The size has to be read before the block is freed.
    if (counting.load(std::memory_order_relaxed)) in_use -= static_cast<std::int64_t>(malloc_usable_size(block));
    std::free(block);
}

}  // namespace

namespace wayfold::bench {

void start_counting() {
    in_use = 0;
    peak = 0;
    counting = true;
}

std::size_t stop_counting() {
    counting = false;
    return static_cast<std::size_t>(peak.load());
}

}  // namespace wayfold::bench

// malloc(0) may give null, which counted would take for exhausted memory.
void* operator new(std::size_t size) { return counted(std::malloc(size ? size : 1)); }
void* operator new(std::size_t size, std::align_val_t align) {
    const auto a = static_cast<std::size_t>(align);
    // Rounds up to a multiple of the alignment: 33 bytes at 32 become 64.
    return counted(std::aligned_alloc(a, (size + a - 1) / a * a));
}
void operator delete(void* block) noexcept { release(block); }
void operator delete(void* block, std::size_t) noexcept { release(block); }
void operator delete(void* block, std::align_val_t) noexcept { release(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { release(block); }
