#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class MorvelanteAudioProcessor;

// The value as text with a number of significant digits, in fixed notation (5 -> "5.00",
// 12 -> "12.0", 0 -> "0.00" for three digits).
juce::String formatSignificant (float value, int significantDigits);

namespace juce
{

// Slider of the two wheels and their tick rings. While snapTo is positive, drags and
// mouse-wheel moves land on whole steps of 1/snapTo around the centre (unless Shift is held).
// On a wheel, a right-button or Ctrl press opens a field for a value in semitones: Return picks
// the first range from the current one upward that holds it, sets range and wheel and puts
// the follower there at once.
class SnapSlider : public Slider,
                   public TextEditor::Listener,
                   public Timer
{
public:
    explicit SnapSlider (MorvelanteAudioProcessor* processorToUse);
    ~SnapSlider() override;

    void mouseDown (const MouseEvent& event) override;
    void setName (const String& newName) override;
    double snapValue (double attemptedValue, DragMode dragMode) override;

    void textEditorReturnKeyPressed (TextEditor& editor) override;
    void textEditorEscapeKeyPressed (TextEditor& editor) override;
    void textEditorFocusLost (TextEditor& editor) override;

    void timerCallback() override;

    // Chooses the range for a typed value (semitones) and applies it to the wheel of index
    // 0 (pitch) or 1 (timbre); a value that fits no range shows "out of range".
    void applyTypedValue (int index, float value);

    int getWheelIndex() const noexcept              { return wheelIndex; }
    TextEditor* getEntryEditor() const noexcept     { return entryEditor.get(); }
    Label* getEntryLabel() const noexcept           { return entryLabel.get(); }

    // Snap steps over the slider's 0..1 range; 0 or less means continuous.
    double snapTo = 0.0;

private:
    static std::unique_ptr<Label> createEntryLabel (const String& componentName, const String& text);
    void closeEntry();

    std::unique_ptr<TextEditor> entryEditor;
    std::unique_ptr<Label> entryLabel;
    int32 wheelIndex = -1;
    Font displayFont;
    MorvelanteAudioProcessor* processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SnapSlider)
};

} // namespace juce
