#include "FormatParam.h"
#include "HostAudioThread.h"
#include "HostXErrors.h"
#include "MessageLoop.h"
#include "OutputLevel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

/*  The plug-in's window is only a view: what comes out must not depend on whether it is open,
    nor on when it opened. This renders one programme of host changes through each built plug-in
    file three times, with the window never open, open from the start and opened halfway, and
    wants the three outputs equal bit for bit.

    The host sends every parameter change with its block, from the audio thread, as a DAW sends
    automation while its transport plays (and the host here reports it playing): the change then
    reaches the plug-in at that block and nowhere else, whatever the message thread is doing.
    Changes made on the message thread between blocks would be as fixed in time, but JUCE's VST3
    hosting also hands them to the plug-in's edit controller from its message loop, at a moment
    of the loop's choosing; and a DAW sends automation this way. The window opens between two
    stretches, while no block runs. The message loop runs throughout, so the window's timers and
    posted calls run beside the audio as in a DAW, and the outputs are equal only if none of them
    writes into what the plug-in plays. */

namespace
{
using Format = HostedPlugin::Format;

// Parameter indices as hosts see them.
enum Parameter
{
    pitchRange, timbreRange, pitchWheel, pitchGravity, pitchInertia, pitchSmooth, pitchSnap, timbreWheel,
    timbreGravity, timbreInertia, timbreSmooth, timbreSnap, transientSnap, mixer, timbreOn, midiMode
};

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

int blockAt (double seconds)
{
    return static_cast<int> (std::lround (seconds * sampleRate / blockSize));
}

// The programme's stretches: the window opens halfway at the start of the second, in Single mode;
// the third begins with the host's switch from Multi back to Single.
constexpr double windowOpensAt = 1.0, backToSingleAt = 2.3, endAt = 2.9;

// A range parameter's value for a range index (2, 4, 6, 12, 24 or 48 semitones).
float rangeIndex (int index)
{
    return static_cast<float> (index) / 5.0f;
}

/*  Every parameter moves at least once. In Single mode: notes transpose, the follower knobs move
    and then the wheels, so that gravity, inertia and smoothing shape the motion that is heard;
    the ranges change; pitch bends move the pitch wheel with snapping on, then off, then on, the
    pitch smoothing back at its quickest and the note transposing little, so that the wheel's
    small moves are heard at once. Then
    Multi mode with a chord and a bend, and a return to rest: wheels centred, the last Single note
    the one that transposes by nothing, the knobs quick, the ranges changed again (which puts the
    followers on their wheels), so that the switch back to Single starts the fade-in on the plain
    input. `leftAlone`, when it is one of the parameters, has the host leave that one where it
    starts. */
constexpr int none = -1;

std::vector<HostBlock> hostProgramme (int leftAlone)
{
    std::vector<HostBlock> blocks (static_cast<size_t> (blockAt (endAt)));
    const auto at = [&] (double seconds) -> HostBlock& { return blocks[static_cast<size_t> (blockAt (seconds))]; };
    const auto move = [&] (double seconds, int parameter, float value)
    {
        if (parameter != leftAlone)
            at (seconds).moves.push_back ({ parameter, value });
    };
    const auto midi = [&] (double seconds, const juce::MidiMessage& message) { at (seconds).midi.addEvent (message, 17); };
    const auto bend = [&] (double seconds, int value) { midi (seconds, juce::MidiMessage::pitchWheel (1, value)); };

    midi (0.0, juce::MidiMessage::noteOn (1, 67, 0.8f));
    move (0.05, mixer, 0.8f);
    move (0.1, transientSnap, 0.0f);
    move (0.15, pitchGravity, 0.9f);
    move (0.15, pitchInertia, 0.8f);
    move (0.15, pitchSmooth, 0.4f);
    move (0.2, timbreGravity, 0.9f);
    move (0.2, timbreInertia, 0.7f);
    move (0.2, timbreSmooth, 0.5f);
    move (0.25, timbreOn, 1.0f);
    move (0.3, pitchWheel, 0.8f);
    move (0.3, timbreWheel, 0.3f);
    midi (0.5, juce::MidiMessage::noteOff (1, 67));
    midi (0.5, juce::MidiMessage::noteOn (1, 62, 0.8f));
    move (0.6, pitchWheel, 0.35f);
    move (0.6, timbreWheel, 0.6f);
    move (0.8, pitchRange, rangeIndex (1));
    move (0.8, timbreRange, rangeIndex (4));
    move (0.9, timbreSnap, 0.0f);
    move (0.9, pitchSmooth, 0.0f);
    bend (0.95, 12000);
    bend (1.05, 3000);
    midi (1.1, juce::MidiMessage::noteOn (1, 64, 0.8f));
    bend (1.15, 7000);
    move (1.25, pitchSnap, 0.0f);
    bend (1.3, 9000);
    bend (1.4, 5000);
    move (1.5, pitchSnap, 1.0f);
    bend (1.55, 10500);
    midi (1.58, juce::MidiMessage::noteOff (1, 64));
    midi (1.58, juce::MidiMessage::noteOn (1, 60, 0.8f));

    move (1.6, midiMode, 0.0f);
    for (const int note : { 60, 64, 67 })
        midi (1.65, juce::MidiMessage::noteOn (2, note, 0.7f));
    bend (1.7, 13000);

    move (1.9, pitchWheel, 0.5f);
    move (1.9, timbreWheel, 0.5f);
    for (const int parameter : { pitchGravity, timbreGravity })
        move (1.9, parameter, 1.0f);
    for (const int parameter : { pitchInertia, pitchSmooth, timbreInertia, timbreSmooth })
        move (1.9, parameter, 0.0f);
    move (1.95, timbreOn, 0.0f);
    move (2.0, pitchRange, rangeIndex (3));
    move (2.0, timbreRange, rangeIndex (3));
    for (const int note : { 60, 64, 67 })
        midi (2.2, juce::MidiMessage::noteOff (2, note));

    move (backToSingleAt, midiMode, 1.0f);
    return blocks;
}

enum class Window { never, fromTheStart, openedHalfway };

std::string windowLabel (Window window)
{
    switch (window)
    {
        case Window::never: return "the window never open";
        case Window::fromTheStart: return "the window open from the start";
        case Window::openedHalfway: return "the window opened halfway";
    }
    return {};
}

// Renders the programme through a fresh instance, the host's transport playing, and returns
// all that came out. The fade-in after the switch back to Single is checked on the way, unless
// the programme leaves the MIDI mode alone.
juce::AudioBuffer<float> render (Format format, const std::vector<HostBlock>& programme, Window window, bool fadesIn = true)
{
    const auto label = windowLabel (window);
    auto plugin = HostedPlugin::load (format);
    EXPECT_NE (plugin, nullptr) << label;
    if (plugin == nullptr)
        return {};

    plugin->setPlaying (true);
    plugin->prepare (sampleRate, blockSize);
    const auto latency = plugin->latency();

    const auto openWindow = [&]
    {
        EXPECT_TRUE (plugin->openWindow()) << "the plug-in's window did not open (the test needs a display), " << label;
        EXPECT_TRUE (MessageLoop::deliverPostedCalls()) << "the calls posted as the window opened never arrived, " << label;
    };
    if (window == Window::fromTheStart)
        openWindow();

    juce::AudioBuffer<float> output (2, static_cast<int> (programme.size()) * blockSize);
    {
        HostAudioThread audio (*plugin, blockSize);
        const int bounds[] = { 0, blockAt (windowOpensAt), blockAt (backToSingleAt), static_cast<int> (programme.size()) };
        for (int s = 0; s < 3; ++s)
        {
            if (s == 1 && window == Window::openedHalfway)
                openWindow();

            const std::vector<HostBlock> blocks (programme.begin() + bounds[s], programme.begin() + bounds[s + 1]);
            const auto stretch = audio.run (blocks, HostAudioThread::MessageThread::runsItsLoop);
            for (int c = 0; c < 2; ++c)
                output.copyFrom (c, bounds[s] * blockSize, stretch.output, c, 0, stretch.output.getNumSamples());

            if (s == 2 && fadesIn)
                expectFadeIn (audio, stretch, sampleRate, latency, "after the host's switch from Multi to Single, " + label);
        }
    }

    plugin->closeWindow();
    return output;
}

// Where two renders part: the number of samples that differ and the first of them.
std::string differences (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumSamples() != b.getNumSamples() || a.getNumChannels() != b.getNumChannels())
        return "renders of different lengths";

