#include "MorvelanteAudioProcessor.h"

#include "editor/MorvelanteAudioProcessorEditor.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

namespace
{
constexpr const char* stateElementName = "MORVELANTEVERSION";

// The wheels' parameter IDs as the range listener hands them on. Made once, here: a String made
// from a literal allocates, and a range change a host sends with a block reaches the listener on
// the audio thread.
const juce::String pitchWheelParameterID { "mainWheelPar" };
const juce::String timbreWheelParameterID { "timbWheelPar" };

// The host's block: "VC2!", the text length, the XML text and a zero byte.
constexpr uint32_t stateMagic = 0x21324356;

// Whether the text is well-formed UTF-8: every sequence complete, in its shortest form, and a
// code point of Unicode (no surrogate, nothing above U+10FFFF). The framework's own check counts
// continuation bytes only, and lets overlong forms through.
bool isWellFormedUtf8 (const uint8_t* text, size_t length)
{
    for (size_t i = 0; i < length;)
    {
        const auto lead = text[i];
        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        // The range of the second byte depends on the lead; the later ones are plain continuations.
        size_t size = 0;
        uint8_t low = 0x80, high = 0xbf;
        if (lead >= 0xc2 && lead <= 0xdf)      size = 2;
        else if (lead == 0xe0)                 { size = 3; low = 0xa0; }
        else if (lead == 0xed)                 { size = 3; high = 0x9f; }
        else if (lead >= 0xe1 && lead <= 0xef) size = 3;
        else if (lead == 0xf0)                 { size = 4; low = 0x90; }
        else if (lead == 0xf4)                 { size = 4; high = 0x8f; }
        else if (lead >= 0xf1 && lead <= 0xf3) size = 4;
        else                                   return false;

        if (length - i < size || text[i + 1] < low || text[i + 1] > high)
            return false;
        for (size_t k = 2; k < size; ++k)
            if (text[i + k] < 0x80 || text[i + k] > 0xbf)
                return false;

        i += size;
    }
    return true;
}

// Whether a state block may go to the framework's XML reader. A block whose declared text is
// longer than what it carries was cut off somewhere: the reader would recover the attributes
// before the cut and the rest would silently keep their old values, so it is refused whole, as
// is text the reader is known to mishandle.
bool isReadableStateBlock (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8)
        return false;

    const auto* bytes = static_cast<const uint8_t*> (data);
    if (juce::ByteOrder::littleEndianInt (bytes) != stateMagic)
        return false;

    const auto declared = juce::ByteOrder::littleEndianInt (bytes + 4);
    if (declared == 0 || declared > static_cast<uint32_t> (sizeInBytes - 8))
        return false;

    // A zero byte inside the declared text cuts it short just as a missing tail does. And the
    // text we write is plain ASCII: a malformed UTF-8 sequence marks a block that is not ours,
    // which must not reach the framework's XML reader either, since that reader decodes such a
    // sequence at the end of its text past the end of the text.
    const auto* text = reinterpret_cast<const char*> (bytes + 8);
    if (std::memchr (text, 0, declared) != nullptr || ! isWellFormedUtf8 (bytes + 8, declared))
        return false;

    // The framework's XML reader loops for ever on a comment or processing instruction inside an
    // element that text follows, and reads past the end of its text on some cut-off character
    // references ("&#..."). Our text is the XML declaration and one element with numbers in its
    // attributes: a comment, an instruction or a reference after the declaration is not ours.
    const std::string_view whole (text, declared);
    const auto declarationEnd = whole.rfind ("<?", 0) == 0 ? whole.find ("?>") : 0;
    if (declarationEnd == std::string_view::npos)
        return false;
    const auto rest = whole.substr (declarationEnd);
    return rest.find ("<?") == std::string_view::npos && rest.find ("<!") == std::string_view::npos
        && rest.find ('&') == std::string_view::npos;
}

// A NaN or infinite input sample (a glitch upstream) would stay in the voices' running phasors
// and be spread across every bin by the envelope smoothing, leaving the output non-finite for
// seconds. It enters as silence instead, on the dry path and the voices' alike, bypassed or not.
inline float finiteOrSilence (float x) noexcept
{
    return std::isfinite (x) ? x : 0.0f;
}
} // namespace

