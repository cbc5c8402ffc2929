#include "LargeBlocks.h"

#include <cstdint>
#include <cstring>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "ports/Sanitizers.h"

namespace quillmar::outline {

namespace {
constexpr std::size_t kHugePage = kLargeBlock;

// Under AddressSanitizer every block comes from the checked heap.
#if defined(__linux__) && !defined(QUILLMAR_ASAN)
constexpr bool kMapped = true;
#else
constexpr bool kMapped = false;
#endif

std::size_t mappedSize(std::size_t bytes)
{
    return (bytes + kHugePage - 1) / kHugePage * kHugePage;
}
} // namespace

void* AllocateLarge(std::size_t bytes)
{
    if (!kMapped || bytes < kHugePage) {
        void* block = ::operator new(bytes);
        std::memset(block, 0, bytes);
        return block;
    }
#if defined(__linux__)
    // Mapped with a huge page of slack, then trimmed to a 2 MB boundary at both ends.
    const std::size_t size = mappedSize(bytes);
    void* mapped =
        mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
    if (aligned > start)
        munmap(mapped, aligned - start);
    const std::uintptr_t end = start + size + kHugePage;
    if (end > aligned + size)
        munmap(reinterpret_cast<void*>(aligned + size), end - (aligned + size));
    madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE); // a hint only
    return reinterpret_cast<void*>(aligned);                        // anonymous pages read as zero
#else
    return nullptr;
#endif
}

void FreeLarge(void* block, std::size_t bytes)
{
    if (!block)
        return;
    if (!kMapped || bytes < kHugePage) {
        ::operator delete(block);
        return;
    }
#if defined(__linux__)
    munmap(block, mappedSize(bytes));
#endif
}

} // namespace quillmar::outline
