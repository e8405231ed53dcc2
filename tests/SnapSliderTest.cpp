/*
 * Exercises a rotary slider that snaps wheel values to semitone steps and opens a typed-value
 * entry over itself. The `WheelRig` helper builds a prepared processor and a slider configured as
 * the main panel configures it. Its `enter` helper drives the whole entry path: a right press
 * opens the field, the text is set, and Return applies it. The parameters change at Return, and
 * the pitch or timbre follower takes them up only when `startBlock` runs the next block.
 * `ScopedLocale` swaps the process locale so that formatting and reading entry text can be checked
 * under a decimal-comma locale.
 */
#include "EditorTestSupport.h"
#include "FollowerFields.h"
#include "RangeParameterValues.h"
#include "WindowTestSupport.h"

#include "editor/MainRotaryDraw.h"
#include "editor/SnapSlider.h"
#include "processor/MorvelanteAudioProcessor.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <iomanip>
#include <limits>
#include <locale>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

using EditorTestSupport::pressAt;

namespace
{
// Modifier sets handed to `pressAt`: a right press opens the entry on a named wheel, and ctrl with
// the left button opens it as well as starting a drag, as the press table below expects.
const juce::ModifierKeys rightButton { juce::ModifierKeys::rightButtonModifier };
const juce::ModifierKeys leftButton { juce::ModifierKeys::leftButtonModifier };
const juce::ModifierKeys ctrlLeftButton { juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier };

// A wheel as the main panel sets it up, on a prepared processor whose followers stand on their
// wheels.
struct WheelRig
{
    // Range index 3 is the 12-semitone range in these tests: from it, "6" lands the wheel on 1.0,
    // and "7" no longer fits and moves to index 4, the 24-semitone range.
    explicit WheelRig (const char* name = "mainWheelPar", int rangeIndex = 3)
    {
        // Only the exact name "timbWheelPar" selects `timbRange`; any other name, the empty one
        // included, sets `mainRange`.
        processor.setParameterFromValue (juce::String (name) == "timbWheelPar" ? "timbRange" : "mainRange",
                                         static_cast<float> (rangeIndex));
        // Prepared after the range is set, so the followers start with that range rather than
        // picking it up later.
        processor.prepareToPlay (44100.0, 512);

        wheel.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        wheel.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        wheel.setRange (0.0, 1.0);
        wheel.setName (name);
        // A 330 px square, so the wheel's centre is at 165, 165 in its own coordinates; the entry
        // field and label are centred on that point.
        wheel.setBounds (92, 66, 330, 330);
        // Counts drag starts so that press tests can tell whether a press went on into the
        // slider's own drag handling.
        wheel.onDragStart = [this] { ++dragStarts; };
    }

    // Reads the raw value in the parameter's own units, e.g. 3.0 for range index 3, not the
    // normalised 0..1 value.
    float raw (const char* id) const { return processor.valueTreeState.getRawParameterValue (id)->load(); }

    // Opens the entry with a right press, types the text and presses Return.
    void enter (const juce::String& text)
    {
        wheel.mouseDown (pressAt (wheel, rightButton));
        // A failed ASSERT returns from this helper only; the calling test goes on and reports its
        // own expectations too.
        ASSERT_NE (wheel.getEntryEditor(), nullptr);
        wheel.getEntryEditor()->setText (text);
        wheel.textEditorReturnKeyPressed (*wheel.getEntryEditor());
    }

    // Declared before the wheel, so the processor is built first and destroyed last, after the
    // wheel that holds a pointer to it.
    MorvelanteAudioProcessor processor;
    juce::SnapSlider wheel { &processor };
    int dragStarts = 0;
};

// Sets the process's locale, all categories, for the life of the object: the C library's, and
// the C++ global one that every stream made afterwards takes.
class ScopedLocale
{
public:
    // The current C locale name is copied into a string, because the pointer `setlocale` returns
    // may be overwritten by the next `setlocale` call.
    explicit ScopedLocale (const char* name)
        : previousC (std::setlocale (LC_ALL, nullptr))
    {
        try
        {
            // `std::locale (name)` throws `std::runtime_error` for an unknown name before anything
            // changes. In that case `set` stays false and both locales keep their old values.
            std::locale::global (std::locale (name));
            set = std::setlocale (LC_ALL, name) != nullptr;
        }
        catch (const std::runtime_error&)
        {
        }
    }

    // Restores the C++ global locale first, because setting a named global locale also sets the C
    // locale. The explicit call after it puts the C locale back to the exact name it had.
    ~ScopedLocale()
    {
        std::locale::global (previousGlobal);
        std::setlocale (LC_ALL, previousC.c_str());
    }

    bool isSet() const noexcept { return set; }

private:
    std::string previousC;
    // Default-constructed as a copy of the global locale. Members are initialised before the
    // constructor body runs, so this copy is taken before the body changes the global locale.
    std::locale previousGlobal;
    bool set = false;
};
} // namespace

