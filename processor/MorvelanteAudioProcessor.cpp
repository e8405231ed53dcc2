#include "MorvelanteAudioProcessor.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr const char* stateElementName = "MORVELANTEVERSION";

// The host's block: "VC2!", the text length, the XML text and a zero byte.
constexpr uint32_t stateMagic = 0x21324356;

// A block whose declared text is longer than what it carries was cut off somewhere. The XML
// parser would recover the attributes before the cut and the rest would silently keep their
// old values, so such a block is refused whole.
bool carriesWholeStateText (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8)
        return false;

    const auto* bytes = static_cast<const uint8_t*> (data);
    if (juce::ByteOrder::littleEndianInt (bytes) != stateMagic)
        return false;

    const auto declared = juce::ByteOrder::littleEndianInt (bytes + 4);
    return declared > 0 && declared <= static_cast<uint32_t> (sizeInBytes - 8);
}
} // namespace

int semitoneRangeIndex (float rangeValue) noexcept
{
    return std::clamp (static_cast<int> (rangeValue), 0, 5);
}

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
    return new juce::GenericAudioProcessorEditor (*this);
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
    if (! carriesWholeStateText (data, sizeInBytes))
        return;

    const auto xml = getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr || ! xml->hasTagName (stateElementName))
        return;

    uiHeight = xml->getIntAttribute ("uiHeight", 0);
    sizeChanged = true;

    // The range parameters come first in the list: their listener may rescale the wheels,
    // and the saved wheel values set afterwards are the ones that remain.
    for (auto* parameter : getParameters())
        if (auto* withID = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
            withID->setValueNotifyingHost (static_cast<float> (
                xml->getDoubleAttribute (withID->paramID, static_cast<double> (withID->getValue()))));

    updateFromParameters();
}

//==============================================================================
void MorvelanteAudioProcessor::parameterChanged (const juce::String& parameterID, float newValue)
{
    if (parameterID == "mainRange")
        applyRangeChange (pitchFollower, "mainWheelPar", newValue);
    else if (parameterID == "timbRange")
        applyRangeChange (timbreFollower, "timbWheelPar", newValue);
    else if (parameterID == "toggleSize")
    {
        widthDivisor = newValue == 0.0f ? 2.0f : 1.0f;
        sizeChanged = true;
    }
}

void MorvelanteAudioProcessor::applyRangeChange (WheelFollower& follower, const char* wheelParameterID,
                                                 float newRangeValue)
{
    // Keeps the wheel's semitone value: the wheel parameter and the follower are rescaled to
    // the new range, clamped where the new range is too small to hold the old value.
    const float wheel = rawValue (wheelParameterID);
    const double newRange = semitoneRanges[semitoneRangeIndex (newRangeValue)];
    const double oldRange = follower.range;

    double ratio = 1.0;
    double v = follower.target;
    if (oldRange > 0.0)
    {
        ratio = oldRange / newRange;
        v = std::clamp ((follower.target - 0.5) * ratio + 0.5, 0.0, 1.0);
    }

    follower.range = newRange;
    follower.rangeInverse = 1.0 / newRange;
    follower.jumpTo (v);

    const auto rescaled = static_cast<float> ((static_cast<double> (wheel) - 0.5) * ratio + 0.5);
    setParameterFromValue (wheelParameterID, std::clamp (rescaled, 0.0f, 1.0f));
}

void MorvelanteAudioProcessor::setParameterFromValue (juce::String parameterID, float value)
{
    if (auto* parameter = valueTreeState.getParameter (parameterID))
        parameter->setValueNotifyingHost (valueTreeState.getParameterRange (parameterID).convertTo0to1 (value));
}

//==============================================================================
void MorvelanteAudioProcessor::updateFromParameters()
{
    applyFollowerParameters (pitchFollower, "mainWheelPar", "mainRange",
                             "mainInertiaPar", "mainGravityPar", "mainSmoothPar");
    singleMode = rawValue ("midiOptions") != 0.0f;
    applyFollowerParameters (timbreFollower, "timbWheelPar", "timbRange",
                             "timbInertiaPar", "timbGravityPar", "timbSmoothPar");
}

void MorvelanteAudioProcessor::applyFollowerParameters (WheelFollower& follower, const char* wheel,
                                                        const char* range, const char* inertia,
                                                        const char* gravity, const char* smoothing)
{
    follower.target = static_cast<double> (rawValue (wheel));
    applyRangeStep (follower, rawValue (range));
    follower.setInertia (static_cast<double> (rawValue (inertia)));
    follower.setGravity (static_cast<double> (rawValue (gravity)));
    follower.setSmoothing (static_cast<double> (rawValue (smoothing)));
}

void MorvelanteAudioProcessor::applyRangeStep (WheelFollower& follower, float rangeValue) noexcept
{
    // A follower that never had a range takes the wheel as it is.
    const double newRange = semitoneRanges[semitoneRangeIndex (rangeValue)];
    const double oldRange = follower.range;
    const double v = oldRange <= 0.0
                         ? static_cast<double> (follower.target)
                         : std::clamp (((follower.target - 0.5) * oldRange) / newRange + 0.5, 0.0, 1.0);

    follower.range = newRange;
    follower.rangeInverse = 1.0 / newRange;
    follower.jumpTo (v);
}

//==============================================================================
void MorvelanteAudioProcessor::prepareToPlay (double newSampleRate, int)
{
    const double rate = WheelFollower::rateFactorFor (newSampleRate);
    pitchFollower.rateFactor = rate;
    timbreFollower.rateFactor = rate;

    engine->sampleRate = static_cast<float> (newSampleRate);
    updateFromParameters();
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
    processBlockBypassed (buffer, midi);
    midi.clear();
}

void MorvelanteAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const int channels = buffer.getNumChannels();
    const int samples = buffer.getNumSamples();
    auto* const* data = buffer.getArrayOfWritePointers();

    for (int i = 0; i < samples; ++i)
        for (int c = 0; c < channels; ++c)
            data[c][i] = engine->dryDelay[c].tick (data[c][i]);
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new MorvelanteAudioProcessor();
}
