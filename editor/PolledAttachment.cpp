/*
 * Each constructor sets one of the three control pointers, shows the parameter's value once, and
 * then listens to the control. A user change goes from the listener callback to sendFromControl,
 * which sets the parameter inside a gesture and calls followParameter to show what the parameter
 * kept. The other way round, values arrive only when followParameter is polled. The showing flag
 * stops a value set from the parameter from being sent back, and a slider drag keeps one gesture
 * open between its start and end callbacks.
 */
#include "PolledAttachment.h"

PolledAttachment::PolledAttachment (juce::RangedAudioParameter& parameterToUse, juce::Slider& sliderToUse)
    : parameter (parameterToUse), slider (&sliderToUse)
{
    // The slider works in the parameter's own float range, so that every value it takes is one
    // the parameter can hold.
    const auto range = parameter.getNormalisableRange();
    // Copies the parameter's range with new ends, so the slider converts, skews and snaps with the
    // parameter's own float rules.
    const auto within = [range] (double start, double end)
    {
        auto r = range;
        r.start = static_cast<float> (start);
        r.end = static_cast<float> (end);
        return r;
    };
    juce::NormalisableRange<double> sliderRange {
        static_cast<double> (range.start), static_cast<double> (range.end),
        [within] (double start, double end, double normalised)
        { return static_cast<double> (within (start, end).convertFrom0to1 (static_cast<float> (normalised))); },
        [within] (double start, double end, double value)
        { return static_cast<double> (within (start, end).convertTo0to1 (static_cast<float> (value))); },
        [within] (double start, double end, double value)
        { return static_cast<double> (within (start, end).snapToLegalValue (static_cast<float> (value))); }
    };
    sliderRange.interval = static_cast<double> (range.interval);
    sliderRange.skew = static_cast<double> (range.skew);
    sliderRange.symmetricSkew = range.symmetricSkew;
    slider->setNormalisableRange (sliderRange);
    // Typing and display go through the parameter's own text, so the slider reads and shows what
    // the host does.
    slider->valueFromTextFunction = [&p = parameter] (const juce::String& text)
    {
        return static_cast<double> (p.convertFrom0to1 (p.getValueForText (text)));
    };
    slider->textFromValueFunction = [&p = parameter] (double value)
    {
        return p.getText (p.convertTo0to1 (static_cast<float> (value)), 0);
    };
    // A double-click returns the slider to the parameter's default, converted from 0..1 to the
    // plain range.
    slider->setDoubleClickReturnValue (true, parameter.convertFrom0to1 (parameter.getDefaultValue()));

    // The value is shown before the listener is added, so it does not come back as a change.
    followParameter();
    slider->addListener (this);
}

PolledAttachment::PolledAttachment (juce::RangedAudioParameter& parameterToUse, juce::Button& buttonToUse)
    : parameter (parameterToUse), button (&buttonToUse)
{
    followParameter();
    button->addListener (this);
}

PolledAttachment::PolledAttachment (juce::RangedAudioParameter& parameterToUse, juce::ComboBox& comboBoxToUse)
    : parameter (parameterToUse), comboBox (&comboBoxToUse)
{
    followParameter();
    comboBox->addListener (this);
}

PolledAttachment::~PolledAttachment()
{
    if (slider != nullptr)
    {
        slider->removeListener (this);
        // A slider destroyed mid-drag would otherwise leave the host's gesture open.
        if (dragging)
            parameter.endChangeGesture();
    }
    if (button != nullptr)
        button->removeListener (this);
    if (comboBox != nullptr)
        comboBox->removeListener (this);
}

void PolledAttachment::followParameter()
{
    const auto value = parameter.getValue();
    // shownValue starts at -1, which no normalised value equals, so the first call always shows.
    if (value == shownValue)
        return;

    shownValue = value;
    // Synchronous notifications inside show call this object's own listeners; the flag makes them
    // skip sending, and it is restored when the scope ends.
    const juce::ScopedValueSetter<bool> fromParameter (showing, true);
    show (parameter.convertFrom0to1 (value));
}

void PolledAttachment::show (float value)
{
    if (slider != nullptr)
    {
        slider->setValue (static_cast<double> (value), juce::sendNotificationSync);
    }
    else if (button != nullptr)
    {
        // For example, 0.5 turns the button on.
        button->setToggleState (value != 0.0f, juce::sendNotificationSync);
    }
    else if (comboBox != nullptr)
    {
        // The value is truncated and clamped to the items, for example 2.7 gives index 2. Skipping
        // an unchanged index avoids a needless change notification.
        const auto index = juce::jlimit (0, comboBox->getNumItems() - 1, static_cast<int> (value));
        if (index != comboBox->getSelectedItemIndex())
            comboBox->setSelectedItemIndex (index, juce::sendNotificationSync);
    }
}

void PolledAttachment::sendFromControl (float value)
{
    const auto normalised = parameter.convertTo0to1 (value);
    // A control value that maps to what the parameter already holds sends nothing.
    if (parameter.getValue() != normalised)
    {
        if (dragging)
        {
            // The gesture is already open from sliderDragStarted.
            parameter.setValueNotifyingHost (normalised);
        }
        else
        {
            // Clicks, box picks and typed values each make a gesture of their own.
            parameter.beginChangeGesture();
            parameter.setValueNotifyingHost (normalised);
            parameter.endChangeGesture();
        }
    }

    // The control shows what the parameter took (a float, and within its range).
    followParameter();
}

void PolledAttachment::sliderValueChanged (juce::Slider*)
{
    if (! showing)
        sendFromControl (static_cast<float> (slider->getValue()));
}

void PolledAttachment::sliderDragStarted (juce::Slider*)
{
    // The gesture opens on press, and every value sent during the drag falls inside it.
    dragging = true;
    parameter.beginChangeGesture();
}

void PolledAttachment::sliderDragEnded (juce::Slider*)
{
    dragging = false;
    parameter.endChangeGesture();
}

void PolledAttachment::buttonClicked (juce::Button*)
{
    if (! showing)
        sendFromControl (button->getToggleState() ? 1.0f : 0.0f);
}

void PolledAttachment::comboBoxChanged (juce::ComboBox*)
{
    // The item index is the plain value; for example, the third item sends 2.
    if (! showing)
        sendFromControl (static_cast<float> (comboBox->getSelectedItemIndex()));
}
