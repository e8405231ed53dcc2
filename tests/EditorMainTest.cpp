#include "WindowTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iterator>
#include <vector>

using WindowTestSupport::OpenWindow;

namespace
{
struct ChildRow
{
    juce::Component* component;
    const char* name;
    juce::Rectangle<int> bounds;
    juce::LookAndFeel* lookAndFeel; // nullptr: the framework's default, from the window
};

// The children in stacking order, lowest first, as the panel must hold them.
std::vector<ChildRow> childTable (EditorMain& p)
{
    auto* knob = p.knobLookAndFeel.get();
    auto* panelLook = p.panelLookAndFeel.get();
    return {
        { &p.pitchDial,             "Pitch follower",  { 145, 119, 223, 223 }, nullptr },
        { &p.timbreDial,            "Timbre follower", { 658, 120, 222, 222 }, nullptr },
        { &p.pitchGravityKnob,      "mainGravityPar",  { 85, 422, 77, 77 },    knob },
        { &p.pitchInertiaKnob,      "mainInertiaPar",  { 217, 422, 77, 77 },   knob },
        { &p.pitchSmoothKnob,       "mainSmoothPar",   { 351, 422, 77, 77 },   knob },
        { &p.timbreGravityKnob,     "timbGravityPar",  { 597, 422, 77, 77 },   knob },
        { &p.timbreInertiaKnob,     "timbInertiaPar",  { 729, 422, 77, 77 },   knob },
        { &p.timbreSmoothKnob,      "timbSmoothPar",   { 863, 422, 77, 77 },   knob },
        { p.pitchTickRing.get(),    "",                { 42, 16, 430, 430 },   p.ringLookAndFeel.get() },
        { p.timbreTickRing.get(),   "",                { 554, 16, 430, 430 },  p.ringLookAndFeel.get() },
        { p.timbreWheel.get(),      "timbWheelPar",    { 604, 66, 330, 330 },  p.wheelLookAndFeel.get() },
        { p.mainWheel.get(),        "mainWheelPar",    { 92, 66, 330, 330 },   p.wheelLookAndFeel.get() },
        { &p.mixerKnob,             "mixerPar",        { 447, 504, 47, 47 },   knob },
        { &p.midiButton,            "MIDI",            { 12, 518, 63, 48 },    p.midiLookAndFeel.get() },
        { &p.infoBoxToggle,         "InfoBoxToggle",   { 16, 386, 56, 28 },    panelLook },
        { &p.timbreToggle,          "TimbreTogg",      { 472, 331, 76, 96 },   panelLook },
        { &p.keyboard,              "keyboard",        { 89, 526, 336, 36 },   nullptr },
        { &p.timbreSnapButton,      "timbSnap",        { 928, 22, 74, 50 },    panelLook },
        { &p.pitchSnapButton,       "mainSnap",        { 416, 22, 74, 50 },    panelLook },
        { &p.onGraphicButton,       "",                { 514, 364, 32, 32 },   nullptr },
        { p.inputLed.get(),         "LED_input",       { 462, 462, 16, 16 },   nullptr },
        { p.midiLed.get(),          "LED_MIDI",        { 35, 462, 16, 16 },    nullptr },
        { p.timbreRangeBox.get(),   "timbreRange",     { 536, 22, 74, 50 },    panelLook },
        { p.pitchRangeBox.get(),    "mainRange",       { 24, 22, 74, 50 },     panelLook },
    };
}

struct SnapState
{
    double wheel, ring;
};

SnapState pitchSnap (const OpenWindow& w)
{
    return { w.panel().mainWheel->snapTo, w.panel().pitchTickRing->snapTo };
}

SnapState timbreSnap (const OpenWindow& w)
{
    return { w.panel().timbreWheel->snapTo, w.panel().timbreTickRing->snapTo };
}

void expectSnap (const SnapState& actual, const SnapState& expected, const std::string& context)
{
    EXPECT_EQ (actual.wheel, expected.wheel) << context << ": wheel";
    EXPECT_EQ (actual.ring, expected.ring) << context << ": tick ring";
}

// One block of silence through the processor, as the host's audio thread would process it next.
void processABlock (MorvelanteAudioProcessor& processor)
{
    juce::AudioBuffer<float> block (2, 64);
    block.clear();
    juce::MidiBuffer midi;
    processor.processBlock (block, midi);
}

// A click on a button as the framework delivers it: the button flips its own state (when it is
// made to) and tells its listeners.
void click (juce::Button& button)
{
    button.triggerClick();
    EXPECT_TRUE (WindowTestSupport::deliverPostedMessages()) << "the click posted to " << button.getName() << " never arrived";
}
} // namespace

