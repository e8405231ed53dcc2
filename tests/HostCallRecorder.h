#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <string>
#include <vector>

/*  What a host's format wrapper hears of a processor's parameters, in order: the values sent to
    it and the change gestures begun and ended, each with the parameter's index (the wrappers
    listen to the processor just so).

    Only the calls made on the message thread are kept, where the window makes its calls. A host
    delivers its own changes on a thread of its own, and they reach this listener too (a wrapper
    sets the parameter and tells its listeners): those, and whatever the processor does in them,
    are only counted. */
class HostCallRecorder final : public juce::AudioProcessorListener
{
public:
    struct Call
    {
        enum class Kind { begin, value, end };

        Kind kind;
        int index;
        float value = 0.0f;   // normalised; a value's only

        bool operator== (const Call& other) const
        {
            return kind == other.kind && index == other.index && value == other.value;
        }
    };

    explicit HostCallRecorder (juce::AudioProcessor& processorToListenTo);
    ~HostCallRecorder() override;

    HostCallRecorder (const HostCallRecorder&) = delete;
    HostCallRecorder& operator= (const HostCallRecorder&) = delete;

    // Message thread only, as the recording.
    const std::vector<Call>& calls() const { return recorded; }
    std::vector<Call> callsFor (int parameterIndex) const;
    void clear() { recorded.clear(); }

    // The calls that came on other threads.
    int callsOnOtherThreads() const { return elsewhere.load(); }

    // The calls as a host would log them: "begin mainRange, mainRange 0.4, end mainRange".
    std::string describe (const std::vector<Call>& someCalls) const;
    std::string describe() const { return describe (recorded); }

private:
    void record (Call call);

    void audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float newValue) override;
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int parameterIndex) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    juce::AudioProcessor& processor;
    std::vector<Call> recorded;
    std::atomic<int> elsewhere { 0 };
};

// The fewest digits that read back as the same float: 0.4, not 0.400000006.
std::string shortestText (float value);
