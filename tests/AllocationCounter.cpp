/*
 * Counts, per thread, the heap calls, the calls that hand data to the system and (with glibc) the
 * mutex locks made by the running process, for tests. The preprocessor decides whether counting is
 * built at all (off under any detected sanitizer, on with glibc or Windows) and whether locks are
 * counted. With glibc, this file defines the C allocation, write, send and mutex functions itself,
 * so every caller in the process reaches versions that bump a thread-local counter and forward to
 * glibc's own entry points. On Windows, watchModule rewrites a module's import address table so
 * those calls reach counting wrappers, which forward through the saved originals. An
 * AllocationCounter takes a snapshot of the current thread's counters when it is built, and its
 * accessors return differences, so it measures only calls made on its own thread after it was
 * built.
 */
#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 // Counting is off whenever a sanitizer is detected, whether by GCC's predefined macros or by
 // Clang's __has_feature.
 #define MORVELANTE_COUNT_ALLOCATIONS 0
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
  #define MORVELANTE_COUNT_ALLOCATIONS 0
 #endif
#endif
#if ! defined(MORVELANTE_COUNT_ALLOCATIONS) && (defined(__GLIBC__) || defined(_WIN32))
 // Otherwise counting is on with glibc or Windows; every other platform falls through to 0 below.
 #define MORVELANTE_COUNT_ALLOCATIONS 1
#endif
#ifndef MORVELANTE_COUNT_ALLOCATIONS
 #define MORVELANTE_COUNT_ALLOCATIONS 0
#endif

// Mutex locks are counted where the counting replacements are, on the architectures whose first
// glibc version is named here.
#if MORVELANTE_COUNT_ALLOCATIONS && defined(__GLIBC__) && defined(__x86_64__)
 #define MORVELANTE_GLIBC_BASE_VERSION "GLIBC_2.2.5"
#elif MORVELANTE_COUNT_ALLOCATIONS && defined(__GLIBC__) && defined(__aarch64__)
 #define MORVELANTE_GLIBC_BASE_VERSION "GLIBC_2.17"
#elif MORVELANTE_COUNT_ALLOCATIONS && defined(__GLIBC__) && defined(__i386__)
 #define MORVELANTE_GLIBC_BASE_VERSION "GLIBC_2.0"
#endif
#ifdef MORVELANTE_GLIBC_BASE_VERSION
 // Lock counting needs a base version, which is only chosen when counting is on with glibc on one
 // of the three named architectures.
 #define MORVELANTE_COUNT_LOCKS 1
#else
 #define MORVELANTE_COUNT_LOCKS 0
#endif

#if MORVELANTE_COUNT_ALLOCATIONS && ! defined(_WIN32)
 #include <pthread.h>
 #include <sys/socket.h>
 #include <sys/syscall.h>
 #include <sys/uio.h>
 #include <unistd.h>
#endif

#if defined(_WIN32)
 #ifndef NOMINMAX
  #define NOMINMAX
 #endif
 #include <windows.h>
 #include <cstring>

namespace
{
// MinGW's thread_local is emulated, and the emulation allocates on a thread's first use: from
// inside the counting functions that would recurse. The system's own thread-local slots don't.
struct ThreadCount
{
    // Each counter allocates its own slot once. A slot's value starts at zero, so get reads 0
    // before the first increment.
    ThreadCount() : slot (TlsAlloc()) {}

    int64_t get() const noexcept
    {
        const auto error = GetLastError(); // TlsGetValue clears it; the caller's must survive
        const auto value = static_cast<int64_t> (reinterpret_cast<intptr_t> (TlsGetValue (slot)));
        SetLastError (error);
        return value;
    }

    void increment() noexcept
    {
        const auto error = GetLastError();
        // The count is kept as a pointer-sized integer stored in the slot itself, so no memory is
        // allocated for it.
        TlsSetValue (slot, reinterpret_cast<void*> (static_cast<intptr_t> (get() + 1)));
        SetLastError (error);
    }

    DWORD slot;
};

// Function-local statics allocate the slot on first use, even when that first use is a counting
// call made before other static initialisers have run.
ThreadCount& allocationsOnThisThread()
{
    static ThreadCount count;
    return count;
}

ThreadCount& freesOnThisThread()
{
    static ThreadCount count;
    return count;
}

ThreadCount& systemWritesOnThisThread()
{
    static ThreadCount count;
    return count;
}
} // namespace

// These snapshots are the baseline that the accessors subtract.
AllocationCounter::AllocationCounter() noexcept
    : allocationsAtStart (allocationsOnThisThread().get()), freesAtStart (freesOnThisThread().get()),
      systemWritesAtStart (systemWritesOnThisThread().get()), lockCallsAtStart (0)
{
}

