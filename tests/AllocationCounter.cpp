#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace
{
thread_local int64_t allocationsOnThisThread = 0;

void* allocate (std::size_t size)
{
    AllocationCounter::noteAllocation();

    if (void* p = std::malloc (size != 0 ? size : 1))
        return p;

    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    AllocationCounter::noteAllocation();
    auto align = static_cast<std::size_t> (alignment);

    if (align < sizeof (void*))
        align = sizeof (void*);

   #if defined (_WIN32)
    if (void* p = _aligned_malloc (size != 0 ? size : 1, align))
        return p;
   #else
    void* p = nullptr;

    if (posix_memalign (&p, align, size != 0 ? size : 1) == 0)
        return p;
   #endif

    throw std::bad_alloc();
}

void releaseAligned (void* p) noexcept
{
   #if defined (_WIN32)
    _aligned_free (p);
   #else
    std::free (p);
   #endif
}
} // namespace

AllocationCounter::AllocationCounter() noexcept : start (allocationsOnThisThread) {}

int64_t AllocationCounter::count() const noexcept
{
    return allocationsOnThisThread - start;
}

void AllocationCounter::noteAllocation() noexcept
{
    ++allocationsOnThisThread;
}

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }

void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}

void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}

void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { releaseAligned (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { releaseAligned (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { releaseAligned (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { releaseAligned (p); }
