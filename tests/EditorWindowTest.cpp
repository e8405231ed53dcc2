#include "EditorTestSupport.h"
#include "WindowTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

using WindowTestSupport::OpenWindow;
using WindowTestSupport::deliverPostedMessages;

namespace
{
struct WindowSize
{
    int width, height;
    int panelWidth;
    float scale;
};

void expectSize (OpenWindow& window, const WindowSize& expected, const std::string& context)
{
    auto& panel = window.panel();
    EXPECT_EQ (window.editor->getWidth(), expected.width) << context;
    EXPECT_EQ (window.editor->getHeight(), expected.height) << context;
    EXPECT_EQ (panel.getWidth(), expected.panelWidth) << context;
    EXPECT_EQ (panel.getHeight(), 578) << context;

    const auto transform = panel.getTransform();
    EXPECT_FLOAT_EQ (transform.mat00, expected.scale) << context;
    EXPECT_FLOAT_EQ (transform.mat11, expected.scale) << context;
    EXPECT_EQ (transform.mat01, 0.0f) << context;
    EXPECT_EQ (transform.mat10, 0.0f) << context;
}

void switchTimbre (OpenWindow& window, bool on)
{
    window.setNormalised ("toggleSize", on ? 1.0f : 0.0f);
    window.tick();
}

// A state saved by an instance whose window was stored at a height, with the timbre toggle set.
juce::MemoryBlock stateSavedAt (int height, float toggle)
{
    return WindowTestSupport::savedState ([height, toggle] (MorvelanteAudioProcessor& source)
    {
        source.uiHeight = height;
        source.valueTreeState.getParameter ("toggleSize")->setValueNotifyingHost (toggle);
    });
}

constexpr float halfRatio = 1024.0f / (578.0f * 2.0f);
constexpr float fullRatio = 1024.0f / 578.0f;
} // namespace

TEST (EditorWindow, NewInstanceOpensAtTheDefaultSize)
{
    OpenWindow window;
    expectSize (window, { 453, 512, 512, 0.8847656f }, "new instance");
    EXPECT_FLOAT_EQ (window.panel().aspectRatio, 0.8858132f);
    EXPECT_EQ (window.panel().getName(), "Editor Main");
    EXPECT_EQ (window.editor->getNumChildComponents(), 2) << "the panel and the corner resizer";
    EXPECT_TRUE (window.editor->isResizable());
    EXPECT_EQ (window.processor.uiHeight.load(), 0) << "a window the host has not shown stores no height";
}

TEST (EditorWindow, TimbreToggleDoublesAndHalvesTheWidth)
{
    OpenWindow window;
    window.editor->setVisible (true);

    const struct { bool on; WindowSize size; } steps[] = {
        { true,  { 907, 512, 1024, 0.8857422f } },
        { false, { 453, 512, 512, 0.8847656f } },
        { true,  { 907, 512, 1024, 0.8857422f } },
    };

    for (const auto& step : steps)
    {
        switchTimbre (window, step.on);
        expectSize (window, step.size, step.on ? "timbre on" : "timbre off");
        EXPECT_FLOAT_EQ (window.panel().aspectRatio, step.on ? fullRatio : halfRatio);
        EXPECT_FALSE (window.processor.sizeChanged.load());
    }
}

TEST (EditorWindow, OpensAtTheStoredHeightWithinItsLimits)
{
    const struct { int stored; bool timbre; WindowSize size; } cases[] = {
        { 400,    false, { 354, 400, 512, 354.0f * 2.0f / 1024.0f } },
        { 400,    true,  { 708, 400, 1024, 708.0f / 1024.0f } },
        { 578,    false, { 512, 578, 512, 1.0f } },
        { 578,    true,  { 1024, 578, 1024, 1.0f } },
        { 0,      true,  { 907, 512, 1024, 0.8857422f } },
        // The lowest pitch half a window opens at, and the next one up.
        { 362,    false, { 320, 362, 512, 320.0f * 2.0f / 1024.0f } },
        { 363,    false, { 321, 363, 512, 321.0f * 2.0f / 1024.0f } },
        // Heights at which the pitch half would be narrower than the limits, stored by a window
        // with both halves whose timbre half was then switched off by the host: the lowest
        // pitch half a window opens at.
        { 340,    false, { 320, 362, 512, 320.0f * 2.0f / 1024.0f } },
        { 320,    false, { 320, 362, 512, 320.0f * 2.0f / 1024.0f } },
        // Stored by the pitch half at its smallest on the corner resizer, 320 x 361: the
        // framework's constrainer rounds the width, where the truncated width at 361 is 319, so
        // that window opens as 320 x 362 (and so does a window with both halves stored at 361
        // whose timbre half was switched off).
        { 361,    false, { 320, 362, 512, 320.0f * 2.0f / 1024.0f } },
        // Heights no window of the plug-in can have, from a damaged or foreign state: the
        // nearest one within the limits.
        { 100000, false, { 512, 578, 512, 1.0f } },
        { 579,    true,  { 1024, 578, 1024, 1.0f } },
        { 319,    false, { 320, 362, 512, 320.0f * 2.0f / 1024.0f } },
        { 100,    false, { 320, 362, 512, 320.0f * 2.0f / 1024.0f } },
        { -40,    true,  { 566, 320, 1024, 566.0f / 1024.0f } },
    };

    for (const auto& c : cases)
    {
        OpenWindow window (44100.0, [&c] (MorvelanteAudioProcessor& processor)
        {
            processor.uiHeight = c.stored;
            processor.valueTreeState.getParameter ("toggleSize")->setValueNotifyingHost (c.timbre ? 1.0f : 0.0f);
        });
        window.tick();
        expectSize (window, c.size, "stored " + std::to_string (c.stored) + (c.timbre ? " both halves" : " pitch half"));
    }
}

