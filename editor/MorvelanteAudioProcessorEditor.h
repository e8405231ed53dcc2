#pragma once

#include "EditorMain.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class MorvelanteAudioProcessor;

// The plug-in window. Its one child, the main panel, is laid out in the background image's own
// pixels and scaled to the window by a transform, so a resize never lays the controls out
// again. The aspect ratio is fixed per layout (pitch half only, or both halves) and the height
// is remembered in the processor, which saves it with the state.
class MorvelanteAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit MorvelanteAudioProcessorEditor (MorvelanteAudioProcessor& processorToUse);
    ~MorvelanteAudioProcessorEditor() override;

    void resized() override;

    // The window size for a stored height (0 = none stored, which gives 512) at an aspect
    // ratio: the width is the height times the ratio, truncated. A stored height comes from a
    // saved state and may be anything, so one that no window of this plug-in can have is first
    // brought within the height limits, 320 to 578; every height the window stores is kept.
    juce::Rectangle<int> sizeForStoredHeight (int storedHeight, float aspectRatio);

    std::unique_ptr<EditorMain> mainPanel;
    MorvelanteAudioProcessor* processor;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MorvelanteAudioProcessorEditor)
};
