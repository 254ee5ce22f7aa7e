// Replaces the global allocation functions with counting ones (usable size of each block).
#include "memory_count.hpp"

#include <atomic>
#include <cstdlib>
#include <malloc.h>
#include <new>

namespace {

std::atomic<std::size_t> in_use{0};
std::atomic<std::size_t> peak{0};

void* counted(void* block) {
    if (!block) throw std::bad_alloc();
    const std::size_t now = in_use += malloc_usable_size(block);
    std::size_t seen = peak.load(std::memory_order_relaxed);
    while (now > seen && !peak.compare_exchange_weak(seen, now, std::memory_order_relaxed)) {
    }
    return block;
}

void release(void* block) noexcept {
    if (!block) return;
    in_use -= malloc_usable_size(block);
    std::free(block);
}

}  // namespace

namespace wayfold::bench {

std::size_t bytes_in_use() { return in_use; }
std::size_t reset_peak() {
    peak = in_use.load();
    return peak;
}
std::size_t peak_bytes() { return peak; }

}  // namespace wayfold::bench

void* operator new(std::size_t size) { return counted(std::malloc(size ? size : 1)); }
void* operator new(std::size_t size, std::align_val_t align) {
    const auto a = static_cast<std::size_t>(align);
    return counted(std::aligned_alloc(a, (size + a - 1) / a * a));
}
void operator delete(void* block) noexcept { release(block); }
void operator delete(void* block, std::size_t) noexcept { release(block); }
void operator delete(void* block, std::align_val_t) noexcept { release(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { release(block); }