// Switching the timbre half off in a window too low for the pitch half to keep its height within
// the limits gives the lowest pitch half within them; it stores its height, and reopens as it
// closed.
TEST (EditorWindow, ASmallPitchHalfWindowReopensAsItClosed)
{
    juce::MemoryBlock state;
    {
        OpenWindow window;
        window.showOnDesktop();
        const juce::Point<int> timbreToggle { 490, 379 };

        window.clickAt (timbreToggle);
        window.tick();
        ASSERT_EQ (window.raw ("toggleSize"), 1.0f);
        ASSERT_EQ (window.editor->getWidth(), 907);

        window.editor->setBoundsConstrained (window.editor->getBounds().withSize (602, 340));
        ASSERT_EQ (window.editor->getBounds().getWidth(), 602);
        ASSERT_EQ (window.editor->getBounds().getHeight(), 340);

        window.clickAt (timbreToggle);
        window.tick();
        ASSERT_EQ (window.raw ("toggleSize"), 0.0f);
        expectSize (window, { 320, 362, 512, 320.0f * 2.0f / 1024.0f }, "timbre switched off");
        EXPECT_EQ (window.processor.uiHeight.load(), 362);

        // Closed and opened again on the same instance.
        window.editor.reset();
        window.editor.reset (dynamic_cast<MorvelanteAudioProcessorEditor*> (window.processor.createEditorIfNeeded()));
        window.tick();
        expectSize (window, { 320, 362, 512, 320.0f * 2.0f / 1024.0f }, "reopened");

        window.processor.getStateInformation (state);
    }

    // Saved with the project and opened in a new instance.
    OpenWindow reloaded (44100.0, [&state] (MorvelanteAudioProcessor& processor)
    {
        processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    });
    reloaded.tick();
    expectSize (reloaded, { 320, 362, 512, 320.0f * 2.0f / 1024.0f }, "reloaded");
}

// The display's pointer is moved through the X server: Windows builds leave this test out.
#ifndef _WIN32
#include "PointerSteps.h"

namespace
{
juce::ResizableCornerComponent* cornerResizerOf (juce::Component& window)
{
    for (auto* child : window.getChildren())
        if (auto* corner = dynamic_cast<juce::ResizableCornerComponent*> (child))
            return corner;
    return nullptr;
}

// Drags the window's corner resizer with the display's pointer, as a person does: onto the
// corner, the left button down, a move in steps that asks for a window size, the button up.
::testing::AssertionResult dragCornerTo (OpenWindow& window, ServerPointer& pointer, juce::Point<int> askedSize)
{
    auto* corner = cornerResizerOf (*window.editor);
    if (corner == nullptr)
        return ::testing::AssertionFailure() << "the window has no corner resizer";

    // Inside the corner's triangle, 4 pixels in from the window's bottom right: the pointer comes
    // from just outside the window.
    PointerSteps::PointerOn on (pointer, *corner, "the corner");
    const auto start = window.editor->localPointToGlobal (window.editor->getLocalBounds().getBottomRight() - juce::Point<int> (4, 4));
    if (auto pressed = on.pressAt (start); ! pressed)
        return pressed;

    const auto by = askedSize - juce::Point<int> (window.editor->getWidth(), window.editor->getHeight());
    constexpr int steps = 8;
    for (int step = 1; step <= steps; ++step)
        if (auto dragged = on.dragTo (start + by * step / steps); ! dragged)
            return dragged << " (step " << step << " of " << steps << ")";

    return on.release();
}
} // namespace

