/*
 * Hosts a VST2 plug-in by calling it directly. load opens the library, calls VSTPluginMain with
 * hostCallback and wraps the AEffect it returns. The constructor opens the effect and records each
 * parameter's starting value. prepare turns the effect on and sizes the scratch buffers; process
 * sends MIDI, then calls processReplacing; release turns it off. Editor calls put the plug-in's
 * window inside a host Component. The destructor closes the window, turns the effect off and
 * closes it, in that order.
 */
#include "Vst2Plugin.h"

#include <cstring>

namespace
{
using PluginMain = AEffect* (*) (audioMasterCallback);

// Speaker arrangements end in a flexible array; give them room for the channels we ask for.
struct SpeakerArrangement
{
    // The storage is zeroed and has room for eight speaker entries past the header; one channel
    // makes a mono layout, any other count stereo with left then right.
    explicit SpeakerArrangement (int numChannels)
        : storage (sizeof (VstSpeakerArrangement) + 8 * sizeof (VstSpeakerProperties), true)
    {
        auto* arrangement = get();
        arrangement->type = numChannels == 1 ? kSpeakerArrMono : kSpeakerArrStereo;
        arrangement->numChannels = numChannels;
        for (int i = 0; i < numChannels; ++i)
            arrangement->speakers[i].type = numChannels == 1 ? kSpeakerM : (i == 0 ? kSpeakerL : kSpeakerR);
    }

    VstSpeakerArrangement* get() { return reinterpret_cast<VstSpeakerArrangement*> (storage.get()); }

    juce::HeapBlock<char> storage;
};
} // namespace

std::unique_ptr<HostedPlugin> Vst2Plugin::load (const juce::File& file)
{
    auto library = std::make_unique<juce::DynamicLibrary>();
    if (! library->open (file.getFullPathName()))
        return nullptr;

    // Without the entry point, returning drops the unique_ptr and so the library object.
    auto main = reinterpret_cast<PluginMain> (library->getFunction ("VSTPluginMain"));
    if (main == nullptr)
        return nullptr;

    auto* effect = main (&Vst2Plugin::hostCallback);
    // The magic number shows the returned pointer is an AEffect before any of its fields are used.
    if (effect == nullptr || effect->magic != kEffectMagic)
        return nullptr;

    return std::unique_ptr<HostedPlugin> (new Vst2Plugin (std::move (library), effect));
}

Vst2Plugin::Vst2Plugin (std::unique_ptr<juce::DynamicLibrary> lib, AEffect* e)
    : library (std::move (lib)), effect (e)
{
    // This must come before any dispatch, because hostCallback finds this object through
    // effect->user.
    effect->user = this;
    dispatch (effOpen);
    // Values are read right after effOpen, before any setParameter, so parameterDefault reports
    // what the plug-in started with.
    for (int i = 0; i < effect->numParams; ++i)
        defaults.push_back (effect->getParameter (effect, i));
}

Vst2Plugin::~Vst2Plugin()
{
    closeWindow();
    release();
    dispatch (effClose);
}

VstIntPtr Vst2Plugin::hostCallback (AEffect* effect, int opcode, int, VstIntPtr, void* ptr, float)
{
    // Calls made inside VSTPluginMain arrive before user is set; self is then null, and the sample
    // rate and block size queries answer 0.
    auto* self = effect != nullptr ? static_cast<Vst2Plugin*> (effect->user) : nullptr;

    switch (opcode)
    {
        case audioMasterVersion:        return kVstVersion;
        // The rate is truncated to an integer: 44100.0 gives 44100.
        case audioMasterGetSampleRate:  return self != nullptr ? static_cast<VstIntPtr> (self->currentSampleRate) : 0;
        case audioMasterGetBlockSize:   return self != nullptr ? self->currentBlockSize : 0;
        case audioMasterGetCurrentProcessLevel: return 0;
        case audioMasterGetVendorString:
            std::strcpy (static_cast<char*> (ptr), "Morvelante tests");
            return 1;
        case audioMasterGetProductString:
            std::strcpy (static_cast<char*> (ptr), "host test");
            return 1;
        case audioMasterCanDo:
            return 0;
        default:
            return 0;
    }
}

VstIntPtr Vst2Plugin::dispatch (int opcode, int index, VstIntPtr value, void* ptr, float opt)
{
    return effect->dispatcher (effect, opcode, index, value, ptr, opt);
}

juce::String Vst2Plugin::dispatchString (int opcode, int index)
{
    // The buffer is zeroed, so a plug-in that writes nothing yields an empty string.
    char text[256] = {};
    dispatch (opcode, index, 0, text);
    return juce::String::fromUTF8 (text);
}

bool Vst2Plugin::canDo (const char* what)
{
    // Only a positive answer counts as yes; 0 and negative answers both give false.
    return dispatch (effCanDo, 0, 0, const_cast<char*> (what)) > 0;
}

juce::String Vst2Plugin::version()
{
    // VST2 carries the version as a number: 0x50300 is 5.3.0.
    const auto code = effect->version;
    // Only the top two bytes are kept: 0x50300 gives "5" + "." + "3" = "5.3".
    return juce::String ((code >> 16) & 0xff) + "." + juce::String ((code >> 8) & 0xff);
}

juce::String Vst2Plugin::category()
{
    // Every category other than the effect category, instruments included, reports "Other".
    return dispatch (effGetPlugCategory) == kPlugCategEffect ? "Effect" : "Other";
}

juce::String Vst2Plugin::parameterName (int index)
{
    return dispatchString (effGetParamName, index);
}

float Vst2Plugin::parameterDefault (int index)
{
    return defaults[static_cast<size_t> (index)];
}

