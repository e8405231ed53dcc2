#include "FormatParam.h"
#include "HostXErrors.h"
#include "MessageLoop.h"
#include "Vst2Plugin.h"
#include "Vst3Plugin.h"
#include "WindowArt.h"

#include <gtest/gtest.h>

#include <thread>

#if JUCE_WINDOWS
 #include "PluginModule.h"

 #ifndef NOMINMAX
  #define NOMINMAX
 #endif
 #include <windows.h>
#endif

namespace
{
using Format = HostedPlugin::Format;

// A VST2 host's window for a plug-in: an opaque window on the desktop. (A see-through one would
// be a layered window on Windows, which shows no child windows.)
struct HostWindow final : juce::Component
{
    HostWindow()
    {
        setOpaque (true);
        setSize (200, 200);
        setTopLeftPosition (100, 100);
        addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
        setVisible (true);
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
};

#if JUCE_WINDOWS
// Whether a visible window that `module` created lies anywhere inside `parent`.
bool hasVisibleWindowOf (HWND parent, HMODULE module)
{
    struct Search { HMODULE module; bool found; } search { module, false };
    EnumChildWindows (parent, [] (HWND window, LPARAM data) -> BOOL
    {
        auto& s = *reinterpret_cast<Search*> (data);
        const auto owner = reinterpret_cast<HMODULE> (GetWindowLongPtrW (window, GWLP_HINSTANCE));
        s.found = owner == s.module && IsWindowVisible (window);
        return ! s.found;
    }, reinterpret_cast<LPARAM> (&search));
    return search.found;
}
#endif

// The plug-in's window in each format, opened the way a host of that format opens it.
class WindowHostTest : public ::testing::TestWithParam<Format>
{
protected:
    void SetUp() override
    {
        handleXErrorsAsAHostDoes();
        // A failed load leaves no instance behind, and no pointers to the one it replaced.
        plugin = HostedPlugin::load (GetParam());
        vst3 = dynamic_cast<Vst3Plugin*> (plugin.get());
        vst2 = dynamic_cast<Vst2Plugin*> (plugin.get());
        ASSERT_NE (plugin, nullptr) << "could not load " << HostedPlugin::pluginFile (GetParam()).getFullPathName();
    }

    void TearDown() override
    {
        if (vst3 != nullptr)
            vst3->closeEditor();
        if (vst2 != nullptr)
            vst2->closeEditor();
        hostWindow.reset();
        runFor (20);
    }

    // The host's window that shows the plug-in's, or nullptr when none opened.
    juce::Component* open()
    {
        if (vst3 != nullptr)
            return vst3->openEditor();

        hostWindow = std::make_unique<HostWindow>();
        return vst2->openEditor (*hostWindow).isEmpty() ? nullptr : hostWindow.get();
    }

    void runFor (int milliseconds)
    {
        for (int waited = 0; waited < milliseconds; waited += 10)
        {
            if (vst2 != nullptr)
                vst2->idleEditor();
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        }
    }

    // The plug-in's window size as the host sees it: the VST3 host window takes the size of the
    // plug-in's view, a VST2 host asks the plug-in for its rectangle.
    juce::Point<int> windowSize (juce::Component& window)
    {
        if (vst3 != nullptr)
            return { window.getWidth(), window.getHeight() };

        ERect* rect = nullptr;
        vst2->dispatch (effEditGetRect, 0, 0, &rect);
        return rect != nullptr ? juce::Point<int> (rect->right - rect->left, rect->bottom - rect->top) : juce::Point<int>();
    }

    static std::string describe (juce::Point<int> size) { return std::to_string (size.x) + " x " + std::to_string (size.y); }

    // Runs the host's loop until the window has a size; returns the size it has then.
    std::string runUntilSize (juce::Component& window, juce::Point<int> size)
    {
        EXPECT_TRUE (MessageLoop::runUntil ([&] { return windowSize (window) == size; }, [this] { if (vst2 != nullptr) vst2->idleEditor(); }))
            << "the window never became " << describe (size);
        return describe (windowSize (window));
    }

    // This instance's own state as a VST2 host keeps it (the plug-in's chunk), as saved with both
    // halves showing in a window of a height.
    juce::MemoryBlock chunkWithBothHalvesAt (int height)
    {
        const auto own = plugin->getState();
        auto xml = juce::AudioProcessor::getXmlFromBinary (own.getData(), static_cast<int> (own.getSize()));
        EXPECT_NE (xml, nullptr) << "the plug-in's chunk is not its saved state";
        juce::MemoryBlock chunk;
        if (xml != nullptr)
        {
            xml->setAttribute ("uiHeight", height);
            xml->setAttribute ("toggleSize", 1.0);
            juce::AudioProcessor::copyXmlToBinary (*xml, chunk);
        }
        return chunk;
    }

    // Closes the window and the instance, and loads a new instance of the same plug-in; returns
    // whether it loaded (SetUp has reported the failure if not), which the caller asserts.
    [[nodiscard]] bool restart()
    {
        TearDown();
        SetUp();
        return plugin != nullptr;
    }

    // The same, and the new instance takes a state.
    [[nodiscard]] bool reloadWith (const juce::MemoryBlock& state)
    {
        if (! restart())
            return false;
        plugin->setState (state);
        return true;
    }

