/*
 * Tests the help texts looked up by component name and the help window that the panel's info
 * toggle opens as its own desktop window. The first test checks the lookup table alone; the rest
 * open a real plug-in window through OpenWindow and drive the toggle through switchHelp, then
 * check the window's text, placement, hover tracking, close button drawing and behaviour, deletion
 * with the plug-in window, and layout after a resize. Each test opens its own window.
 */
#include "EditorTestSupport.h"
#include "WindowTestSupport.h"

#include "editor/HelpTexts.h"
#include "editor/TitleBarButton.h"

#include <gtest/gtest.h>

#include <cmath>

using WindowTestSupport::OpenWindow;

namespace
{
// One expected help entry: the name lookup takes, the title it must return, and a phrase the body
// has to contain.
struct HelpRow
{
    const char* key;
    const char* title;
    const char* phrase; // something the body must say
};

// Nineteen rows, matching the count in the first test's name. The keys are component names rather
// than always parameter IDs, so "MIDI" and "TimbreTogg" stand where a parameter ID might be
// expected.
const HelpRow helpTable[] = {
    { "mainWheelPar",   "Pitch wheel",             "-24 to 24 semitones" },
    { "timbWheelPar",   "Timbre wheel",            "formant" },
    { "mainGravityPar", "Pitch Gravity",           "soggy elastic" },
    { "mainInertiaPar", "Pitch Inertia",           "user pointer" },
    { "mainSmoothPar",  "Pitch Smooth",            "the actual pitch moves slowly" },
    { "InfoBoxToggle",  "MORVELANTE Info box",     "Hover" },
    { "TimbreTogg",     "Timbre Wheel toggle",     "10 semitones" },
    { "mainRange",      "Pitch wheel range",       "48, 24, 12, 6, 4 or 2 semitones" },
    { "timbreRange",    "Timbre wheel range",      "timbre wheel" },
    { "timbGravityPar", "Timbre Gravity",          "soggy elastic" },
    { "timbInertiaPar", "Timbre Inertia",          "user pointer" },
    { "timbSmoothPar",  "Timbre Smooth",           "the pitch moves slowly" },
    { "mixerPar",       "Mixer",                   "intelligibility" },
    { "keyboard",       "MIDI Keyboard",           "Middle C" },
    { "MIDI",           "MIDI type",               "up to 8 notes" },
    { "LED_input",      "Audio input",             "Multi mode" },
    { "LED_MIDI",       "MIDI input",              "MIDI messages" },
    { "mainSnap",       "Pitch Snap to semitone",  "overrides snapping" },
    { "timbSnap",       "Timbre Snap to semitone", "overrides snapping" },
};

// Synchronous notification runs the toggle's listener before returning, so the help window already
// exists, or is already gone, when the caller looks at panel.infoBox.
void switchHelp (OpenWindow& window, bool on)
{
    window.panel().infoBoxToggle.setToggleState (on, juce::sendNotificationSync);
}
} // namespace

TEST (HelpTexts, NineteenEntriesByComponentName)
{
    for (const auto& row : helpTable)
    {
        // A null entry would make the next lines dereference nothing, hence ASSERT rather than
        // EXPECT.
        const auto* entry = HelpTexts::find (row.key);
        ASSERT_NE (entry, nullptr) << row.key;
        EXPECT_STREQ (entry->title, row.title);
        EXPECT_TRUE (juce::String (entry->body).contains (row.phrase)) << row.key << ": " << entry->body;
    }

    // The timbre knobs share the pitch knobs' texts, except for one phrase of Smooth.
    EXPECT_STREQ (HelpTexts::find ("timbGravityPar")->body, HelpTexts::find ("mainGravityPar")->body);
    EXPECT_STREQ (HelpTexts::find ("timbInertiaPar")->body, HelpTexts::find ("mainInertiaPar")->body);
    // Swapping the one differing phrase in the pitch text must give the timbre text exactly.
    EXPECT_EQ (juce::String (HelpTexts::find ("mainSmoothPar")->body).replace ("the actual pitch moves slowly", "the pitch moves slowly"),
               juce::String (HelpTexts::find ("timbSmoothPar")->body));

    // Names with no entry: parameter IDs whose controls carry other names, the follower names, the
    // empty name, and a differently cased key, which shows the lookup does not ignore case.
    for (const auto* none : { "timbRange", "toggleSize", "midiOptions", "Pitch follower", "Timbre follower", "", "mainwheelpar" })
        EXPECT_EQ (HelpTexts::find (none), nullptr) << none;
}