MorvelanteAudioProcessor::MorvelanteAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      valueTreeState (*this, nullptr),
      engine (std::make_unique<ShiftEngine> (this))
{
    const auto rangeDefault = rangeIndexRange.snapToLegalValue (3.0f);

    struct ParameterSpec { const char* id; const char* name; bool isRange; float defaultValue; };
    const ParameterSpec specs[] = {
        { "mainRange",      "Pitch Range",     true,  rangeDefault },
        { "timbRange",      "Timbre Range",    true,  rangeDefault },
        { "mainWheelPar",   "Pitch",           false, 0.5f },
        { "mainGravityPar", "Pitch Gravity",   false, 0.5f },
        { "mainInertiaPar", "Pitch Inertia",   false, 0.5f },
        { "mainSmoothPar",  "Pitch Smooth",    false, 0.0f },
        { "mainSnap",       "Pitch Snap",      false, 1.0f },
        { "timbWheelPar",   "Timbre",          false, 0.5f },
        { "timbGravityPar", "Timbre Gravity",  false, 0.5f },
        { "timbInertiaPar", "Timbre Inertia",  false, 0.5f },
        { "timbSmoothPar",  "Timbre Smooth",   false, 0.0f },
        { "timbSnap",       "Timbre Snap",     false, 1.0f },
        { "transSnap",      "Transient Snap",  false, 1.0f },
        { "mixerPar",       "mixer",           false, 1.0f },
        { "toggleSize",     "Toggle Size",     false, 0.0f },
        { "midiOptions",    "Toggle MIDI",     false, 1.0f },
    };

    for (const auto& spec : specs)
        valueTreeState.createAndAddParameter (makeParameter ({ spec.id, 1 }, spec.name,
                                                             spec.isRange ? rangeIndexRange : unitRange,
                                                             spec.defaultValue));

    // The tree may only get its state once every parameter exists.
    valueTreeState.state = juce::ValueTree ("Morvelante_0");

    const auto raw = [this] (const char* id) { return valueTreeState.getRawParameterValue (id); };
    pitchParameters = { raw ("mainWheelPar"), raw ("mainRange"), raw ("mainInertiaPar"), raw ("mainGravityPar"),
                        raw ("mainSmoothPar") };
    timbreParameters = { raw ("timbWheelPar"), raw ("timbRange"), raw ("timbInertiaPar"), raw ("timbGravityPar"),
                         raw ("timbSmoothPar") };
    midiType = raw ("midiOptions");
    pitchSnap = raw ("mainSnap");

    valueTreeState.addParameterListener ("toggleSize", this);
    valueTreeState.addParameterListener ("mainRange", this);
    valueTreeState.addParameterListener ("timbRange", this);
}

MorvelanteAudioProcessor::~MorvelanteAudioProcessor() = default;

std::unique_ptr<MetaParameter<juce::AudioParameterFloat>>
MorvelanteAudioProcessor::makeParameter (const juce::ParameterID& id, const juce::String& name,
                                         juce::NormalisableRange<float> range, float defaultValue)
{
    return std::make_unique<MetaParameter<juce::AudioParameterFloat>> (id, name, range, defaultValue);
}

const juce::String MorvelanteAudioProcessor::getName() const { return "Morvelante"; }
double MorvelanteAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool MorvelanteAudioProcessor::acceptsMidi() const { return true; }
bool MorvelanteAudioProcessor::producesMidi() const { return false; }
bool MorvelanteAudioProcessor::isMidiEffect() const { return false; }
bool MorvelanteAudioProcessor::hasEditor() const { return true; }
int MorvelanteAudioProcessor::getNumPrograms() { return 1; }
int MorvelanteAudioProcessor::getCurrentProgram() { return 0; }
void MorvelanteAudioProcessor::setCurrentProgram (int) {}
const juce::String MorvelanteAudioProcessor::getProgramName (int) { return {}; }
void MorvelanteAudioProcessor::changeProgramName (int, const juce::String&) {}

juce::AudioProcessorEditor* MorvelanteAudioProcessor::createEditor()
{
    return new MorvelanteAudioProcessorEditor (*this);
}

float MorvelanteAudioProcessor::rawValue (const char* parameterID) const noexcept
{
    return valueTreeState.getRawParameterValue (parameterID)->load (std::memory_order_relaxed);
}

