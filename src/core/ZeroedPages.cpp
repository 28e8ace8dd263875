/*
 * Maps an anonymous private read-write region big enough to hold an aligned block of the requested
 * size, and hands out that block's aligned start. The destructor and move assignment unmap it; a
 * move leaves its source empty.
 */
#include "core/ZeroedPages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <new>
#include <utility>

namespace vt {

TZeroedPages::TZeroedPages(std::size_t bytes, std::size_t alignment, bool largePages) : Bytes_(bytes) {
    // Zero bytes maps nothing: Data stays null and Bytes zero.
    if (bytes == 0) return;
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    if (alignment < page) alignment = page;
    // The mapping starts at a page: room for the rest of the alignment lies after it, never touched.
    MappingBytes_ = bytes + alignment - page;
    void* p = ::mmap(nullptr, MappingBytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) {
        MappingBytes_ = 0;
        Bytes_ = 0;
        throw std::bad_alloc();
    }
    Mapping_ = p;
    const auto start = reinterpret_cast<std::uintptr_t>(p);
    // Rounds up to the next multiple of alignment, e.g. start 0x3000 with alignment 0x2000 gives
    // 0x4000.
    Data_ = reinterpret_cast<void*>((start + alignment - 1) & ~(std::uintptr_t{alignment} - 1));
    // The madvise result is ignored.
    if (largePages) ::madvise(Data_, bytes, MADV_HUGEPAGE);
}

TZeroedPages::~TZeroedPages() { Unmap(); }

TZeroedPages::TZeroedPages(TZeroedPages&& other) noexcept
    : Mapping_(std::exchange(other.Mapping_, nullptr)),
      MappingBytes_(std::exchange(other.MappingBytes_, 0)),
      Data_(std::exchange(other.Data_, nullptr)),
      Bytes_(std::exchange(other.Bytes_, 0)) {}

TZeroedPages& TZeroedPages::operator=(TZeroedPages&& other) noexcept {
    // Without this check, a self-move would unmap its own mapping.
    if (this != &other) {
        Unmap();
        Mapping_ = std::exchange(other.Mapping_, nullptr);
        MappingBytes_ = std::exchange(other.MappingBytes_, 0);
        Data_ = std::exchange(other.Data_, nullptr);
        Bytes_ = std::exchange(other.Bytes_, 0);
    }
    return *this;
}

void TZeroedPages::Unmap() noexcept {
    if (Mapping_) ::munmap(Mapping_, MappingBytes_);
    Mapping_ = nullptr;
    MappingBytes_ = 0;
    Data_ = nullptr;
    Bytes_ = 0;
}

}  // namespace vt
