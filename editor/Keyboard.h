#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class MorvelanteAudioProcessor;

// Shows the held MIDI notes 36 to 83 as orange key shapes over the panel's keyboard art; keys
// that are not held are not drawn.
class Keyboard : public juce::Component
{
public:
    Keyboard();
    ~Keyboard() override;

    void paint (juce::Graphics& g) override;

    // Source of the held-key flags; set by the owner before the keyboard is shown.
    MorvelanteAudioProcessor* processor = nullptr;

private:
    void drawShape (juce::Graphics& g, juce::Drawable* shape, juce::Rectangle<float> area) const;

    std::unique_ptr<juce::Drawable> keyShapeC, keyShapeD, keyShapeE, keyShapeG, keyShapeA, sharpShape;
    juce::Array<juce::Drawable*> keyShapes;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Keyboard)
};