bool Vst2Plugin::setChannelLayout (int inputs, int outputs)
{
    // Both arrangements stay alive until the dispatch call returns.
    SpeakerArrangement in (inputs), out (outputs);
    const auto accepted = dispatch (effSetSpeakerArrangement, 0,
                                    reinterpret_cast<VstIntPtr> (in.get()), out.get()) != 0;
    // The channel count changes only when the plug-in accepts the layout.
    if (accepted)
        channels = outputs;
    return accepted;
}

void Vst2Plugin::prepare (double sampleRate, int blockSize)
{
    // The effect is turned off first, so the rate and block size reach it while it is inactive.
    release();
    currentSampleRate = sampleRate;
    currentBlockSize = blockSize;
    dispatch (effSetSampleRate, 0, 0, nullptr, static_cast<float> (sampleRate));
    dispatch (effSetBlockSize, 0, blockSize);
    // The effect is turned on only after it has the new rate and block size.
    dispatch (effMainsChanged, 0, 1);
    outputScratch.setSize (2, blockSize);
    midiEvents.resize (1024);
    // The list is zeroed and sized for the header plus one pointer per event slot.
    eventList.calloc (sizeof (VstEvents) + midiEvents.size() * sizeof (VstEvent*));
    running = true;
}

void Vst2Plugin::release()
{
    // The off call is sent only while running, so a second release or a release before prepare
    // sends nothing.
    if (running)
        dispatch (effMainsChanged, 0, 0);
    running = false;
}

void Vst2Plugin::sendMidi (const juce::MidiBuffer& midi)
{
    auto* list = reinterpret_cast<VstEvents*> (eventList.get());
    int count = 0;
    for (const auto metadata : midi)
    {
        // continue, not break: an event past the 1024 slots or longer than four bytes is dropped.
        // With 1030 events, 1024 are sent.
        if (count == static_cast<int> (midiEvents.size()) || metadata.numBytes > 4)
            continue;
        auto& event = midiEvents[static_cast<size_t> (count)];
        event = {};
        event.type = kVstMidiType;
        event.byteSize = sizeof (VstMidiEvent);
        event.deltaFrames = metadata.samplePosition;
        std::memcpy (event.midiData, metadata.data, static_cast<size_t> (metadata.numBytes));
        list->events[count++] = reinterpret_cast<VstEvent*> (&event);
    }
    list->numEvents = count;
    // No call is made for a block without MIDI.
    if (count > 0)
        dispatch (effProcessEvents, 0, 0, list);
}

void Vst2Plugin::process (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi)
{
    sendMidi (midi);
    const int samples = buffer.getNumSamples();
    // prepare must have been given a block size at least this large.
    jassert (samples <= outputScratch.getNumSamples());
    // Outputs go to the scratch buffer so the plug-in never writes over inputs it is still
    // reading; they are copied back into the buffer afterwards.
    effect->processReplacing (effect, const_cast<float**> (buffer.getArrayOfWritePointers()),
                             const_cast<float**> (outputScratch.getArrayOfWritePointers()), samples);
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        buffer.copyFrom (c, 0, outputScratch, c, 0, samples);
}

juce::MemoryBlock Vst2Plugin::getState()
{
    void* data = nullptr;
    // effGetChunk returns the size and points data at the plug-in's memory; the MemoryBlock takes
    // a copy, and a null pointer yields an empty block.
    const auto size = dispatch (effGetChunk, 0, 0, &data);
    return data != nullptr ? juce::MemoryBlock (data, static_cast<size_t> (size)) : juce::MemoryBlock();
}

void Vst2Plugin::setState (const juce::MemoryBlock& state)
{
    dispatch (effSetChunk, 0, static_cast<VstIntPtr> (state.getSize()), const_cast<void*> (state.getData()));
}

juce::Rectangle<int> Vst2Plugin::openEditor (juce::Component& hostWindow)
{
    closeEditor();
    // With no editor flag, or when effEditOpen answers 0, the result is an empty rectangle and
    // editorOpen stays false.
    if ((effect->flags & effFlagsHasEditor) == 0
        || dispatch (effEditOpen, 0, 0, hostWindow.getWindowHandle()) == 0)
        return {};
    // This is set before the size query, so closeEditor still sends effEditClose when the plug-in
    // gives no rectangle.
    editorOpen = true;

    ERect* rect = nullptr;
    dispatch (effEditGetRect, 0, 0, &rect);
    if (rect == nullptr)
        return {};

    // The corners become a width and a height: left 0, top 0, right 453, bottom 512 give 453 x
    // 512.
    const juce::Rectangle<int> bounds (rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
    hostWindow.setSize (bounds.getWidth(), bounds.getHeight());
    return bounds;
}

void Vst2Plugin::idleEditor()
{
    if (editorOpen)
        dispatch (effEditIdle);
}

void Vst2Plugin::closeEditor()
{
    if (editorOpen)
        dispatch (effEditClose);
    editorOpen = false;
}

// The HostedPlugin form of the window calls: a window of the host's own on the desktop, which
// holds the plug-in's window.
bool Vst2Plugin::openWindow()
{
    // Any earlier window is torn down first.
    closeWindow();
    editorWindow = std::make_unique<juce::Component>();
    editorWindow->setSize (640, 480);
    // The component goes on the desktop before openEditor, so it has a native handle to give the
    // plug-in.
    editorWindow->addToDesktop (0);
    editorWindow->setVisible (true);
    // An empty size means no plug-in window; the host window is removed again and the call fails.
    if (openEditor (*editorWindow).isEmpty())
    {
        closeWindow();
        return false;
    }
    return true;
}

void Vst2Plugin::closeWindow()
{
    closeEditor();
    // The plug-in's window is closed before the component that holds it is destroyed.
    editorWindow.reset();
}
