#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <memory>

// One built plug-in file loaded the way a host loads it, behind the few calls the host tests
// make. Each format speaks through its own entry point: VST3 through JUCE's VST3 hosting,
// VST2 through the plug-in's VSTPluginMain and its dispatcher.
class HostedPlugin
{
public:
    enum class Format { vst3, vst2 };

    virtual ~HostedPlugin() = default;

    virtual juce::String name() = 0;
    virtual juce::String vendor() = 0;
    virtual juce::String version() = 0;
    virtual juce::String category() = 0;
    virtual bool isInstrument() = 0;
    virtual bool acceptsMidi() = 0;
    virtual bool producesMidi() = 0;
    // What a host stores in a saved session or preset to find the plug-in again: for VST3 the
    // component's class ID as the plug-in's factory lists it, in 32 hex digits; for VST2 the
    // effect's unique ID, as a decimal number.
    virtual juce::String storedIdentity() = 0;

    // The plug-in's own parameters, without any the format wrapper adds (VST3's bypass).
    virtual int numParameters() = 0;
    virtual juce::String parameterName (int index) = 0;
    virtual float parameterValue (int index) = 0;
    virtual float parameterDefault (int index) = 0;
    virtual void setParameterValue (int index, float normalised) = 0;

    virtual int defaultInputChannels() = 0;
    virtual int defaultOutputChannels() = 0;
    // Asks the plug-in for a layout; returns whether it took it.
    virtual bool setChannelLayout (int inputs, int outputs) = 0;

    virtual void prepare (double sampleRate, int blockSize) = 0;
    virtual void release() = 0;
    virtual int latency() = 0;
    virtual void setBypassed (bool bypassed) = 0;
    // Whether the host's transport is playing, as the plug-in learns it with each block. JUCE's
    // VST3 plug-ins take a host's parameter values only from the block while it plays (a DAW
    // playing automation sends them there) and from the edit controller as well while it does
    // not. A VST2 plug-in takes them as the host calls setParameter, on whatever thread, and is
    // told nothing here.
    virtual void setPlaying (bool) {}
    // Processes in place; the buffer holds as many channels as the current layout.
    virtual void process (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi) = 0;

    virtual juce::MemoryBlock getState() = 0;
    virtual void setState (const juce::MemoryBlock& state) = 0;

    // Opens the plug-in's window in a window of the host's on the desktop; returns whether it
    // opened. Needs a display. idle() gives the plug-in the time a host's idle loop gives it.
    virtual bool openWindow() = 0;
    virtual void closeWindow() = 0;
    virtual void idle() {}

    static juce::String formatName (Format format);
    static juce::File pluginFile (Format format);
    static std::unique_ptr<HostedPlugin> load (Format format);
};
