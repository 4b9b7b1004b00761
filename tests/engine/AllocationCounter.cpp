/*
 * Replaces or hooks the allocator so that a test can tell whether a stretch of code allocates or
 * frees. Each entry point passes through countAllocation or countFree, which check a flag of the
 * calling thread and then raise totals shared by all threads. A test resets the totals, switches
 * its thread on, runs the code, switches off and reads them.
 */
#include "engine/AllocationCounter.h"

#include <atomic>
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TAVO_SANITIZER_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TAVO_SANITIZER_ALLOCATOR 1
#endif
#endif

namespace {

// A constant initial value needs no code at startup, so malloc can read the flag even before main;
// the same goes for the atomics below.
thread_local bool countingThisThread = false;
std::atomic<long> allocationCount { 0 };
std::atomic<long> freeCount { 0 };

inline void countAllocation() noexcept
{
    if (countingThisThread)
        allocationCount.fetch_add(1, std::memory_order_relaxed);
}

inline void countFree(const volatile void* pointer) noexcept
{
    // Freeing null does nothing, so it is not counted.
    if (pointer != nullptr && countingThisThread)
        freeCount.fetch_add(1, std::memory_order_relaxed);
}

} // namespace

#ifdef TAVO_SANITIZER_ALLOCATOR

// The sanitizer owns malloc and operator new; it calls these hooks for each of them. Declared here, as in the
// sanitizers' allocator interface (GCC does not install that header).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onAllocation)(const volatile void*, std::size_t),
                                                         void (*onFree)(const volatile void*));

namespace {
void onAllocation(const volatile void*, std::size_t) { countAllocation(); }
void onFree(const volatile void* pointer) { countFree(pointer); }
[[maybe_unused]] const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks(onAllocation, onFree);
} // namespace

#else

// The C allocator itself, interposed for this binary; operator new and JUCE's buffers end here too.
extern "C" {
// glibc's own entry points; calling malloc or free from the replacements below would recurse
// without end.
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);

void* malloc(std::size_t size)
{
    countAllocation();
    return __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size)
{
    countAllocation();
    return __libc_calloc(count, size);
}

void* realloc(void* pointer, std::size_t size)
{
    // Counts as one allocation even when the block stays in place, and never as a free, so the two
    // totals need not balance.
    countAllocation();
    return __libc_realloc(pointer, size);
}

void* memalign(std::size_t alignment, std::size_t size)
{
    countAllocation();
    return __libc_memalign(alignment, size);
}

void* aligned_alloc(std::size_t alignment, std::size_t size)
{
    countAllocation();
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** result, std::size_t alignment, std::size_t size)
{
    countAllocation();
    void* pointer = __libc_memalign(alignment, size);
    // The error is the return value, and *result stays untouched; the failed attempt has been
    // counted all the same.
    if (pointer == nullptr)
        return 12; // ENOMEM
    *result = pointer;
    return 0;
}

void free(void* pointer)
{
    countFree(pointer);
    __libc_free(pointer);
}
} // extern "C"

#endif

namespace tavo::testing::allocationCounter {

void countOnThisThread(bool on)
{
    countingThisThread = on;
}

void reset()
{
    allocationCount = 0;
    freeCount = 0;
}

long allocations()
{
    return allocationCount.load();
}

long frees()
{
    return freeCount.load();
}

} // namespace tavo::testing::allocationCounter
