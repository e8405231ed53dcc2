#include "FollowerRequests.h"

#include "SemitoneRanges.h"

FollowerRequests::Change::Change (FollowerRequests& requestsToUse) noexcept
    : requests (requestsToUse)
{
    // Before anything of the change is set: a block that reads a wheel value this change sets
    // then also sees that a change is under way.
    requests.begun.fetch_add (1, std::memory_order_seq_cst);
}

FollowerRequests::Change::~Change()
{
    // After everything it asked is queued: a block that sees the change ended has its requests.
    requests.ended.fetch_add (1, std::memory_order_release);
}

double FollowerRequests::Change::range() const noexcept
{
    return requests.askedRange;
}

void FollowerRequests::Change::rescale (double newRange, float wheel) const noexcept
{
    requests.askedRange = newRange;
    requests.push ({ Request::Kind::rescale, newRange, wheel });
}

void FollowerRequests::Change::jump (float wheel) const noexcept
{
    requests.push ({ Request::Kind::jump, static_cast<double> (wheel), wheel });
}

void FollowerRequests::Change::resync (float wheel, double newRange) const noexcept
{
    requests.askedRange = newRange;
    requests.push ({ Request::Kind::resync, newRange, wheel });
}

void FollowerRequests::push (const Request& request) noexcept
{
    // A full queue means the follower's thread has not run for a long time (a host that stopped
    // processing): what the lost request would have done is in the parameters, which the follower
    // then takes whole at the next block.
    if (! queue.push (request))
        overflowed.store (true, std::memory_order_release);
}

float FollowerRequests::applyTo (WheelFollower& follower, const std::atomic<float>& wheel,
                                 const std::atomic<float>& range) noexcept
{
    const auto endedBefore = ended.load (std::memory_order_acquire);
    const auto begunBefore = begun.load (std::memory_order_acquire);

    Request request;
    for (int n = 0; n < capacity && queue.pop (request); ++n)
    {
        apply (follower, request);
        glideWheel = request.wheel;
    }

    if (overflowed.exchange (false, std::memory_order_acquire))
    {
        const float wheelValue = wheel.load (std::memory_order_acquire);
        follower.setRange (semitoneRanges[semitoneRangeIndex (range.load (std::memory_order_acquire))]);
        follower.jumpTo (static_cast<double> (wheelValue));
        glideWheel = wheelValue;
        return wheelValue;
    }

    // The wheel value read goes with the follower only if no change was under way from before
    // the requests were taken until after the wheel was read.
    const float wheelValue = wheel.load (std::memory_order_acquire);
    if (begunBefore == endedBefore && begun.load (std::memory_order_acquire) == begunBefore)
        glideWheel = wheelValue;

    return glideWheel;
}

void FollowerRequests::restart (double newRange, float wheel) noexcept
{
    askedRange = newRange;
    glideWheel = wheel;
}

void FollowerRequests::apply (WheelFollower& follower, const Request& request) noexcept
{
    switch (request.kind)
    {
        case Request::Kind::rescale:
            follower.rescaleTo (request.value);
            break;

        case Request::Kind::jump:
            follower.jumpTo (request.value);
            break;

        case Request::Kind::resync:
            follower.target = static_cast<double> (request.wheel);
            follower.stepRangeTo (request.value);
            break;
    }
}
