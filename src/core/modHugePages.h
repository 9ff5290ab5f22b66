#pragma once
// Large buffers that are filled once from end to end (all rows of a store read for one pass)
// fault in page by page; in a virtual machine each fault costs several microseconds, which
// for 100,000 rows was a good part of an export or a duplicate check. Asking for huge pages
// on such a buffer makes one fault of 512.

#include <cstddef>
#include <cstdint>
#include <sys/mman.h>

// Asks for huge pages on the whole pages inside [data, data + bytes); a hint only, so a
// system without them works as before. Only worth it for buffers of several megabytes.
inline void AdviseHugePages(const void* data, std::size_t bytes) {
#ifdef MADV_HUGEPAGE
    constexpr std::uintptr_t page = 4096;
    const auto begin = (reinterpret_cast<std::uintptr_t>(data) + page - 1) & ~(page - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(page - 1);
    if (end > begin + (std::uintptr_t(2) << 20))
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}