int64_t AllocationCounter::count() const noexcept { return allocationsOnThisThread().get() - allocationsAtStart; }
int64_t AllocationCounter::frees() const noexcept { return freesOnThisThread().get() - freesAtStart; }
int64_t AllocationCounter::systemWrites() const noexcept { return systemWritesOnThisThread().get() - systemWritesAtStart; }
// There is no lock counting on Windows: the accessor is always 0 and the note is empty, which
// matches canCountLocks being false there.
int64_t AllocationCounter::lockCalls() const noexcept { return 0; }
void AllocationCounter::noteAllocation() noexcept { allocationsOnThisThread().increment(); }
void AllocationCounter::noteFree() noexcept { freesOnThisThread().increment(); }
void AllocationCounter::noteSystemWrite() noexcept { systemWritesOnThisThread().increment(); }
void AllocationCounter::noteLockCall() noexcept {}
#else
namespace
{
// Each thread gets its own counters, starting at zero. Only that thread writes them, so plain
// integers are enough.
thread_local int64_t allocationsOnThisThread = 0;
thread_local int64_t freesOnThisThread = 0;
thread_local int64_t systemWritesOnThisThread = 0;
thread_local int64_t lockCallsOnThisThread = 0;
} // namespace

AllocationCounter::AllocationCounter() noexcept
    : allocationsAtStart (allocationsOnThisThread), freesAtStart (freesOnThisThread),
      systemWritesAtStart (systemWritesOnThisThread), lockCallsAtStart (lockCallsOnThisThread)
{
}

// The differences mix this thread's counters with the baseline taken at construction, so a counter
// must be read on the thread that built it.
int64_t AllocationCounter::count() const noexcept { return allocationsOnThisThread - allocationsAtStart; }
int64_t AllocationCounter::frees() const noexcept { return freesOnThisThread - freesAtStart; }
int64_t AllocationCounter::systemWrites() const noexcept { return systemWritesOnThisThread - systemWritesAtStart; }
int64_t AllocationCounter::lockCalls() const noexcept { return lockCallsOnThisThread - lockCallsAtStart; }
void AllocationCounter::noteAllocation() noexcept { ++allocationsOnThisThread; }
void AllocationCounter::noteFree() noexcept { ++freesOnThisThread; }
void AllocationCounter::noteSystemWrite() noexcept { ++systemWritesOnThisThread; }
void AllocationCounter::noteLockCall() noexcept { ++lockCallsOnThisThread; }
#endif

bool AllocationCounter::canCount() noexcept { return MORVELANTE_COUNT_ALLOCATIONS != 0; }

bool AllocationCounter::canCountLocks() noexcept { return MORVELANTE_COUNT_LOCKS != 0; }

bool AllocationCounter::watchThisProgram() noexcept
{
   #if defined(_WIN32)
    // On Windows the null module name gives the executable's base address. Elsewhere the handle is
    // ignored.
    return watchModule (GetModuleHandleW (nullptr));
   #else
    return watchModule (nullptr);
   #endif
}

