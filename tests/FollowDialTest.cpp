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

// The value text as paint leaves it over the dial's clear middle, where its alpha is the glyphs'
// coverage at the text's opacity; measured where the text is written, inside the wheel's ring.
struct TextInk
{
    juce::Image image;
    juce::Rectangle<int> box;   // around the pixels at least half covered
    double total = 0.0;         // the summed alpha of every pixel measured
};

// The value text's place in a dial of the given size: centred, 0.8 of its width and a quarter of
// its height.
juce::Rectangle<float> valueArea (int size)
{
    const auto s = static_cast<float> (size);
    return { 0.1f * s, 0.375f * s, 0.8f * s, 0.25f * s };
}

// How far from the middle of the wheel artwork, as a share of its size, nothing of it is drawn.
constexpr float clearMiddle = 0.4f;

TextInk inkOf (const juce::Image& image, int size)
{
    constexpr int halfCovered = 51;   // 0.4 opacity x 255 / 2
    TextInk ink { image, {}, 0.0 };
    const auto area = valueArea (size).getSmallestIntegerContainer();
    const auto middle = area.toFloat().getCentre();
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            if (middle.getDistanceFrom ({ static_cast<float> (x) + 0.5f, static_cast<float> (y) + 0.5f })
                >= clearMiddle * static_cast<float> (size))
                continue;

            const auto alpha = image.getPixelAt (x, y).getAlpha();
            ink.total += alpha;
            if (alpha >= halfCovered)
                ink.box = ink.box.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : ink.box.getUnion ({ x, y, 1, 1 });
        }
    return ink;
}

// The same text drawn as it should be: in the embedded Play Bold, a sixth of the dial's height,
// white smoke at 0.4 opacity, centred in the value's place.
juce::Image valueTextAsItShouldBe (const juce::String& text, int size)
{
    juce::Image image (juce::Image::ARGB, size, size, true);
    juce::Graphics g (image);
    const auto face = juce::Typeface::createSystemTypefaceFor (BinaryData::PlayBold_ttf,
                                                              static_cast<size_t> (BinaryData::PlayBold_ttfSize));
    g.setFont (juce::Font (face).withHeight (static_cast<float> (size) / 6.0f));
    g.setColour (juce::Colour (0xfff5f5f5));
    g.setOpacity (0.4f);
    g.drawText (text, valueArea (size), juce::Justification::centred, true);
    return image;
}

// How far two drawings of a text differ in shape, laid over each other at their boxes' top left
// corners: the summed alpha difference over the ink of the second.
double shapeDifference (const TextInk& drawn, const TextInk& expected)
{
    const auto width = juce::jmax (drawn.box.getWidth(), expected.box.getWidth()) + 2;
    const auto height = juce::jmax (drawn.box.getHeight(), expected.box.getHeight()) + 2;
    const auto alphaAt = [] (const TextInk& ink, int dx, int dy)
    {
        const auto x = ink.box.getX() + dx, y = ink.box.getY() + dy;
        return juce::isPositiveAndBelow (x, ink.image.getWidth()) && juce::isPositiveAndBelow (y, ink.image.getHeight())
                   ? static_cast<double> (ink.image.getPixelAt (x, y).getAlpha()) : 0.0;
    };

    double difference = 0.0;
    for (int dy = -1; dy < height - 1; ++dy)
        for (int dx = -1; dx < width - 1; ++dx)
            difference += std::abs (alphaAt (drawn, dx, dy) - alphaAt (expected, dx, dy));
    return difference / expected.total;
}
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

// The value text as the user sees it, against the same text drawn in the dial's face at a sixth of
// its height: as many rows high, in the same place and of the same shape. Another face, or a size
// that is not a sixth of the dial's, is a different drawing.
TEST (FollowDial, DrawsTheValueInPlayBoldAtASixthOfItsHeight)
{
    // The text is measured in the dial's clear middle, where the wheel artwork leaves the dial
    // transparent at any angle.
    const auto wheel = juce::ImageCache::getFromMemory (BinaryData::followWheel_png, BinaryData::followWheel_pngSize);
    const auto middle = wheel.getBounds().toFloat().getCentre();
    for (int y = 0; y < wheel.getHeight(); ++y)
        for (int x = 0; x < wheel.getWidth(); ++x)
        {
            const auto distance = middle.getDistanceFrom ({ static_cast<float> (x) + 0.5f, static_cast<float> (y) + 0.5f });
            if (distance < clearMiddle * static_cast<float> (wheel.getWidth()))
            {
                ASSERT_EQ (wheel.getPixelAt (x, y).getAlpha(), 0) << "the wheel artwork at " << x << ", " << y;
            }
        }

    // The panel's dials are 223 square; the others show that the size follows the dial's.
    const struct { int size; double range, position; const char* text; } cases[] = {
        { 223, 24.0, 0.0,   "-12.00" },
        { 223, 12.0, 0.75,  "3.00" },
        { 223, 12.0, 0.5,   "0.00" },
        { 120, 2.0,  0.625, "0.25" },
        { 400, 48.0, 0.9,   "19.20" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.text << " on a dial of " << c.size << " px");
        DialRig rig;
        rig.dial.setSize (c.size, c.size);
        rig.follow (rig.processor.pitchFollower, c.range, c.position);
        ASSERT_EQ (rig.dial.valueText(), c.text);
        ASSERT_FALSE (rig.dial.isVersionLineShown());

        const auto drawn = inkOf (EditorTestSupport::render (rig.dial), c.size);
        const auto expected = inkOf (valueTextAsItShouldBe (c.text, c.size), c.size);
        ASSERT_FALSE (expected.box.isEmpty());
        ASSERT_FALSE (drawn.box.isEmpty()) << "no value text drawn";

        EXPECT_NEAR (drawn.box.getHeight(), expected.box.getHeight(), 1)
            << "the value text is " << drawn.box.getHeight() << " rows high; in Play Bold at a sixth of the dial's height, "
            << expected.box.getHeight() << " rows";
        const auto offset = drawn.box.getPosition() - expected.box.getPosition();
        EXPECT_TRUE (std::abs (offset.x) <= 1 && std::abs (offset.y) <= 1)
            << "the value text's top left corner is at " << drawn.box.getPosition().toString() << ", expected at "
            << expected.box.getPosition().toString();

        const auto difference = shapeDifference (drawn, expected);
        EXPECT_LT (difference, 0.1) << "the value text's glyphs differ from Play Bold's at a sixth of the dial's height by "
                                    << juce::roundToInt (100.0 * difference) << " % of their ink";
    }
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