//==============================================================================
void MorvelanteAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::XmlElement xml (stateElementName);
    xml.setAttribute ("uiHeight", uiHeight.load());

    for (auto* parameter : getParameters())
        if (auto* withID = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
            xml.setAttribute (juce::Identifier (withID->paramID), static_cast<double> (withID->getValue()));

    copyXmlToBinary (xml, destData);
}

void MorvelanteAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (! isReadableStateBlock (data, sizeInBytes))
        return;

    const auto xml = getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr || ! xml->hasTagName (stateElementName))
        return;

    uiHeight = xml->getIntAttribute ("uiHeight", 0);
    sizeChanged = true;

    {
        // The followers go onto the loaded wheels and ranges at the audio thread's next block; a
        // block that starts before the load is through keeps them as they were.
        const FollowerRequests::Change pitchChange (pitchRequests);
        const FollowerRequests::Change timbreChange (timbreRequests);

        // The range parameters come first in the list: their listener may rescale the wheels,
        // and the saved wheel values set afterwards are the ones that remain. The framework reads
        // the text "nan" as a number that no clamp removes; such a value counts as missing, so
        // the parameter keeps what it holds.
        for (auto* parameter : getParameters())
        {
            if (auto* withID = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
            {
                const auto current = static_cast<double> (withID->getValue());
                const auto saved = xml->getDoubleAttribute (withID->paramID, current);
                withID->setValueNotifyingHost (static_cast<float> (std::isnan (saved) ? current : saved));
            }
        }

        const auto onParameters = [] (const FollowerRequests::Change& change, const FollowerParameters& parameters)
        {
            change.resync (parameters.wheel->load(), semitoneRanges[semitoneRangeIndex (parameters.range->load())]);
        };
        onParameters (pitchChange, pitchParameters);
        onParameters (timbreChange, timbreParameters);
    }

    // An open window takes the stored height, in the layout that "toggleSize" has just set; the
    // panel's next tick fits the panel to it. Windows belong to the message thread: a state
    // loaded there resizes at once, one loaded on another thread (a VST2 host hands its chunk
    // over on its own) has the resize posted there, with the height as loaded, since the window
    // stores its own height on every resize until then. The processor may be gone by the time
    // the message arrives, and the window closed.
    const auto loadedHeight = uiHeight.load();
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        sizeOpenEditor (loadedHeight);
    }
    else
    {
        juce::MessageManager::callAsync ([processor = juce::WeakReference<MorvelanteAudioProcessor> (this), loadedHeight]
        {
            if (processor != nullptr)
                processor->sizeOpenEditor (loadedHeight);
        });
    }
}

void MorvelanteAudioProcessor::sizeOpenEditor (int storedHeight)
{
    if (auto* editor = dynamic_cast<MorvelanteAudioProcessorEditor*> (getActiveEditor()))
    {
        auto& panel = *editor->mainPanel;
        panel.aspectRatio = static_cast<float> (panel.backgroundImage.getWidth())
                            / (static_cast<float> (panel.backgroundImage.getHeight()) * widthDivisor);

        const auto size = editor->sizeForStoredHeight (storedHeight, panel.aspectRatio);
        editor->setSize (size.getWidth(), size.getHeight());
    }
}

//==============================================================================
void MorvelanteAudioProcessor::parameterChanged (const juce::String& parameterID, float newValue)
{
    if (parameterID == "mainRange")
        applyRangeChange (pitchRequests, pitchWheelParameterID, pitchParameters, newValue);
    else if (parameterID == "timbRange")
        applyRangeChange (timbreRequests, timbreWheelParameterID, timbreParameters, newValue);
    else if (parameterID == "toggleSize")
    {
        widthDivisor = newValue == 0.0f ? 2.0f : 1.0f;
        sizeChanged = true;
    }
}