TEST (EditorMain, ChildrenNamesBoundsStackingAndLooks)
{
    OpenWindow window;
    auto& panel = window.panel();
    const auto table = childTable (panel);

    ASSERT_EQ (panel.getNumChildComponents(), static_cast<int> (table.size()) + 1);
    for (size_t i = 0; i < table.size(); ++i)
    {
        const auto& row = table[i];
        auto* child = panel.getChildComponent (static_cast<int> (i));
        EXPECT_EQ (child, row.component) << "stacking place " << i << ", expected " << row.name;
        EXPECT_EQ (row.component->getName(), row.name) << i;
        EXPECT_EQ (row.component->getBounds(), row.bounds) << row.name;
        EXPECT_TRUE (row.component->isVisible()) << row.name;

        auto* expectedLook = row.lookAndFeel != nullptr ? row.lookAndFeel : &panel.getLookAndFeel();
        EXPECT_EQ (&row.component->getLookAndFeel(), expectedLook) << row.name;
    }

    // The value label lies on top of everything.
    EXPECT_EQ (panel.getChildComponent (static_cast<int> (table.size())), &panel.valueLabel);
    EXPECT_EQ (panel.valueLabel.getName(), "");

    // What never takes the mouse: presses go through to what lies beneath.
    for (juce::Component* c : { static_cast<juce::Component*> (panel.pitchTickRing.get()),
                                static_cast<juce::Component*> (panel.timbreTickRing.get()),
                                static_cast<juce::Component*> (&panel.valueLabel),
                                static_cast<juce::Component*> (&panel.onGraphicButton) })
    {
        bool self = true, children = true;
        c->getInterceptsMouseClicks (self, children);
        EXPECT_FALSE (self);
        EXPECT_FALSE (children);
    }

    // A press inside a follower dial goes to the wheel above it; inside a tick ring but off the
    // wheel to the panel itself. With the pitch half only, the timbre toggle is cut at x 512.
    EXPECT_EQ (panel.getComponentAt (256, 230), panel.mainWheel.get());
    EXPECT_EQ (panel.getComponentAt (60, 230), &panel);
    EXPECT_EQ (panel.getComponentAt (490, 380), &panel.timbreToggle);
    EXPECT_EQ (panel.getComponentAt (530, 380), nullptr);

    window.setNormalised ("toggleSize", 1.0f);
    window.tick();
    EXPECT_EQ (panel.getComponentAt (768, 230), panel.timbreWheel.get());
    EXPECT_EQ (panel.getComponentAt (530, 380), &panel.timbreToggle) << "the lamp takes no presses";
    EXPECT_EQ (panel.getComponentAt (1000, 200), &panel);

    for (const auto* box : { panel.pitchRangeBox.get(), panel.timbreRangeBox.get() })
    {
        ASSERT_EQ (box->getNumItems(), 6);
        const char* texts[] = { "2", "4", "6", "12", "24", "48" };
        for (int i = 0; i < 6; ++i)
        {
            EXPECT_EQ (box->getItemText (i), texts[i]);
            EXPECT_EQ (box->getItemId (i), i + 1);
        }
        EXPECT_EQ (box->getJustificationType(), juce::Justification::centred);
        EXPECT_EQ (box->owner, &panel);
    }

    EXPECT_EQ (panel.attachments.size(), 15);

    // One forwarder each for the range boxes and snap buttons, in that order.
    ASSERT_EQ (panel.mouseForwarders.size(), 4);
    for (auto* forwarder : panel.mouseForwarders)
        EXPECT_EQ (forwarder->owner, &panel);

    // The dials turn between their wheels' angles.
    EXPECT_EQ (panel.pitchDial.rotaryParameters.startAngleRadians, panel.mainWheel->getRotaryParameters().startAngleRadians);
    EXPECT_EQ (panel.pitchDial.rotaryParameters.endAngleRadians, panel.mainWheel->getRotaryParameters().endAngleRadians);
    EXPECT_EQ (panel.timbreDial.rotaryParameters.endAngleRadians, panel.timbreWheel->getRotaryParameters().endAngleRadians);
    EXPECT_EQ (panel.mainWheel->getWheelIndex(), 0);
    EXPECT_EQ (panel.timbreWheel->getWheelIndex(), 1);
    EXPECT_EQ (panel.pitchTickRing->getWheelIndex(), -1);
}