// A slider without a name has no wheel index. Only the two exact wheel names map to 0 and 1, so a
// trailing space or another parameter's name gives -1.
TEST (SnapSlider, NameSetsTheWheelIndex)
{
    MorvelanteAudioProcessor processor;
    juce::SnapSlider slider (&processor);
    EXPECT_EQ (slider.getWheelIndex(), -1);
    EXPECT_EQ (slider.snapTo, 0.0);

    const struct { const char* name; int index; } cases[] = {
        { "mainWheelPar", 0 }, { "timbWheelPar", 1 }, { "", -1 }, { "mainWheelPar ", -1 }, { "mainGravityPar", -1 },
    };

    for (const auto& c : cases)
    {
        slider.setName (c.name);
        EXPECT_EQ (slider.getName(), c.name);
        EXPECT_EQ (slider.getWheelIndex(), c.index) << c.name;
    }
}

TEST (SnapSlider, SnapsTowardTheCentreUnlessShiftIsHeld)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    // Snapping truncates the offset from the centre toward it in whole steps. With 24 steps, 0.55
    // lies 0.05 × 24 = 1.2 steps above the centre and lands on +1. With 12 steps, 0.7 lies 2.4
    // steps above and lands on +2. A value within a thousandth of a step of a step is rounded onto
    // it, so 47/48 less 0.0011 of a step falls to 46/48. A step count of zero, below zero or NaN
    // turns snapping off, and so does Shift.
    const struct { double steps; bool shift; double attempted; double expected; } cases[] = {
        { 24.0, false, 0.52, 0.5 },
        { 24.0, false, 0.55, 1.0 / 24.0 + 0.5 },
        { 24.0, false, 0.48, 0.5 },
        { 24.0, false, 0.45, -1.0 / 24.0 + 0.5 },
        { 12.0, false, 0.7, 2.0 / 12.0 + 0.5 },
        { 12.0, false, 0.3, -2.0 / 12.0 + 0.5 },
        // A hundredth of a step inside the steps next to the centre is between them.
        { 12.0, false, 5.0 / 12.0 + 0.01 / 12.0, 0.5 },
        { 12.0, false, 7.0 / 12.0 - 0.01 / 12.0, 0.5 },
        // Within a thousandth of a step, a value is on the step, from either side.
        { 12.0, false, 7.0 / 12.0 - 0.0009 / 12.0, 7.0 / 12.0 },
        { 12.0, false, 5.0 / 12.0 + 0.0009 / 12.0, 5.0 / 12.0 },
        { 48.0, false, 47.0 / 48.0 - 0.0009 / 48.0, 47.0 / 48.0 },
        { 48.0, false, 47.0 / 48.0 + 0.0009 / 48.0, 47.0 / 48.0 },
        { 48.0, false, 47.0 / 48.0 - 0.0011 / 48.0, 46.0 / 48.0 },
        { 12.0, false, 1.0, 1.0 },
        { 12.0, false, 0.0, 0.0 },
        { 0.0, false, 0.537, 0.537 },
        { -3.0, false, 0.537, 0.537 },
        { nan, false, 0.537, 0.537 },
        { 24.0, true, 0.537, 0.537 },
        { 24.0, true, 0.55, 0.55 },
    };

    MorvelanteAudioProcessor processor;
    juce::SnapSlider slider (&processor);

    for (const auto& c : cases)
    {
        // Held for one case only, so a Shift case cannot leak into the cases after it.
        EditorTestSupport::ScopedModifiers modifiers (c.shift ? juce::ModifierKeys (juce::ModifierKeys::shiftModifier)
                                                              : juce::ModifierKeys());
        slider.snapTo = c.steps;
        EXPECT_NEAR (slider.snapValue (c.attempted, juce::Slider::absoluteDrag), c.expected, 1e-12)
            << "steps " << c.steps << " shift " << c.shift << " at " << c.attempted;
    }
}

