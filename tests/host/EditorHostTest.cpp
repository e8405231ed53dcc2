#include "HostXErrors.h"
#include "HostedPlugin.h"
#include "MessageLoop.h"
#include "Vst3Plugin.h"
#include "WindowArt.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr int toggleSizeIndex = 14; // "Toggle Size", the timbre half

// The plug-in's window through the built VST3 bundle, as a DAW opens it.
class EditorHostTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        handleXErrorsAsAHostDoes();
        loaded = HostedPlugin::load (HostedPlugin::Format::vst3);
        plugin = dynamic_cast<Vst3Plugin*> (loaded.get());
        ASSERT_NE (plugin, nullptr) << "could not load " << HostedPlugin::pluginFile (HostedPlugin::Format::vst3).getFullPathName();
        plugin->prepare (44100.0, 512);
    }

    void TearDown() override
    {
        if (plugin != nullptr)
            plugin->closeEditor();
        runFor (20);
    }

    // The plug-in works on its own timers, which run in the host's message loop.
    static void runFor (int milliseconds)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }


    juce::AudioProcessorEditor& open()
    {
        auto* window = plugin->openEditor();
        EXPECT_NE (window, nullptr);
        runFor (100);
        return *window;
    }

    static juce::Point<int> sizeOf (const juce::Component& window) { return { window.getWidth(), window.getHeight() }; }

    bool waitForSize (const juce::Component& window, juce::Point<int> size)
    {
        return MessageLoop::runUntil ([&] { return sizeOf (window) == size; });
    }

    std::unique_ptr<HostedPlugin> loaded;
    Vst3Plugin* plugin = nullptr;
};

const float halfRatio = 1024.0f / (578.0f * 2.0f);
} // namespace

TEST_F (EditorHostTest, OpensResizesWithinItsLimitsClosesAndReopensAtTheStoredHeight)
{
    auto& window = open();
    EXPECT_TRUE (window.isOnDesktop());
    EXPECT_TRUE (waitForSize (window, { 453, 512 })) << sizeOf (window).toString();

    // A host resize goes through the plug-in's constraints: its ratio and limits.
    const juce::Point<int> asks[] = { { 700, 700 }, { 400, 400 }, { 100, 100 }, { 2000, 500 } };
    const auto keepsItsRatio = [&window]
    {
        const auto w = static_cast<float> (window.getWidth()), h = static_cast<float> (window.getHeight());
        return std::abs (w / h - halfRatio) <= 2.0f / h;
    };
    for (const auto ask : asks)
    {
        window.setSize (ask.x, ask.y);
        EXPECT_TRUE (MessageLoop::runUntil (keepsItsRatio)) << ask.toString() << " gave " << sizeOf (window).toString();
        const auto w = window.getWidth(), h = window.getHeight();
        EXPECT_GE (w, 320) << ask.toString();
        EXPECT_LE (w, 1024) << ask.toString();
        EXPECT_GE (h, 320) << ask.toString();
        EXPECT_LE (h, 578) << ask.toString();
    }

    window.setSize (400, 452);
    EXPECT_TRUE (MessageLoop::runUntil (keepsItsRatio)) << sizeOf (window).toString();
    const auto storedHeight = window.getHeight();

    plugin->closeEditor();
    runFor (50);

    // The plug-in keeps working without its window.
    juce::AudioBuffer<float> buffer (2, 512);
    buffer.clear();
    plugin->process (buffer, {});

    // The window reopens at the height it was given, with the width of its ratio.
    auto& again = open();
    EXPECT_TRUE (waitForSize (again, { static_cast<int> (static_cast<float> (storedHeight) * halfRatio), storedHeight }))
        << sizeOf (again).toString() << ", stored height " << storedHeight;
}

TEST_F (EditorHostTest, TimbreToggleDoublesAndHalvesTheWindow)
{
    auto& window = open();
    ASSERT_TRUE (waitForSize (window, { 453, 512 })) << sizeOf (window).toString();

    plugin->setParameterValue (toggleSizeIndex, 1.0f);
    EXPECT_TRUE (waitForSize (window, { 907, 512 })) << sizeOf (window).toString();

    plugin->setParameterValue (toggleSizeIndex, 0.0f);
    EXPECT_TRUE (waitForSize (window, { 453, 512 })) << sizeOf (window).toString();
}

TEST_F (EditorHostTest, LoadingAStateResizesTheOpenWindowAtOnce)
{
    auto& window = open();
    ASSERT_TRUE (waitForSize (window, { 453, 512 })) << sizeOf (window).toString();

    plugin->setParameterValue (toggleSizeIndex, 1.0f);
    ASSERT_TRUE (waitForSize (window, { 907, 512 })) << sizeOf (window).toString();
    window.setSize (708, 400);
    ASSERT_TRUE (waitForSize (window, { 708, 400 })) << sizeOf (window).toString();
    const auto bothHalvesAt400 = plugin->getState();

    plugin->setParameterValue (toggleSizeIndex, 0.0f);
    ASSERT_TRUE (waitForSize (window, { 354, 400 })) << sizeOf (window).toString();
    window.setSize (453, 512);
    ASSERT_TRUE (waitForSize (window, { 453, 512 })) << sizeOf (window).toString();

    // No message loop between: the window has its new size when the load returns.
    plugin->setState (bothHalvesAt400);
    EXPECT_EQ (sizeOf (window), juce::Point<int> (708, 400));

    // The panel is still laid out for the pitch half; its next tick widens it over both halves,
    // and the timbre half appears on screen. The window keeps its size all the while.
    EXPECT_TRUE (WindowArt::waitForTimbreHalf (window, [&] { return sizeOf (window); }, { 708, 400 }));
    EXPECT_EQ (sizeOf (window).toString(), "708, 400");
}
