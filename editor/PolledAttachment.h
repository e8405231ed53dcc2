#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

/*  Ties one control of the window to one parameter, both ways, without listening to the
    parameter. A host changes parameters on its audio thread (a playing DAW sends automation with
    the block, a VST2 host calls setParameter there, and pitch bend moves the pitch wheel there),
    and nothing of the window may run on that thread: a parameter listener would. So the control
    follows its parameter when the panel's timer calls followParameter on the message thread, and
    the user's moves go out from the control as a host expects them: begin gesture, value, end
    gesture (a drag keeps one gesture open from press to release).

    On/off parameters are on at any non-zero value, as the processor reads them; a combo box
    selects the item whose index is the parameter's value truncated toward zero. */
class PolledAttachment : private juce::Slider::Listener,
                         private juce::Button::Listener,
                         private juce::ComboBox::Listener
{
public:
    PolledAttachment (juce::RangedAudioParameter& parameterToUse, juce::Slider& slider);
    PolledAttachment (juce::RangedAudioParameter& parameterToUse, juce::Button& button);
    PolledAttachment (juce::RangedAudioParameter& parameterToUse, juce::ComboBox& comboBox);
    ~PolledAttachment() override;

    // Shows the parameter's value on the control when it changed since it was last shown (the
    // first call always shows it), notifying the control's other listeners. Message thread only.
    void followParameter();

private:
    void show (float value);
    void sendFromControl (float value);

    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;
    void buttonClicked (juce::Button*) override;
    void comboBoxChanged (juce::ComboBox*) override;

    juce::RangedAudioParameter& parameter;
    juce::Slider* const slider = nullptr;
    juce::Button* const button = nullptr;
    juce::ComboBox* const comboBox = nullptr;
    float shownValue = -1.0f;    // normalised; none yet
    bool showing = false;        // the control is being set from the parameter
    bool dragging = false;

    JUCE_DECLARE_NON_COPYABLE (PolledAttachment)
};