// A person drags the window's corner; the height it is let go at is stored, and the window
// reopens at it in the ratio of its layout, on the same instance and from its saved state in a
// new one. The smallest pitch half the corner makes, 320 x 361, is lower than a window opened at
// its height can be: it reopens as 320 x 362.
TEST (EditorWindow, ACornerDragStoresTheHeightTheWindowReopensAt)
{
    const struct
    {
        const char* name;
        bool timbre;
        juce::Point<int> asked, dragged, reopened;
    } cases[] = {
        { "pitch half, lower",     false, { 354, 400 }, { 354, 400 }, { 354, 400 } },
        { "both halves, higher",   true,  { 992, 560 }, { 992, 560 }, { 992, 560 } },
        { "pitch half, smallest",  false, { 250, 250 }, { 320, 361 }, { 320, 362 } },
        { "both halves, smallest", true,  { 400, 200 }, { 567, 320 }, { 566, 320 } },
    };

    for (const auto& c : cases)
    {
        const std::string name = c.name;
        const auto ratio = c.timbre ? fullRatio : halfRatio;
        const auto expectWindow = [&c, ratio] (OpenWindow& window, juce::Point<int> size, const std::string& context)
        {
            expectSize (window, { size.x, size.y, c.timbre ? 1024 : 512, static_cast<float> (size.x) * (c.timbre ? 1.0f : 2.0f) / 1024.0f },
                        context);
            EXPECT_NEAR (static_cast<float> (window.editor->getWidth()) / static_cast<float> (window.editor->getHeight()), ratio, 1.0f / 320.0f)
                << context << ": the ratio of the layout is not kept";
        };

        juce::MemoryBlock state;
        {
            OpenWindow window;
            switchTimbre (window, c.timbre);
            // Room on the screen for the largest window with both halves.
            ServerPointer pointer;
            ASSERT_TRUE (PointerSteps::showForThePointer (window, pointer, { 200, 200 })) << name;

            ASSERT_TRUE (dragCornerTo (window, pointer, c.asked)) << name;
            expectWindow (window, c.dragged, name + ", dragged");
            EXPECT_EQ (window.processor.uiHeight.load(), c.dragged.y) << name << ": the height let go at is not stored";

            // Closed and opened again on the same instance.
            window.editor.reset();
            window.editor.reset (dynamic_cast<MorvelanteAudioProcessorEditor*> (window.processor.createEditorIfNeeded()));
            window.tick();
            expectWindow (window, c.reopened, name + ", reopened");

            window.processor.getStateInformation (state);
        }

        // Saved with the project and opened in a new instance.
        OpenWindow reloaded (44100.0, [&state] (MorvelanteAudioProcessor& processor)
        {
            processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
        });
        reloaded.tick();
        expectWindow (reloaded, c.reopened, name + ", reopened from the saved state");
    }
}

#endif

TEST (EditorWindow, ResizeLimitsAndAspectRatioInBothLayouts)
{
    OpenWindow window;
    window.editor->setVisible (true);

    // The ratio of the layout holds and the limits are kept.
    const auto expectWithinLimits = [&window] (bool timbre, const std::string& context)
    {
        const auto w = window.editor->getWidth(), h = window.editor->getHeight();
        EXPECT_GE (w, 320) << context;
        EXPECT_LE (w, 1024) << context;
        EXPECT_GE (h, 320) << context;
        EXPECT_LE (h, 578) << context;
        EXPECT_NEAR (static_cast<float> (w) / static_cast<float> (h), timbre ? fullRatio : halfRatio, 1.0f / 320.0f)
            << w << " x " << h << ", " << context;
        EXPECT_EQ (window.processor.uiHeight.load(), h) << context;
    };

    // Each switch starts from the smallest window of the other layout.
    for (const bool timbre : { false, true, false })
    {
        switchTimbre (window, timbre);
        expectWithinLimits (timbre, timbre ? "switched on" : "switched off");

        const auto* constrainer = window.editor->getConstrainer();
        ASSERT_NE (constrainer, nullptr);
        EXPECT_EQ (constrainer->getMinimumWidth(), 320);
        EXPECT_EQ (constrainer->getMinimumHeight(), 320);
        EXPECT_EQ (constrainer->getMaximumWidth(), 1024);
        EXPECT_EQ (constrainer->getMaximumHeight(), 578);
        EXPECT_FLOAT_EQ (static_cast<float> (constrainer->getFixedAspectRatio()), timbre ? fullRatio : halfRatio);

        // A corner or host resize goes through the constrainer.
        const juce::Rectangle<int> asks[] = { { 0, 0, 2000, 300 }, { 0, 0, 700, 700 }, { 0, 0, 100, 100 } };
        for (const auto& ask : asks)
        {
            window.editor->setBoundsConstrained (ask);
            expectWithinLimits (timbre, "asked for " + ask.toString().toStdString());
        }
    }
}