// The pitch wheel of an open window, with its attachment, resting on each step of each range
// as the parameter holds it (the float nearest the step), is taken with the mouse and let go
// with no net movement: after 3 px right and 3 px down, or after a trip away and back to the
// press point. It stays on its step.
TEST (SnapSlider, AWheelTakenAndLetGoWhereItWasStaysOnItsStep)
{
    // A real window shown on the desktop, so the mouse events pass through the component hierarchy
    // and the attachment as a user's would.
    WindowTestSupport::OpenWindow window;
    window.showOnDesktop();
    auto& wheel = *window.panel().mainWheel;
    auto& editor = *window.editor;
    const auto press = editor.getLocalPoint (&wheel, wheel.getLocalBounds().getCentre().toFloat()).roundToInt();
    // If another component sat over the wheel's centre, the gesture would go there and every step
    // would pass without the wheel being touched.
    ASSERT_EQ (window.panel().getComponentAt (wheel.getBounds().getCentre()), &wheel);

    // Every event is stamped 20 ms after the one before, so no two share a time stamp.
    auto time = juce::Time::currentTimeMillis();
    // Hover at the press point, press there with the left button, move through the given points
    // with the button held, then release where the last move ended.
    const auto gesture = [&] (const std::vector<juce::Point<int>>& moves)
    {
        const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
        WindowTestSupport::moveMouseTo (editor, press.toFloat(), time += 20);
        WindowTestSupport::moveMouseTo (editor, press.toFloat(), time += 20, left);
        auto at = press;
        for (const auto move : moves)
            WindowTestSupport::moveMouseTo (editor, (at = press + move).toFloat(), time += 20, left);
        WindowTestSupport::moveMouseTo (editor, at.toFloat(), time += 20);

        // Far apart in time, so that no two presses make a double click.
        time += 1000;
    };

    // With horizontal-and-vertical rotary dragging, a move right raises the value and a move down
    // lowers it, so 3 px each way cancel out. The second gesture ends back on the press point.
    const struct { const char* name; std::vector<juce::Point<int>> moves; } gestures[] = {
        { "3 px right and 3 px down", { { 3, 0 }, { 3, 3 } } },
        { "away and back",            { { 40, 0 }, { 40, -25 }, { 0, 0 } } },
    };

    for (int rangeIndex = 0; rangeIndex < 6; ++rangeIndex)
    {
        window.processor.setParameterFromValue ("mainRange", static_cast<float> (rangeIndex));
        // `tick` lets the window take up the new range, which sets the wheel's `snapTo` to that
        // range's semitone count.
        window.tick();
        const auto range = semitoneRanges[rangeIndex];
        ASSERT_EQ (wheel.snapTo, range);

        juce::StringArray moved;
        for (const auto& g : gestures)
        {
            // Walks every step of the range, e.g. -6 to +6 for 12 semitones, whose steps lie at
            // 0.0, 1/12, …, 1.0.
            for (int semitone = -static_cast<int> (range) / 2; semitone <= static_cast<int> (range) / 2; ++semitone)
            {
                const auto step = static_cast<float> (semitone / range + 0.5);
                window.processor.setParameterFromValue ("mainWheelPar", step);
                window.tick();
                gesture (g.moves);

                // The slider holds its values as the parameter does, in float.
                if (window.raw ("mainWheelPar") != step || wheel.getValue() != static_cast<double> (step))
                    moved.add (juce::String (semitone) + " -> "
                               + juce::String ((window.raw ("mainWheelPar") - 0.5) * range, 4) + " (" + g.name + ")");
            }
        }

        EXPECT_TRUE (moved.isEmpty()) << "range " << range << ": " << moved.size() << " moved: "
                                      << moved.joinIntoString (", ");
    }
}

// Every step of every range as the float parameter holds it: the float nearest the step, and
// the floats one and two apart, as arithmetic in float leaves it. Each snaps to its own step;
// half a step either side still falls toward the centre.
TEST (SnapSlider, AStepHeldAsAFloatSnapsToItself)
{
    MorvelanteAudioProcessor processor;
    juce::SnapSlider slider (&processor);

    for (const auto range : semitoneRanges)
    {
        slider.snapTo = range;
        const auto half = static_cast<int> (range) / 2;

        for (int semitone = -half; semitone <= half; ++semitone)
        {
            const auto step = semitone / range + 0.5;
            const auto nearest = static_cast<float> (step);
            // Near 1.0 neighbouring floats lie about 6e-8 apart. A thousandth of a step on the
            // 48-semitone range is 1/48000, about 2.1e-5, so the nearest float and the floats one
            // and two away all fall inside the on-step tolerance and snap to the exact double
            // step.
            for (const auto held : { nearest, std::nextafter (nearest, 0.0f), std::nextafter (nearest, 1.0f),
                                     std::nextafter (std::nextafter (nearest, 0.0f), 0.0f),
                                     std::nextafter (std::nextafter (nearest, 1.0f), 1.0f) })
                EXPECT_EQ (slider.snapValue (static_cast<double> (held), juce::Slider::absoluteDrag), step)
                    << "range " << range << ", step " << semitone << ", held as " << held;

            // The neighbouring step one closer to the centre; the centre itself has none and stays
            // 0.
            const auto towardCentre = semitone > 0 ? semitone - 1 : (semitone < 0 ? semitone + 1 : 0);
            for (const auto away : { 0.5, -0.5 })
            {
                const auto attempted = (semitone + away) / range + 0.5;
                // Skips the half step beyond either end, e.g. +6.5 on the 12-semitone range would
                // lie above 1.0.
                if (attempted < 0.0 || attempted > 1.0)
                    continue;

                // Half a step toward the centre truncates to the inner neighbour: on 12 semitones,
                // +3 less 0.5 is 2.5, which lands on +2. Half a step outward stays on the step
                // itself, and from the centre ±0.5 stays on 0.
                const auto inner = std::abs (semitone + away) < std::abs (static_cast<double> (semitone)) ? towardCentre : semitone;
                EXPECT_EQ (slider.snapValue (attempted, juce::Slider::absoluteDrag), inner / range + 0.5)
                    << "range " << range << ", half a step from " << semitone;
            }
        }
    }
}

