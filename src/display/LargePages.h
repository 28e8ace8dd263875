#pragma once
// Screen-sized arrays on 2 MB pages where the system grants them. A sweep walks down the columns of
// these arrays, a row (kilobytes) apart at every step: on 4 KB pages a large screen's column run
// takes a page, and an address translation, at almost every row.
#include <cstddef>
#include <cstdint>
#include <vector>

#include <sys/mman.h>

namespace vt {

// v becomes n copies of value; memory of a large array is marked for large pages before its first
// touch, since pages once touched stay small.
template <class T>
void AssignOnLargePages(std::vector<T>& v, std::size_t n, const T& value) {
    constexpr std::uintptr_t Page = std::uintptr_t{2} << 20;
    if (n * sizeof(T) < 2 * Page) {
        v.assign(n, value);
        return;
    }
    std::vector<T>().swap(v);
    v.reserve(n);
#ifdef MADV_HUGEPAGE
    // The whole large pages inside the block; a refusal leaves small pages, as before.
    const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(v.data()) + Page - 1) & ~(Page - 1);
    const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(v.data() + n) & ~(Page - 1);
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#endif
    v.assign(n, value);
}

}  // namespace vt