void MorvelanteAudioProcessor::applyRangeChange (FollowerRequests& requests, const juce::String& wheelParameterID,
                                                 const FollowerParameters& parameters, float newRangeValue)
{
    // Keeps the wheel's semitone value: the wheel parameter is rescaled to the new range here,
    // clamped where the new range is too small to hold the old value, and the follower with it
    // at the audio thread's next block.
    const FollowerRequests::Change change (requests);
    const float wheel = parameters.wheel->load();
    const double newRange = semitoneRanges[semitoneRangeIndex (newRangeValue)];
    const double oldRange = change.range();
    const double ratio = oldRange > 0.0 ? oldRange / newRange : 1.0;

    const auto rescaled = static_cast<float> ((static_cast<double> (wheel) - 0.5) * ratio + 0.5);
    setParameterFromValue (wheelParameterID, std::clamp (rescaled, 0.0f, 1.0f));
    change.rescale (newRange, parameters.wheel->load());
}

void MorvelanteAudioProcessor::setParameterFromValue (juce::String parameterID, float value)
{
    if (auto* parameter = valueTreeState.getParameter (parameterID))
        parameter->setValueNotifyingHost (valueTreeState.getParameterRange (parameterID).convertTo0to1 (value));
}

//==============================================================================
void MorvelanteAudioProcessor::updateFromParameters()
{
    applyFollowerParameters (pitchFollower, pitchParameters);
    applyFollowerParameters (timbreFollower, timbreParameters);
}

void MorvelanteAudioProcessor::applyFollowerParameters (WheelFollower& follower,
                                                        const FollowerParameters& parameters) noexcept
{
    follower.target = static_cast<double> (parameters.wheel->load (std::memory_order_relaxed));
    follower.stepRangeTo (semitoneRanges[semitoneRangeIndex (parameters.range->load (std::memory_order_relaxed))]);
    applyKnobs (follower, parameters);
}

void MorvelanteAudioProcessor::applyKnobs (WheelFollower& follower, const FollowerParameters& parameters) noexcept
{
    follower.setInertia (static_cast<double> (parameters.inertia->load (std::memory_order_relaxed)));
    follower.setGravity (static_cast<double> (parameters.gravity->load (std::memory_order_relaxed)));
    follower.setSmoothing (static_cast<double> (parameters.smoothing->load (std::memory_order_relaxed)));
}

MorvelanteAudioProcessor::WheelValues MorvelanteAudioProcessor::landFollowerRequests() noexcept
{
    return { pitchRequests.applyTo (pitchFollower, *pitchParameters.wheel, *pitchParameters.range),
             timbreRequests.applyTo (timbreFollower, *timbreParameters.wheel, *timbreParameters.range) };
}

void MorvelanteAudioProcessor::followParameters() noexcept
{
    applyKnobs (pitchFollower, pitchParameters);
    applyKnobs (timbreFollower, timbreParameters);

    // A switch to Single mode, whoever makes it (a host, the window's button, a loaded state),
    // fades the whole output in from silence.
    const bool single = midiType->load (std::memory_order_relaxed) != 0.0f;
    if (single && ! singleMode)
        fadeGain = 0.0f;
    singleMode = single;

    // Snapped bends land the pitch wheel on whole semitones of its range.
    pitchBendSteps = pitchSnap->load (std::memory_order_relaxed) != 0.0f
                         ? semitoneRanges[semitoneRangeIndex (pitchParameters.range->load (std::memory_order_relaxed))]
                         : 0.0;
}

//==============================================================================
void MorvelanteAudioProcessor::prepareToPlay (double newSampleRate, int)
{
    const double rate = WheelFollower::rateFactorFor (newSampleRate);
    pitchFollower.rateFactor = rate;
    timbreFollower.rateFactor = rate;

    engine->sampleRate = static_cast<float> (newSampleRate);

    // What was asked of the followers before lands first, as at a block, and the prepare then
    // puts them on their parameters.
    landFollowerRequests();
    updateFromParameters();
    pitchRequests.restart (pitchFollower.range, pitchParameters.wheel->load());
    timbreRequests.restart (timbreFollower.range, timbreParameters.wheel->load());
    singleMode = midiType->load (std::memory_order_relaxed) != 0.0f;
    sampleRate = static_cast<float> (newSampleRate);

    engine->prepare();
    engine->resetVoices();
    setLatencySamples (engine->fftSize);

    for (auto& key : keyDown)
        key = false;
    for (auto& slot : voiceSlots)
        slot.active = false;
    voiceSlots[0].semitones = 0.0f;
    restFade = 0.0f;
}