#if MORVELANTE_COUNT_ALLOCATIONS && defined(_WIN32)
namespace
{
// Set once a module's import table points at the counting functions: before that nothing counts.
std::atomic<bool> aModuleIsWatched { false };

// What a module's import table pointed at before it was watched, for the counting functions to
// call on. Every watched module must import the same functions (the one C runtime, the system's
// heap), or their calls would end up in the wrong allocator.
struct RealFunctions
{
    // Each field is filled from the first watched module's import entry for that name. It is only
    // called through after its entry has been redirected, and that happens after the field is
    // stored.
    void* (__cdecl* malloc) (size_t) = nullptr;
    void* (__cdecl* calloc) (size_t, size_t) = nullptr;
    void* (__cdecl* realloc) (void*, size_t) = nullptr;
    void (__cdecl* free) (void*) = nullptr;
    void* (__cdecl* alignedMalloc) (size_t, size_t) = nullptr;
    void* (__cdecl* alignedRealloc) (void*, size_t, size_t) = nullptr;
    void (__cdecl* alignedFree) (void*) = nullptr;
    LPVOID (WINAPI* heapAlloc) (HANDLE, DWORD, SIZE_T) = nullptr;
    LPVOID (WINAPI* heapReAlloc) (HANDLE, DWORD, LPVOID, SIZE_T) = nullptr;
    BOOL (WINAPI* heapFree) (HANDLE, DWORD, LPVOID) = nullptr;
    BOOL (WINAPI* postMessageW) (HWND, UINT, WPARAM, LPARAM) = nullptr;
    BOOL (WINAPI* postMessageA) (HWND, UINT, WPARAM, LPARAM) = nullptr;
    BOOL (WINAPI* writeFile) (HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED) = nullptr;
    // Winsock's send and WSASend, kept untyped: their declarations need winsock2.h, which must
    // come before windows.h. Their arguments are passed on as they came.
    int (WINAPI* send) (UINT_PTR, const char*, int, int) = nullptr;
    int (WINAPI* wsaSend) (UINT_PTR, void*, DWORD, LPDWORD, DWORD, LPOVERLAPPED, void*) = nullptr;
} real;

// Each wrapper notes the call and then forwards it unchanged. realloc and _aligned_realloc count
// as one allocation whatever they do to the block.
void* __cdecl countingMalloc (size_t n) { AllocationCounter::noteAllocation(); return real.malloc (n); }
void* __cdecl countingCalloc (size_t n, size_t size) { AllocationCounter::noteAllocation(); return real.calloc (n, size); }
void* __cdecl countingRealloc (void* p, size_t n) { AllocationCounter::noteAllocation(); return real.realloc (p, n); }
void* __cdecl countingAlignedMalloc (size_t n, size_t alignment) { AllocationCounter::noteAllocation(); return real.alignedMalloc (n, alignment); }
void* __cdecl countingAlignedRealloc (void* p, size_t n, size_t alignment) { AllocationCounter::noteAllocation(); return real.alignedRealloc (p, n, alignment); }
LPVOID WINAPI countingHeapAlloc (HANDLE heap, DWORD flags, SIZE_T n) { AllocationCounter::noteAllocation(); return real.heapAlloc (heap, flags, n); }
LPVOID WINAPI countingHeapReAlloc (HANDLE heap, DWORD flags, LPVOID p, SIZE_T n) { AllocationCounter::noteAllocation(); return real.heapReAlloc (heap, flags, p, n); }

// A null pointer is still passed on, so the real function's behaviour is unchanged; only the count
// skips it.
void __cdecl countingFree (void* p)
{
    if (p != nullptr)
        AllocationCounter::noteFree();
    real.free (p);
}

void __cdecl countingAlignedFree (void* p)
{
    if (p != nullptr)
        AllocationCounter::noteFree();
    real.alignedFree (p);
}

BOOL WINAPI countingHeapFree (HANDLE heap, DWORD flags, LPVOID p)
{
    if (p != nullptr)
        AllocationCounter::noteFree();
    return real.heapFree (heap, flags, p);
}

// Posting a message counts as a system write.
BOOL WINAPI countingPostMessageW (HWND window, UINT message, WPARAM w, LPARAM l) { AllocationCounter::noteSystemWrite(); return real.postMessageW (window, message, w, l); }
BOOL WINAPI countingPostMessageA (HWND window, UINT message, WPARAM w, LPARAM l) { AllocationCounter::noteSystemWrite(); return real.postMessageA (window, message, w, l); }

BOOL WINAPI countingWriteFile (HANDLE file, LPCVOID data, DWORD size, LPDWORD written, LPOVERLAPPED overlapped)
{
    AllocationCounter::noteSystemWrite();
    return real.writeFile (file, data, size, written, overlapped);
}

int WINAPI countingSend (UINT_PTR socket, const char* data, int size, int flags)
{
    AllocationCounter::noteSystemWrite();
    return real.send (socket, data, size, flags);
}

int WINAPI countingWsaSend (UINT_PTR socket, void* buffers, DWORD count, LPDWORD sent, DWORD flags, LPOVERLAPPED overlapped, void* completion)
{
    AllocationCounter::noteSystemWrite();
    return real.wsaSend (socket, buffers, count, sent, flags, overlapped, completion);
}

// One import name, the wrapper that replaces it, and the field in real that keeps what it
// replaced.
struct Hook
{
    const char* name;
    void* counting;
    void** original;
};

// Taking the wrapper and the original as the same Function type makes a signature mismatch a
// compile error.
template <typename Function>
Hook hook (const char* name, Function counting, Function& original)
{
    return { name, reinterpret_cast<void*> (counting), reinterpret_cast<void**> (&original) };
}

const Hook* findHook (const char* name)
{
    // The table is built once. Names are matched exactly and case-sensitively, whichever library
    // imports them.
    static const Hook hooks[] = {
        hook ("malloc", &countingMalloc, real.malloc),
        hook ("calloc", &countingCalloc, real.calloc),
        hook ("realloc", &countingRealloc, real.realloc),
        hook ("free", &countingFree, real.free),
        hook ("_aligned_malloc", &countingAlignedMalloc, real.alignedMalloc),
        hook ("_aligned_realloc", &countingAlignedRealloc, real.alignedRealloc),
        hook ("_aligned_free", &countingAlignedFree, real.alignedFree),
        hook ("HeapAlloc", &countingHeapAlloc, real.heapAlloc),
        hook ("HeapReAlloc", &countingHeapReAlloc, real.heapReAlloc),
        hook ("HeapFree", &countingHeapFree, real.heapFree),
        hook ("PostMessageW", &countingPostMessageW, real.postMessageW),
        hook ("PostMessageA", &countingPostMessageA, real.postMessageA),
        hook ("WriteFile", &countingWriteFile, real.writeFile),
        hook ("send", &countingSend, real.send),
        hook ("WSASend", &countingWsaSend, real.wsaSend),
    };
    for (const auto& h : hooks)
        if (std::strcmp (h.name, name) == 0)
            return &h;
    return nullptr;
}

// The import entry is made writable for this one pointer write, then its previous protection is
// restored. A failure to make it writable leaves the entry untouched.
bool redirect (void** entry, void* to)
{
    DWORD previous = 0;
    if (! VirtualProtect (entry, sizeof (void*), PAGE_READWRITE, &previous))
        return false;
    *entry = to;
    VirtualProtect (entry, sizeof (void*), previous, &previous);
    return true;
}
} // namespace

