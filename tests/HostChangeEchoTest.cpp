#include "HostCallRecorder.h"
#include "WindowTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <thread>

using WindowTestSupport::OpenWindow;

namespace
{
// A host's change of a parameter as the framework's format wrappers deliver it, on the host's own
// thread: the value set, then the parameter's listeners told.
void hostSets (juce::RangedAudioParameter& parameter, float normalised)
{
    std::thread host ([&parameter, normalised]
    {
        parameter.setValue (normalised);
        parameter.sendValueChangedMessageToListeners (normalised);
    });
    host.join();
}

// Runs the message loop through a number of ticks of the panel's own timer, each seen as the
// keyboard repaint the tick makes when the processor asks for one.
::testing::AssertionResult runTicks (OpenWindow& window, int count)
{
    for (int tick = 0; tick < count; ++tick)
    {
        window.processor.repaintRequested = true;
        if (! WindowTestSupport::runMessageLoopUntil ([&] { return ! window.processor.repaintRequested.load(); }))
            return ::testing::AssertionFailure() << "the panel's timer never ticked";
    }
    return ::testing::AssertionSuccess();
}

std::string exactly (double value)
{
    char text[32] {};
    std::snprintf (text, sizeof (text), "%.9g", value);
    return text;
}

std::string onOff (bool on)
{
    return on ? "on" : "off";
}
} // namespace

// With the window open and its timer running, a host sets values from its own thread that lie
// between what the controls can take: a fractional range, on/off values between 0 and 1, knob and
// wheel values off any step. The window shows each as the processor hears it (a range by its
// truncated index, an on/off value as on when it is not 0) and sends nothing back: no value and
// no gesture, which a host would record as the user's edit.
TEST (HostChanges, TheOpenWindowShowsInBetweenValuesAndSendsNothingBack)
{
    OpenWindow window;
    window.showOnDesktop();
    auto& panel = window.panel();
    HostCallRecorder recorder (window.processor);

    // What each control shows, and what it would show of the processor's value.
    const struct
    {
        const char* name;
        const char* parameter;
        std::function<std::string()> shows;
        std::function<std::string (float)> shouldShow;
    } controls[] = {
        { "the pitch range box", "mainRange",
          [&] { return panel.pitchRangeBox->getText().toStdString(); },
          [] (float range) { return std::to_string (static_cast<int> (semitoneRanges[semitoneRangeIndex (range)])); } },
        { "the MIDI button", "midiOptions",
          [&] { return onOff (panel.midiButton.getToggleState()); },
          [] (float value) { return onOff (value != 0.0f); } },
        { "the pitch snap button", "mainSnap",
          [&] { return onOff (panel.pitchSnapButton.getToggleState()); },
          [] (float value) { return onOff (value != 0.0f); } },
        { "the pitch gravity knob", "mainGravityPar",
          [&] { return exactly (panel.pitchGravityKnob.getValue()); },
          [] (float value) { return exactly (value); } },
        { "the pitch wheel", "mainWheelPar",
          [&] { return exactly (panel.mainWheel->getValue()); },
          [] (float value) { return exactly (value); } },
    };

    // In the parameters' own units. Each on/off value goes by 0 first, so that the button
    // switches on at it; the wheel's value lies between its snap steps, sixths at a range of 6.
    const struct { const char* parameter; float value; } changes[] = {
        { "mainRange", 2.7f },
        { "midiOptions", 0.0f }, { "midiOptions", 0.3f },
        { "mainSnap", 0.0f },    { "mainSnap", 0.7f },
        { "mainGravityPar", 0.3337f },
        { "mainWheelPar", 0.61f },
        { "midiOptions", 0.0f }, { "midiOptions", 0.7f },
        { "mainSnap", 0.0f },    { "mainSnap", 0.3f },
        { "mainRange", 3.999f },
        { "mainRange", 0.2f },
    };

    for (const auto& change : changes)
    {
        auto& parameter = *window.processor.valueTreeState.getParameter (change.parameter);
        const auto normalised = parameter.convertTo0to1 (change.value);
        auto hostChange = std::string ("the host set ") + change.parameter + " to " + shortestText (normalised);
        if (normalised != change.value)
            hostChange += " (" + shortestText (change.value) + ")";

        const auto heardBefore = recorder.callsOnOtherThreads();
        hostSets (parameter, normalised);
        ASSERT_GT (recorder.callsOnOtherThreads(), heardBefore) << hostChange << ", which never reached the processor's listeners";

        ASSERT_TRUE (runTicks (window, 3)) << hostChange;
        EXPECT_TRUE (recorder.calls().empty()) << hostChange << ", and the window sent back: " << recorder.describe();
        recorder.clear();

        for (const auto& control : controls)
        {
            const auto heard = window.raw (control.parameter);
            EXPECT_EQ (control.shows(), control.shouldShow (heard))
                << hostChange << ": " << control.name << " does not show the " << shortestText (heard) << " the processor hears";
        }
    }
}
