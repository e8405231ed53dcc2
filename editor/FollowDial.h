#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class MorvelanteAudioProcessor;

// Shows what sounds rather than what is set: a wheel image turned to the followed position of
// a wheel follower with the followed value in semitones over it, and for a while after set-up
// a fading line with the plug-in format, word size and version.
class FollowDial : public juce::Component,
                   public juce::Timer
{
public:
    FollowDial();
    ~FollowDial() override;

    // Binds the dial to a processor and to wheel 0 (pitch) or 1 (timbre).
    void setup (MorvelanteAudioProcessor* processorToUse, int wheelIndexToUse);

    void paint (juce::Graphics& g) override;
    void timerCallback() override;

    // What paint draws, from the current state.
    float imageAngle() const noexcept;
    juce::String valueText() const;
    juce::String versionLine() const;
    bool isVersionLineShown() const noexcept;
    float versionLineOpacity() const noexcept;

    float getFollowedPosition() const noexcept   { return followedPosition; }
    int getOverlayCountdown() const noexcept     { return overlayCountdown; }

    // The angles between which the image turns; copied from the dial's wheel by the owner.
    juce::Slider::RotaryParameters rotaryParameters;

    // Also lent to the panel's value label.
    juce::Font valueFont;

private:
    juce::int32 wheelIndex = 0;
    float followedPosition = 0.0f;
    juce::int32 overlayTicks = 300;
    MorvelanteAudioProcessor* processor = nullptr;
    juce::Image wheelImage;
    juce::String bitsText;
    juce::String formatName;
    juce::Font overlayFont;
    juce::int32 overlayCountdown = overlayTicks + 500;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FollowDial)
};