TEST (InfoBox, OpensFromItsToggleWithItsOwnEntry)
{
    OpenWindow window;
    window.showOnDesktop();
    auto& panel = window.panel();
    // Counted first so the help window can be shown to add exactly one top-level component and to
    // remove it again.
    const auto windowsBefore = juce::Desktop::getInstance().getNumComponents();

    switchHelp (window, true);
    auto* box = panel.infoBox.getComponent();
    ASSERT_NE (box, nullptr);

    EXPECT_EQ (panel.infoBoxToggle.getButtonText(), "On");
    EXPECT_EQ (box->getName(), "MORVELANTE Info box");
    EXPECT_EQ (box->getTitle(), "MORVELANTE Info box");
    EXPECT_EQ (box->helpTitle, "MORVELANTE Info box");
    EXPECT_EQ (box->textPane.getText(), HelpTexts::find ("InfoBoxToggle")->body);
    EXPECT_TRUE (box->textPane.isReadOnly());
    EXPECT_TRUE (box->textPane.isMultiLine());
    // The read-only text pane is the window's whole content, so resizing the window resizes the
    // text.
    EXPECT_EQ (box->getContentComponent(), &box->textPane);

    // A separate top-level window beside the plug-in's, not a child of it.
    EXPECT_TRUE (box->isOnDesktop());
    EXPECT_TRUE (box->isVisible());
    EXPECT_TRUE (box->isAlwaysOnTop());
    EXPECT_TRUE (box->isResizable());
    EXPECT_FALSE (box->isUsingNativeTitleBar());
    EXPECT_EQ (box->getParentComponent(), nullptr);
    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), windowsBefore + 1);
    EXPECT_EQ (box->getWidth(), 600);
    EXPECT_EQ (box->getHeight(), 360);

    // Its only title-bar button is the look-and-feel's close button.
    EXPECT_NE (dynamic_cast<TitleBarButton*> (box->getCloseButton()), nullptr);
    EXPECT_EQ (box->getMinimiseButton(), nullptr);
    EXPECT_EQ (box->getMaximiseButton(), nullptr);

    switchHelp (window, false);
    EXPECT_EQ (panel.infoBox.getComponent(), nullptr);
    EXPECT_EQ (panel.infoBoxToggle.getButtonText(), "Off");
    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), windowsBefore);
}

TEST (InfoBox, SitsAboveThePanelOrBelowItWhenThereIsNoRoom)
{
    OpenWindow window;
    window.showOnDesktop ({ 150, 400 });
    auto& panel = window.panel();

    // The last paint of the panel leaves the scale it was drawn at.
    EditorTestSupport::render (*window.editor);
    // The placement below depends on this scale, so it is pinned to the value this window size
    // gives.
    const auto paintScale = panel.paintScale;
    EXPECT_FLOAT_EQ (paintScale, 0.8847656f);

    switchHelp (window, true);
    ASSERT_NE (panel.infoBox.getComponent(), nullptr);
    EXPECT_EQ (panel.infoBox->getY(), 40);
    // 0.8847656 * 256 - 300 is about -73.5, and the int cast truncates toward zero to -73, giving
    // x = 77; y 40 is the panel's top at 400 less the window's 360.
    EXPECT_EQ (panel.infoBox->getX(), 150 + static_cast<int> (paintScale * 256.0 - 300.0));
    EXPECT_EQ (panel.infoBox->getX(), 150 - 73);
    switchHelp (window, false);

    window.editor->setTopLeftPosition (150, 100);
    // The move reaches the screen through the message loop, so the test waits until the panel
    // really sits at (150, 100).
    ASSERT_TRUE (WindowTestSupport::runMessageLoopUntil ([&] { return panel.getScreenPosition() == juce::Point<int> (150, 100); }))
        << panel.getScreenPosition().toString();
    switchHelp (window, true);
    ASSERT_NE (panel.infoBox.getComponent(), nullptr);
    // At y 100 there is no room for 360 pixels above, so the window goes to the panel's scaled
    // bottom: 0.8847656 * 578 + 360 is about 871.39, cast to 871, and 100 - 360 + 871 gives 611.
    EXPECT_EQ (panel.infoBox->getY(), 100 - 360 + static_cast<int> (paintScale * 578.0f + 360.0f));
    EXPECT_EQ (panel.infoBox->getY(), 611);
}

