#pragma once

#include "ServerPointer.h"
#include "WindowTestSupport.h"

#include <gtest/gtest.h>

/*  A person's mouse on the window, through the display's own pointer (ServerPointer): each move,
    press and release goes to the X server and is then waited for at the component it is meant
    for, so that the next step goes out only once the framework has handled the last, however
    busy the machine is. */
namespace PointerSteps
{
// Shows the window on the desktop and waits until the display has mapped it, so that the
// pointer's events over it reach it.
::testing::AssertionResult showForThePointer (WindowTestSupport::OpenWindow& window, ServerPointer& pointer,
                                              juce::Point<int> topLeft = { 1000, 420 });

// Moves the pointer to a point of the screen in the framework's (logical) pixels.
void moveTo (ServerPointer& pointer, juce::Point<int> onScreen);

// The mouse events that reach a component or its children (a combo box's text takes the box's
// clicks), and where on the screen the last one was. A drag is placed by its offset from the
// press, on the screen: a corner resizer moves with the window it resizes before its listeners
// hear of the drag, and the panel's controls are scaled. The component may go first (a list's
// item goes with its list).
struct MouseEventsAt final : juce::MouseListener
{
    explicit MouseEventsAt (juce::Component& c) : component (&c) { c.addMouseListener (this, true); }

    ~MouseEventsAt() override
    {
        if (component != nullptr)
            component->removeMouseListener (this);
    }

    void mouseMove (const juce::MouseEvent& e) override { last = onScreen (e, e.position); }
    void mouseDown (const juce::MouseEvent& e) override { ++downs; pressedAt = last = onScreen (e, e.position); }
    void mouseDrag (const juce::MouseEvent& e) override { last = pressedAt + dragOffset (e); }
    void mouseUp (const juce::MouseEvent& e) override { ++ups; last = pressedAt + dragOffset (e); }

    static juce::Point<int> onScreen (const juce::MouseEvent& e, juce::Point<float> position)
    {
        return e.eventComponent->localPointToGlobal (position).roundToInt();
    }

    static juce::Point<int> dragOffset (const juce::MouseEvent& e)
    {
        return (e.eventComponent->localPointToGlobal (e.position)
                - e.eventComponent->localPointToGlobal (e.mouseDownPosition)).roundToInt();
    }

    juce::Component::SafePointer<juce::Component> component;
    int downs = 0, ups = 0;
    juce::Point<int> last, pressedAt;
};

// The pointer on one component, named in what it reports: each step waits until the component
// has heard it.
class PointerOn
{
public:
    PointerOn (ServerPointer& pointerToUse, juce::Component& target, std::string nameToReport);

    // Onto a point of the screen over the component, first from a point beside it, so that the
    // pointer surely moves there.
    ::testing::AssertionResult moveOnto (juce::Point<int> onScreen);

    // The left button goes down, or up, where the pointer is.
    ::testing::AssertionResult press();
    ::testing::AssertionResult release();

    // Onto a point of the screen over the component, and the left button down there.
    ::testing::AssertionResult pressAt (juce::Point<int> onScreen);

    // Onto the component's centre, the left button down and up there.
    ::testing::AssertionResult click();

    // A move with the button held, to a point of the screen.
    ::testing::AssertionResult dragTo (juce::Point<int> onScreen);

    // Where a point of the component's own is on the screen.
    juce::Point<int> onScreen (juce::Point<int> local) const { return events.component->localPointToGlobal (local); }
    juce::Point<int> centre() const { return onScreen (events.component->getLocalBounds().getCentre()); }

    MouseEventsAt events;

private:
    ::testing::AssertionResult arrived (juce::Point<int> at, int downs, int ups, const std::string& step);

    ServerPointer& pointer;
    std::string name;
};

// A click of a button, as a person's: onto its centre, the left button down and up; it has
// switched when this returns.
::testing::AssertionResult click (ServerPointer& pointer, juce::Button& button);

// A pick from a combo box, as a person's: a click on the box opens its list, a click on the
// item with the given text picks it; the box's listeners have heard of it when this returns.
::testing::AssertionResult pick (ServerPointer& pointer, juce::ComboBox& box, const juce::String& itemText);
} // namespace PointerSteps