TEST (EditorMain, NewInstanceDefaults)
{
    OpenWindow window;
    auto& panel = window.panel();

    for (const auto* box : { panel.pitchRangeBox.get(), panel.timbreRangeBox.get() })
    {
        EXPECT_EQ (box->getText(), "12");
        EXPECT_EQ (box->getSelectedId(), 4);
    }

    for (const auto* button : { &panel.pitchSnapButton, &panel.timbreSnapButton })
    {
        EXPECT_TRUE (button->getToggleState());
        EXPECT_EQ (button->getButtonText(), "On");
    }

    EXPECT_TRUE (panel.midiButton.getToggleState());
    EXPECT_EQ (panel.midiButton.getButtonText(), "Single");
    EXPECT_FALSE (panel.timbreToggle.getToggleState());
    EXPECT_EQ (panel.timbreToggle.getButtonText(), "");
    EXPECT_FALSE (panel.infoBoxToggle.getToggleState());
    EXPECT_EQ (panel.infoBoxToggle.getButtonText(), "Off");
    EXPECT_EQ (panel.infoBox.getComponent(), nullptr);

    expectSnap (pitchSnap (window), { 12.0, 12.0 }, "pitch");
    EXPECT_EQ (panel.timbreWheel->snapTo, 12.0);
    EXPECT_EQ (panel.timbreTickRing->snapTo, 12.0);
    EXPECT_EQ (panel.pitchRangeSemitones, 12.0);
    EXPECT_EQ (panel.timbreRangeSemitones, 12.0);

    // Opening the window changes nothing in the sound: no fade-in.
    EXPECT_TRUE (window.processor.singleMode.load());
    EXPECT_EQ (window.processor.fadeGain.load(), 1.0f);

    // The panel asked for a size fit, and its knobs show the restored values.
    EXPECT_TRUE (window.processor.sizeChanged.load());
    EXPECT_TRUE (panel.isTimerRunning());
    EXPECT_EQ (panel.getTimerInterval(), 60);
    EXPECT_DOUBLE_EQ (panel.pitchGravityKnob.getValue(), 0.5);
    EXPECT_DOUBLE_EQ (panel.mixerKnob.getValue(), 1.0);
    EXPECT_DOUBLE_EQ (panel.mainWheel->getValue(), 0.5);

    // The last knob the attachments moved was the mixer, before it had its bounds: the label
    // holds its value above the panel's origin, outside the panel, until the countdown ends.
    EXPECT_TRUE (panel.valueLabel.isVisible());
    EXPECT_EQ (panel.valueLabel.getText(), "1.00");
    EXPECT_EQ (panel.valueLabel.getBounds(), juce::Rectangle<int> (-16, -20, 32, 16));
    EXPECT_EQ (panel.valueLabelCountdown, 25);
    window.tick (25);
    EXPECT_FALSE (panel.valueLabel.isVisible());

    // The lamp lies in the clipped-away timbre half.
    EXPECT_GE (panel.onGraphicButton.getX(), panel.getWidth());
}

TEST (EditorMain, OpensWithTheSavedRangesSnapAndMode)
{
    const auto state = WindowTestSupport::savedState ([] (MorvelanteAudioProcessor& p)
    {
        p.setParameterFromValue ("mainRange", 0.0f);
        p.setParameterFromValue ("mainSnap", 0.0f);
        p.setParameterFromValue ("timbRange", 5.0f);
        p.setParameterFromValue ("midiOptions", 0.0f);
    });

    OpenWindow window (44100.0, [&state] (MorvelanteAudioProcessor& p)
    {
        p.fadeGain = 0.7f;
        p.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    });
    auto& panel = window.panel();

    EXPECT_EQ (panel.pitchRangeBox->getText(), "2");
    EXPECT_EQ (panel.pitchSnapButton.getButtonText(), "Off");
    expectSnap (pitchSnap (window), { 0.0, 2.0 }, "pitch range 2, snap off");

    EXPECT_EQ (panel.timbreRangeBox->getText(), "48");
    EXPECT_EQ (panel.timbreWheel->snapTo, 48.0);
    EXPECT_EQ (panel.timbreTickRing->snapTo, 48.0);

    EXPECT_EQ (panel.midiButton.getButtonText(), "Multi");
    EXPECT_FALSE (panel.midiButton.getToggleState());
    EXPECT_EQ (window.processor.fadeGain.load(), 0.7f) << "the window leaves the fade alone";
}