bool AllocationCounter::watchModule (void* moduleHandle) noexcept
{
    auto* base = static_cast<BYTE*> (moduleHandle);
    // A null handle watches nothing.
    if (base == nullptr)
        return false;

    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*> (base);
    // e_lfanew locates the NT headers, whose data directory gives the import table. A module with
    // no imports returns false.
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*> (base + dos->e_lfanew);
    const auto& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (imports.VirtualAddress == 0)
        return false;

    int watched = 0; // counted functions the module imports that are now counted
    // The descriptor array ends at an entry whose Name is 0. FirstThunk is the address table the
    // loader filled and that gets rewritten. OriginalFirstThunk, when present, still holds the
    // import names; otherwise they are read from FirstThunk.
    for (auto* library = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*> (base + imports.VirtualAddress); library->Name != 0; ++library)
    {
        const auto* names = reinterpret_cast<const IMAGE_THUNK_DATA*> (base + (library->OriginalFirstThunk != 0 ? library->OriginalFirstThunk : library->FirstThunk));
        auto** entries = reinterpret_cast<void**> (base + library->FirstThunk);

        for (; names->u1.AddressOfData != 0; ++names, ++entries)
        {
            // Imports by ordinal carry no name to match, so they are skipped.
            if (IMAGE_SNAP_BY_ORDINAL (names->u1.Ordinal))
                continue;

            const auto* byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*> (base + names->u1.AddressOfData);
            const auto* h = findHook (reinterpret_cast<const char*> (byName->Name));
            if (h == nullptr)
                continue;
            // An entry that already points at the wrapper counts as watched without touching real.
            // This makes a second call on the same module succeed.
            if (*entries == h->counting)
            {
                ++watched;
                continue;
            }

            // Once a module has been watched, later modules must import the same function. On a
            // mismatch this returns false, and entries already redirected during this call stay
            // redirected.
            if (*h->original == nullptr)
                *h->original = *entries;
            else if (*h->original != *entries)
                return false; // another allocator: calls can't be passed on to the right one

            if (! redirect (entries, h->counting))
                return false;
            ++watched;
        }
    }
    // A module that imports none of the listed functions returns false and does not set the flag.
    if (watched == 0)
        return false;
    aModuleIsWatched.store (true, std::memory_order_relaxed);
    return true;
}

bool AllocationCounter::available() noexcept { return aModuleIsWatched.load (std::memory_order_relaxed); }
#else
// With glibc the replacements are linked in from the start, so counting is available whenever it
// is built.
bool AllocationCounter::available() noexcept { return canCount(); }
bool AllocationCounter::watchModule (void*) noexcept { return available(); }
#endif

#if MORVELANTE_COUNT_ALLOCATIONS && ! defined(_WIN32)
// glibc lets a program replace its allocator by defining these; the replacements count and pass
// the call on to glibc's own.
extern "C"
{
// These are glibc's own allocator entry points. Forwarding to them keeps the replacements from
// calling themselves.
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void* __libc_memalign (std::size_t, std::size_t);
void __libc_free (void*);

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

// aligned_alloc forwards to memalign, which takes its arguments in the same order.
void* aligned_alloc (std::size_t alignment, std::size_t size)
{
    AllocationCounter::noteAllocation();
    return __libc_memalign (alignment, size);
}

int posix_memalign (void** out, std::size_t alignment, std::size_t size)
{
    AllocationCounter::noteAllocation();
    *out = __libc_memalign (alignment, size);
    // *out is written even when the allocation fails, with null, and 12 is returned in that case.
    return *out != nullptr ? 0 : 12; // ENOMEM
}

// A null pointer is still passed on but is not counted.
void free (void* p)
{
    if (p != nullptr)
        AllocationCounter::noteFree();
    __libc_free (p);
}
} // extern "C"

