#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 #define MORVELANTE_COUNT_ALLOCATIONS 0
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
  #define MORVELANTE_COUNT_ALLOCATIONS 0
 #endif
#endif
#if ! defined(MORVELANTE_COUNT_ALLOCATIONS) && defined(__GLIBC__)
 #define MORVELANTE_COUNT_ALLOCATIONS 1
#endif
#ifndef MORVELANTE_COUNT_ALLOCATIONS
 #define MORVELANTE_COUNT_ALLOCATIONS 0
#endif

namespace
{
thread_local int64_t allocationsOnThisThread = 0;
} // namespace

AllocationCounter::AllocationCounter() noexcept : start (allocationsOnThisThread) {}

int64_t AllocationCounter::count() const noexcept { return allocationsOnThisThread - start; }

bool AllocationCounter::available() noexcept { return MORVELANTE_COUNT_ALLOCATIONS != 0; }

void AllocationCounter::noteAllocation() noexcept { ++allocationsOnThisThread; }

#if MORVELANTE_COUNT_ALLOCATIONS
extern "C"
{
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void* __libc_memalign (std::size_t, std::size_t);

void* malloc (std::size_t size)
{
    AllocationCounter::noteAllocation();
    return __libc_malloc (size);
}

void* calloc (std::size_t n, std::size_t size)
{
    AllocationCounter::noteAllocation();
    return __libc_calloc (n, size);
}

void* realloc (void* p, std::size_t size)
{
    AllocationCounter::noteAllocation();
    return __libc_realloc (p, size);
}

void* memalign (std::size_t alignment, std::size_t size)
{
    AllocationCounter::noteAllocation();
    return __libc_memalign (alignment, size);
}

void* aligned_alloc (std::size_t alignment, std::size_t size)
{
    AllocationCounter::noteAllocation();
    return __libc_memalign (alignment, size);
}

int posix_memalign (void** out, std::size_t alignment, std::size_t size)
{
    AllocationCounter::noteAllocation();
    *out = __libc_memalign (alignment, size);
    return *out != nullptr ? 0 : 12; // ENOMEM
}
} // extern "C"

// libstdc++'s operator new calls malloc, but replacing it keeps the count exact on every path
// (a runtime may call its own allocator); these count once, through malloc.
void* operator new (std::size_t size)
{
    if (void* p = std::malloc (size != 0 ? size : 1))
        return p;
    throw std::bad_alloc();
}

void* operator new[] (std::size_t size) { return operator new (size); }

void* operator new (std::size_t size, std::align_val_t alignment)
{
    auto align = static_cast<std::size_t> (alignment);
    if (align < sizeof (void*))
        align = sizeof (void*);
    if (void* p = aligned_alloc (align, size != 0 ? size : 1))
        return p;
    throw std::bad_alloc();
}

void* operator new[] (std::size_t size, std::align_val_t alignment) { return operator new (size, alignment); }

void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return std::malloc (size != 0 ? size : 1); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return std::malloc (size != 0 ? size : 1); }

void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
#endif
