/*
 * Draws a wheel follower's state from the processor. A 20 ms timer copies the follower's position
 * and repaints. paint turns the wheel image by that position and prints the followed value over
 * it. The same tick counts down the version overlay, which appears only after part of the
 * countdown has passed and then fades out. Nothing is drawn or counted until setup supplies a
 * processor, because both paint and the tick return early without one.
 */
#include "FollowDial.h"

#include "processor/MorvelanteAudioProcessor.h"

#include <BinaryData.h>

namespace
{
const juce::Colour textColour { 0xfff5f5f5 };
constexpr int tickIntervalMs = 20;

juce::Font fontFrom (const void* data, int size)
{
    return juce::Font (juce::Typeface::createSystemTypefaceFor (data, static_cast<size_t> (size)));
}
} // namespace

FollowDial::FollowDial()
    : valueFont (fontFrom (BinaryData::PlayBold_ttf, BinaryData::PlayBold_ttfSize)),
      wheelImage (juce::ImageCache::getFromMemory (BinaryData::followWheel_png, BinaryData::followWheel_pngSize)),
      overlayFont (fontFrom (BinaryData::NotoSansMedium_ttf, BinaryData::NotoSansMedium_ttfSize))
{
    // The timer runs from construction, but its ticks do nothing until setup gives a processor, so
    // the overlay countdown effectively starts at set-up.
    startTimer (tickIntervalMs);
}

FollowDial::~FollowDial() = default;

void FollowDial::setup (MorvelanteAudioProcessor* processorToUse, int wheelIndexToUse)
{
    wheelIndex = wheelIndexToUse;
    processor = processorToUse;

    if (processor != nullptr)
    {
        // Any other wrapper type leaves formatName empty, and the version line then begins with a
        // space.
        switch (processor->wrapperType)
        {
            case juce::AudioProcessor::wrapperType_VST:       formatName = "VST";  break;
            case juce::AudioProcessor::wrapperType_VST3:      formatName = "VST3"; break;
            case juce::AudioProcessor::wrapperType_AudioUnit: formatName = "AU";   break;
            case juce::AudioProcessor::wrapperType_AAX:       formatName = "AAX";  break;
            default: break;
        }
    }

    bitsText = "64";
}

void FollowDial::timerCallback()
{
    if (processor == nullptr)
        return;

    // Index 0 reads the pitch follower; any other index reads the timbre follower.
    const auto& follower = wheelIndex == 0 ? processor->pitchFollower : processor->timbreFollower;
    followedPosition = static_cast<float> (follower.position.load());
    // Repaints on every tick, whether or not the position moved.
    repaint();

    if (overlayCountdown > 0)
        --overlayCountdown;
}

float FollowDial::imageAngle() const noexcept
{
    // Not clamped: a note offset turns the image past the end angles.
    return rotaryParameters.startAngleRadians
         + (rotaryParameters.endAngleRadians - rotaryParameters.startAngleRadians) * followedPosition;
}

juce::String FollowDial::valueText() const
{
    if (processor == nullptr)
        return {};

    const auto& follower = wheelIndex == 0 ? processor->pitchFollower : processor->timbreFollower;
    // Position 0.5 is the middle of the range. With a range of 48 and a position of 0.75, this
    // gives 48 x 0.25 = 12, shown as "12.00".
    const auto semitones = static_cast<float> (follower.range.load()) * (followedPosition - 0.5f);
    return juce::String (semitones, 2);
}

juce::String FollowDial::versionLine() const
{
    return formatName + " " + bitsText + " bit  v." + "5.3";
}

bool FollowDial::isVersionLineShown() const noexcept
{
    // The countdown starts at overlayTicks + 500, which is 800. At 20 ms per tick the line stays
    // hidden for the first 500 ticks (about 10 s) after setup. It then shows for the 299 ticks
    // (about 6 s) until the count reaches zero.
    return overlayCountdown > 0 && overlayCountdown < overlayTicks;
}

float FollowDial::versionLineOpacity() const noexcept
{
    // Opacity rises by 0.02 per remaining tick and is capped at 0.6. The line holds 0.6 until the
    // count falls to 30, then fades over the last 30 ticks; for example, a count of 10 gives 0.2.
    return isVersionLineShown() ? juce::jmin (0.02f * static_cast<float> (overlayCountdown), 0.6f) : 0.0f;
}

void FollowDial::paint (juce::Graphics& g)
{
    if (processor == nullptr)
        return;

    const auto bounds = getLocalBounds().toFloat();
    const auto x = bounds.getX(), y = bounds.getY(), w = bounds.getWidth(), h = bounds.getHeight();
    const auto cx = (x + w) / 2.0f;
    const auto cy = (y + h) / 2.0f;

    if (wheelImage.isValid())
    {
        const auto imageWidth = static_cast<float> (wheelImage.getWidth());
        const auto imageHeight = static_cast<float> (wheelImage.getHeight());
        // The rotation is about the image's own centre in image pixels. The scale then stretches
        // the turned image to the bounds, so a non-square component distorts it.
        g.drawImageTransformed (wheelImage,
                                juce::AffineTransform::rotation (imageAngle(), imageWidth / 2.0f, imageHeight / 2.0f)
                                    .scaled (w / imageWidth, h / imageHeight),
                                false);
    }

    g.setFont (valueFont);
    // The height is a sixth of the dial's; setting a height keeps the typeface chosen on the line
    // before.
    g.setFont (h * 0.16666667f);
    g.setColour (textColour);
    g.setOpacity (0.4f);
    g.drawText (valueText(), juce::Rectangle<float> (cx - 0.4f * w, cy - 0.125f * h, 0.8f * w, 0.25f * h),
                juce::Justification::centred, true);

    if (isVersionLineShown())
    {
        g.setOpacity (versionLineOpacity());
        g.setFont (overlayFont);
        g.setFont (h * 0.083333336f);
        // The version line sits below the value, its box starting at the centre line, in a font
        // half the value's height.
        g.drawText (versionLine(), juce::Rectangle<float> (cx - w / 3.0f, cy, w * 0.6666667f, 0.25f * h),
                    juce::Justification::centred, true);
    }
}
