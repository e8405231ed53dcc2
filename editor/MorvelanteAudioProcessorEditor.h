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

    // The window size for a height at an aspect ratio: the width is the height times the ratio,
    // truncated. A height whose window would leave the resize limits is first moved to the
    // nearest one whose window keeps them; every other height is kept. So a pitch half sized
    // here is never lower than 362 (320 x 362). The corner resizer goes lower: the framework's
    // constrainer rounds the width, and at its smallest makes 320 x 361, whose height 361 is
    // stored like any other; a window opened at that stored height is 320 x 362.
    juce::Rectangle<int> sizeForHeight (int height, float aspectRatio);

    // The same for a height stored in the processor, where 0 means none stored and gives 512.
    juce::Rectangle<int> sizeForStoredHeight (int storedHeight, float aspectRatio);

    std::unique_ptr<EditorMain> mainPanel;
    MorvelanteAudioProcessor* processor;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MorvelanteAudioProcessorEditor)
};