TEST (SnapSlider, MouseWheelFallsBackAwayFromCentreAndDropsTowardIt)
{
    WheelRig rig;
    // +2 semitones on the 12-semitone range, 2/12 + 0.5 ≈ 0.6667.
    rig.wheel.snapTo = 12.0;
    const auto twoSemitones = 2.0 / 12.0 + 0.5;
    rig.wheel.setValue (twoSemitones, juce::dontSendNotification);

    juce::MouseWheelDetails details {};
    details.deltaY = 0.1f;

    // Less than one step away from the centre: back on the step it was on.
    const auto now = juce::Time::getCurrentTime();
    auto away = pressAt (rig.wheel, juce::ModifierKeys(), now);
    // The small upward move leaves the value between +2 and +3, and truncation toward the centre
    // brings it back to +2.
    rig.wheel.mouseWheelMove (away, details);
    EXPECT_NEAR (rig.wheel.getValue(), twoSemitones, 1e-12);

    // Toward the centre by less than a step: a whole step down. (The slider ignores a second
    // wheel event with the same time stamp.)
    auto toward = pressAt (rig.wheel, juce::ModifierKeys(), now + juce::RelativeTime::milliseconds (20));
    details.deltaY = -0.1f;
    // The downward move leaves the value just under +2, and truncation toward the centre takes it
    // to +1.
    rig.wheel.mouseWheelMove (toward, details);
    EXPECT_NEAR (rig.wheel.getValue(), 1.0 / 12.0 + 0.5, 1e-12);
}

TEST (SnapSlider, TypedValuePicksTheFirstRangeThatHoldsIt)
{
    const auto noChange = -1;
    // The current range is kept when the value fits it; otherwise the range changes to one that
    // holds it. "7" does not fit ±6 of 12 semitones and moves to 24, giving 7/24 + 0.5. "3*4" is
    // 12, which is the end of the 24-semitone range, so the wheel lands on 1.0. Values beyond ±24,
    // infinity from "1/0" and NaN from "0/0" fit no range and leave everything unchanged. Empty
    // text centres the wheel.
    const struct { int startIndex; const char* text; int expectedIndex; double expectedWheel; } cases[] = {
        { 3, "6",      3, 1.0 },
        { 3, "7",      4, 7.0 / 24.0 + 0.5 },
        { 4, "1",      4, 1.0 / 24.0 + 0.5 },
        { 3, "-6",     3, 0.0 },
        { 0, "-24",    5, 0.0 },
        { 3, "-24",    5, 0.0 },
        { 5, "-24",    5, 0.0 },
        { 5, "24",     5, 1.0 },
        { 0, "0.5",    0, 0.75 },
        { 3, "3*4",    4, 1.0 },
        { 3, "-2.5+1", 3, -1.5 / 12.0 + 0.5 },
        { 3, "",       3, 0.5 },
        { 3, "25",     noChange, 0.0 },
        { 3, "24.5",   noChange, 0.0 },
        { 0, "-25",    noChange, 0.0 },
        { 3, "1/0",    noChange, 0.0 },
        { 3, "0/0",    noChange, 0.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("typed \"") + c.text + "\" from range index " + juce::String (c.startIndex));
        WheelRig rig ("mainWheelPar", c.startIndex);
        // The wheel and the follower are both set off the centre, so that a refused entry can be
        // seen to leave both at 0.6.
        rig.processor.setParameterFromValue ("mainWheelPar", 0.6f);
        rig.processor.pitchFollower.jumpTo (0.6);
        const auto before = FollowerFields::of (rig.processor.pitchFollower);
        rig.enter (c.text);

        // The follower moves only at the audio thread's next block.
        EXPECT_EQ (FollowerFields::of (rig.processor.pitchFollower), before) << "the entry moved the follower itself";
        startBlock (rig.processor);

        if (c.expectedIndex == noChange)
        {
            EXPECT_EQ (rig.raw ("mainRange"), static_cast<float> (c.startIndex));
            EXPECT_FLOAT_EQ (rig.raw ("mainWheelPar"), 0.6f);
            EXPECT_DOUBLE_EQ (rig.processor.pitchFollower.position.load(), 0.6);
            ASSERT_NE (rig.wheel.getEntryLabel(), nullptr);
            EXPECT_EQ (rig.wheel.getEntryLabel()->getText(), "out of range");
            // A refused entry shows its label in a colour other than the one the label opens with.
            EXPECT_EQ (rig.wheel.getEntryLabel()->findColour (juce::Label::textColourId), juce::Colour (0xffd3d3d3));
        }
        else
        {
            EXPECT_EQ (rig.raw ("mainRange"), static_cast<float> (c.expectedIndex));
            EXPECT_NEAR (rig.raw ("mainWheelPar"), c.expectedWheel, 1e-6);
            EXPECT_EQ (rig.processor.pitchFollower.range.load(), semitoneRanges[c.expectedIndex]);
            EXPECT_NEAR (rig.processor.pitchFollower.position.load(), c.expectedWheel, 1e-6);
            // Target, slewed target and position are equal, and velocity is zero, so the follower
            // is at rest on the new value and does not glide toward it.
            EXPECT_EQ (rig.processor.pitchFollower.target.load(), rig.processor.pitchFollower.position.load());
            EXPECT_EQ (rig.processor.pitchFollower.slewedTarget.load(), rig.processor.pitchFollower.position.load());
            EXPECT_EQ (rig.processor.pitchFollower.velocity.load(), 0.0);
            ASSERT_NE (rig.wheel.getEntryLabel(), nullptr);
            EXPECT_EQ (rig.wheel.getEntryLabel()->getText(), "enter value");
        }

        // Either way the field is hidden and the label goes one second later.
        ASSERT_NE (rig.wheel.getEntryEditor(), nullptr);
        EXPECT_FALSE (rig.wheel.getEntryEditor()->isVisible());
        // Both outcomes arm the one-second timer that removes the label.
        EXPECT_TRUE (rig.wheel.isTimerRunning());
        EXPECT_EQ (rig.wheel.getTimerInterval(), 1000);
    }
}

