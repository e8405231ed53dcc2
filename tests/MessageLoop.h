#pragma once

#include <functional>

/*  The tests wait for the plug-in's timers and posted calls, which run in the message loop (the
    host's, for a loaded plug-in). These run that loop for as long as a condition takes, not for a
    guessed time, so that a busy machine only takes longer; the ceiling ends a run that would
    otherwise hang. */
namespace MessageLoop
{
constexpr int ceilingMilliseconds = 60000;

// Runs the loop for a while, so that windows map, paint and their timers fire.
void runFor (int milliseconds);

// Runs the loop, with `idle` (a host's idle call) between slices, until `condition` holds or
// the ceiling is reached; returns whether it held. A wait that reaches the ceiling fails the
// test: the caller checks the result and says what it waited for.
[[nodiscard]] bool runUntil (const std::function<bool()>& condition, const std::function<void()>& idle = {});

// Runs the loop until every call posted to it so far has been delivered; returns whether they
// were before the ceiling, which the caller checks as above.
[[nodiscard]] bool deliverPostedCalls();
} // namespace MessageLoop