// Handing data to the system: counted, then made as the system call itself, so that nothing
// here goes through a replaced function again. (glibc's own writes, stdio's among them, use
// internal names and are not seen.)
extern "C"
{
ssize_t write (int fd, const void* data, std::size_t size)
{
    AllocationCounter::noteSystemWrite();
    // The system call is made directly because calling write here would re-enter this definition.
    // syscall returns -1 and sets errno on failure, as the libc wrapper does.
    return syscall (SYS_write, fd, data, size);
}

ssize_t writev (int fd, const struct iovec* pieces, int count)
{
    AllocationCounter::noteSystemWrite();
    return syscall (SYS_writev, fd, pieces, count);
}

ssize_t send (int socket, const void* data, std::size_t size, int flags)
{
    AllocationCounter::noteSystemWrite();
    // send is sendto with no destination address.
    return syscall (SYS_sendto, socket, data, size, flags, nullptr, 0);
}

ssize_t sendto (int socket, const void* data, std::size_t size, int flags, const struct sockaddr* to, socklen_t toSize)
{
    AllocationCounter::noteSystemWrite();
    return syscall (SYS_sendto, socket, data, size, flags, to, toSize);
}

ssize_t sendmsg (int socket, const struct msghdr* message, int flags)
{
    AllocationCounter::noteSystemWrite();
    return syscall (SYS_sendmsg, socket, message, flags);
}
} // extern "C"

// Mutex locks: counted, then passed on to glibc's own under the names it also exports them by.
// Since glibc 2.34 those are kept only for programs linked against older glibc, so the reference
// is bound to the first version of the architecture's C library by hand.
#if MORVELANTE_COUNT_LOCKS
extern "C"
{
// These names are bound to glibc's versioned __pthread_mutex_lock and __pthread_mutex_trylock.
// Calling pthread_mutex_lock by name would land back in this file.
int glibcMutexLock (pthread_mutex_t*) noexcept;
int glibcMutexTryLock (pthread_mutex_t*) noexcept;
__asm__ (".symver glibcMutexLock, __pthread_mutex_lock@" MORVELANTE_GLIBC_BASE_VERSION);
__asm__ (".symver glibcMutexTryLock, __pthread_mutex_trylock@" MORVELANTE_GLIBC_BASE_VERSION);

int pthread_mutex_lock (pthread_mutex_t* mutex) noexcept
{
    AllocationCounter::noteLockCall();
    return glibcMutexLock (mutex);
}

int pthread_mutex_trylock (pthread_mutex_t* mutex) noexcept
{
    AllocationCounter::noteLockCall();
    return glibcMutexTryLock (mutex);
}
} // extern "C"
#endif

// libstdc++'s operator new calls malloc, but replacing it keeps the count exact on every path
// (a runtime may call its own allocator); these count once, through malloc and free. (On Windows
// libstdc++'s operator new reaches malloc through the module's import table, which is watched.)
void* operator new (std::size_t size)
{
    // A zero-size request becomes 1 byte so that a distinct non-null pointer comes back. Failure
    // throws, as the standard form requires.
    if (void* p = std::malloc (size != 0 ? size : 1))
        return p;
    throw std::bad_alloc();
}

void* operator new[] (std::size_t size) { return operator new (size); }

void* operator new (std::size_t size, std::align_val_t alignment)
{
    // The alignment is raised to at least the size of a pointer. Going through aligned_alloc (the
    // replacement above) counts the call once.
    auto align = static_cast<std::size_t> (alignment);
    if (align < sizeof (void*))
        align = sizeof (void*);
    if (void* p = aligned_alloc (align, size != 0 ? size : 1))
        return p;
    throw std::bad_alloc();
}

void* operator new[] (std::size_t size, std::align_val_t alignment) { return operator new (size, alignment); }

// The nothrow forms return null on failure instead of throwing.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return std::malloc (size != 0 ? size : 1); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return std::malloc (size != 0 ? size : 1); }

// Every delete form, sized or aligned, goes to free, so each one is counted once as a free.
// glibc's free also releases blocks from memalign.
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
#endif