// A typed value that fits the range the range parameter selects keeps that range, whole or
// between the range box's entries: the parameter lands on the box's entry, and the wheel on the
// typed semitones. Judged by the parameters alone, which a host records and the sound follows.
TEST (SnapSlider, TypedValueKeepsTheRangeTheRangeParameterSelects)
{
    for (const auto& range : rangeParameterValues)
    {
        const auto half = static_cast<int> (range.semitones / 2.0);
        // Each typed value fits the selected range: its two ends and one step inside the upper
        // end.
        for (const auto typed : { half, -half, half - 1 })
        {
            SCOPED_TRACE ("typed " + juce::String (typed) + " with the range parameter at " + juce::String (range.value)
                          + " (" + juce::String (range.semitones) + " semitones)");
            WheelRig rig;
            rig.processor.setParameterFromValue ("mainRange", range.value);
            rig.enter (juce::String (typed));

            EXPECT_EQ (rig.raw ("mainRange"), range.selected);
            // Converts the wheel back to semitones: on 12 semitones, a typed 6 gives a raw value
            // of 1.0 and (1.0 − 0.5) × 12 = 6. No block is run here, because the parameters change
            // as soon as Return is pressed.
            EXPECT_NEAR ((static_cast<double> (rig.raw ("mainWheelPar")) - 0.5) * range.semitones, typed, 1.0e-5);
        }
    }
}

TEST (SnapSlider, TypedValueKeepsTheHeldNoteOffset)
{
    WheelRig rig;
    // A held-note offset in semitones. After the range switch it is added as offset divided by the
    // new range, 12/24 = 0.5: position = 7/24 + 0.5 + 0.5 ≈ 1.2917.
    rig.processor.pitchFollower.offset = 12.0;
    rig.enter ("7");
    startBlock (rig.processor);

    // Range 24 chosen: the follower lands on the wheel plus 12/24.
    EXPECT_EQ (rig.raw ("mainRange"), 4.0f);
    EXPECT_NEAR (rig.processor.pitchFollower.position.load(), 7.0 / 24.0 + 0.5 + 0.5, 1e-6);
}

TEST (SnapSlider, TimbreWheelSetsTheTimbreParameters)
{
    WheelRig rig ("timbWheelPar", 3);
    // "-9" does not fit ±6 of the 12-semitone timbre range, so the timbre range becomes 24 while
    // the main range and the main wheel keep their defaults.
    rig.enter ("-9");
    startBlock (rig.processor);

    EXPECT_EQ (rig.raw ("timbRange"), 4.0f);
    EXPECT_NEAR (rig.raw ("timbWheelPar"), -9.0 / 24.0 + 0.5, 1e-6);
    EXPECT_NEAR (rig.processor.timbreFollower.position.load(), -9.0 / 24.0 + 0.5, 1e-6);
    EXPECT_EQ (rig.raw ("mainRange"), 3.0f);
    EXPECT_FLOAT_EQ (rig.raw ("mainWheelPar"), 0.5f);
}