TEST (EditorWindow, OnlyAVisibleWindowStoresItsHeight)
{
    OpenWindow window;
    window.processor.uiHeight = 450;

    window.editor->setSize (400, 452);
    EXPECT_EQ (window.processor.uiHeight.load(), 450) << "hidden";

    window.editor->setVisible (true);
    window.editor->setSize (420, 475);
    EXPECT_EQ (window.processor.uiHeight.load(), 475) << "visible";
    EXPECT_FLOAT_EQ (window.panel().getTransform().mat00, 420.0f * 2.0f / 1024.0f);
}

TEST (EditorWindow, LoadingAStateResizesAnOpenWindowAtOnce)
{
    const struct { int stored; float toggle; int width, height; } cases[] = {
        { 400,    0.0f, 354, 400 },
        { 400,    1.0f, 708, 400 },
        { 0,      0.0f, 453, 512 },
        { 0,      1.0f, 907, 512 },
        { 578,    1.0f, 1024, 578 },
        { 9999,   0.0f, 512, 578 },
        { -3,     0.0f, 320, 362 },
        { 340,    0.0f, 320, 362 },
        { 200,    1.0f, 566, 320 },
    };

    for (const auto& c : cases)
    {
        const auto context = std::to_string (c.stored) + " toggle " + std::to_string (c.toggle);
        OpenWindow window;
        window.editor->setVisible (true);
        window.tick();

        const auto state = stateSavedAt (c.stored, c.toggle);
        window.processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));

        // At once, before any tick: the stored height with the ratio of the loaded layout.
        EXPECT_EQ (window.editor->getWidth(), c.width) << context;
        EXPECT_EQ (window.editor->getHeight(), c.height) << context;
        EXPECT_FLOAT_EQ (window.panel().aspectRatio, c.toggle != 0.0f ? fullRatio : halfRatio) << context;
        EXPECT_TRUE (window.processor.sizeChanged.load()) << context;

        // The next tick fits the panel to the layout and keeps the window.
        window.tick();
        EXPECT_EQ (window.editor->getWidth(), c.width) << context;
        EXPECT_EQ (window.editor->getHeight(), c.height) << context;
        EXPECT_EQ (window.panel().getWidth(), c.toggle != 0.0f ? 1024 : 512) << context;
        EXPECT_FLOAT_EQ (window.panel().getTransform().mat00,
                         static_cast<float> (c.width) * (c.toggle != 0.0f ? 1.0f : 2.0f) / 1024.0f) << context;
    }
}

namespace
{
// Counts the moves and resizes of a component on the message thread and on any other.
struct ResizeThreads final : juce::ComponentListener
{
    explicit ResizeThreads (juce::Component& c) : component (c) { component.addComponentListener (this); }
    ~ResizeThreads() override { component.removeComponentListener (this); }

    void componentMovedOrResized (juce::Component&, bool, bool) override
    {
        ++(juce::MessageManager::existsAndIsCurrentThread() ? onMessageThread : elsewhere);
    }

    juce::Component& component;
    std::atomic<int> onMessageThread { 0 }, elsewhere { 0 };
};
} // namespace

