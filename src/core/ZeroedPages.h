#pragma once
// A large table that starts all zero, taken straight from the system: its pages come zeroed at their
// first touch, so that making the table costs nothing until it is used, and pages never touched never
// cost (a memset would fault in and clear every page at once).
#include <cstddef>

namespace vt {

class TZeroedPages {
public:
    TZeroedPages() = default;
    // At least bytes, starting at a multiple of alignment (a power of two; the page size at least).
    // largePages asks the system for large pages where it gives them: a hint, the table works the same.
    explicit TZeroedPages(std::size_t bytes, std::size_t alignment = 0, bool largePages = false);
    ~TZeroedPages();
    TZeroedPages(TZeroedPages&& other) noexcept;
    TZeroedPages& operator=(TZeroedPages&& other) noexcept;
    TZeroedPages(const TZeroedPages&) = delete;
    TZeroedPages& operator=(const TZeroedPages&) = delete;

    void* Data() const { return Data_; }
    std::size_t Bytes() const { return Bytes_; }

private:
    void Unmap() noexcept;

    void* Mapping_ = nullptr;
    std::size_t MappingBytes_ = 0;
    void* Data_ = nullptr;
    std::size_t Bytes_ = 0;
};

}  // namespace vt