    std::unique_ptr<HostedPlugin> plugin;
    Vst3Plugin* vst3 = nullptr;
    Vst2Plugin* vst2 = nullptr;
    std::unique_ptr<HostWindow> hostWindow;
};
} // namespace

TEST_P (WindowHostTest, OpensItsWindowAtItsDefaultSizeInTheHostsWindow)
{
    auto* window = open();
    ASSERT_NE (window, nullptr);
    const auto idle = [this] { if (vst2 != nullptr) vst2->idleEditor(); };

    EXPECT_TRUE (window->isOnDesktop());
    // The pitch half at the default height of 512.
    EXPECT_TRUE (MessageLoop::runUntil ([window] { return window->getWidth() == 453 && window->getHeight() == 512; }, idle))
        << window->getWidth() << " x " << window->getHeight();

   #if JUCE_WINDOWS
    // The plug-in made a window of its own inside the host's, and shows it.
    const auto module = GetModuleHandleW (pluginModuleFile (GetParam()).getFullPathName().toWideCharPointer());
    ASSERT_NE (module, nullptr);
    EXPECT_TRUE (MessageLoop::runUntil ([&] { return hasVisibleWindowOf (static_cast<HWND> (window->getWindowHandle()), module); }, idle));
   #endif
}

// Switching the timbre half off keeps the window's height where the pitch half can have it, and
// otherwise takes the lowest pitch half within the limits (320 x 362). Either way the window
// closes and reopens at the size it had, on the same instance and from its saved state in a new
// one. A VST3 host resizes the window itself; a VST2 host cannot, so there a state saved at that
// height makes the small window.
TEST_P (WindowHostTest, SwitchingTheTimbreHalfOffKeepsTheLimitsAndTheWindowReopensAsItClosed)
{
    constexpr int toggleSizeIndex = 14;
    const struct { int height; juce::Point<int> hostResized, loaded, pitchHalf; } cases[] = {
        { 340, { 602, 340 }, { 602, 340 }, { 320, 362 } },
        { 320, { 567, 320 }, { 566, 320 }, { 320, 362 } },
        { 361, { 639, 361 }, { 639, 361 }, { 320, 362 } },
        { 362, { 641, 362 }, { 641, 362 }, { 320, 362 } },
        { 400, { 708, 400 }, { 708, 400 }, { 354, 400 } },
    };

    for (const auto& c : cases)
    {
        const auto context = std::to_string (c.height) + " high";
        auto* window = open();
        ASSERT_NE (window, nullptr) << context;
        ASSERT_EQ (runUntilSize (*window, { 453, 512 }), "453 x 512") << context;

        plugin->setParameterValue (toggleSizeIndex, 1.0f);
        ASSERT_EQ (runUntilSize (*window, { 907, 512 }), "907 x 512") << context;

        if (vst3 != nullptr)
        {
            window->setSize (c.hostResized.x, c.hostResized.y);
            ASSERT_EQ (runUntilSize (*window, c.hostResized), describe (c.hostResized)) << context << ", resized by the host";
        }
        else
        {
            plugin->setState (chunkWithBothHalvesAt (c.height));
            ASSERT_EQ (runUntilSize (*window, c.loaded), describe (c.loaded)) << context << ", loaded";
        }

        plugin->setParameterValue (toggleSizeIndex, 0.0f);
        EXPECT_EQ (runUntilSize (*window, c.pitchHalf), describe (c.pitchHalf)) << context << ", timbre half switched off";

        // Closed and opened again on the same instance.
        const auto closed = windowSize (*window);
        TearDown();
        window = open();
        ASSERT_NE (window, nullptr) << context;
        EXPECT_EQ (runUntilSize (*window, closed), describe (closed)) << context << ", reopened";

        // Saved with the project and opened in a new instance.
        ASSERT_TRUE (reloadWith (plugin->getState())) << context << ": no new instance to reopen the saved state in";
        window = open();
        ASSERT_NE (window, nullptr) << context;
        EXPECT_EQ (runUntilSize (*window, closed), describe (closed)) << context << ", reopened from the saved state";

        // The next case starts from a new instance.
        ASSERT_TRUE (restart()) << context << ": no new instance for the next case";
    }
}

MORVELANTE_FOR_EACH_FORMAT (WindowHostTest);

// A VST2 host may hand a chunk over on a thread of its own (VST3 asks for the message thread).
using Vst2WindowHostTest = WindowHostTest;

TEST_P (Vst2WindowHostTest, AChunkLoadedOnTheHostsThreadSizesTheOpenWindowAndKeepsItsHeight)
{
    auto* window = open();
    ASSERT_NE (window, nullptr);
    ASSERT_EQ (runUntilSize (*window, { 453, 512 }), "453 x 512");

    // This instance's own chunk, as a host saved it when the window was 400 high and showed
    // both halves.
    const auto chunk = chunkWithBothHalvesAt (400);

    // Delivers the plug-in's queued calls first: a tick of the panel still queued would come
    // before the load's resize.
    vst2->idleEditor();
    std::thread hostThread ([&] { plugin->setState (chunk); });
    hostThread.join();

    // The window takes the height on the host's GUI thread, in both halves' width. The panel is
    // still laid out for the pitch half; its next tick widens it over both halves, and the timbre
    // half appears on screen. The window keeps its size all the while.
    EXPECT_EQ (runUntilSize (*window, { 708, 400 }), "708 x 400");
    EXPECT_TRUE (WindowArt::waitForTimbreHalf (*window, [&] { return windowSize (*window); }, { 708, 400 }, [this] { vst2->idleEditor(); }));
    EXPECT_EQ (describe (windowSize (*window)), "708 x 400");

    const auto saved = plugin->getState();
    const auto savedXml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), static_cast<int> (saved.getSize()));
    ASSERT_NE (savedXml, nullptr);
    EXPECT_EQ (savedXml->getIntAttribute ("uiHeight"), 400);
}

INSTANTIATE_TEST_SUITE_P (Formats, Vst2WindowHostTest, ::testing::Values (HostedPlugin::Format::vst2), formatLabel);
