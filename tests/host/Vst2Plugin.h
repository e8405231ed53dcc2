#pragma once

#include "HostedPlugin.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <pluginterfaces/fst/aeffectx.h>

#include <memory>
#include <vector>

// A VST2 plug-in file driven directly through VSTPluginMain and its dispatcher, as a VST2 host
// drives it. (JUCE's own VST2 hosting is not used: it lays out speaker arrangements differently
// from the FST headers the plug-in is built against.)
class Vst2Plugin final : public HostedPlugin
{
public:
    static std::unique_ptr<HostedPlugin> load (const juce::File& file);
    ~Vst2Plugin() override;

    juce::String name() override { return dispatchString (effGetEffectName); }
    juce::String vendor() override { return dispatchString (effGetVendorString); }
    juce::String version() override;
    juce::String category() override;
    bool isInstrument() override { return (effect->flags & effFlagsIsSynth) != 0; }
    bool acceptsMidi() override { return canDo ("receiveVstMidiEvent"); }
    bool producesMidi() override { return canDo ("sendVstMidiEvent"); }
    juce::String storedIdentity() override { return juce::String (effect->uniqueID); }

    int numParameters() override { return effect->numParams; }
    juce::String parameterName (int index) override;
    float parameterValue (int index) override { return effect->getParameter (effect, index); }
    float parameterDefault (int index) override;
    void setParameterValue (int index, float normalised) override { effect->setParameter (effect, index, normalised); }

    int defaultInputChannels() override { return effect->numInputs; }
    int defaultOutputChannels() override { return effect->numOutputs; }
    bool setChannelLayout (int inputs, int outputs) override;

    void prepare (double sampleRate, int blockSize) override;
    void release() override;
    int latency() override { return effect->initialDelay; }
    void setBypassed (bool bypassed) override { dispatch (effSetBypass, 0, bypassed ? 1 : 0); }
    void process (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi) override;

    juce::MemoryBlock getState() override;
    void setState (const juce::MemoryBlock& state) override;

    bool openWindow() override;
    void closeWindow() override;
    void idle() override { idleEditor(); }

    AEffect& getEffect() { return *effect; }

    // The plug-in's window as a VST2 host opens it: inside `hostWindow`, a window on the desktop,
    // which takes the size the plug-in gives. Returns that size, empty when the plug-in has no
    // window.
    juce::Rectangle<int> openEditor (juce::Component& hostWindow);
    // A VST2 host calls this regularly while the window is open; on Linux the plug-in handles
    // its window's events there.
    void idleEditor();
    void closeEditor();

    VstIntPtr dispatch (int opcode, int index = 0, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0.0f);

private:
    Vst2Plugin (std::unique_ptr<juce::DynamicLibrary>, AEffect*);

    static VstIntPtr hostCallback (AEffect*, int opcode, int index, VstIntPtr value, void* ptr, float opt);

    juce::String dispatchString (int opcode, int index = 0);
    bool canDo (const char* what);
    void sendMidi (const juce::MidiBuffer& midi);

    std::unique_ptr<juce::DynamicLibrary> library;
    AEffect* effect;
    double currentSampleRate = 44100.0;
    int currentBlockSize = 512;
    int channels = 2;
    bool running = false;
    bool editorOpen = false;
    std::vector<float> defaults;
    juce::AudioBuffer<float> outputScratch;
    std::vector<VstMidiEvent> midiEvents;
    juce::HeapBlock<char> eventList;
    std::unique_ptr<juce::Component> editorWindow; // the host's window that holds the plug-in's
};