TEST (EditorMain, PitchSnapAndRangeSetSnapSteps)
{
    OpenWindow window;
    auto& panel = window.panel();

    // Each step is one user action; the expected wheel and ring steps follow it. A host's change
    // shows at the panel's next tick.
    const struct { const char* action; std::function<void()> act; SnapState expected; } steps[] = {
        { "start",              [] {},                                                    { 12, 12 } },
        { "snap off",           [&] { click (panel.pitchSnapButton); },                   { 0, 12 } },
        { "48 picked",          [&] { panel.pitchRangeBox->setSelectedId (6, juce::sendNotificationSync); },          { 0, 48 } },
        { "snap on",            [&] { click (panel.pitchSnapButton); },                   { 48, 48 } },
        { "4 picked",           [&] { panel.pitchRangeBox->setSelectedId (2, juce::sendNotificationSync); },          { 4, 4 } },
        { "host: range 12",     [&] { window.processor.setParameterFromValue ("mainRange", 3.0f); window.tick(); }, { 12, 12 } },
        { "host: snap off",     [&] { window.setNormalised ("mainSnap", 0.0f); },         { 0, 12 } },
        { "host: range 1",      [&] { window.processor.setParameterFromValue ("mainRange", 1.0f); window.tick(); }, { 0, 4 } },
        { "host: snap on",      [&] { window.setNormalised ("mainSnap", 1.0f); },         { 4, 4 } },
        { "host: range 2.7",    [&] { window.processor.setParameterFromValue ("mainRange", 2.7f); window.tick(); }, { 6, 6 } },
        { "host: snap 0.3",     [&] { window.setNormalised ("mainSnap", 0.3f); },         { 6, 6 } },
    };

    for (const auto& step : steps)
    {
        step.act();
        expectSnap (pitchSnap (window), step.expected, step.action);
        EXPECT_EQ (panel.pitchSnapButton.getButtonText(), step.expected.wheel > 0.0 ? "On" : "Off") << step.action;
        EXPECT_EQ (panel.pitchRangeSemitones, step.expected.ring) << step.action;
    }

    // Nothing selected (as no range parameter can leave it) counts as the first range.
    panel.pitchRangeBox->setSelectedId (0, juce::dontSendNotification);
    panel.comboBoxChanged (panel.pitchRangeBox.get());
    expectSnap (pitchSnap (window), { 2, 2 }, "nothing selected");
}

TEST (EditorMain, TimbreSnapAndRangeNeverTouchPitchBend)
{
    OpenWindow window;
    auto& panel = window.panel();
    window.processor.pitchBendSteps = 7.0;

    const struct { const char* action; std::function<void()> act; double wheel, ring; } steps[] = {
        { "snap off",  [&] { click (panel.timbreSnapButton); },               0, 12 },
        { "24 picked", [&] { panel.timbreRangeBox->setSelectedId (5, juce::sendNotificationSync); },      0, 24 },
        { "snap on",   [&] { click (panel.timbreSnapButton); },               24, 24 },
        { "2 picked",  [&] { panel.timbreRangeBox->setSelectedId (1, juce::sendNotificationSync); },      2, 2 },
    };

    for (const auto& step : steps)
    {
        step.act();
        expectSnap (timbreSnap (window), { step.wheel, step.ring }, step.action);
        EXPECT_EQ (window.processor.pitchBendSteps.load(), 7.0) << step.action;
        EXPECT_EQ (panel.timbreSnapButton.getButtonText(), step.wheel > 0.0 ? "On" : "Off") << step.action;
        EXPECT_EQ (panel.timbreRangeSemitones, step.ring) << step.action;
    }

    // The pitch side is untouched.
    EXPECT_EQ (panel.mainWheel->snapTo, 12.0);
    EXPECT_EQ (panel.pitchTickRing->snapTo, 12.0);
}