TEST (InfoBox, ShowsTheHelpOfTheControlUnderTheMouse)
{
    OpenWindow window;
    window.showOnDesktop();
    auto& panel = window.panel();
    switchHelp (window, true);
    auto* box = panel.infoBox.getComponent();
    ASSERT_NE (box, nullptr);
    // Lets the new window appear and settle before any pointer moves are simulated.
    WindowTestSupport::runMessageLoop (50);

    const juce::Point<int> barePanel { 8, 8 };
    const struct { juce::Point<int> at; const char* key; const char* title; } moves[] = {
        { { 123, 460 }, "mainGravityPar", "Pitch Gravity" },
        { { 257, 231 }, "mainWheelPar",   "Pitch wheel" },
        { { 61, 47 },   "mainRange",      "Pitch wheel range" },
        { { 453, 47 },  "mainSnap",       "Pitch Snap to semitone" },
        { { 43, 542 },  "MIDI",           "MIDI type" },
        { { 490, 379 }, "TimbreTogg",     "Timbre Wheel toggle" },
        { { 470, 527 }, "mixerPar",       "Mixer" },
        { { 43, 470 },  "LED_MIDI",       "MIDI input" },
    };

    for (const auto& move : moves)
    {
        // Passing over the bare panel first makes every control a fresh entry, so each help change
        // comes from that control and not from the previous one.
        window.moveMouseTo (barePanel);
        window.moveMouseTo (move.at);
        EXPECT_EQ (box->getName(), move.title);
        EXPECT_EQ (box->textPane.getText(), HelpTexts::find (move.key)->body) << move.key;
    }

    // The bare panel leaves the help as it was.
    window.moveMouseTo (barePanel);
    EXPECT_EQ (box->getName(), "MIDI input");

    // A control with no entry keeps the previous one but renews the title.
    box->setHelpFor ("Pitch follower");
    EXPECT_EQ (box->getName(), "MIDI input");
    EXPECT_EQ (box->textPane.getText(), HelpTexts::find ("LED_MIDI")->body);

    // Leaving the help window hands over to whatever control the mouse is over now. The pointer
    // comes to rest on the inertia knob while the help window still shows another entry, as
    // when it moved there straight from the help window, which the panel does not hear of.
    window.moveMouseTo ({ 217 + 38, 460 });
    box->setHelpFor ("LED_input");
    ASSERT_EQ (box->getName(), "Audio input");
    // A synthetic exit event whose source and original component are the help window, as the
    // window would get when the pointer leaves it.
    box->mouseExit (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f,
                                      0.0f, 0.0f, box, box, juce::Time::getCurrentTime(), {},
                                      juce::Time::getCurrentTime(), 0, false));
    EXPECT_EQ (box->getName(), "Pitch Inertia");
}

// The close button as the help window draws it: a white cross on the title bar's dark ground.
TEST (InfoBox, CloseButtonShowsAWhiteCrossOnTheTitleBar)
{
    OpenWindow window;
    window.showOnDesktop();
    switchHelp (window, true);
    auto* box = window.panel().infoBox.getComponent();
    ASSERT_NE (box, nullptr);

    auto* closeButton = box->getCloseButton();
    ASSERT_NE (closeButton, nullptr);
    // The snapshot includes the window's child components, so the close button is drawn into it.
    const auto image = box->createComponentSnapshot (box->getLocalBounds(), true, 1.0f);
    EditorTestSupport::save (image.getClippedImage (closeButton->getBounds().expanded (4)), "help-window-close");

    // The cross fills a square of 0.4 of the button's height, centred in the square of its
    // height at the button's left (integer centring); its bars run corner to corner.
    const auto button = closeButton->getBounds();
    const auto side = button.getHeight();
    const auto half = static_cast<float> (side) / 2.0f;
    // With integer centring, a button 30 wide and 20 high at x 0 gives (30 - 20) / 2 = 5, and the
    // centre lies at 5 + 10 = 15 across and 10 down.
    const juce::Point<float> centre (static_cast<float> (button.getX() + (button.getWidth() - side) / 2) + half,
                                     static_cast<float> (button.getY()) + half);
    const auto pixel = [&] (float dx, float dy)
    {
        return image.getPixelAt (static_cast<int> (std::floor (centre.x + dx)), static_cast<int> (std::floor (centre.y + dy)));
    };
    // A tenth of the height: points at plus or minus d on both axes lie on the diagonal bars,
    // inside the cross's square of half-side 0.2 of the height.
    const auto d = static_cast<float> (side) * 0.1f;
    const juce::Colour ground (0xff102030), white (0xffffffff);

    EXPECT_EQ (image.getPixelAt (button.getX() + 1, button.getY() + 1), ground) << "the button's ground";
    EXPECT_EQ (pixel (0.0f, 0.0f), white) << "where the bars cross";
    for (const auto corner : { juce::Point<float> (-d, -d), { d, -d }, { -d, d }, { d, d } })
        EXPECT_GT (pixel (corner.x, corner.y).getBrightness(), 0.8f) << "on a bar, toward " << corner.toString();
    // Points 1.5 d straight up, down, left or right lie between two diagonal arms, where only the
    // ground should show.
    for (const auto gap : { juce::Point<float> (0.0f, -1.5f * d), { 0.0f, 1.5f * d }, { -1.5f * d, 0.0f }, { 1.5f * d, 0.0f } })
        EXPECT_EQ (pixel (gap.x, gap.y), ground) << "between two arms, toward " << gap.toString();
}

