#include "SnapSlider.h"

#include "processor/MorvelanteAudioProcessor.h"

#include <BinaryData.h>

#include <cmath>
#include <iomanip>
#include <locale>
#include <sstream>

juce::String formatSignificant (float value, int significantDigits)
{
    if (value == 0.0f)
    {
        if (significantDigits < 2)
            return "0";

        return "0.0" + juce::String::repeatedString ("0", significantDigits - 2);
    }

    const auto decimals = significantDigits - static_cast<int> (std::ceil (std::log10 (std::abs (value))));
    const auto scale = std::pow (10.0, decimals);
    const auto rounded = std::round (static_cast<double> (value) * scale);

    // Fixed notation with a decimal point in every locale: the text goes back through the
    // expression reader, which reads only a point, when the user presses Return on it. The C
    // library's formatting follows the process's locale and writes "-7,50" under a German one.
    std::ostringstream text;
    text.imbue (std::locale::classic());
    text << std::fixed << std::setprecision (juce::jmax (decimals, 0)) << rounded / scale;
    return text.str();
}

namespace juce
{

namespace
{
const char* const acceptedCharacters = "1234567890./*-+";
constexpr int maximumEntryLength = 20;
constexpr int labelRemovalDelayMs = 1000;
constexpr double onStepTolerance = 1.0e-3;   // in steps

const Colour fieldBackground { 0xff140033 };
const Colour fieldText { 0xfff8f8ff };
const Colour labelText { 0xff808080 };
const Colour outOfRangeText { 0xffd3d3d3 };

const WheelFollower& followerFor (const MorvelanteAudioProcessor& processor, int index)
{
    return index == 0 ? processor.pitchFollower : processor.timbreFollower;
}

FollowerRequests& requestsFor (MorvelanteAudioProcessor& processor, int index)
{
    return index == 0 ? processor.pitchRequests : processor.timbreRequests;
}

const char* rangeParameterFor (int index)   { return index == 0 ? "mainRange" : "timbRange"; }
const char* wheelParameterFor (int index)   { return index == 0 ? "mainWheelPar" : "timbWheelPar"; }
} // namespace

SnapSlider::SnapSlider (MorvelanteAudioProcessor* processorToUse)
    : displayFont (Typeface::createSystemTypefaceFor (BinaryData::PlayBold_ttf,
                                                      static_cast<size_t> (BinaryData::PlayBold_ttfSize))),
      processor (processorToUse)
{
}

SnapSlider::~SnapSlider()
{
    entryLabel.reset();
    entryEditor.reset();
}

void SnapSlider::setName (const String& newName)
{
    Slider::setName (newName);

    if (newName == "mainWheelPar")
        wheelIndex = 0;
    else if (newName == "timbWheelPar")
        wheelIndex = 1;
    else
        wheelIndex = -1;
}

double SnapSlider::snapValue (double attemptedValue, DragMode)
{
    const auto steps = snapTo;

    if (! (steps > 0.0) || ModifierKeys::currentModifiers.isShiftDown())
        return attemptedValue;

    // A wheel resting on a step holds it only to float precision (the parameter is a float, and
    // the slider's range and the drag arithmetic add their own rounding), so it may come back a
    // hair inside the step, which truncation would turn into a whole step toward the centre.
    // Within a thousandth of a step, far more than that rounding and far less than a user can
    // move, a value counts as on the step.
    const auto fromCentre = (attemptedValue - 0.5) * steps;
    const auto nearestStep = std::round (fromCentre);
    if (std::abs (fromCentre - nearestStep) <= onStepTolerance)
        return nearestStep / steps + 0.5;

    // Truncation (not rounding) so that a position between two steps falls back toward the centre.
    return static_cast<int32> (fromCentre) / steps + 0.5;
}

void SnapSlider::mouseDown (const MouseEvent& event)
{
    const auto wantsEntry = event.mods.isRightButtonDown() || event.mods.isCtrlDown();

    if (wheelIndex != -1 && wantsEntry && processor != nullptr)
    {
        entryEditor = std::make_unique<TextEditor> (getName());
        addAndMakeVisible (*entryEditor);

        const auto bounds = getLocalBounds();
        const auto x = bounds.getX(), y = bounds.getY(), w = bounds.getWidth(), h = bounds.getHeight();

        entryEditor->setCaretVisible (true);
        entryEditor->setInputRestrictions (maximumEntryLength, acceptedCharacters);
        entryEditor->setJustification (Justification::centred);
        entryEditor->setFont (displayFont.withHeight (28.0f));

        // The sounding value, not the wheel's: in Single mode it includes the held note.
        const auto& follower = followerFor (*processor, wheelIndex);
        const auto sounding = static_cast<float> (follower.range.load())
                              * (static_cast<float> (follower.position.load()) - 0.5f);
        entryEditor->setText (formatSignificant (sounding, 3));

        entryEditor->setIndents (0, 0);
        entryEditor->setColour (TextEditor::backgroundColourId, fieldBackground);
        entryEditor->setColour (TextEditor::textColourId, fieldText);
        entryEditor->setBounds (x + w / 2 - 64, y + h / 2 - 20, 128, 40);
        entryEditor->setWantsKeyboardFocus (true);
        entryEditor->grabKeyboardFocus();
        entryEditor->addListener (this);

        entryLabel = createEntryLabel ("input", "enter value");
        entryLabel->setFont (displayFont.withHeight (20.0f));
        entryLabel->setJustificationType (Justification::centred);
        entryLabel->setBounds (x + w / 2 - 64, y + h / 2 - 50, 128, 20);
        entryLabel->setColour (Label::textColourId, labelText);
        addAndMakeVisible (*entryLabel);

        // A removal still pending from an earlier entry must not take this label.
        stopTimer();
    }

    // A right-button press never starts a drag; a Ctrl press with the left button does.
    if (! event.mods.isRightButtonDown())
        Slider::mouseDown (event);
}

void SnapSlider::textEditorReturnKeyPressed (TextEditor& editor)
{
    String parseError;
    const Expression expression (editor.getText(), parseError);

    if (parseError.isNotEmpty())
        return;

    applyTypedValue (wheelIndex, static_cast<float> (expression.evaluate()));

    // The field goes when the framework reports its focus loss.
    editor.setVisible (false);
    startTimer (labelRemovalDelayMs);
}

void SnapSlider::textEditorEscapeKeyPressed (TextEditor&)
{
    closeEntry();
}

void SnapSlider::textEditorFocusLost (TextEditor&)
{
    closeEntry();
}

void SnapSlider::closeEntry()
{
    entryEditor.reset();
    startTimer (labelRemovalDelayMs);
}

void SnapSlider::timerCallback()
{
    entryLabel.reset();
    stopTimer();
}

void SnapSlider::applyTypedValue (int index, float value)
{
    if (index == -1 || processor == nullptr)
        return;

    auto* rangeValue = processor->valueTreeState.getRawParameterValue (rangeParameterFor (index));
    const auto currentIndex = jlimit (0, 5, static_cast<int> (rangeValue->load()));

    // Never a smaller range than the current one; NaN and infinity fit none.
    for (int k = currentIndex; k <= 5; ++k)
    {
        const auto span = static_cast<float> (semitoneRanges[k]);

        if (! (std::abs (value) <= span / 2.0f))
            continue;

        const auto wheel = jlimit (0.0f, 1.0f, value / span + 0.5f);

        // The range first: its listener rescales the wheel, which the typed value then replaces.
        // The follower lands on the typed value at the audio thread's next block, with the wheel.
        const FollowerRequests::Change change (requestsFor (*processor, index));
        processor->setParameterFromValue (rangeParameterFor (index), static_cast<float> (k));
        processor->setParameterFromValue (wheelParameterFor (index), wheel);
        change.jump (wheel);
        return;
    }

    if (entryLabel != nullptr)
    {
        entryLabel->setColour (Label::textColourId, outOfRangeText);
        entryLabel->setText ("out of range", dontSendNotification);
        entryLabel->repaint();
    }

    startTimer (labelRemovalDelayMs);
}

std::unique_ptr<Label> SnapSlider::createEntryLabel (const String& componentName, const String& text)
{
    return std::make_unique<Label> (componentName, text);
}

} // namespace juce
