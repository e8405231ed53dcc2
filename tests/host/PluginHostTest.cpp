/*
 * Checks what each built plug-in file shows a host, in either format through HostedPlugin: its
 * identity, the ID that saved sessions store, its sixteen parameters with names and defaults, the
 * channel layouts it takes, its latency at several sample rates, and whether a saved state
 * restores every parameter in a second instance. The fixture takes the format as its test
 * parameter, and SetUp loads a new instance for each test.
 */
#include "FormatParam.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
using Format = HostedPlugin::Format;

struct ParameterRow
{
    const char* name;
    float defaultValue; // normalised
};

// Rows follow the parameter indices hosts see; the defaults are normalised values.
const ParameterRow parameterTable[] = {
    { "Pitch Range", 0.6f },    { "Timbre Range", 0.6f },  { "Pitch", 0.5f },          { "Pitch Gravity", 0.5f },
    { "Pitch Inertia", 0.5f },  { "Pitch Smooth", 0.0f },  { "Pitch Snap", 1.0f },     { "Timbre", 0.5f },
    { "Timbre Gravity", 0.5f }, { "Timbre Inertia", 0.5f }, { "Timbre Smooth", 0.0f }, { "Timbre Snap", 1.0f },
    { "Transient Snap", 1.0f }, { "mixer", 1.0f },         { "Toggle Size", 0.0f },    { "Toggle MIDI", 1.0f },
};

class PluginHostTest : public ::testing::TestWithParam<Format>
{
protected:
    void SetUp() override
    {
        plugin = HostedPlugin::load (GetParam());
        // The message names the file pluginFile chose, from the environment or the build, so a
        // wrong path shows at once.
        ASSERT_NE (plugin, nullptr) << "could not load " << HostedPlugin::pluginFile (GetParam()).getFullPathName();
    }

    std::unique_ptr<HostedPlugin> plugin;
};
} // namespace

TEST_P (PluginHostTest, ReportsItsIdentity)
{
    EXPECT_EQ (plugin->name(), "Morvelante");
    EXPECT_EQ (plugin->vendor(), "Lindreth");
    EXPECT_EQ (plugin->version(), "5.3");
    EXPECT_EQ (plugin->category(), GetParam() == Format::vst3 ? "Fx|Pitch Shift" : "Effect");
    EXPECT_FALSE (plugin->isInstrument());
    EXPECT_TRUE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());
}

// A host finds the plug-in of a saved session or preset by what it stored: a plug-in whose
// identity changes is another plug-in to every host, and each session and preset that used it
// loses it. So the values are the ones the plug-in has shipped with, written out, not worked
// out from the build's codes.
TEST_P (PluginHostTest, KeepsTheIdentitySavedSessionsFindItBy)
{
    const juce::String stored = GetParam() == Format::vst3 ? "ABCDEF019182FAEB4C6E64724D72766C" : "1299347052";
    EXPECT_EQ (plugin->storedIdentity(), stored);
}

TEST_P (PluginHostTest, ListsItsSixteenParametersWithDefaults)
{
    ASSERT_EQ (plugin->numParameters(), 16);
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ (plugin->parameterName (i), parameterTable[i].name) << i;
        EXPECT_FLOAT_EQ (plugin->parameterValue (i), parameterTable[i].defaultValue) << parameterTable[i].name;
        EXPECT_FLOAT_EQ (plugin->parameterDefault (i), parameterTable[i].defaultValue) << parameterTable[i].name;
    }
}

TEST_P (PluginHostTest, StereoByDefaultMonoAcceptedMixedRefused)
{
    EXPECT_EQ (plugin->defaultInputChannels(), 2);
    EXPECT_EQ (plugin->defaultOutputChannels(), 2);
    // Two inputs into one output must be refused; the last call leaves the layout stereo again.
    EXPECT_FALSE (plugin->setChannelLayout (2, 1));
    EXPECT_TRUE (plugin->setChannelLayout (1, 1));
    EXPECT_TRUE (plugin->setChannelLayout (2, 2));
}

TEST_P (PluginHostTest, ReportsTheTransformLengthAsLatency)
{
    // 44.1 and 48 kHz share 2048 samples; above that the latency doubles with the rate: 96 kHz
    // gives 4096, 192 kHz 8192.
    const struct { double rate; int latency; } cases[] = {
        { 44100.0, 2048 }, { 48000.0, 2048 }, { 96000.0, 4096 }, { 192000.0, 8192 },
    };
    for (const auto& c : cases)
    {
        plugin->prepare (c.rate, 512);
        EXPECT_EQ (plugin->latency(), c.latency) << c.rate;
        // Each case prepares a released plug-in, so the latency reflects that prepare alone.
        plugin->release();
    }
}

TEST_P (PluginHostTest, StateRestoresEveryParameterInAFreshInstance)
{
    std::mt19937 random (7);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    for (int i = 0; i < plugin->numParameters(); ++i)
        plugin->setParameterValue (i, unit (random));

    // The values are read back, not the random ones set, so any rounding the plug-in applies on
    // setting is already in them.
    std::vector<float> expected;
    for (int i = 0; i < plugin->numParameters(); ++i)
        expected.push_back (plugin->parameterValue (i));

    const auto state = plugin->getState();
    ASSERT_GT (state.getSize(), 0u);

    auto fresh = HostedPlugin::load (GetParam());
    ASSERT_NE (fresh, nullptr);
    fresh->setState (state);

    for (int i = 0; i < fresh->numParameters(); ++i)
        EXPECT_EQ (fresh->parameterValue (i), expected[static_cast<size_t> (i)]) << parameterTable[i].name;
}

MORVELANTE_FOR_EACH_FORMAT (PluginHostTest);