TEST (SnapSlider, TextThatDoesNotParseLeavesTheFieldOpen)
{
    // These texts are malformed expressions, unlike "1/0", which parses and is then refused as out
    // of range. A parse failure keeps the field open with the text as typed and arms no timer.
    for (const auto* text : { "5+", "1..2", "*3" })
    {
        SCOPED_TRACE (text);
        WheelRig rig;
        rig.enter (text);

        ASSERT_NE (rig.wheel.getEntryEditor(), nullptr);
        EXPECT_TRUE (rig.wheel.getEntryEditor()->isVisible());
        EXPECT_EQ (rig.wheel.getEntryEditor()->getText(), text);
        EXPECT_EQ (rig.wheel.getEntryLabel()->getText(), "enter value");
        EXPECT_FALSE (rig.wheel.isTimerRunning());
        EXPECT_EQ (rig.raw ("mainRange"), 3.0f);
        EXPECT_FLOAT_EQ (rig.raw ("mainWheelPar"), 0.5f);
    }
}

TEST (SnapSlider, EntryOpensOverTheWheelWithTheSoundingValue)
{
    WheelRig rig ("mainWheelPar", 5);
    // On range index 5, the 48-semitone range, a position of 1.0 sounds (1.0 − 0.5) × 48 = +24.
    // The entry shows this followed position, not the wheel parameter.
    rig.processor.pitchFollower.position = 1.0;
    rig.wheel.mouseDown (pressAt (rig.wheel, rightButton));

    auto* field = rig.wheel.getEntryEditor();
    auto* label = rig.wheel.getEntryLabel();
    ASSERT_NE (field, nullptr);
    ASSERT_NE (label, nullptr);

    EXPECT_EQ (field->getText(), "24.0");
    EXPECT_EQ (field->getName(), "mainWheelPar");
    // The field is a child of the wheel, so these are wheel coordinates: x 101 + 128/2 = 165 and y
    // 145 + 40/2 = 165, the wheel's centre.
    EXPECT_EQ (field->getBounds(), juce::Rectangle<int> (101, 145, 128, 40));
    EXPECT_EQ (field->getFont().getHeight(), 28.0f);
    EXPECT_EQ (field->getFont().getTypefaceName(), "Play");
    EXPECT_EQ (field->findColour (juce::TextEditor::backgroundColourId), juce::Colour (0xff140033));
    EXPECT_EQ (field->findColour (juce::TextEditor::textColourId), juce::Colour (0xfff8f8ff));
    EXPECT_EQ (field->getJustificationType(), juce::Justification (juce::Justification::centred));
    EXPECT_TRUE (field->isVisible());
    EXPECT_EQ (field->getParentComponent(), &rig.wheel);

    EXPECT_EQ (label->getName(), "input");
    EXPECT_EQ (label->getText(), "enter value");
    // Ends at y 135, 10 px above the field's top edge at 145.
    EXPECT_EQ (label->getBounds(), juce::Rectangle<int> (101, 115, 128, 20));
    EXPECT_EQ (label->getFont().getHeight(), 20.0f);
    EXPECT_EQ (label->findColour (juce::Label::textColourId), juce::Colour (0xff808080));
    EXPECT_TRUE (label->isVisible());

    // Typing is limited to the expression characters and 20 of them.
    field->setText ({});
    field->insertTextAtCaret ("1a(2)+x3*4/5.-6 7890123456789");
    // Letters, parentheses and spaces are dropped. Digits, `+ - * / .` are kept, and the text
    // stops at 20 characters, so the tail "6789" of the input is cut.
    EXPECT_EQ (field->getText(), "12+3*4/5.-6789012345");

    // A right press is never a drag.
    EXPECT_EQ (rig.dragStarts, 0);

    // A wheel at rest shows 0.00.
    WheelRig centred;
    centred.wheel.mouseDown (pressAt (centred.wheel, rightButton));
    EXPECT_EQ (centred.wheel.getEntryEditor()->getText(), "0.00");
}

TEST (SnapSlider, PressesReachTheEntryAndTheSliderAsTheirButtonsSay)
{
    struct Case { const char* name; juce::ModifierKeys modifiers; bool opensEntry; bool startsDrag; };
    const Case cases[] = {
        { "mainWheelPar", rightButton,    true,  false },
        { "mainWheelPar", ctrlLeftButton, true,  true },
        { "mainWheelPar", leftButton,     false, true },
        { "",             rightButton,    false, false },
        { "",             ctrlLeftButton, false, true },
        { "",             leftButton,     false, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.name) + " right " + juce::String (static_cast<int> (c.modifiers.isRightButtonDown()))
                      + " ctrl " + juce::String (static_cast<int> (c.modifiers.isCtrlDown())));
        WheelRig rig (c.name);
        // The rig has already set this name; the press below is judged on it.
        rig.wheel.setName (c.name);
        rig.wheel.mouseDown (pressAt (rig.wheel, c.modifiers));

        EXPECT_EQ (rig.wheel.getEntryEditor() != nullptr, c.opensEntry);
        EXPECT_EQ (rig.wheel.getEntryLabel() != nullptr, c.opensEntry);
        EXPECT_EQ (rig.dragStarts > 0, c.startsDrag);
        // An opened entry adds exactly two children to the wheel, the field and the label.
        EXPECT_EQ (rig.wheel.getNumChildComponents(), c.opensEntry ? 2 : 0);
    }
}

