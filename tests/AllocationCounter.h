#pragma once

#include <cstdint>

/*  Counts the heap calls made by the current thread, so that a test can check that real-time code
    does not touch the heap, and beside them the calls that hand data to the system for a file,
    pipe or socket, which can block: posting a message to JUCE's message thread is one. With glibc
    the test program replaces malloc, free and their relatives (and operator new and delete, which
    go through them), and write, writev, send, sendto and sendmsg, so everything in the process
    that calls them is seen: JUCE, the C++ runtime and plug-ins the program loads (glibc's own
    stdio reaches the system through internal names and is not). Windows has no such
    interposition: there each module calls the C runtime, the system heap and the system's
    message and file calls through its own import table, and a module's calls are seen once
    watchModule has pointed that table at the counting functions: PostMessageW and PostMessageA,
    WriteFile, send and WSASend.

    With glibc (on x86-64, AArch64 and x86) the current thread's mutex locks are counted too:
    pthread_mutex_lock and pthread_mutex_trylock are replaced the same way, and they are what the
    framework's CriticalSection and the C++ runtime's std::mutex come down to. The framework's
    SpinLock is an atomic exchange, no call, and is not seen; nor are glibc's own internal locks
    (its allocator's among them), which it takes by internal names. Windows has no lock
    counting. */
class AllocationCounter
{
public:
    AllocationCounter() noexcept;

    // Allocations on this thread since construction (realloc counts as one).
    int64_t count() const noexcept;

    // Memory given back on this thread since construction (a free of a null pointer is no call
    // on the heap and is not counted).
    int64_t frees() const noexcept;

    // Whether heap calls are counted now. With glibc they are from the start; on Windows only once
    // watchModule has watched a module (and then only that module's calls: a test that counts code
    // in another module watches that one too). A test that finds this false counts nothing and
    // must say so.
    static bool available() noexcept;

    // Whether this build can count at all: false where the counting replacements are left out
    // (sanitizers bring their own allocator).
    static bool canCount() noexcept;

    // Makes a loaded module's heap calls counted; returns whether they are. Where the replacements
    // see every module this does nothing and returns available().
    static bool watchModule (void* moduleHandle) noexcept;

    // Makes the heap calls of this program's own code counted: on Windows those of its executable
    // (a program linked statically into one module is then counted whole), elsewhere they are
    // already. Returns whether they are.
    static bool watchThisProgram() noexcept;

    // Calls on this thread since construction that hand data to the system or post a message to
    // a thread's queue (see above): write, writev, send, sendto, sendmsg; on Windows
    // PostMessage, WriteFile, send and WSASend. Counted wherever heap calls are.
    int64_t systemWrites() const noexcept;

    // Mutex locks and try-locks on this thread since construction, whether or not a try-lock got
    // the mutex (see above). Zero where canCountLocks() is false.
    int64_t lockCalls() const noexcept;

    // Whether this build counts lock calls: with glibc (see above) and no sanitizer. Unlike heap
    // calls, a test cannot hold the audio thread to none (a format wrapper takes its callback lock
    // around every block); it compares counts instead.
    static bool canCountLocks() noexcept;

    static void noteAllocation() noexcept;
    static void noteFree() noexcept;
    static void noteSystemWrite() noexcept;
    static void noteLockCall() noexcept;

private:
    int64_t allocationsAtStart, freesAtStart, systemWritesAtStart, lockCallsAtStart;
};