    int64_t differing = 0;
    std::ostringstream first;
    first << std::setprecision (9);
    for (int n = 0; n < a.getNumSamples(); ++n)
    {
        for (int c = 0; c < a.getNumChannels(); ++c)
        {
            if (a.getSample (c, n) == b.getSample (c, n))
                continue;
            if (differing++ == 0)
                first << ", the first at " << static_cast<double> (n) / sampleRate << " s (block " << n / blockSize
                      << ", channel " << c << "): " << a.getSample (c, n) << " against " << b.getSample (c, n);
        }
    }
    return std::to_string (differing) + " samples differ" + first.str();
}

class WindowIndependenceHostTest : public ::testing::TestWithParam<Format>
{
};
} // namespace

TEST_P (WindowIndependenceHostTest, TheSoundIsTheSameWithTheWindowNeverOpenOpenFromTheStartOrOpenedHalfway)
{
    handleXErrorsAsAHostDoes();
    const auto programme = hostProgramme (none);
    const auto closed = render (GetParam(), programme, Window::never);
    const std::string same = differences (closed, closed);

    for (const auto window : { Window::fromTheStart, Window::openedHalfway })
        EXPECT_EQ (differences (closed, render (GetParam(), programme, window)), same) << windowLabel (window) << " against never";
}

// The programme is heard with the window closed: each follower knob, which shapes its wheel's
// motion, the pitch snapping of the bends and the MIDI mode change the sound when the host
// moves them. A setting that reached the sound only through the window would change nothing here.
TEST_P (WindowIndependenceHostTest, WithTheWindowClosedEveryKnobTheSnappingAndTheModeChangeTheSound)
{
    handleXErrorsAsAHostDoes();
    const auto closed = render (GetParam(), hostProgramme (none), Window::never);
    const std::string same = differences (closed, closed);

    const struct { int parameter; const char* name; } settings[] = {
        { pitchGravity, "the pitch gravity" }, { pitchInertia, "the pitch inertia" }, { pitchSmooth, "the pitch smoothing" },
        { timbreGravity, "the timbre gravity" }, { timbreInertia, "the timbre inertia" }, { timbreSmooth, "the timbre smoothing" },
        { pitchSnap, "the pitch snapping" }, { midiMode, "the MIDI mode" },
    };
    for (const auto& setting : settings)
        EXPECT_NE (differences (closed, render (GetParam(), hostProgramme (setting.parameter), Window::never, setting.parameter != midiMode)), same)
            << "the host's moves of " << setting.name << " changed nothing";
}

MORVELANTE_FOR_EACH_FORMAT (WindowIndependenceHostTest);
