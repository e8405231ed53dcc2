#include "MessageLoop.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>

namespace juce
{
// The framework's own step of its message loop. Its dispatch loop, which repeats it, is only
// built with modal loops, and the plug-in code is built without them.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace MessageLoop
{
void runFor (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (juce::jmax (0, milliseconds));
    do
    {
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    }
    while (juce::Time::getMillisecondCounter() < end);
}

bool runUntil (const std::function<bool()>& condition, const std::function<void()>& idle)
{
    const auto ceiling = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (ceilingMilliseconds);
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() >= ceiling)
            return condition();
        if (idle)
            idle();
        runFor (10);
    }
    return true;
}

bool deliverPostedCalls()
{
    // The queue is first in, first out: once this call has run, so has everything before it. It
    // may run after this function gave up, hence the shared flag.
    auto delivered = std::make_shared<std::atomic<bool>> (false);
    juce::MessageManager::callAsync ([delivered] { *delivered = true; });
    return runUntil ([delivered] { return delivered->load(); });
}
} // namespace MessageLoop
