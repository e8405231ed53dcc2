/*
 * Drives the display's real pointer through ServerPointer and runs the message loop until the
 * framework's mouse events show that each step landed. Each function returns a gtest assertion
 * result that names the step that failed. PointerOn pairs the pointer with the events counted on
 * one component. Each move, press or release compares the last event position and the press and
 * release counts with what that step should leave. click and pick build on PointerOn: click checks
 * that the toggle state flipped, and pick opens a box, finds the open list's item by its
 * accessibility title, then presses and releases on it.
 */
#include "PointerSteps.h"

namespace
{
// The item with the given text of an open pop-up list: the framework's list is a modal desktop
// window of its own, whose items tell their text to accessibility clients.
juce::Component* openListItem (const juce::String& text)
{
    // Only modal desktop windows are searched, and the first child whose menu-item title matches
    // is returned.
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
    {
        auto* window = desktop.getComponent (i);
        if (! window->isCurrentlyModal())
            continue;

        for (auto* child : window->getChildren())
            if (auto* handler = child->getAccessibilityHandler())
                if (handler->getRole() == juce::AccessibilityRole::menuItem && handler->getTitle() == text)
                    return child;
    }
    return nullptr;
}

// Returns the id of the first item with this text, or 0 when none has it. A combo box item id is
// never 0, so pick treats 0 as "no such item".
int itemIdOf (const juce::ComboBox& box, const juce::String& text)
{
    for (int i = 0; i < box.getNumItems(); ++i)
        if (box.getItemText (i) == text)
            return box.getItemId (i);
    return 0;
}
} // namespace