// The button sets the MIDI type; the processor takes it up in its next block (and fades in on a
// switch to Single), the window writes nothing into the processor itself.
TEST (EditorMain, MidiButtonSetsTheMidiType)
{
    OpenWindow window;
    auto& panel = window.panel();
    auto& processor = window.processor;

    processor.fadeGain = 0.6f;
    click (panel.midiButton);
    EXPECT_EQ (panel.midiButton.getButtonText(), "Multi");
    EXPECT_EQ (window.raw ("midiOptions"), 0.0f);
    EXPECT_TRUE (processor.singleMode.load()) << "the window switched the mode itself";
    processABlock (processor);
    EXPECT_FALSE (processor.singleMode.load());

    click (panel.midiButton);
    EXPECT_EQ (panel.midiButton.getButtonText(), "Single");
    EXPECT_EQ (window.raw ("midiOptions"), 1.0f);
    EXPECT_FALSE (processor.singleMode.load()) << "the window switched the mode itself";
    processABlock (processor);
    EXPECT_TRUE (processor.singleMode.load());
    EXPECT_LT (processor.fadeGain.load(), 0.1f) << "the switch to Single did not fade in";

    // The host's changes show on the open window, an on/off value counting as on when non-zero.
    const struct { float value; const char* text; } hostChanges[] = { { 0.0f, "Multi" }, { 0.3f, "Single" }, { 0.0f, "Multi" }, { 1.0f, "Single" } };
    for (const auto& change : hostChanges)
    {
        window.setNormalised ("midiOptions", change.value);
        EXPECT_EQ (panel.midiButton.getButtonText(), change.text) << change.value;
        EXPECT_EQ (panel.midiButton.getToggleState(), change.value != 0.0f) << change.value;
    }
}

// A host's change reaches the controls on the panel's timer, within one tick, and never before:
// no control of the window runs inside the host's call.
TEST (EditorMain, ControlsFollowAHostsChangesAtTheNextTick)
{
    OpenWindow window;
    auto& panel = window.panel();
    auto& processor = window.processor;
    window.tick (25);

    const auto hostSets = [&] (const char* id, float value) { processor.valueTreeState.getParameter (id)->setValueNotifyingHost (value); };
    hostSets ("mainGravityPar", 0.25f);
    hostSets ("toggleSize", 0.3f);
    hostSets ("timbRange", 0.2f);
    hostSets ("mainWheelPar", 0.75f);
    EXPECT_DOUBLE_EQ (panel.pitchGravityKnob.getValue(), 0.5);
    EXPECT_FALSE (panel.timbreToggle.getToggleState());
    EXPECT_EQ (panel.timbreRangeBox->getText(), "12");
    EXPECT_DOUBLE_EQ (panel.mainWheel->getValue(), 0.5);

    window.tick();
    EXPECT_DOUBLE_EQ (panel.pitchGravityKnob.getValue(), 0.25);
    EXPECT_TRUE (panel.timbreToggle.getToggleState()) << "a toggle at 0.3 is on, as the processor reads it";
    EXPECT_EQ (panel.timbreRangeBox->getText(), "4");
    EXPECT_DOUBLE_EQ (panel.mainWheel->getValue(), 0.75);
    EXPECT_EQ (panel.valueLabel.getText(), "0.25") << "a knob the host moves shows its value";
}

