#pragma once
// Memory for large arrays read at random (an outline's nodes and its key index): whole
// blocks aligned to 2 MB that the kernel may back with huge pages. A million-branch outline
// then spends far less of its load in page faults and TLB misses.

#include <cstddef>
#include <new>

namespace quillmar::outline {

// The size of one block (a huge page).
constexpr std::size_t kLargeBlock = std::size_t(2) << 20;

// At least bytes of zeroed memory; small requests come from the ordinary heap.
void* AllocateLarge(std::size_t bytes);
void FreeLarge(void* block, std::size_t bytes);

template <typename T> struct LargeAllocator
{
    using value_type = T;
    LargeAllocator() = default;
    template <typename U> LargeAllocator(const LargeAllocator<U>&) {}
    T* allocate(std::size_t n) { return static_cast<T*>(AllocateLarge(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) { FreeLarge(p, n * sizeof(T)); }
    template <typename U> bool operator==(const LargeAllocator<U>&) const { return true; }
};

} // namespace quillmar::outline
