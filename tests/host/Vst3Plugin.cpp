#include "Vst3Plugin.h"

#include "MessageLoop.h"
#include "PluginModule.h"

#include <juce_gui_extra/juce_gui_extra.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// The latency the plug-in itself reports through its VST3 interface.
int reportedLatency (juce::AudioPluginInstance& instance)
{
    auto* component = static_cast<Steinberg::FUnknown*> (instance.getPlatformSpecificData());
    Steinberg::Vst::IAudioProcessor* processor = nullptr;
    if (component == nullptr
        || component->queryInterface (Steinberg::Vst::IAudioProcessor::iid, reinterpret_cast<void**> (&processor)) != Steinberg::kResultOk)
        return -1;

    const auto latency = static_cast<int> (processor->getLatencySamples());
    processor->release();
    return latency;
}
} // namespace

std::unique_ptr<HostedPlugin> Vst3Plugin::load (const juce::File& bundle)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, bundle.getFullPathName());
    if (types.isEmpty())
        return nullptr;

    juce::String error;
    auto instance = format.createInstanceFromDescription (*types[0], 44100.0, 512, error);
    if (instance == nullptr)
        return nullptr;

    return std::unique_ptr<HostedPlugin> (new Vst3Plugin (*types[0], std::move (instance)));
}

Vst3Plugin::Vst3Plugin (juce::PluginDescription desc, std::unique_ptr<juce::AudioPluginInstance> plugin)
    : description (std::move (desc)), instance (std::move (plugin))
{
    // The wrapper adds parameters of its own: a bypass, and non-automatable MIDI-controller
    // parameters that carry pitch bend and controllers; the tests look at the plug-in's.
    for (auto* parameter : instance->getParameters())
        if (parameter != instance->getBypassParameter() && parameter->isAutomatable())
            ownParameters.add (parameter);

    instance->setPlayHead (&transport);
}

// As a host scans the bundle: its module's entry call, the factory's list of classes, the
// module's exit call. The module is the one already loaded for the instance, opened once more.
juce::String Vst3Plugin::storedIdentity()
{
    juce::DynamicLibrary module;
    if (! module.open (pluginModuleFile (juce::File (description.fileOrIdentifier)).getFullPathName()))
        return "the module did not open";

    using GetFactory = Steinberg::IPluginFactory* (PLUGIN_API*) ();
    const auto getFactory = reinterpret_cast<GetFactory> (module.getFunction ("GetPluginFactory"));
   #if JUCE_WINDOWS
    const auto enter = reinterpret_cast<bool (*) ()> (module.getFunction ("InitDll"));
    const auto leave = reinterpret_cast<bool (*) ()> (module.getFunction ("ExitDll"));
   #else
    const auto enter = reinterpret_cast<bool (*) (void*)> (module.getFunction ("ModuleEntry"));
    const auto leave = reinterpret_cast<bool (*) ()> (module.getFunction ("ModuleExit"));
   #endif
    if (getFactory == nullptr || enter == nullptr || leave == nullptr)
        return "the module lacks an entry point";
   #if JUCE_WINDOWS
    if (! enter())
   #else
    if (! enter (module.getNativeHandle()))
   #endif
        return "the module's entry call failed";

    juce::String classId = "no audio component among the factory's classes";
    if (auto* factory = getFactory())
    {
        for (Steinberg::int32 i = 0; i < factory->countClasses(); ++i)
        {
            Steinberg::PClassInfo info;
            if (factory->getClassInfo (i, &info) == Steinberg::kResultOk
                && std::strcmp (info.category, kVstAudioEffectClass) == 0)
            {
                Steinberg::char8 text[33] = {};
                Steinberg::FUID::fromTUID (info.cid).toString (text);
                classId = text;
                break;
            }
        }
        factory->release();
    }
    leave();
    return classId;
}

bool Vst3Plugin::setChannelLayout (int inputs, int outputs)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (inputs));
    layout.outputBuses.add (juce::AudioChannelSet::canonicalChannelSet (outputs));
    return instance->setBusesLayout (layout);
}

void Vst3Plugin::prepare (double sampleRate, int blockSize)
{
    // JUCE's host passes over a prepare of an active plug-in at the rate and block size it has
    // already: the rate must not be set beforehand, or a new rate would never reach the plug-in.
    instance->prepareToPlay (sampleRate, blockSize);
    midiScratch.ensureSize (4096);

    // The plug-in announces a new latency with restartComponent from its own message thread;
    // a host picks that up in its message loop, so run ours until the news has arrived.
    const auto expected = reportedLatency (*instance);
    EXPECT_TRUE (MessageLoop::runUntil ([&] { return instance->getLatencySamples() == expected; }))
        << "the host never learned the latency of " << expected << " samples the plug-in reports; it has "
        << instance->getLatencySamples();
}

void Vst3Plugin::setBypassed (bool bypassed)
{
    if (auto* bypass = instance->getBypassParameter())
        bypass->setValueNotifyingHost (bypassed ? 1.0f : 0.0f);
}

void Vst3Plugin::process (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi)
{
    // The host's audio thread copies into room made when it prepared: a copy assignment would
    // allocate every block.
    midiScratch.clear();
    midiScratch.addEvents (midi, 0, -1, 0);
    instance->processBlock (buffer, midiScratch);
}

juce::MemoryBlock Vst3Plugin::getState()
{
    juce::MemoryBlock state;
    instance->getStateInformation (state);
    return state;
}

void Vst3Plugin::setState (const juce::MemoryBlock& state)
{
    instance->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
}

juce::AudioProcessorEditor* Vst3Plugin::openEditor (juce::Point<int> topLeft)
{
    closeEditor();
    editor.reset (instance->createEditorIfNeeded());
    if (editor == nullptr)
        return nullptr;

    // Putting the host window on the desktop attaches the plug-in's view to it.
    editor->setTopLeftPosition (topLeft);
    editor->addToDesktop (juce::ComponentPeer::windowIsResizable);
    editor->setVisible (true);
    return editor.get();
}

void Vst3Plugin::closeEditor()
{
    if (editor == nullptr)
        return;

    // JUCE's VST3 host window embeds the plug-in's window with an XEmbedComponent, which answers
    // each resize of the plug-in's window with a posted call that refers to itself; a call still
    // queued when the window is deleted reads freed memory. The host window's destructor begins
    // by letting go of the plug-in's window, after which no new call is posted; do that first
    // here, then deliver the calls already queued, then delete the window.
   #if JUCE_LINUX || JUCE_BSD
    for (auto* child : editor->getChildren())
        if (auto* embedded = dynamic_cast<juce::XEmbedComponent*> (child))
            embedded->removeClient();
   #endif
    EXPECT_TRUE (MessageLoop::deliverPostedCalls()) << "the calls posted before the window closed never arrived";
    editor.reset();
}