// A knob sets its parameter; the processor works the coefficient out from it in its next block.
TEST (EditorMain, KnobsSetTheFollowerCoefficientsThroughTheirParameters)
{
    // At 48 kHz the rate factor is the float 0.91875, which every coefficient scales with.
    OpenWindow window (48000.0);
    auto& panel = window.panel();
    auto& pitch = window.processor.pitchFollower;
    auto& timbre = window.processor.timbreFollower;
    const double r = 0.918749988079071;
    ASSERT_EQ (pitch.rateFactor.load(), r);

    using Field = RelaxedAtomic<double> WheelFollower::*;
    const struct { const char* name; juce::Slider& knob; WheelFollower& follower; Field field; double value, expected; } cases[] = {
        { "pitch gravity 1",     panel.pitchGravityKnob,  pitch,  &WheelFollower::gravityStep,  1.0, 0.004 * r },
        { "pitch gravity 0",     panel.pitchGravityKnob,  pitch,  &WheelFollower::gravityStep,  0.0, 8e-6 * r },
        { "pitch gravity 0.5",   panel.pitchGravityKnob,  pitch,  &WheelFollower::gravityStep,  0.5, 0.004 * r * 0.03325 },
        { "pitch inertia 0",     panel.pitchInertiaKnob,  pitch,  &WheelFollower::inertiaStep,  0.0, 5e-10 * r },
        { "pitch inertia 1",     panel.pitchInertiaKnob,  pitch,  &WheelFollower::inertiaStep,  1.0, 1.05e-8 * r },
        { "pitch smooth 1",      panel.pitchSmoothKnob,   pitch,  &WheelFollower::slewStep,     1.0, 8.1e-7 * r },
        { "pitch smooth 0",      panel.pitchSmoothKnob,   pitch,  &WheelFollower::slewStep,     0.0, 0.0016 * r },
        { "timbre gravity 1",    panel.timbreGravityKnob, timbre, &WheelFollower::gravityStep,  1.0, 0.004 * r },
        { "timbre inertia 1",    panel.timbreInertiaKnob, timbre, &WheelFollower::inertiaStep,  1.0, 1.05e-8 * r },
        { "timbre smooth 1",     panel.timbreSmoothKnob,  timbre, &WheelFollower::slewStep,     1.0, 8.1e-7 * r },
    };

    for (const auto& c : cases)
    {
        auto& other = &c.follower == &pitch ? timbre : pitch;
        const auto otherBefore = (other.*c.field).load();
        const auto positionBefore = c.follower.position.load();

        c.knob.setValue (c.value, juce::sendNotificationSync);
        EXPECT_EQ (window.raw (c.knob.getName().toRawUTF8()), static_cast<float> (c.value)) << c.name;
        processABlock (window.processor);
        EXPECT_NEAR ((c.follower.*c.field).load(), c.expected, std::abs (c.expected) * 1e-12) << c.name;
        EXPECT_EQ ((other.*c.field).load(), otherBefore) << c.name << ": the other follower";
        EXPECT_EQ (c.follower.position.load(), positionBefore) << c.name << ": no jump";

        // The value label shows the knob's value above it.
        EXPECT_TRUE (panel.valueLabel.isVisible()) << c.name;
        EXPECT_EQ (panel.valueLabel.getText(), juce::String (c.value, 2)) << c.name;
        EXPECT_EQ (panel.valueLabel.getBounds().getCentre(),
                   juce::Point<int> (c.knob.getX() + c.knob.getWidth() / 2, c.knob.getY() - 12)) << c.name;
    }

    // A host change of a knob parameter reaches the follower, with the knob showing it.
    window.setNormalised ("timbGravityPar", 1.0f);
    window.setNormalised ("timbGravityPar", 0.0f);
    EXPECT_DOUBLE_EQ (panel.timbreGravityKnob.getValue(), 0.0);
    processABlock (window.processor);
    EXPECT_NEAR (timbre.gravityStep.load(), 8e-6 * r, 8e-6 * r * 1e-12);

    // The mixer shows its value but writes no coefficient; a wheel does neither.
    panel.valueLabel.setVisible (false);
    panel.mainWheel->setValue (0.75, juce::sendNotificationSync);
    EXPECT_FALSE (panel.valueLabel.isVisible());
    panel.mixerKnob.setValue (0.25, juce::sendNotificationSync);
    EXPECT_EQ (panel.valueLabel.getText(), "0.25");
}

