#include "EditorTestSupport.h"

#include "editor/FollowDial.h"
#include "processor/MorvelanteAudioProcessor.h"

#include <BinaryData.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
constexpr float pi = juce::MathConstants<float>::pi;

// Sets the wrapper type that new processors are created with, and restores it.
struct ScopedWrapperType
{
    explicit ScopedWrapperType (juce::AudioProcessor::WrapperType type) { juce::AudioProcessor::setTypeOfNextNewPlugin (type); }
    ~ScopedWrapperType() { juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined); }
};

// A dial as the main panel sets it up under the pitch wheel (0) or the timbre wheel (1), with the
// pitch wheel's place and angles.
struct DialRig
{
    explicit DialRig (int wheelIndex = 0, juce::AudioProcessor::WrapperType type = juce::AudioProcessor::wrapperType_Undefined)
        : wrapper (type)
    {
        dial.setup (&processor, wheelIndex);
        dial.rotaryParameters = { 1.2f * pi, 2.8f * pi, true };
        dial.setBounds (145, 119, 223, 223);
    }

    void follow (WheelFollower& follower, double range, double position)
    {
        follower.range = range;
        follower.position = position;
        dial.timerCallback();
    }

    ScopedWrapperType wrapper;
    MorvelanteAudioProcessor processor;
    FollowDial dial;
};
} // namespace

// Each dial shows its own wheel's value: the range of the other wheel is set apart from its own.
TEST (FollowDial, ShowsTheFollowedPositionAndValue)
{
    constexpr int pitch = 0, timbre = 1;
    const struct { int wheel; double range, otherRange, position; const char* text; float turns; } cases[] = {
        { pitch,  12.0, 24.0, 0.5,   "0.00",   0.5f },
        { pitch,  12.0, 24.0, 0.75,  "3.00",   0.75f },
        { pitch,  12.0, 2.0,  1.5,   "12.00",  1.5f },     // a Single-mode note an octave up on a centred wheel
        { pitch,  24.0, 12.0, 0.0,   "-12.00", 0.0f },
        { pitch,  48.0, 4.0,  0.25,  "-12.00", 0.25f },
        { pitch,  2.0,  48.0, 0.625, "0.25",   0.625f },
        { pitch,  12.0, 6.0,  -0.5,  "-12.00", -0.5f },
        { timbre, 24.0, 12.0, 0.75,  "6.00",   0.75f },
        { timbre, 2.0,  48.0, 0.25,  "-0.50",  0.25f },
        { timbre, 48.0, 2.0,  1.0,   "24.00",  1.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << (c.wheel == pitch ? "pitch " : "timbre ") << c.text);
        DialRig rig (c.wheel);
        auto& p = rig.processor;
        auto& own = c.wheel == pitch ? p.pitchFollower : p.timbreFollower;
        auto& other = c.wheel == pitch ? p.timbreFollower : p.pitchFollower;
        other.range = c.otherRange;
        rig.follow (own, c.range, c.position);

        EXPECT_FLOAT_EQ (rig.dial.getFollowedPosition(), static_cast<float> (c.position));
        EXPECT_EQ (rig.dial.valueText(), juce::String (c.text));
        EXPECT_NEAR (rig.dial.imageAngle(), 1.2f * pi + c.turns * 1.6f * pi, 1e-5f);
    }
}

TEST (FollowDial, EachDialFollowsItsOwnWheel)
{
    DialRig pitch (0), timbre (1);
    pitch.processor.pitchFollower.position = 0.75;
    pitch.processor.timbreFollower.position = 0.25;
    timbre.processor.pitchFollower.position = 0.75;
    timbre.processor.timbreFollower.position = 0.25;
    pitch.dial.timerCallback();
    timbre.dial.timerCallback();

    EXPECT_FLOAT_EQ (pitch.dial.getFollowedPosition(), 0.75f);
    EXPECT_FLOAT_EQ (timbre.dial.getFollowedPosition(), 0.25f);
}

