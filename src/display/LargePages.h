#pragma once
// Screen-sized arrays on 2 MB pages where the system grants them. A sweep walks down the columns of
// these arrays, a row (kilobytes) apart at every step: on 4 KB pages a large screen's column run
// takes a page, and an address translation, at almost every row. The arrays start on a large page
// boundary, so that every whole large page of them can be one.
#include <cstddef>
#include <memory>
#include <vector>

namespace vt {

inline constexpr std::size_t LargePageBytes = std::size_t{2} << 20;

// Memory for bytes (at least LargePageBytes) starting on a large page, marked for large pages
// before its first touch (pages once touched stay small); freed by FreeLargePages.
void* AllocateLargePages(std::size_t bytes);
void FreeLargePages(void* memory) noexcept;

// Arrays smaller than a large page come from the usual heap.
template <class T>
struct TLargePageAllocator {
    using value_type = T;

    TLargePageAllocator() = default;
    template <class U>
    explicit TLargePageAllocator(const TLargePageAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        if (n * sizeof(T) < LargePageBytes) return std::allocator<T>().allocate(n);
        return static_cast<T*>(AllocateLargePages(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept {
        if (n * sizeof(T) < LargePageBytes) {
            std::allocator<T>().deallocate(p, n);
        } else {
            FreeLargePages(p);
        }
    }

    template <class U>
    bool operator==(const TLargePageAllocator<U>&) const noexcept {
        return true;
    }
};

template <class T>
using TLargePageVector = std::vector<T, TLargePageAllocator<T>>;

// v becomes n copies of value in memory of its own: a large array is on large pages from the start.
template <class T>
void AssignOnLargePages(TLargePageVector<T>& v, std::size_t n, const T& value) {
    TLargePageVector<T>().swap(v);
    v.assign(n, value);
}

}  // namespace vt