TEST (EditorMain, ValueLabelFollowsTheMouseOntoKnobs)
{
    OpenWindow window;
    window.showOnDesktop();
    window.tick (25);
    auto& panel = window.panel();
    ASSERT_FALSE (panel.valueLabel.isVisible());

    const juce::Point<int> barePanel { 8, 8 };
    const juce::Point<int> gravityKnob { 123, 460 };

    window.moveMouseTo (barePanel);
    window.moveMouseTo (gravityKnob);
    ASSERT_TRUE (panel.valueLabel.isVisible());
    EXPECT_EQ (panel.valueLabel.getText(), "0.50");
    EXPECT_EQ (panel.valueLabel.getBounds(), juce::Rectangle<int> (123 - 16, 422 - 12 - 8, 32, 16));
    EXPECT_EQ (panel.valueLabelCountdown, 25);

    window.tick (24);
    EXPECT_TRUE (panel.valueLabel.isVisible());
    window.tick();
    EXPECT_FALSE (panel.valueLabel.isVisible());
    EXPECT_EQ (panel.valueLabelCountdown, 0);
    window.tick();
    EXPECT_FALSE (panel.valueLabel.isVisible());

    // Controls without a value of their own to show: no label, in both halves. The mouse goes by
    // way of the bare panel each time, as the panel only hears of moves over itself and its
    // forwarders.
    window.setNormalised ("toggleSize", 1.0f);
    window.tick();
    ASSERT_EQ (panel.getWidth(), 1024) << "the timbre half is not shown";
    const struct { const char* name; juce::Point<int> at; } silent[] = {
        { "pitch wheel", { 257, 231 } }, { "range box", { 61, 47 } },  { "snap button", { 453, 47 } },
        { "MIDI button", { 43, 542 } },  { "timbre toggle", { 490, 379 } }, { "keyboard", { 257, 544 } },
        { "input LED", { 470, 470 } },   { "MIDI LED", { 43, 470 } },   { "help toggle", { 44, 400 } },
        { "timbre wheel", { 769, 231 } }, { "timbre snap button", { 965, 47 } },
    };

    for (const auto& control : silent)
    {
        window.moveMouseTo (barePanel);
        window.moveMouseTo (control.at);
        EXPECT_FALSE (panel.valueLabel.isVisible()) << control.name;
        EXPECT_EQ (panel.valueLabelCountdown, 0) << control.name;
    }

    // The mixer and a timbre knob do show theirs.
    const struct { const char* name; juce::Point<int> at; const char* text; } shown[] = {
        { "mixer", { 470, 527 }, "1.00" }, { "timbre gravity knob", { 635, 460 }, "0.50" },
    };
    for (const auto& control : shown)
    {
        window.moveMouseTo (barePanel);
        window.moveMouseTo (control.at);
        EXPECT_TRUE (panel.valueLabel.isVisible()) << control.name;
        EXPECT_EQ (panel.valueLabel.getText(), control.text) << control.name;
    }
}

// The five toggle buttons, clicked with the mouse in the window on the desktop: each click flips
// the button, its text, its parameter and what it does.
TEST (EditorMain, ToggleButtonsTakeRealClicks)
{
    OpenWindow window;
    window.showOnDesktop();
    auto& panel = window.panel();
    auto& processor = window.processor;

    struct Row
    {
        const char* name;
        juce::Button& button;
        juce::Point<int> at;
        const char* parameter;   // nullptr: none
        const char* onText;
        const char* offText;
        std::function<bool()> doesItsJob;
    };
    // In click order; the timbre half first, so that the timbre snap button is shown.
    const Row rows[] = {
        { "TimbreTogg",    panel.timbreToggle,     { 490, 379 }, "toggleSize",  "",       "",
          [&] { return panel.getWidth() == 1024 && window.editor->getWidth() == 907; } },
        { "mainSnap",      panel.pitchSnapButton,  { 453, 47 },  "mainSnap",    "On",     "Off",
          [&] { processABlock (processor); return panel.mainWheel->snapTo == 12.0 && processor.pitchBendSteps.load() == 12.0; } },
        { "timbSnap",      panel.timbreSnapButton, { 965, 47 },  "timbSnap",    "On",     "Off",
          [&] { return panel.timbreWheel->snapTo == 12.0; } },
        { "MIDI",          panel.midiButton,       { 43, 542 },  "midiOptions", "Single", "Multi",
          [&] { processABlock (processor); return processor.singleMode.load(); } },
        { "InfoBoxToggle", panel.infoBoxToggle,    { 44, 400 },  nullptr,       "On",     "Off",
          [&] { return panel.infoBox != nullptr && panel.infoBox->isVisible(); } },
    };

    const auto expectRow = [&] (const Row& row, bool on, const std::string& when)
    {
        window.tick();
        const auto context = std::string (row.name) + ", " + when;
        EXPECT_EQ (row.button.getToggleState(), on) << context;
        EXPECT_EQ (row.button.getButtonText(), juce::String (on ? row.onText : row.offText)) << context;
        if (row.parameter != nullptr)
        {
            EXPECT_EQ (window.raw (row.parameter), on ? 1.0f : 0.0f) << context;
        }
        EXPECT_EQ (row.doesItsJob(), on) << context;
    };

    // Every button but the timbre toggle and the help toggle starts on.
    std::vector<bool> initial;
    for (const auto& row : rows)
    {
        initial.push_back (row.button.getToggleState());
        expectRow (row, initial.back(), "before");
    }
    EXPECT_EQ (initial, (std::vector<bool> { false, true, true, true, false }));

    for (size_t i = 0; i < std::size (rows); ++i)
    {
        window.clickAt (rows[i].at);
        expectRow (rows[i], ! initial[i], "first click");
    }

    // Back again, the last first: the timbre snap button goes with the timbre half.
    for (size_t i = std::size (rows); i-- > 0;)
    {
        window.clickAt (rows[i].at);
        expectRow (rows[i], initial[i], "second click");
    }
}