void MorvelanteAudioProcessor::releaseResources()
{
}

bool MorvelanteAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();
    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    return layouts.getMainInputChannelSet() == output;
}

void MorvelanteAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;

    // What other threads asked of the followers lands first, with the wheel values that go with
    // it. Parameters are read once, before the MIDI events: a pitch bend is heard from the next
    // block. Everything the sound takes from them is worked out here, on this thread, whether or
    // not a window is open: the window only shows the parameters.
    const auto [pitchWheel, timbreWheel] = landFollowerRequests();
    const int numChannels = buffer.getNumChannels();
    const float mix = rawValue ("mixerPar");
    auto* const* channels = buffer.getArrayOfWritePointers();
    const int totalInputs = getTotalNumInputChannels();
    const int numSamples = numChannels > 0 ? buffer.getNumSamples() : 0;
    const bool timbreOn = rawValue ("toggleSize") != 0.0f;

    followParameters();

    // Switching the timbre wheel off leaves its follower standing where it was heading.
    if (timbreEnabled && ! timbreOn)
        timbreFollower.jumpTo (timbreFollower.target);
    timbreEnabled = timbreOn;

    for (const auto metadata : midi)
        if (metadata.numBytes == 3)
            handleMidiEvent (juce::MidiMessage (metadata.data, metadata.numBytes, metadata.samplePosition));

    const float dryShare = 1.0f - mix;
    const float fadeStep = 5.0f / sampleRate;
    const float restStep = 20.0f / sampleRate;
    float levelSum = 0.0f;

    for (int i = 0; i < numSamples; ++i)
    {
        pitchFollower.target = (static_cast<double> (pitchWheel) - pitchFollower.target) * (pitchFollower.rateFactor * 0.005)
                               + pitchFollower.target;
        timbreFollower.target = (static_cast<double> (timbreWheel) - timbreFollower.target) * (timbreFollower.rateFactor * 0.005)
                                + timbreFollower.target;
        const float pitch = pitchFollower.step();
        const float timbre = timbreFollower.step();

        const float in[2] = { finiteOrSilence (channels[0][i]),
                              finiteOrSilence (totalInputs >= 2 ? channels[1][i] : channels[0][i]) };

        const bool single = singleMode;
        if (single)
            voiceSlots[0].semitones = 0.0f; // the Single note rides on the pitch follower's offset
        else
            stepNoteRamps();

        engine->pitchSemitones = pitch;
        engine->timbreSemitones = timbre;
        float wet[2] = { 0.0f, 0.0f };
        engine->process (in, wet, numChannels);

        float fade = fadeGain;
        if (fade < 1.0f)
        {
            fade = std::min (fade + fadeStep, 1.0f);
            fadeGain = fade;
        }

        // While Single mode rests on zero shift the output settles on the plain delayed input,
        // so an idle plug-in passes its input through unchanged.
        if (std::abs (pitch) < 1e-10f && std::abs (timbre) < 1e-10f && single)
            restFade = std::min (restFade + restStep, 1.0f);
        else
            restFade = std::max (restFade - restStep, 0.0f);

        for (int c = 0; c < numChannels; ++c)
        {
            const float dry = engine->dryDelay[c].tick (in[c]);
            channels[c][i] = (std::max (restFade, dryShare) * dry + wet[c] * mix * (1.0f - restFade)) * fade;
        }

        levelSum += std::abs (in[0]) + std::abs (in[1]);
    }

    if (numSamples > 0)
    {
        const float level = std::min (levelSum * 100.0f / static_cast<float> (numSamples * numChannels), 1.0f);
        if (level > inputLevel.load (std::memory_order_relaxed))
            inputLevel.exchange (level);
    }

    midi.clear();
}

void MorvelanteAudioProcessor::stepNoteRamps() noexcept
{
    for (auto& slot : voiceSlots)
    {
        if (! slot.active)
            continue;

        if (slot.gainStep < 0.0f)
        {
            slot.gain += slot.gainStep;
            if (! (slot.gain >= 0.0f))
            {
                slot.gain = 0.0f;
                slot.gainStep = 0.0f;
                slot.active = false;
            }
        }
        else if (slot.gainStep > 0.0f)
        {
            slot.gain += slot.gainStep;
            if (slot.gain >= 1.0f)
            {
                slot.gain = 1.0f;
                slot.gainStep = 0.0f;
            }
        }
    }
}

