#include "display/LargePages.h"

#include <cstdlib>
#include <new>

#include <sys/mman.h>

namespace vt {

void* AllocateLargePages(std::size_t bytes) {
    // Rounded up to whole large pages where that adds at most a quarter; otherwise the partial last
    // page stays small, filled only where touched.
    const std::size_t whole = (bytes + LargePageBytes - 1) & ~(LargePageBytes - 1);
    const std::size_t size = whole - bytes <= bytes / 4 ? whole : bytes;
    void* memory = nullptr;
    if (posix_memalign(&memory, LargePageBytes, size) != 0) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    // A refusal leaves small pages.
    if (const std::size_t advised = size & ~(LargePageBytes - 1); advised > 0) madvise(memory, advised, MADV_HUGEPAGE);
#endif
    return memory;
}

void FreeLargePages(void* memory) noexcept { std::free(memory); }

}  // namespace vt
