#include "HostCallRecorder.h"
#include "HostXErrors.h"
#include "PointerSteps.h"
#include "WindowTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using WindowTestSupport::OpenWindow;
using Call = HostCallRecorder::Call;

namespace
{
juce::RangedAudioParameter& parameterOf (OpenWindow& window, const juce::String& id)
{
    return *window.processor.valueTreeState.getParameter (id);
}

// What a host expects of one change made by the user: one begin, the values, one end.
std::vector<Call> oneGesture (int index, const std::vector<float>& values)
{
    std::vector<Call> calls { { Call::Kind::begin, index } };
    for (const auto value : values)
        calls.push_back ({ Call::Kind::value, index, value });
    calls.push_back ({ Call::Kind::end, index });
    return calls;
}

long count (const std::vector<Call>& calls, Call::Kind kind)
{
    return std::count_if (calls.begin(), calls.end(), [kind] (const Call& call) { return call.kind == kind; });
}

// Whether the host heard one gesture around the given values of the parameter, and no gesture of
// any other; if not, what it heard, in a host's terms. `change` names what the user did,
// `ending` what had to end its gesture.
::testing::AssertionResult heardOneGesture (const HostCallRecorder& recorder, const juce::RangedAudioParameter& parameter,
                                            const std::vector<float>& values, const std::string& change,
                                            const std::string& ending)
{
    const auto index = parameter.getParameterIndex();
    const auto id = parameter.paramID.toStdString();
    const auto heard = recorder.callsFor (index);
    const auto begins = count (heard, Call::Kind::begin);
    const auto ends = count (heard, Call::Kind::end);
    const auto log = " (the host heard: " + recorder.describe() + ")";

    if (begins == 0)
        return ::testing::AssertionFailure() << change << " began no gesture on " << id << log;
    if (ends == 0)
        return ::testing::AssertionFailure() << ending << " ended no gesture on " << id
                                             << ": a host in Touch or Latch keeps the control held" << log;
    if (begins > 1 || ends > 1)
        return ::testing::AssertionFailure() << change << " began " << begins << " gestures on " << id << " and ended " << ends
                                             << ", not one: the host's touch ends early and each is an undo step" << log;
    if (heard != oneGesture (index, values))
        return ::testing::AssertionFailure() << change << " sent " << recorder.describe (heard) << " where a host expects "
                                             << recorder.describe (oneGesture (index, values)) << log;

    std::vector<Call> others;
    std::copy_if (recorder.calls().begin(), recorder.calls().end(), std::back_inserter (others),
                  [index] (const Call& call) { return call.index != index && call.kind != Call::Kind::value; });
    if (! others.empty())
        return ::testing::AssertionFailure() << "the host heard gestures on other parameters (" << recorder.describe (others)
                                             << "), where " << change << " and " << ending << " touch only " << id << log;

    return ::testing::AssertionSuccess();
}

// A drag of a slider up from its centre with the display's pointer, in steps of the given screen
// pixels, left held after the last; the values the parameter took on the way are added to
// `taken`. It must move the parameter twice or more: a drag of one value is one gesture however
// its calls are made.
::testing::AssertionResult pressAndDragUp (PointerSteps::PointerOn& on, const juce::RangedAudioParameter& parameter,
                                           int stepPixels, std::vector<float>& taken)
{
    const auto start = on.centre();
    if (auto pressed = on.pressAt (start); ! pressed)
        return pressed;

    auto value = parameter.getValue();
    for (int step = 1; step <= 4; ++step)
    {
        if (auto dragged = on.dragTo (start - juce::Point<int> (0, step * stepPixels)); ! dragged)
            return dragged;
        if (parameter.getValue() != value)
            taken.push_back (value = parameter.getValue());
    }

    if (taken.size() < 2)
        return ::testing::AssertionFailure() << "the drag moved " << parameter.paramID << " " << taken.size()
                                             << " times, where two or more are needed";
    return ::testing::AssertionSuccess();
}

// What a user does to one control of the panel, and the parameter it changes. A drag goes up
// from the control's centre in steps of the given screen pixels: far enough that each step of the
// wheel crosses one of its snap steps. A pick picks the item with the given text.
struct UserChange
{
    enum class Act { drag, click, pick };

    const char* name;
    const char* parameter;
    Act act;
    std::function<juce::Component& (EditorMain&)> control;
    int stepPixels = 0;
    const char* item = nullptr;