TEST (SnapSlider, EscapeClosesTheFieldAndTheLabelGoesASecondLater)
{
    WheelRig rig;
    rig.wheel.mouseDown (pressAt (rig.wheel, rightButton));
    rig.wheel.textEditorEscapeKeyPressed (*rig.wheel.getEntryEditor());

    // Escape removes the field at once, while the label stays until the timer fires.
    EXPECT_EQ (rig.wheel.getEntryEditor(), nullptr);
    ASSERT_NE (rig.wheel.getEntryLabel(), nullptr);
    EXPECT_TRUE (rig.wheel.isTimerRunning());
    EXPECT_EQ (rig.wheel.getTimerInterval(), 1000);

    // Called directly rather than waiting a second: it removes the label and stops its own timer.
    rig.wheel.timerCallback();
    EXPECT_EQ (rig.wheel.getEntryLabel(), nullptr);
    EXPECT_FALSE (rig.wheel.isTimerRunning());
    EXPECT_EQ (rig.wheel.getNumChildComponents(), 0);
}

TEST (SnapSlider, AfterReturnTheFieldGoesOnItsFocusLoss)
{
    WheelRig rig;
    rig.enter ("3");

    ASSERT_NE (rig.wheel.getEntryEditor(), nullptr);
    // Return hides the field but keeps it until it loses focus.
    EXPECT_FALSE (rig.wheel.getEntryEditor()->isVisible());

    rig.wheel.textEditorFocusLost (*rig.wheel.getEntryEditor());
    EXPECT_EQ (rig.wheel.getEntryEditor(), nullptr);
    EXPECT_NE (rig.wheel.getEntryLabel(), nullptr);
    EXPECT_TRUE (rig.wheel.isTimerRunning());

    rig.wheel.timerCallback();
    EXPECT_EQ (rig.wheel.getEntryLabel(), nullptr);
}

TEST (SnapSlider, ASecondPressReplacesFieldAndLabelAndCancelsTheRemoval)
{
    WheelRig rig;
    // "25" is beyond every range, so the entry is refused and the removal timer starts.
    rig.enter ("25");
    ASSERT_EQ (rig.wheel.getEntryLabel()->getText(), "out of range");
    ASSERT_TRUE (rig.wheel.isTimerRunning());

    rig.wheel.mouseDown (pressAt (rig.wheel, rightButton));

    EXPECT_FALSE (rig.wheel.isTimerRunning());
    ASSERT_NE (rig.wheel.getEntryEditor(), nullptr);
    EXPECT_TRUE (rig.wheel.getEntryEditor()->isVisible());
    EXPECT_EQ (rig.wheel.getEntryLabel()->getText(), "enter value");
    // Still two children, so the new field and label replaced the old ones rather than being added
    // next to them.
    EXPECT_EQ (rig.wheel.getNumChildComponents(), 2);
}

TEST (SnapSlider, ApplyingForNoWheelChangesNothing)
{
    WheelRig rig;
    // -1 is the index `getWheelIndex` gives a slider that is neither wheel; applying to it writes
    // nothing and starts no timer.
    rig.wheel.applyTypedValue (-1, 3.0f);
    EXPECT_EQ (rig.raw ("mainRange"), 3.0f);
    EXPECT_FLOAT_EQ (rig.raw ("mainWheelPar"), 0.5f);
    EXPECT_FALSE (rig.wheel.isTimerRunning());
}

