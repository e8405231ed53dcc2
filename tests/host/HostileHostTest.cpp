#include "FormatParam.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

/*  What erratic hosts do, through the format wrappers: odd sample rates, blocks of every size up
    to the announced one (empty ones too), prepare again without a release, and saved states cut
    off anywhere. */

namespace
{
using Format = HostedPlugin::Format;

enum Parameter { pitchWheel = 2, mixer = 13 };
constexpr int largestBlock = 8192;

class HostileHostTest : public ::testing::TestWithParam<Format>
{
protected:
    void SetUp() override
    {
        plugin = HostedPlugin::load (GetParam());
        ASSERT_NE (plugin, nullptr);
    }

    std::vector<float> parameterValues()
    {
        std::vector<float> values;
        for (int i = 0; i < plugin->numParameters(); ++i)
            values.push_back (plugin->parameterValue (i));
        return values;
    }

    std::unique_ptr<HostedPlugin> plugin;
};
} // namespace

TEST_P (HostileHostTest, OddRatesAndBlockSizesKeepTheLatencyAndAFiniteOutput)
{
    plugin->setParameterValue (mixer, 0.0f);
    plugin->setParameterValue (pitchWheel, 0.8f); // the voices run; the mixer hides them
    std::mt19937 random (3);
    const int sizes[] = { 0, 1, 2, 17, 256, 1000, 4096, largestBlock };

    for (const double rate : { 22050.0, 384000.0, 44100.0 })
    {
        plugin->prepare (rate, largestBlock); // again without a release after the first
        const int latency = plugin->latency();

        std::uniform_real_distribution<float> unit (-0.5f, 0.5f);
        std::vector<float> input (static_cast<size_t> (3 * latency + largestBlock)), output (input.size());
        for (auto& x : input)
            x = unit (random);

        juce::AudioBuffer<float> block (2, largestBlock);
        int64_t nonFinite = 0;
        for (size_t start = 0; start < input.size();)
        {
            const int n = static_cast<int> (std::min<size_t> (static_cast<size_t> (sizes[random() % std::size (sizes)]),
                                                              input.size() - start));
            block.setSize (2, n, false, false, true);
            for (int c = 0; c < 2; ++c)
                block.copyFrom (c, 0, input.data() + start, n);
            plugin->process (block, {});
            for (int i = 0; i < n; ++i)
                nonFinite += std::isfinite (block.getSample (0, i)) && std::isfinite (block.getSample (1, i)) ? 0 : 1;
            std::copy (block.getReadPointer (0), block.getReadPointer (0) + n, output.begin() + static_cast<long> (start));
            start += static_cast<size_t> (n);
        }

        EXPECT_EQ (nonFinite, 0) << rate;
        bool delayed = true;
        for (size_t i = static_cast<size_t> (latency + largestBlock); i < output.size() && delayed; ++i)
            delayed = output[i] == input[i - static_cast<size_t> (latency)];
        EXPECT_TRUE (delayed) << rate << " Hz: the output is not the input " << latency << " samples later";
    }
}

// A saved state cut off anywhere loads whole or not at all: never half, with the missing
// parameters keeping what they held.
TEST_P (HostileHostTest, CutOffStatesLoadWholeOrNotAtAll)
{
    for (int i = 0; i < plugin->numParameters(); ++i)
        plugin->setParameterValue (i, 0.15f + 0.05f * static_cast<float> (i));
    const auto saved = plugin->getState();
    for (int i = 0; i < plugin->numParameters(); ++i)
        plugin->setParameterValue (i, 0.9f - 0.05f * static_cast<float> (i));
    const auto other = plugin->getState();

    // The values as a load leaves them (a range parameter's value goes through its real units).
    plugin->setState (saved);
    const auto savedValues = parameterValues();
    plugin->setState (other);
    const auto otherValues = parameterValues();
    ASSERT_NE (savedValues, otherValues);

    for (size_t length = 0; length < saved.getSize(); ++length)
    {
        plugin->setState (other);
        plugin->setState (juce::MemoryBlock (saved.getData(), length));
        const auto values = parameterValues();
        ASSERT_TRUE (values == otherValues || values == savedValues) << "cut at " << length << " of " << saved.getSize();
    }
}

MORVELANTE_FOR_EACH_FORMAT (HostileHostTest);