namespace PointerSteps
{
::testing::AssertionResult showForThePointer (WindowTestSupport::OpenWindow& window, ServerPointer& pointer,
                                              juce::Point<int> topLeft)
{
    window.showOnDesktop (topLeft);
    if (! pointer.isReady())
        return ::testing::AssertionFailure() << "no X server with the test extension to move the pointer";
    // Waits until the display reports the editor's native window as viewable, so that later
    // pointer moves land on a mapped window.
    if (! WindowTestSupport::runMessageLoopUntil ([&] { return pointer.isViewable (window.editor->getWindowHandle()); }))
        return ::testing::AssertionFailure() << "the window never showed on the display";
    return ::testing::AssertionSuccess();
}

void moveTo (ServerPointer& pointer, juce::Point<int> onScreen)
{
    // Component positions are logical, while the server pointer moves in physical pixels. With a
    // scale of 2, a point at (100, 50) becomes (200, 100).
    const auto physical = juce::Desktop::getInstance().getDisplays().logicalToPhysical (onScreen);
    pointer.moveTo (physical.x, physical.y);
}

PointerOn::PointerOn (ServerPointer& pointerToUse, juce::Component& target, std::string nameToReport)
    : events (target), pointer (pointerToUse), name (std::move (nameToReport))
{
}

::testing::AssertionResult PointerOn::moveOnto (juce::Point<int> at)
{
    // The move first goes ten pixels off, so the second move is a real motion even when the
    // pointer already sits at the target.
    moveTo (pointer, at + juce::Point<int> (10, 10));
    moveTo (pointer, at);
    // A move must leave the press and release counts as they were.
    return arrived (at, events.downs, events.ups, "the pointer's move onto " + name);
}

::testing::AssertionResult PointerOn::press()
{
    pointer.pressLeft();
    // The press lands where the last event was, and only the press count should grow by one.
    return arrived (events.last, events.downs + 1, events.ups, "the button's press on " + name);
}

::testing::AssertionResult PointerOn::release()
{
    pointer.releaseLeft();
    return arrived (events.last, events.downs, events.ups + 1, "the button's release on " + name);
}

::testing::AssertionResult PointerOn::dragTo (juce::Point<int> at)
{
    moveTo (pointer, at);
    return arrived (at, events.downs, events.ups, "the drag to " + at.toString().toStdString() + " on " + name);
}

::testing::AssertionResult PointerOn::pressAt (juce::Point<int> at)
{
    if (auto moved = moveOnto (at); ! moved)
        return moved;
    return press();
}

::testing::AssertionResult PointerOn::click()
{
    if (auto pressed = pressAt (centre()); ! pressed)
        return pressed;
    return release();
}

::testing::AssertionResult PointerOn::arrived (juce::Point<int> at, int downs, int ups, const std::string& step)
{
    // All three must match at the same time. A stray extra press, or a last event elsewhere, keeps
    // the wait going until runMessageLoopUntil gives up.
    if (WindowTestSupport::runMessageLoopUntil ([&] { return events.last == at && events.downs == downs && events.ups == ups; }))
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << step << " never reached it; the last event there was at "
                                         << events.last.toString() << ", after " << events.downs << " presses and "
                                         << events.ups << " releases";
}

::testing::AssertionResult click (ServerPointer& pointer, juce::Button& button)
{
    const auto wasOn = button.getToggleState();
    // A temporary PointerOn counts events on the button only for this click.
    if (auto clicked = PointerOn (pointer, button, "the button " + button.getName().toStdString()).click(); ! clicked)
        return clicked;

    // A click that reached the button but left its toggle state unchanged still fails.
    if (button.getToggleState() == wasOn)
        return ::testing::AssertionFailure() << "the click on the button " << button.getName() << " never switched it";
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult pick (ServerPointer& pointer, juce::ComboBox& box, const juce::String& itemText)
{
    const auto name = "the box " + box.getName().toStdString();
    const auto itemId = itemIdOf (box, itemText);
    if (itemId == 0)
        return ::testing::AssertionFailure() << name << " has no item " << itemText;

    if (auto clicked = PointerOn (pointer, box, name).click(); ! clicked)
        return clicked;

    juce::Component* item = nullptr;
    // The item must exist and its list window must be viewable on the display before the pointer
    // moves onto it.
    if (! WindowTestSupport::runMessageLoopUntil ([&]
        {
            item = openListItem (itemText);
            return item != nullptr && pointer.isViewable (item->getTopLevelComponent()->getWindowHandle());
        }))
        return ::testing::AssertionFailure() << "the list of " << name << " never showed its item " << itemText;
    // Taken as soon as the list is seen, to time the 250 ms wait below.
    const auto shownAt = juce::Time::getMillisecondCounter();

    PointerOn onItem (pointer, *item, "the item " + itemText.toStdString() + " of " + name);
    if (auto moved = onItem.moveOnto (onItem.centre()); ! moved)
        return moved;

    // A list takes a release in the first 250 ms after it opened for the end of the click that
    // opened it, and picks nothing; the press on the item waits until that time has passed.
    WindowTestSupport::runMessageLoop (251 - static_cast<int> (juce::Time::getMillisecondCounter() - shownAt));

    if (auto pressed = onItem.press(); ! pressed)
        return pressed;

    // The list watches the pointer's button itself, and may pick and close before the release
    // reaches its item; the framework then hears of the release from the window beneath. So the
    // release is waited for as the pick and the framework's pointer let go.
    pointer.releaseLeft();
    if (! WindowTestSupport::runMessageLoopUntil ([&]
        {
            return box.getSelectedId() == itemId && ! juce::Desktop::getInstance().getMainMouseSource().isDragging();
        }))
        return ::testing::AssertionFailure() << "the click on the item " << itemText << " of " << name
                                             << " never picked it, or its release never reached the framework";
    // The pick's listeners are told through posted messages, which must all be delivered before
    // the pick counts as done.
    if (! WindowTestSupport::deliverPostedMessages())
        return ::testing::AssertionFailure() << "the pick on " << name << " never reached its listeners";
    return ::testing::AssertionSuccess();
}
} // namespace PointerSteps