TEST (FollowDial, VersionLineNamesTheFormat)
{
    using P = juce::AudioProcessor;
    const struct { P::WrapperType type; const char* line; } cases[] = {
        { P::wrapperType_VST3,       "VST3 64 bit  v.5.3" },
        { P::wrapperType_VST,        "VST 64 bit  v.5.3" },
        { P::wrapperType_AAX,        "AAX 64 bit  v.5.3" },
        { P::wrapperType_AudioUnit,  "AU 64 bit  v.5.3" },
        { P::wrapperType_Standalone, " 64 bit  v.5.3" },
        { P::wrapperType_Undefined,  " 64 bit  v.5.3" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.line);
        std::unique_ptr<MorvelanteAudioProcessor> processor;
        {
            ScopedWrapperType wrapper (c.type);
            processor = std::make_unique<MorvelanteAudioProcessor>();
        }

        FollowDial dial;
        dial.setup (processor.get(), 0);
        EXPECT_EQ (dial.versionLine(), c.line);

        // Set up again with the same arguments: the same line.
        dial.setup (processor.get(), 0);
        EXPECT_EQ (dial.versionLine(), c.line);
    }
}

TEST (FollowDial, VersionLineAppearsAfterTenSecondsAndFadesOnce)
{
    DialRig rig;
    EXPECT_TRUE (rig.dial.isTimerRunning());
    EXPECT_EQ (rig.dial.getTimerInterval(), 20);

    auto tick = [&] (int count) { for (int i = 0; i < count; ++i) rig.dial.timerCallback(); };

    // Ticks of 20 ms: 500 without the line, then about 6 s of it.
    tick (500);
    EXPECT_EQ (rig.dial.getOverlayCountdown(), 300);
    EXPECT_FALSE (rig.dial.isVersionLineShown());
    EXPECT_EQ (rig.dial.versionLineOpacity(), 0.0f);

    tick (1);
    EXPECT_TRUE (rig.dial.isVersionLineShown());
    EXPECT_FLOAT_EQ (rig.dial.versionLineOpacity(), 0.6f);

    tick (269);   // countdown 30: still full
    EXPECT_FLOAT_EQ (rig.dial.versionLineOpacity(), 0.6f);

    tick (1);     // 29
    EXPECT_FLOAT_EQ (rig.dial.versionLineOpacity(), 0.58f);

    tick (28);    // 1
    EXPECT_EQ (rig.dial.getOverlayCountdown(), 1);
    EXPECT_FLOAT_EQ (rig.dial.versionLineOpacity(), 0.02f);

    tick (1);
    EXPECT_EQ (rig.dial.getOverlayCountdown(), 0);
    EXPECT_FALSE (rig.dial.isVersionLineShown());

    tick (3000);
    EXPECT_EQ (rig.dial.getOverlayCountdown(), 0);
    EXPECT_FALSE (rig.dial.isVersionLineShown());
}

TEST (FollowDial, WithoutSetUpNothingRunsOrDraws)
{
    MorvelanteAudioProcessor processor;
    processor.pitchFollower.position = 0.75;

    FollowDial dial;
    dial.setBounds (0, 0, 223, 223);
    dial.timerCallback();

    EXPECT_EQ (dial.getOverlayCountdown(), 800);
    EXPECT_EQ (dial.getFollowedPosition(), 0.0f);

    const auto image = EditorTestSupport::render (dial);
    for (int y = 0; y < 223; y += 5)
        for (int x = 0; x < 223; x += 5)
            ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0);
}

