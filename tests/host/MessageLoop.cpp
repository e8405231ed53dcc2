#include "MessageLoop.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>

namespace MessageLoop
{
bool runUntil (const std::function<bool()>& condition, const std::function<void()>& idle)
{
    for (int waited = 0; waited < ceilingMilliseconds; waited += 10)
    {
        if (condition())
            return true;
        if (idle)
            idle();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }
    return condition();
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