TEST (EditorMain, LampBlinksWhileTheTimbreHalfIsShown)
{
    OpenWindow window;
    auto& panel = window.panel();
    auto& lamp = panel.onGraphicButton;

    window.setNormalised ("toggleSize", 1.0f);
    EXPECT_EQ (panel.blinkCounter, 0);

    std::vector<bool> lit;
    for (int tick = 0; tick <= 256; ++tick)
    {
        window.tick();
        lit.push_back (lamp.getToggleState());
    }

    const auto expectLit = [&lit] (int first, int last, bool on)
    {
        for (int tick = first; tick <= last; ++tick)
            EXPECT_EQ (lit[static_cast<size_t> (tick)], on) << "tick " << tick;
    };

    // Four off, four on through the first 32 ticks; then long stretches on.
    for (int group = 0; group < 8; ++group)
        expectLit (group * 4, group * 4 + 3, group % 2 == 1);
    expectLit (32, 63, true);
    expectLit (64, 67, false);
    expectLit (68, 71, true);
    expectLit (96, 127, true);
    expectLit (128, 255, true);
    expectLit (256, 256, false);
    EXPECT_EQ (panel.blinkCounter, 257);

    // Halfway through a lit stretch the timbre half goes: lamp and count stand still.
    window.tick (40);
    ASSERT_TRUE (lamp.getToggleState());
    window.setNormalised ("toggleSize", 0.0f);
    window.tick (30);
    EXPECT_TRUE (lamp.getToggleState());
    EXPECT_EQ (panel.blinkCounter, 0) << "the toggle's notification restarts the count";

    // Shown again: the pattern starts from its first tick.
    window.setNormalised ("toggleSize", 1.0f);
    window.tick();
    EXPECT_FALSE (lamp.getToggleState());
    EXPECT_EQ (panel.blinkCounter, 1);
}

// Records the areas of the panel asked to repaint (the framework tells a component's cached image
// of every repaint of it or of a child). The window is not on the desktop: nothing paints.
struct RepaintRecorder final : juce::CachedComponentImage
{
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { areas.add ({ 0, 0, 1024, 578 }); return true; }
    bool invalidate (const juce::Rectangle<int>& area) override { areas.add (area); return true; }
    void releaseResources() override {}

    juce::Array<juce::Rectangle<int>> areas;
};

TEST (EditorMain, TimerRepaintsTheKeyboardOnRequest)
{
    OpenWindow window;
    auto& panel = window.panel();
    auto* recorder = new RepaintRecorder();
    panel.setCachedComponentImage (recorder);   // the panel owns it
    window.tick();                              // the first tick fits the window to its layout

    // No request, no repaint.
    recorder->areas.clear();
    window.tick();
    EXPECT_TRUE (recorder->areas.isEmpty());

    // A request repaints the keyboard's area, and only that, once.
    window.processor.repaintRequested = true;
    window.tick();
    EXPECT_FALSE (window.processor.repaintRequested.load());
    ASSERT_EQ (recorder->areas.size(), 1);
    EXPECT_EQ (recorder->areas.getFirst().toString(), "89 526 336 36") << "the keyboard's bounds";

    recorder->areas.clear();
    window.tick();
    EXPECT_TRUE (recorder->areas.isEmpty());
}
