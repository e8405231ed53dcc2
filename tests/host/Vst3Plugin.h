#pragma once

#include "HostedPlugin.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

// A VST3 bundle loaded through JUCE's VST3 hosting, as a JUCE-based DAW loads it.
class Vst3Plugin final : public HostedPlugin
{
public:
    static std::unique_ptr<HostedPlugin> load (const juce::File& bundle);

    juce::String name() override { return description.name; }
    juce::String vendor() override { return description.manufacturerName; }
    juce::String version() override { return description.version; }
    juce::String category() override { return description.category; }
    bool isInstrument() override { return description.isInstrument; }
    bool acceptsMidi() override { return instance->acceptsMidi(); }
    bool producesMidi() override { return instance->producesMidi(); }
    juce::String storedIdentity() override;

    int numParameters() override { return ownParameters.size(); }
    juce::String parameterName (int index) override { return ownParameters[index]->getName (100); }
    float parameterValue (int index) override { return ownParameters[index]->getValue(); }
    float parameterDefault (int index) override { return ownParameters[index]->getDefaultValue(); }
    void setParameterValue (int index, float normalised) override { ownParameters[index]->setValueNotifyingHost (normalised); }

    int defaultInputChannels() override { return instance->getMainBusNumInputChannels(); }
    int defaultOutputChannels() override { return instance->getMainBusNumOutputChannels(); }
    bool setChannelLayout (int inputs, int outputs) override;

    void prepare (double sampleRate, int blockSize) override;
    void release() override { instance->releaseResources(); }
    int latency() override { return instance->getLatencySamples(); }
    void setBypassed (bool bypassed) override;
    void setPlaying (bool playing) override { transport.playing = playing; }
    void process (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi) override;

    juce::MemoryBlock getState() override;
    void setState (const juce::MemoryBlock& state) override;

    bool openWindow() override { return openEditor() != nullptr; }
    void closeWindow() override { closeEditor(); }

    juce::AudioPluginInstance& getInstance() { return *instance; }

    // The plug-in's window as a DAW opens it: the host window that embeds the plug-in's view,
    // put on the desktop at a screen position and shown. Returns nullptr when the plug-in has
    // no window; the host window is owned here until closeEditor.
    juce::AudioProcessorEditor* openEditor (juce::Point<int> topLeft = { 100, 100 });
    juce::AudioProcessorEditor* getEditor() const { return editor.get(); }
    void closeEditor();

    // How many blocks have asked the host's transport where it is.
    int64_t transportQueries() const { return transport.queries.load(); }

private:
    Vst3Plugin (juce::PluginDescription, std::unique_ptr<juce::AudioPluginInstance>);

    // The host's transport as JUCE's VST3 hosting reports it to the plug-in at each block: stopped
    // or playing, at a standing position. Read on the audio thread, set between blocks.
    struct Transport final : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override
        {
            ++queries;
            PositionInfo position;
            position.setIsPlaying (playing.load());
            return position;
        }

        std::atomic<bool> playing { false };
        mutable std::atomic<int64_t> queries { 0 };
    };

    juce::PluginDescription description;
    Transport transport; // before the instance, which refers to it
    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::Array<juce::AudioProcessorParameter*> ownParameters;
    juce::MidiBuffer midiScratch;
    std::unique_ptr<juce::AudioProcessorEditor> editor; // last: goes before the instance
};