TEST (SnapSlider, FormatsThreeSignificantDigits)
{
    // The expected texts follow decimals = digits − ceil(log10 |value|). 12 gives 3 − 2 = 1
    // decimal, "12.0". 1.0 and 10.0 give 3 and 2 decimals. 1234 gives −1 and rounds to tens,
    // "1230". Zero gets digits − 1 decimals.
    const struct { float value; int digits; const char* text; } cases[] = {
        { 5.0f, 3, "5.00" },   { -7.5f, 3, "-7.50" },  { 12.0f, 3, "12.0" },  { 24.0f, 3, "24.0" },
        { 0.5f, 3, "0.500" },  { 1.0f, 3, "1.000" },   { 10.0f, 3, "10.00" }, { 0.0f, 3, "0.00" },
        { 0.0f, 1, "0" },      { 0.0f, 4, "0.000" },   { 123.456f, 3, "123" }, { 1234.0f, 3, "1230" },
        { -0.125f, 3, "-0.125" }, { 2.345f, 2, "2.3" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (formatSignificant (c.value, c.digits), c.text) << c.value << " to " << c.digits;
}

// The pre-filled text goes back through the expression reader when the user presses Return on
// it, so it must be written as the reader reads it in every locale: here the C library's and
// the C++ streams' locale is a German one, which writes a decimal comma.
TEST (SnapSlider, EntryTextIsWrittenAndReadWithAPointInACommaDecimalLocale)
{
    // The setting is undone when `german` goes out of scope at the end of this test.
    const ScopedLocale german ("de_DE.UTF-8");
    ASSERT_TRUE (german.isSet()) << "the locale de_DE.UTF-8 is missing; scripts/setup.sh and .ci/run generate it "
                                    "(localedef -i de_DE -f UTF-8 de_DE.UTF-8, Debian package locales)";
    // These two checks show that C formatting and C++ streams really do write a comma here.
    // Without them, a formatter that still wrote a point would prove nothing about the locale.
    char cText[16];
    std::snprintf (cText, sizeof (cText), "%.2f", -7.5);
    ASSERT_STREQ (cText, "-7,50") << "the C library does not follow the locale";
    std::ostringstream streamText;
    streamText << std::fixed << std::setprecision (2) << -7.5;
    ASSERT_EQ (streamText.str(), "-7,50") << "C++ streams do not follow the global locale";

    const struct { float value; const char* text; } cases[] = {
        { -7.5f, "-7.50" }, { 5.0f, "5.00" }, { 0.5f, "0.500" }, { 12.0f, "12.0" }, { 1234.0f, "1230" }, { -0.125f, "-0.125" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (formatSignificant (c.value, 3), juce::String (c.text)) << c.value;

    // The wheel sounds -7.5 semitones on the 24-semitone range; the entry opens with that, and
    // Return on the unedited text keeps it.
    WheelRig rig ("mainWheelPar", 4);
    // -7.5/24 + 0.5 = 0.1875, which a float holds exactly.
    const auto wheel = -7.5 / 24.0 + 0.5;
    rig.processor.setParameterFromValue ("mainWheelPar", static_cast<float> (wheel));
    rig.processor.pitchFollower.jumpTo (wheel);
    rig.wheel.mouseDown (pressAt (rig.wheel, rightButton));
    ASSERT_NE (rig.wheel.getEntryEditor(), nullptr);
    EXPECT_EQ (rig.wheel.getEntryEditor()->getText(), "-7.50");

    // The text is submitted as pre-filled, "-7.50". Since -7.5 fits ±12 of the 24-semitone range,
    // the range stays at index 4.
    rig.wheel.textEditorReturnKeyPressed (*rig.wheel.getEntryEditor());
    startBlock (rig.processor);
    EXPECT_EQ (rig.raw ("mainRange"), 4.0f);
    EXPECT_NEAR ((rig.raw ("mainWheelPar") - 0.5) * 24.0, -7.5, 1e-5);
    EXPECT_NEAR ((rig.processor.pitchFollower.position.load() - 0.5) * 24.0, -7.5, 1e-5);

    // A typed value with a point is read the same.
    rig.enter ("2.25");
    EXPECT_NEAR ((rig.raw ("mainWheelPar") - 0.5) * 24.0, 2.25, 1e-5);
}

TEST (SnapSlider, RendersTheWheelWithItsEntry)
{
    WheelRig rig ("mainWheelPar", 4);
    MainRotaryDraw lookAndFeel;
    rig.wheel.setLookAndFeel (&lookAndFeel);
    rig.wheel.setValue (0.7, juce::dontSendNotification);
    // The wheel and the follower agree, so the entry opens on (0.7 − 0.5) × 24 = +4.8, shown as
    // "4.80".
    rig.processor.pitchFollower.position = 0.7;
    rig.wheel.mouseDown (pressAt (rig.wheel, rightButton));

    const auto image = EditorTestSupport::renderOnBackground (rig.wheel);
    EditorTestSupport::save (image, "SnapSlider_entry");

    // The field is drawn in its own colour over the wheel.
    EXPECT_EQ (image.getPixelAt (104, 148), juce::Colour (0xff140033));

    // Drawn a second time with the refused entry's label.
    rig.enter ("25");
    EditorTestSupport::save (EditorTestSupport::renderOnBackground (rig.wheel), "SnapSlider_outOfRange");
    // The look-and-feel object is declared after the rig and is destroyed before it, so the wheel
    // has to let go of it first.
    rig.wheel.setLookAndFeel (nullptr);
}