// A VST2 host hands a chunk over on its own thread. The window is the message thread's: it takes
// the loaded height there, and keeps it when the panel's next ticks fit it to the layout.
TEST (EditorWindow, AStateLoadedOnAnotherThreadSizesTheOpenWindowOnTheMessageThread)
{
    const struct { int stored; float toggle; int width, height; } cases[] = {
        { 400, 0.0f, 354, 400 },
        { 400, 1.0f, 708, 400 },
        { 0,   1.0f, 907, 512 },
    };

    for (const auto& c : cases)
    {
        const auto context = std::to_string (c.stored) + " toggle " + std::to_string (c.toggle);
        OpenWindow window;
        window.editor->setVisible (true);
        window.tick();
        ASSERT_EQ (window.processor.uiHeight.load(), 512) << context;
        ResizeThreads resizes (*window.editor);

        const auto state = stateSavedAt (c.stored, c.toggle);
        std::thread hostThread ([&] { window.processor.setStateInformation (state.getData(), static_cast<int> (state.getSize())); });
        hostThread.join();

        // The panel's tick may come before the posted resize or after it.
        window.tick();
        ASSERT_TRUE (deliverPostedMessages()) << context << ": the resize posted by the load never arrived";
        window.tick (3);
        EXPECT_EQ (resizes.elsewhere.load(), 0) << context << ": the window was resized off the message thread";
        EXPECT_GT (resizes.onMessageThread.load(), 0) << context << ": the window was not resized on the message thread";
        EXPECT_EQ (window.editor->getWidth(), c.width) << context;
        EXPECT_EQ (window.editor->getHeight(), c.height) << context;
        EXPECT_EQ (window.panel().getWidth(), c.toggle != 0.0f ? 1024 : 512) << context;
        EXPECT_EQ (window.processor.uiHeight.load(), c.height) << context;

        // What the host saves next holds the loaded height.
        juce::MemoryBlock saved;
        window.processor.getStateInformation (saved);
        const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), static_cast<int> (saved.getSize()));
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getIntAttribute ("uiHeight"), c.height) << context;
    }
}

// The posted resize finds no window, or no processor, when the host has closed them first.
TEST (EditorWindow, APostedResizeOutlivesTheWindowAndTheProcessor)
{
    const auto state = stateSavedAt (400, 0.0f);
    const auto loadOnAnotherThread = [&state] (MorvelanteAudioProcessor& processor)
    {
        std::thread hostThread ([&] { processor.setStateInformation (state.getData(), static_cast<int> (state.getSize())); });
        hostThread.join();
    };

    {
        auto window = std::make_unique<OpenWindow>();
        window->editor->setVisible (true);
        loadOnAnotherThread (window->processor);
        window->editor.reset();
        ASSERT_TRUE (deliverPostedMessages()) << "the resize posted by the load never arrived after the window closed";

        // The next window opens at the loaded height.
        window->editor.reset (dynamic_cast<MorvelanteAudioProcessorEditor*> (window->processor.createEditorIfNeeded()));
        EXPECT_EQ (window->editor->getHeight(), 400);
        EXPECT_EQ (window->editor->getWidth(), 354);
    }

    auto processor = std::make_unique<MorvelanteAudioProcessor>();
    loadOnAnotherThread (*processor);
    processor.reset();
    EXPECT_TRUE (deliverPostedMessages()) << "the resize posted by the load never arrived after the processor went";
}

TEST (EditorWindow, AStateThatIsRefusedLeavesTheWindowAlone)
{
    OpenWindow window;
    window.editor->setVisible (true);
    window.editor->setSize (400, 452);

    const char junk[] = "not a saved state at all";
    window.processor.setStateInformation (junk, static_cast<int> (sizeof (junk)));
    EXPECT_EQ (window.editor->getWidth(), 400);
    EXPECT_EQ (window.editor->getHeight(), 452);
}

// Leaves a picture of the window with the pitch half only and with both halves in
// <build>/rendered for the readme.
TEST (EditorWindow, RendersThePitchHalfAndBothHalves)
{
    OpenWindow window;
    window.showOnDesktop();

    const struct { bool timbre; const char* name; int width; } pictures[] = {
        { false, "window-pitch-half", 453 },
        { true,  "window-both-halves", 907 },
    };

    auto& panel = window.panel();
    for (const auto& picture : pictures)
    {
        switchTimbre (window, picture.timbre);

        // The dials catch up with their followers and the value label of the opening fades. The
        // ticks are given here rather than left to the controls' timers in the message loop, so
        // that the picture is the same however busy the machine is: the lamp's blink too.
        panel.pitchDial.timerCallback();
        panel.timbreDial.timerCallback();
        window.tick (25);
        ASSERT_EQ (panel.pitchDial.valueText(), "0.00") << picture.name << ": the pitch dial is not on its follower";
        ASSERT_EQ (panel.timbreDial.valueText(), "0.00") << picture.name << ": the timbre dial is not on its follower";
        ASSERT_FALSE (panel.valueLabel.isVisible()) << picture.name;

        const auto image = window.editor->createComponentSnapshot (window.editor->getLocalBounds(), true, 1.0f);
        EditorTestSupport::save (image, picture.name);

        ASSERT_EQ (image.getWidth(), picture.width);
        ASSERT_EQ (image.getHeight(), 512);

        // The background covers the window; only the last row is partly left, as the panel's
        // 578 rows scale to 511.4.
        for (int y = 0; y < image.getHeight() - 1; y += 7)
            for (int x = 0; x < image.getWidth(); x += 7)
                ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 255) << picture.name << " at " << x << ", " << y;
    }
}