TEST (InfoBox, CloseButtonClosesItAndSwitchesTheToggleOff)
{
    OpenWindow window;
    window.showOnDesktop();
    auto& panel = window.panel();
    switchHelp (window, true);

    // A SafePointer becomes null once the window is deleted, so the test can see the deletion
    // without holding a dangling pointer.
    juce::Component::SafePointer<InfoBox> box (panel.infoBox.getComponent());
    ASSERT_NE (box.getComponent(), nullptr);
    auto* closeButton = box->getCloseButton();
    ASSERT_NE (closeButton, nullptr);

    closeButton->triggerClick();
    // The window may be deleted later on the message loop rather than inside the click, so the
    // test waits for it.
    EXPECT_TRUE (WindowTestSupport::runMessageLoopUntil ([&] { return box.getComponent() == nullptr; }));
    EXPECT_EQ (panel.infoBox.getComponent(), nullptr);
    EXPECT_FALSE (panel.infoBoxToggle.getToggleState());
    EXPECT_EQ (panel.infoBoxToggle.getButtonText(), "Off");

    // And it opens again, afresh.
    switchHelp (window, true);
    ASSERT_NE (panel.infoBox.getComponent(), nullptr);
    // A fresh window starts again with the toggle's own entry, not the last one shown.
    EXPECT_EQ (panel.infoBox->getName(), "MORVELANTE Info box");
}

TEST (InfoBox, ClosingThePluginWindowDeletesIt)
{
    const auto windowsBefore = juce::Desktop::getInstance().getNumComponents();
    // Declared outside the block so it outlives the plug-in window and can show that the help
    // window went with it.
    juce::Component::SafePointer<InfoBox> box;
    {
        OpenWindow window;
        window.showOnDesktop();
        switchHelp (window, true);
        box = window.panel().infoBox.getComponent();
        ASSERT_NE (box.getComponent(), nullptr);
    }

    EXPECT_EQ (box.getComponent(), nullptr);
    // No top-level window is left behind once the plug-in window is gone.
    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), windowsBefore);
}

TEST (InfoBox, FollowsTheResizedWindow)
{
    OpenWindow window;
    window.showOnDesktop();
    switchHelp (window, true);
    auto* box = window.panel().infoBox.getComponent();
    ASSERT_NE (box, nullptr);

    box->setSize (400, 500);
    // The pane must fill the area inside the window's frame after the resize, not keep its old
    // size.
    const auto inside = box->getContentComponentBorder().subtractedFrom (box->getLocalBounds());
    EXPECT_EQ (box->textPane.getBounds(), inside);
    EXPECT_GT (box->textPane.getTextHeight(), 0);
    EXPECT_LE (box->textPane.getTextWidth(), box->textPane.getWidth() - 8 - 12) << "wrapped inside the pane's border";

    box->setHelpFor ("TimbreTogg");
    // Saves an image of a long entry for inspection at the new size.
    EditorTestSupport::save (EditorTestSupport::render (*box), "help-window");
}
