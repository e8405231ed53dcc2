#pragma once

#include "FollowerRequests.h"
#include "MetaParameter.h"
#include "RelaxedAtomic.h"
#include "SemitoneRanges.h"
#include "ShiftEngine.h"
#include "VoiceSlot.h"
#include "WheelFollower.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>

class MorvelanteAudioProcessor : public juce::AudioProcessor,
                                 public juce::AudioProcessorValueTreeState::Listener
{
public:
    MorvelanteAudioProcessor();
    ~MorvelanteAudioProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int) override;
    const juce::String getProgramName (int) override;
    void changeProgramName (int, const juce::String&) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout&) const override;

    void parameterChanged (const juce::String& parameterID, float newValue) override;

    // Sets a parameter from a value in its own units (0..5 for a range, 0..1 otherwise),
    // notifying the host. An unknown ID does nothing.
    void setParameterFromValue (juce::String parameterID, float value);

    // Ranges and coefficients from the parameters; jumps both followers onto their wheels. Runs
    // at prepare, while no block runs; a state load asks the same of the audio thread.
    void updateFromParameters();

    // MIDI, on the audio thread before the block's first sample. Note 60 is no transposition.
    void handleMidiEvent (juce::MidiMessage message);
    void noteOn (int noteNumber, int velocity);
    void noteOff (int noteNumber);
    void handlePitchBend (int value);

    juce::AudioProcessorValueTreeState valueTreeState;
    RelaxedAtomic<int> uiHeight { 0 };
    std::unique_ptr<ShiftEngine> engine;
    juce::NormalisableRange<float> unitRange { 0.0f, 1.0f, 0.0f, 1.0f };
    juce::NormalisableRange<float> rangeIndexRange { 0.0f, 5.0f, 0.0f, 1.0f };
    WheelFollower pitchFollower;
    WheelFollower timbreFollower;
    FollowerRequests pitchRequests;   // what other threads ask of the followers
    FollowerRequests timbreRequests;
    float sampleRate = 0.0f;
    std::atomic<float> inputLevel { 0.0f };
    std::atomic<float> midiActivity { 0.0f };
    RelaxedAtomic<bool> singleMode { true };
    RelaxedAtomic<float> fadeGain { 1.0f };
    RelaxedAtomic<bool> timbreEnabled { false };
    std::array<VoiceSlot, 8> voiceSlots {};
    std::array<RelaxedAtomic<bool>, 60> keyDown {};
    RelaxedAtomic<bool> repaintRequested { false };
    float restFade = 0.0f;
    RelaxedAtomic<float> widthDivisor { 2.0f };
    RelaxedAtomic<bool> sizeChanged { true };
    RelaxedAtomic<double> pitchBendSteps { 0.0 };

private:
    static std::unique_ptr<MetaParameter<juce::AudioParameterFloat>>
        makeParameter (const juce::ParameterID& id, const juce::String& name,
                       juce::NormalisableRange<float> range, float defaultValue);

    // A follower's parameters, as raw values looked up once: every block reads them.
    struct FollowerParameters
    {
        const std::atomic<float>* wheel;
        const std::atomic<float>* range;
        const std::atomic<float>* inertia;
        const std::atomic<float>* gravity;
        const std::atomic<float>* smoothing;
    };

    void applyRangeChange (FollowerRequests& requests, const juce::String& wheelParameterID,
                           const FollowerParameters& parameters, float newRangeValue);
    static void applyFollowerParameters (WheelFollower& follower, const FollowerParameters& parameters) noexcept;
    static void applyKnobs (WheelFollower& follower, const FollowerParameters& parameters) noexcept;

    // What other threads asked of the followers lands, on the thread that steps them; returns
    // the wheel values for a block to glide toward.
    struct WheelValues { float pitch, timbre; };
    WheelValues landFollowerRequests() noexcept;

    // At the start of every block: the followers' coefficients, the MIDI mode (a switch to
    // Single fades the output in) and the pitch-bend snap steps, from the parameters.
    void followParameters() noexcept;

    // Sizes an open window to a stored height in the current layout; message thread only.
    void sizeOpenEditor (int storedHeight);

    float rawValue (const char* parameterID) const noexcept;
    void fillVoiceSlot (int slotIndex, int key, float semitones) noexcept;
    void stepNoteRamps() noexcept;

    FollowerParameters pitchParameters {};
    FollowerParameters timbreParameters {};
    const std::atomic<float>* midiType = nullptr;
    const std::atomic<float>* pitchSnap = nullptr;

    JUCE_DECLARE_WEAK_REFERENCEABLE (MorvelanteAudioProcessor)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MorvelanteAudioProcessor)
};
