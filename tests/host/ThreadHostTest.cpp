#include "FormatParam.h"
#include "HostXErrors.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <random>
#include <thread>

/*  A DAW talks to a plug-in from two threads at once: its audio thread processes blocks while
    its message thread moves parameters, saves and restores the state and opens and closes the
    window. This runs a fixed programme of such message-thread work against a running audio
    thread; under ThreadSanitizer it shows the races. Every step waits for the audio thread to
    get through a block of its own, so the two overlap however fast the machine is; time only
    ends a run that hangs. */

namespace
{
using Format = HostedPlugin::Format;

constexpr int blockSize = 256;

// The message thread's programme: four parameter moves a step, a state saved every fifth step
// and loaded every third, the window opened or closed every twentieth.
constexpr int steps = 200;
constexpr int windowEvery = 20;
constexpr int windowOpenings = steps / windowEvery / 2;
static_assert (steps % (2 * windowEvery) == 0, "the window ends the run closed as often as it opened");

// Ends a hung run; a slow machine under a sanitizer finishes far inside it.
constexpr double ceilingSeconds = 300.0;

bool haveDisplay()
{
    return juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty();
}

class ThreadHostTest : public ::testing::TestWithParam<Format>
{
};

// The host's audio thread: noise in, notes and bends now and then, until told to stop.
class FreeRunningAudioThread
{
public:
    explicit FreeRunningAudioThread (HostedPlugin& p) : plugin (p), thread ([this] { run(); }) {}

    ~FreeRunningAudioThread() { stop(); }

    void stop()
    {
        stopping = true;
        if (thread.joinable())
            thread.join();
    }

    int64_t blocks() const { return processed.load(); }
    int64_t nonFiniteSamples() const { return nonFinite.load(); }

private:
    void run()
    {
        std::mt19937 random (17);
        std::uniform_real_distribution<float> unit (-0.5f, 0.5f);
        juce::AudioBuffer<float> buffer (2, blockSize);
        for (int64_t index = 0; ! stopping; ++index)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample (c, i, unit (random));

            juce::MidiBuffer midi;
            if (index % 20 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 48 + static_cast<int> (index / 20) % 24, 0.8f), 0);
            if (index % 20 == 10)
                midi.addEvent (juce::MidiMessage::noteOff (1, 48 + static_cast<int> (index / 20) % 24), 0);
            if (index % 30 == 5)
                midi.addEvent (juce::MidiMessage::pitchWheel (1, static_cast<int> (random() % 16384)), 0);

            plugin.process (buffer, midi);

            int64_t bad = 0;
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < blockSize; ++i)
                    bad += std::isfinite (buffer.getSample (c, i)) ? 0 : 1;
            nonFinite += bad;
            ++processed;
        }
    }

    HostedPlugin& plugin;
    std::atomic<bool> stopping { false };
    std::atomic<int64_t> processed { 0 };
    std::atomic<int64_t> nonFinite { 0 };
    std::thread thread;
};
} // namespace

TEST_P (ThreadHostTest, AudioRunsWhileTheMessageThreadMovesParametersStatesAndTheWindow)
{
    handleXErrorsAsAHostDoes();
    auto plugin = HostedPlugin::load (GetParam());
    ASSERT_NE (plugin, nullptr);
    plugin->prepare (44100.0, blockSize);

    std::vector<juce::MemoryBlock> states { plugin->getState() };
    const bool withEditor = haveDisplay();
    int editorOpenings = 0, step = 0;
    std::mt19937 random (23);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + 1000.0 * ceilingSeconds;
    const auto inTime = [&] { return juce::Time::getMillisecondCounterHiRes() < deadline; };

    {
        FreeRunningAudioThread audio (*plugin);
        bool editorOpen = false;

        for (; step < steps; ++step)
        {
            const auto blocksBefore = audio.blocks();

            for (int k = 0; k < 4; ++k)
                plugin->setParameterValue (static_cast<int> (random() % 16), unit (random));

            if (step % 5 == 0)
                states.push_back (plugin->getState());
            if (step % 3 == 1)
                plugin->setState (states[random() % states.size()]);
            if (withEditor && step % windowEvery == 0)
            {
                if (editorOpen)
                    plugin->closeWindow();
                else
                    editorOpenings += plugin->openWindow() ? 1 : 0;
                editorOpen = ! editorOpen;
            }

            // The window's timers and the plug-in's posted calls run here, and the step ends
            // only when the audio thread has processed a block while it lasted; a step that
            // gets none by the ceiling ends the run short of its last step.
            bool audioRan = false;
            do
            {
                plugin->idle();
                juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
                audioRan = audio.blocks() != blocksBefore;
            }
            while (! audioRan && inTime());

            if (! audioRan)
                break;
        }

        plugin->closeWindow();
        audio.stop();
        EXPECT_EQ (audio.nonFiniteSamples(), 0);
    }

    ASSERT_EQ (step, steps) << "the run hung: step " << step + 1 << " of " << steps << " got no block from the audio thread "
                            << "before the run's " << ceilingSeconds << " s ceiling";
    if (withEditor)
        EXPECT_EQ (editorOpenings, windowOpenings);
    else
        std::cerr << "no display: the window was not opened\n";

    // After all that the plug-in still saves and restores itself faithfully. (The plug-in's
    // state is compared, not the host's view of the parameters: JUCE's VST3 hosting does not
    // take in the changes a plug-in reports from its audio thread, here the pitch bends.)
    const auto state = plugin->getState();
    auto fresh = HostedPlugin::load (GetParam());
    ASSERT_NE (fresh, nullptr);
    fresh->setState (state);
    EXPECT_TRUE (fresh->getState() == state);
}

MORVELANTE_FOR_EACH_FORMAT (ThreadHostTest);
