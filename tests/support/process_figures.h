// What a process holds, for tests that run something many times and must end where they
// began: resident size, the heap in use and the leak checker's verdict. In a sanitizer
// build the allocator first gives back what it keeps aside (freed blocks held to catch a
// late use), so the resident size counts only what is really in use.
#pragma once

#include <malloc.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <dirent.h>

#if defined(__SANITIZE_ADDRESS__)
#define ORBITONE_TEST_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORBITONE_TEST_ADDRESS_SANITIZER 1
#endif
#endif

#if ORBITONE_TEST_ADDRESS_SANITIZER
#include <sanitizer/lsan_interface.h>
extern "C" {
std::size_t __sanitizer_get_current_allocated_bytes();
void __sanitizer_purge_allocator();
}
#endif

namespace orbitone::testing {

// Returns freed memory to the system, as far as the allocator can.
inline void settleHeap() {
#if ORBITONE_TEST_ADDRESS_SANITIZER
    __sanitizer_purge_allocator();
#else
    malloc_trim(0);
#endif
}

// The resident size of this process in bytes (after settleHeap).
inline std::size_t residentBytes() {
    settleHeap();
    long pages = 0, resident = 0;
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr) return 0;
    const int read = std::fscanf(statm, "%ld %ld", &pages, &resident);
    std::fclose(statm);
    return read == 2 ? static_cast<std::size_t>(resident) * static_cast<std::size_t>(sysconf(_SC_PAGESIZE))
                     : 0;
}

// The bytes the program holds on the heap: exact in a sanitizer build, the allocator's
// own count otherwise.
inline std::size_t heapInUse() {
#if ORBITONE_TEST_ADDRESS_SANITIZER
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

// Whether the leak checker finds memory nothing points to any more; false in a build
// without it.
inline bool leaksFound() {
#if ORBITONE_TEST_ADDRESS_SANITIZER
    return __lsan_do_recoverable_leak_check() != 0;
#else
    return false;
#endif
}

// Whether this build checks for leaks at all.
inline constexpr bool kChecksLeaks =
#if ORBITONE_TEST_ADDRESS_SANITIZER
    true;
#else
    false;
#endif

// The file descriptors this process has open (connections to a display among them).
inline int openDescriptors() {
    int count = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (readdir(d) != nullptr) ++count;
        closedir(d);
    }
    return count - 3;  // ".", ".." and the directory's own descriptor
}

}  // namespace orbitone::testing
