#include "FollowerFields.h"
#include "processor/FollowerRequests.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace
{
// A follower at rest on +3 semitones of a 12-semitone wheel, with its parameters' raw values as
// the audio thread reads them, and the requests of other threads.
struct Rig
{
    Rig()
    {
        follower.rateFactor = 1.0;
        follower.setRange (12.0);
        follower.jumpTo (0.75);
        requests.restart (12.0, 0.75f);
    }

    float applyRequests() { return requests.applyTo (follower, wheel, range); }

    WheelFollower follower;
    FollowerRequests requests;
    std::atomic<float> wheel { 0.75f };
    std::atomic<float> range { 3.0f };
};
} // namespace

TEST (FollowerRequests, NothingLandsUntilTheFollowersThreadTakesItThenAllOfItInTheOrderAsked)
{
    // A typed +7 that needs the 24-semitone range: the range first (the wheel parameter rescaled
    // to keep +3), then the typed value.
    Rig rig;
    const auto before = FollowerFields::of (rig.follower);
    {
        const FollowerRequests::Change change (rig.requests);
        EXPECT_EQ (change.range(), 12.0);
        rig.wheel = 0.625f;
        change.rescale (24.0, 0.625f);
        EXPECT_EQ (change.range(), 24.0) << "a later range change must rescale from the range asked for";
        rig.wheel = 7.0f / 24.0f + 0.5f;
        change.jump (7.0f / 24.0f + 0.5f);
    }
    EXPECT_EQ (FollowerFields::of (rig.follower), before);

    EXPECT_EQ (rig.applyRequests(), 7.0f / 24.0f + 0.5f);
    EXPECT_EQ (rig.follower.range, 24.0);
    EXPECT_EQ (rig.follower.position, static_cast<double> (7.0f / 24.0f + 0.5f));
    EXPECT_EQ (rig.follower.target, rig.follower.position);
    EXPECT_EQ (rig.follower.slewedTarget, rig.follower.position);
    EXPECT_EQ (rig.follower.velocity, 0.0);

    // Taken once: the next block finds nothing more.
    const auto landed = FollowerFields::of (rig.follower);
    rig.applyRequests();
    EXPECT_EQ (FollowerFields::of (rig.follower), landed);
}

TEST (FollowerRequests, ABlockThatStartsDuringAChangeGlidesTowardTheWheelItsFollowerGoesWith)
{
    Rig rig;

    // The change has set the wheel parameter but asked nothing yet: the follower still goes with
    // the wheel value of before, and the block glides toward that.
    auto change = std::make_unique<FollowerRequests::Change> (rig.requests);
    rig.wheel = 0.625f;
    const auto before = FollowerFields::of (rig.follower);
    EXPECT_EQ (rig.applyRequests(), 0.75f);
    EXPECT_EQ (FollowerFields::of (rig.follower), before);

    // The range is asked and the typed value set, not yet its jump: the block takes the range
    // and glides toward the wheel value that goes with it, not the typed one.
    change->rescale (24.0, 0.625f);
    rig.wheel = 0.7f;
    EXPECT_EQ (rig.applyRequests(), 0.625f);
    EXPECT_EQ (rig.follower.range, 24.0);
    EXPECT_EQ (rig.follower.position, 0.625);

    // A block that finds the change still under way and nothing new keeps to that.
    EXPECT_EQ (rig.applyRequests(), 0.625f);

    // The jump is asked and the change ends: the next block lands it and takes the wheel.
    change->jump (0.7f);
    change.reset();
    EXPECT_EQ (rig.applyRequests(), 0.7f);
    EXPECT_EQ (rig.follower.position, static_cast<double> (0.7f));

    // Nothing under way: the wheel parameter is the block's, whoever set it.
    rig.wheel = 0.2f;
    EXPECT_EQ (rig.applyRequests(), 0.2f);
    EXPECT_EQ (rig.follower.position, static_cast<double> (0.7f));
}

TEST (FollowerRequests, AChangeOfAnotherFollowerDoesNotHoldThisOne)
{
    Rig pitch, timbre;
    const FollowerRequests::Change timbreChange (timbre.requests);
    pitch.wheel = 0.2f;
    EXPECT_EQ (pitch.applyRequests(), 0.2f);
}

TEST (FollowerRequests, WhenMoreIsAskedThanTheQueueHoldsTheFollowerLandsOnItsParameters)
{
    // A host that stopped calling its blocks while the window went on changing ranges.
    Rig rig;
    for (int i = 0; i < FollowerRequests::capacity + 5; ++i)
    {
        const FollowerRequests::Change change (rig.requests);
        change.rescale (i % 2 == 0 ? 24.0 : 12.0, 0.5f);
    }
    rig.range = 5.0f;
    rig.wheel = 0.4f;
    rig.follower.offset = 12.0;

    EXPECT_EQ (rig.applyRequests(), 0.4f);
    EXPECT_EQ (rig.follower.range, 48.0);
    EXPECT_EQ (rig.follower.position, static_cast<double> (0.4f) + 12.0 / 48.0);
    EXPECT_EQ (rig.follower.target, rig.follower.position);
    EXPECT_EQ (rig.follower.velocity, 0.0);

    // And takes what is asked after that as before.
    {
        const FollowerRequests::Change change (rig.requests);
        change.jump (0.9f);
    }
    rig.applyRequests();
    EXPECT_EQ (rig.follower.position, static_cast<double> (0.9f) + 12.0 / 48.0);
}

TEST (FollowerRequests, RestartTakesTheRangeAndWheelTheFollowerWasPutOn)
{
    Rig rig;
    rig.requests.restart (48.0, 0.3f);

    const FollowerRequests::Change change (rig.requests);
    EXPECT_EQ (change.range(), 48.0);
    rig.wheel = 0.9f;
    EXPECT_EQ (rig.applyRequests(), 0.3f) << "a block during a change glides toward the wheel the follower was put on";
}