// The value text and the version line over the dial's dark centre: where each is written, pixels
// stand out light from the background; the version line only in its phase.
TEST (FollowDial, WritesTheValueAndTheVersionLineWhereTheyBelong)
{
    DialRig rig (0, juce::AudioProcessor::wrapperType_VST3);
    rig.follow (rig.processor.pitchFollower, 12.0, 0.5);

    const auto background = juce::ImageCache::getFromMemory (BinaryData::background_png, BinaryData::background_pngSize)
                                .getClippedImage (rig.dial.getBounds());
    const auto lightPixelsIn = [&background] (const juce::Image& image, juce::Rectangle<int> area)
    {
        int count = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (image.getPixelAt (x, y).getBrightness() > background.getPixelAt (x, y).getBrightness() + 0.15f)
                    ++count;
        return count;
    };

    // The dial is 223 square: the value's row (a sixth of the height, centred) and the version
    // line's row below it (a twelfth, centred an eighth of the height below the centre).
    const juce::Rectangle<int> valueRow { 56, 94, 112, 35 };
    const juce::Rectangle<int> versionRow { 40, 131, 144, 17 };

    // Inside the dial's ring, nothing else is drawn.
    const juce::Rectangle<int> inside { 20, 60, 183, 110 };

    const auto beforeItsPhase = EditorTestSupport::renderOnBackground (rig.dial);
    EXPECT_GT (lightPixelsIn (beforeItsPhase, valueRow), 100) << "the value text";
    EXPECT_EQ (lightPixelsIn (beforeItsPhase, versionRow), 0) << "no version line yet";
    EXPECT_EQ (lightPixelsIn (beforeItsPhase, inside), lightPixelsIn (beforeItsPhase, valueRow));

    for (int i = 0; i < 520; ++i)
        rig.dial.timerCallback();
    ASSERT_TRUE (rig.dial.isVersionLineShown());
    const auto inItsPhase = EditorTestSupport::renderOnBackground (rig.dial);
    EXPECT_GT (lightPixelsIn (inItsPhase, valueRow), 100) << "the value text";
    EXPECT_GT (lightPixelsIn (inItsPhase, versionRow), 100) << "the version line";
    EXPECT_EQ (lightPixelsIn (inItsPhase, inside), lightPixelsIn (inItsPhase, valueRow) + lightPixelsIn (inItsPhase, versionRow));
}

TEST (FollowDial, DrawsTheWheelImageTurnedToThePosition)
{
    const struct { double position; const char* name; } cases[] = { { 0.5, "rest" }, { 0.75, "threeQuarters" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        DialRig rig;
        rig.follow (rig.processor.pitchFollower, 12.0, c.position);
        const auto image = EditorTestSupport::render (rig.dial);
        EditorTestSupport::save (EditorTestSupport::renderOnBackground (rig.dial), juce::String ("FollowDial_") + c.name);

        // The glow spot sits at twelve o'clock of the image, turned with it about the centre.
        const auto angle = rig.dial.imageAngle();
        const auto scale = 223.0f / 222.0f;
        const auto spotX = (111.0f + 103.0f * std::sin (angle)) * scale;
        const auto spotY = (111.0f - 103.0f * std::cos (angle)) * scale;
        EXPECT_GT (image.getPixelAt (juce::roundToInt (spotX), juce::roundToInt (spotY)).getBrightness(), 0.8f);

        // Opposite the spot, the ring is dark.
        EXPECT_LT (image.getPixelAt (juce::roundToInt (223.0f - spotX), juce::roundToInt (223.0f - spotY)).getBrightness(), 0.5f);
    }

    // The version line drawn in its phase, in a VST3 host, at rest.
    DialRig rig (0, juce::AudioProcessor::wrapperType_VST3);
    rig.processor.pitchFollower.range = 12.0;
    rig.processor.pitchFollower.position = 0.5;
    for (int i = 0; i < 520; ++i)
        rig.dial.timerCallback();
    ASSERT_TRUE (rig.dial.isVersionLineShown());
    EditorTestSupport::save (EditorTestSupport::renderOnBackground (rig.dial), "FollowDial_versionLine");
    EXPECT_EQ (rig.dial.valueFont.getTypefaceName(), "Play");
}
