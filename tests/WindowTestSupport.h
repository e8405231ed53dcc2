#pragma once

#include "editor/EditorMain.h"
#include "editor/MorvelanteAudioProcessorEditor.h"
#include "processor/MorvelanteAudioProcessor.h"

#include <memory>

// Shared by the window tests: a processor with its window open as a host opens it, and mouse
// moves delivered through the window's desktop peer as the windowing system delivers them.
namespace WindowTestSupport
{
struct OpenWindow
{
    // Opens the window on a processor prepared at the given rate (0: not prepared), after
    // letting the caller set the processor up.
    explicit OpenWindow (double sampleRate = 44100.0,
                         const std::function<void (MorvelanteAudioProcessor&)>& setUp = {});
    ~OpenWindow();

    EditorMain& panel() const { return *editor->mainPanel; }

    // One 60 ms tick of the panel's timer.
    void tick (int count = 1) const;

    // Puts the window on the desktop at a screen position and shows it, as a host does.
    void showOnDesktop (juce::Point<int> topLeft = { 1000, 420 });

    // Moves the mouse pointer to a point in panel coordinates, with the given buttons held (none:
    // a plain move; a change of buttons is a press or a release there). The pointer is the
    // display's, so the tests that move it take turns (a resource lock in the test list), and it
    // is parked in the screen's corner when the window closes.
    void moveMouseTo (juce::Point<int> panelPoint, juce::ModifierKeys buttons = {});

    // A click of the left button at a point in panel coordinates: the pointer moves there, then
    // the button goes down and up.
    void clickAt (juce::Point<int> panelPoint);

    float raw (const char* id) const { return processor.valueTreeState.getRawParameterValue (id)->load(); }
    // A host's change of a parameter, and the window following it as its next tick begins.
    void setNormalised (const char* id, float value);

    MorvelanteAudioProcessor processor;
    std::unique_ptr<MorvelanteAudioProcessorEditor> editor;

private:
    juce::int64 mouseTime = 0;
};

// Moves the mouse to a point in a desktop window's own coordinates, with the given buttons held.
void moveMouseTo (juce::Component& window, juce::Point<float> position, juce::int64 time,
                  juce::ModifierKeys buttons = {});

// Runs the message loop for a while, so that windows map, paint and their timers fire.
void runMessageLoop (int milliseconds);

// Runs the message loop until a condition holds, however long a busy machine takes, up to a
// ceiling that ends a hung run; returns whether it held. A wait that reaches the ceiling fails
// the test: the caller checks the result and says what it waited for.
[[nodiscard]] bool runMessageLoopUntil (const std::function<bool()>& condition);

// Runs the message loop until every message posted so far has been delivered; returns whether
// they were before the ceiling, which the caller checks as above.
[[nodiscard]] bool deliverPostedMessages();

// The saved state of a processor after the caller has set it up.
juce::MemoryBlock savedState (const std::function<void (MorvelanteAudioProcessor&)>& setUp);
} // namespace WindowTestSupport