//==============================================================================
void MorvelanteAudioProcessor::handleMidiEvent (juce::MidiMessage message)
{
    // The channel is not looked at and velocity only tells note-on from note-off.
    if (message.isNoteOn())
    {
        noteOn (message.getNoteNumber(), message.getVelocity());
        midiActivity.exchange (1.0f);
    }

    if (message.isNoteOff())
        noteOff (message.getNoteNumber());
    else if (message.isPitchWheel())
    {
        handlePitchBend (message.getPitchWheelValue());
        midiActivity.exchange (1.0f);
    }
}

void MorvelanteAudioProcessor::noteOn (int noteNumber, int)
{
    const int key = noteNumber - 36;
    const float semitones = static_cast<float> (key) - 24.0f;

    if (singleMode)
    {
        // The previous Single note loses its key flag even while it is still held.
        const int previousKey = voiceSlots[0].key;
        if (previousKey >= 0 && previousKey <= 48)
            keyDown[static_cast<size_t> (previousKey)] = false;

        pitchFollower.offset = static_cast<double> (semitones);
        fillVoiceSlot (0, key, semitones);
        return;
    }

    // A key whose slot still sounds (or fades out) is not started twice; a ninth note is dropped.
    for (const auto& slot : voiceSlots)
        if (slot.active && slot.key == key)
            return;

    for (int k = 0; k < static_cast<int> (voiceSlots.size()); ++k)
    {
        if (! voiceSlots[static_cast<size_t> (k)].active)
        {
            fillVoiceSlot (k, key, semitones);
            return;
        }
    }
}

void MorvelanteAudioProcessor::fillVoiceSlot (int slotIndex, int key, float semitones) noexcept
{
    auto& slot = voiceSlots[static_cast<size_t> (slotIndex)];
    slot.active = true;
    slot.voiceIndex = slotIndex;
    slot.key = key;
    slot.semitones = semitones;
    slot.gainStep = 15.0f / engine->sampleRate;
    // The gain reaches 0 when the voice delivers its first delayed output, N samples later.
    slot.gain = -slot.gainStep * static_cast<float> (engine->fftSize);

    if (key >= 0 && key <= 48)
        keyDown[static_cast<size_t> (key)] = true;
    repaintRequested = true;
}

void MorvelanteAudioProcessor::noteOff (int noteNumber)
{
    const int key = noteNumber - 36;
    for (auto& slot : voiceSlots)
    {
        if (slot.key != key)
            continue;

        slot.gainStep = -15.0f / engine->sampleRate;
        if (key >= 0 && key <= 48)
            keyDown[static_cast<size_t> (key)] = false;
    }
    repaintRequested = true;
}

void MorvelanteAudioProcessor::handlePitchBend (int value)
{
    double v = value * (1.0 / 16383.0);

    // Snapping lands the wheel on whole semitones, cut toward the centre; Shift bends freely.
    const double steps = pitchBendSteps;
    if (steps > 0.0 && ! juce::ModifierKeys::currentModifiers.isShiftDown())
        v = std::trunc ((v - 0.5) * steps) / steps + 0.5;

    // The bend moves the wheel as a drag would, so the host records it as a gesture.
    if (auto* wheel = valueTreeState.getParameter ("mainWheelPar"))
    {
        wheel->beginChangeGesture();
        wheel->setValueNotifyingHost (static_cast<float> (v));
        wheel->endChangeGesture();
    }
}

void MorvelanteAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // The followers stand still while bypassed, but take what was asked of them meanwhile.
    landFollowerRequests();

    const int channels = buffer.getNumChannels();
    const int samples = buffer.getNumSamples();
    auto* const* data = buffer.getArrayOfWritePointers();

    // The dry lines are shared with the active path, which mixes what they hold into its output
    // after bypass ends: a non-finite sample enters them as silence here too.
    for (int i = 0; i < samples; ++i)
        for (int c = 0; c < channels; ++c)
            data[c][i] = engine->dryDelay[c].tick (finiteOrSilence (data[c][i]));
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new MorvelanteAudioProcessor();
}
