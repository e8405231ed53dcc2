#pragma once

#include "FollowDial.h"
#include "InfoBox.h"
#include "Keyboard.h"
#include "LEDlight.h"
#include "MainRotaryDraw.h"
#include "MidiOptionsLookAndFeel.h"
#include "MorvelanteLookAndFeel.h"
#include "MouseEventListener.h"
#include "MyComboBox.h"
#include "PolledAttachment.h"
#include "RotaryDisplayTick.h"
#include "RotaryTick.h"
#include "SnapSlider.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class MorvelanteAudioProcessor;
class MorvelanteAudioProcessorEditor;

// The one component of the plug-in window. It is laid out once in the 1024 x 578 space of its
// background image (pitch half left of x 512, timbre half right of it) and the window scales
// it; while the timbre wheel is off the panel is 512 wide, which clips the timbre half away.
//
// Its members are public: the window and the processor's state loader fit it to the window,
// and they are what the panel shows and what it has written into the processor.
class EditorMain : public juce::Component,
                   private juce::Button::Listener,
                   private juce::Slider::Listener,
                   private juce::ComboBox::Listener,
                   public juce::Timer
{
public:
    EditorMain (MorvelanteAudioProcessor* processorToUse, MorvelanteAudioProcessorEditor* editorToUse);
    ~EditorMain() override;

    // Finds the control under the mouse: shows its help and, for a knob, its value.
    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;

    void buttonClicked (juce::Button* button) override;
    void sliderValueChanged (juce::Slider* slider) override;
    void comboBoxChanged (juce::ComboBox* box) override;
    void timerCallback() override;

    // Brings every control to its parameter's value; the timer does it first on every tick.
    void followParameters();

    // Fits window and panel to the processor's widthDivisor, keeping the window's height.
    void updateSize();

    void showHelp (juce::Component* control);
    void openInfoBox();
    void closeInfoBox();

    MorvelanteAudioProcessor* processor;
    MorvelanteAudioProcessorEditor* editor;
    double pitchRangeSemitones = 0.0;
    double timbreRangeSemitones = 0.0;
    juce::Component::SafePointer<InfoBox> infoBox;
    juce::TextButton infoBoxToggle { "Off" };
    juce::TextButton pitchSnapButton { "Off" };
    juce::TextButton midiButton { "Multi" };
    std::unique_ptr<juce::SnapSlider> mainWheel;
    std::unique_ptr<juce::SnapSlider> pitchTickRing;
    juce::OwnedArray<MouseEventListener> mouseForwarders;
    juce::Slider pitchGravityKnob;
    juce::Slider pitchInertiaKnob;
    std::unique_ptr<MyComboBox> pitchRangeBox;
    std::unique_ptr<LEDlight> inputLed;
    std::unique_ptr<LEDlight> midiLed;
    juce::Slider pitchSmoothKnob;
    juce::Slider mixerKnob;
    FollowDial pitchDial;
    Keyboard keyboard;
    juce::Label valueLabel;
    juce::ImageButton onGraphicButton;
    float paintScale = 1.0f;
    std::unique_ptr<juce::SnapSlider> timbreWheel;
    std::unique_ptr<juce::SnapSlider> timbreTickRing;
    juce::TextButton timbreSnapButton { "Off" };
    juce::Slider timbreGravityKnob;
    juce::Slider timbreInertiaKnob;
    juce::Slider timbreSmoothKnob;
    std::unique_ptr<MyComboBox> timbreRangeBox;
    FollowDial timbreDial;
    juce::TextButton timbreToggle;
    juce::int32 valueLabelCountdown = 0;
    juce::int32 blinkCounter = 0;
    juce::OwnedArray<PolledAttachment> attachments;
    std::unique_ptr<MainRotaryDraw> wheelLookAndFeel;
    std::unique_ptr<RotaryTick> knobLookAndFeel;
    std::unique_ptr<RotaryDisplayTick> ringLookAndFeel;
    std::unique_ptr<MidiOptionsLookAndFeel> midiLookAndFeel;
    std::unique_ptr<MorvelanteLookAndFeel> panelLookAndFeel;
    juce::Image backgroundImage;
    juce::Image onGraphicOffImage;
    juce::Image onGraphicOnImage;
    float aspectRatio = 0.88f;

private:
    void loadImages();
    void showValueLabel (const juce::Component& control, double value);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditorMain)
};