    bool isDrag() const { return act == Act::drag; }
    const char* ending() const { return act == Act::drag ? "the drag's release" : act == Act::click ? "the click" : "the pick"; }
};

const UserChange userChanges[] = {
    { "the drag of the pitch gravity knob", "mainGravityPar", UserChange::Act::drag,
      [] (EditorMain& p) -> juce::Component& { return p.pitchGravityKnob; }, 8 },
    { "the drag of the pitch wheel", "mainWheelPar", UserChange::Act::drag,
      [] (EditorMain& p) -> juce::Component& { return *p.mainWheel; }, 20 },
    { "a click on the pitch snap button", "mainSnap", UserChange::Act::click,
      [] (EditorMain& p) -> juce::Component& { return p.pitchSnapButton; } },
    { "a click on the MIDI button", "midiOptions", UserChange::Act::click,
      [] (EditorMain& p) -> juce::Component& { return p.midiButton; } },
    { "a pick of 6 from the pitch range box", "mainRange", UserChange::Act::pick,
      [] (EditorMain& p) -> juce::Component& { return *p.pitchRangeBox; }, 0, "6" },
};

// The host's own window, under the plug-in's as a host's window holds it: what the pointer does
// where the plug-in's window was reaches it.
struct HostWindowBehind final : juce::Component
{
    explicit HostWindowBehind (juce::Rectangle<int> area)
    {
        handleXErrorsAsAHostDoes();
        setBounds (area);
        addToDesktop (0);
        setVisible (true);
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkgrey); }
};

// The window on the desktop, with the display's pointer and a host's ear on its processor; on
// a window of the host's when asked.
struct WindowUnderThePointer
{
    explicit WindowUnderThePointer (bool onAHostWindow = false)
    {
        // Shown first, so that the plug-in's window lies on top of it.
        if (onAHostWindow)
            hostWindow = std::make_unique<HostWindowBehind> (juce::Rectangle<int> (900, 320, 700, 700));
        shown = PointerSteps::showForThePointer (window, pointer);
    }

    std::unique_ptr<HostWindowBehind> hostWindow;
    OpenWindow window;
    ServerPointer pointer;
    ::testing::AssertionResult shown = ::testing::AssertionFailure();
    HostCallRecorder host { window.processor };

    juce::RangedAudioParameter& parameter (const UserChange& change) { return parameterOf (window, change.parameter); }

    // Makes the change with the pointer; the values its parameter took are added to `values`. A
    // drag is left held after its last step unless `release`.
    ::testing::AssertionResult make (const UserChange& change, std::vector<float>& values, bool release = true)
    {
        auto& control = change.control (window.panel());
        auto& changed = parameter (change);

        if (change.act == UserChange::Act::drag)
        {
            PointerSteps::PointerOn on (pointer, control, change.name);
            auto dragged = pressAndDragUp (on, changed, change.stepPixels, values);
            return dragged && release ? on.release() : dragged;
        }

        auto made = change.act == UserChange::Act::click
                        ? PointerSteps::click (pointer, dynamic_cast<juce::Button&> (control))
                        : PointerSteps::pick (pointer, dynamic_cast<juce::ComboBox&> (control), change.item);
        values.push_back (changed.getValue());
        return made;
    }
};
} // namespace

// A drag of a knob or a wheel, a click on a button and a pick from a range box each reach the host
// as one gesture: one begin, the values the parameter took, one end, in that order.
TEST (ParameterGestures, EachDragClickAndPickSendsOneBeginItsValuesAndOneEnd)
{
    for (const auto& change : userChanges)
    {
        WindowUnderThePointer w;
        ASSERT_TRUE (w.shown) << change.name;

        std::vector<float> values;
        ASSERT_TRUE (w.make (change, values)) << change.name;
        EXPECT_TRUE (heardOneGesture (w.host, w.parameter (change), values, change.name, change.ending()));
    }
}

// The host closes the window while the user holds a knob or a wheel: the drag's gesture ends
// then, once, and no other.
TEST (ParameterGestures, AWindowClosedInMidDragEndsThatDragsGestureOnce)
{
    for (const auto& change : userChanges)
    {
        if (! change.isDrag())
            continue;

        WindowUnderThePointer w (true);
        ASSERT_TRUE (w.shown) << change.name;

        std::vector<float> values;
        ASSERT_TRUE (w.make (change, values, false)) << change.name;

        w.window.editor.reset();
        EXPECT_TRUE (heardOneGesture (w.host, w.parameter (change), values, change.name, "closing the window in mid-drag"));

        // The release reaches the host's window, and with it the framework learns the button is up.
        PointerSteps::MouseEventsAt onHostWindow (*w.hostWindow);
        w.pointer.releaseLeft();
        ASSERT_TRUE (WindowTestSupport::runMessageLoopUntil ([&] { return onHostWindow.ups == 1; }))
            << change.name << ": the release never reached the host's window";
    }
}

// The host closes the window at rest, untouched or after the user's changes have ended: no
// gesture ends then, nor does anything else reach the host.
TEST (ParameterGestures, AWindowClosedAtRestEndsNoGesture)
{
    const struct { const char* name; bool changed; } cases[] = {
        { "untouched", false },
        { "after each of the user's changes", true },
    };

    for (const auto& c : cases)
    {
        WindowUnderThePointer w;
        ASSERT_TRUE (w.shown) << c.name;

        if (c.changed)
        {
            for (const auto& change : userChanges)
            {
                std::vector<float> values;
                ASSERT_TRUE (w.make (change, values)) << c.name << ", " << change.name;
            }
        }

        w.host.clear();
        w.window.editor.reset();
        EXPECT_TRUE (w.host.calls().empty()) << "closing the window at rest, " << c.name << ", sent the host "
                                              << w.host.describe() << ", where a host expects nothing";
    }
}
