#include "platform/memory.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace platform {

void MapPagesForWriting(void* data, size_t bytes)
{
#ifdef MADV_POPULATE_WRITE
    static const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t start = reinterpret_cast<uintptr_t>(data);
    const uintptr_t begin = (start + page - 1) & ~(page - 1);
    const uintptr_t end = (start + bytes) & ~(page - 1);
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
#else
    (void)data;
    (void)bytes;
#endif
}

void PrepareHeap()
{
    // The address sanitizer's allocator keeps a heap of its own.
#if defined(__SANITIZE_ADDRESS__)
    return;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return;
#endif
#endif
    constexpr size_t kMiB = size_t{1} << 20;
    constexpr size_t kGrowth = 256 * kMiB;
    // Blocks up to 64 MiB come from the heap and stay there when freed; the
    // heap grows 256 MiB ahead of need (address space only until written)
    // and keeps its top.
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(64 * kMiB));
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(1024 * kMiB));
    mallopt(M_TOP_PAD, static_cast<int>(kGrowth));
    // Grow it once now, so that the span ahead can be marked for large pages.
    const uintptr_t before = reinterpret_cast<uintptr_t>(sbrk(0));
    void* volatile probe = std::malloc(32 * kMiB);
    std::free(probe);
    const uintptr_t after = reinterpret_cast<uintptr_t>(sbrk(0));
#ifdef MADV_HUGEPAGE
    constexpr uintptr_t kLarge = 2 * kMiB;
    const uintptr_t begin = (before + kLarge - 1) & ~(kLarge - 1);
    const uintptr_t end = after & ~(kLarge - 1);
    if (before != static_cast<uintptr_t>(-1) && end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)before;
    (void)after;
#endif
}

}  // namespace platform
