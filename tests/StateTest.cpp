#include "FollowerFields.h"
#include "processor/MorvelanteAudioProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <thread>

namespace
{
juce::MemoryBlock saveState (MorvelanteAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

std::vector<float> parameterValues (MorvelanteAudioProcessor& processor)
{
    std::vector<float> values;
    for (auto* p : processor.getParameters())
        values.push_back (p->getValue());
    return values;
}

juce::MemoryBlock wrapXml (const juce::String& xmlText)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356);
    out.writeInt (static_cast<int> (xmlText.getNumBytesAsUTF8()));
    out.write (xmlText.toRawUTF8(), xmlText.getNumBytesAsUTF8());
    out.writeByte (0);
    out.flush();
    return block;
}

// The same wrapper around raw bytes, which may hold zero bytes and sequences that are not UTF-8.
juce::MemoryBlock wrapBytes (const std::string& text)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356);
    out.writeInt (static_cast<int> (text.size()));
    out.write (text.data(), text.size());
    out.writeByte (0);
    out.flush();
    return block;
}

void setNormalised (MorvelanteAudioProcessor& processor, const char* id, float value)
{
    processor.valueTreeState.getParameter (id)->setValueNotifyingHost (value);
}

// Holds a processor's callback lock on a thread of its own, as the audio thread does while it
// processes a block, until told to let go; a run that hangs gets it back at the ceiling.
class AudioThreadHoldingTheLock
{
public:
    explicit AudioThreadHoldingTheLock (juce::AudioProcessor& processor)
        : thread ([this, &processor] {
              const juce::ScopedLock lock (processor.getCallbackLock());
              holding.signal();
              gaveUp = ! letGo.wait (ceilingMs);
          })
    {
    }

    ~AudioThreadHoldingTheLock()
    {
        letGo.signal();
        if (thread.joinable())
            thread.join();
    }

    [[nodiscard]] bool holds() { return holding.wait (ceilingMs); }

    // Lets go of the lock; returns whether it was held all along, up to now.
    [[nodiscard]] bool letGoNow()
    {
        letGo.signal();
        thread.join();
        return ! gaveUp;
    }

private:
    static constexpr int ceilingMs = 15000;
    juce::WaitableEvent holding, letGo;
    std::atomic<bool> gaveUp { false };
    std::thread thread;
};

const char* const attributeOrder[] = {
    "uiHeight", "mainRange", "timbRange", "mainWheelPar", "mainGravityPar", "mainInertiaPar", "mainSmoothPar",
    "mainSnap", "timbWheelPar", "timbGravityPar", "timbInertiaPar", "timbSmoothPar", "timbSnap", "transSnap",
    "mixerPar", "toggleSize", "midiOptions",
};
} // namespace

TEST (State, BlockLayout)
{
    MorvelanteAudioProcessor processor;
    const auto block = saveState (processor);
    const auto* bytes = static_cast<const uint8_t*> (block.getData());
    const auto size = block.getSize();

    ASSERT_GT (size, 9u);
    EXPECT_EQ (bytes[0], 0x56);
    EXPECT_EQ (bytes[1], 0x43);
    EXPECT_EQ (bytes[2], 0x32);
    EXPECT_EQ (bytes[3], 0x21);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), size - 9);
    EXPECT_EQ (bytes[size - 1], 0);

    const juce::String text (juce::CharPointer_UTF8 (reinterpret_cast<const char*> (bytes + 8)), size - 9);
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    EXPECT_FALSE (text.containsChar ('\n'));
    EXPECT_FALSE (text.containsChar ('\r'));
}

TEST (State, FreshProcessorDefaultsInAttributeOrder)
{
    MorvelanteAudioProcessor processor;
    const auto block = saveState (processor);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), static_cast<int> (block.getSize()));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "MORVELANTEVERSION");
    EXPECT_EQ (xml->getNumChildElements(), 0);

    ASSERT_EQ (xml->getNumAttributes(), 17);
    for (int i = 0; i < 17; ++i)
        EXPECT_EQ (xml->getAttributeName (i), attributeOrder[i]);

    EXPECT_EQ (xml->getStringAttribute ("uiHeight"), "0");
    EXPECT_EQ (xml->getDoubleAttribute ("mainRange"), static_cast<double> (0.6f));
    EXPECT_EQ (xml->getDoubleAttribute ("timbRange"), static_cast<double> (0.6f));
    const struct { const char* id; const char* text; } exact[] = {
        { "mainWheelPar", "0.5" }, { "timbWheelPar", "0.5" }, { "midiOptions", "1.0" }, { "mainSnap", "1.0" },
        { "timbSnap", "1.0" }, { "transSnap", "1.0" }, { "mixerPar", "1.0" }, { "toggleSize", "0.0" },
        { "mainSmoothPar", "0.0" }, { "timbSmoothPar", "0.0" }, { "mainGravityPar", "0.5" },
        { "timbGravityPar", "0.5" }, { "mainInertiaPar", "0.5" }, { "timbInertiaPar", "0.5" },
    };
    for (const auto& e : exact)
        EXPECT_EQ (xml->getStringAttribute (e.id), e.text) << e.id;
}

TEST (State, RoundTripIsBitIdentical)
{
    std::mt19937 random (1234);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);

    for (int trial = 0; trial < 20; ++trial)
    {
        MorvelanteAudioProcessor source;
        source.uiHeight = 300 + trial;
        for (auto* p : source.getParameters())
            p->setValueNotifyingHost (unit (random));
        const auto expected = parameterValues (source);
        const auto block = saveState (source);

        MorvelanteAudioProcessor restored;
        restored.setStateInformation (block.getData(), static_cast<int> (block.getSize()));

        EXPECT_EQ (parameterValues (restored), expected);
        EXPECT_EQ (restored.uiHeight, 300 + trial);
        EXPECT_EQ (saveState (restored), block);
    }
}

TEST (State, LoadRecomputesFollowersAndMode)
{
    MorvelanteAudioProcessor source;
    source.setParameterFromValue ("mainRange", 5.0f);
    source.setParameterFromValue ("mainWheelPar", 0.25f);
    source.setParameterFromValue ("midiOptions", 0.0f);
    source.setParameterFromValue ("toggleSize", 1.0f);
    const auto block = saveState (source);

    MorvelanteAudioProcessor restored;
    restored.prepareToPlay (44100.0, 512);
    restored.sizeChanged = false;
    const auto before = FollowerFields::of (restored.pitchFollower);
    restored.setStateInformation (block.getData(), static_cast<int> (block.getSize()));

    EXPECT_EQ (restored.widthDivisor, 1.0f);
    EXPECT_TRUE (restored.sizeChanged);
    EXPECT_EQ (FollowerFields::of (restored.pitchFollower), before) << "the load moved the follower itself";
    EXPECT_TRUE (restored.singleMode);

    // The audio thread's next block puts the follower on the loaded wheel and range, and takes up
    // the MIDI type; a load that switches back to Single fades the output in, as any switch to
    // Single does.
    startBlock (restored);
    EXPECT_EQ (restored.pitchFollower.range, 48.0);
    EXPECT_EQ (restored.pitchFollower.position, 0.25);
    EXPECT_EQ (restored.pitchFollower.velocity, 0.0);
    EXPECT_EQ (*restored.valueTreeState.getRawParameterValue ("mainWheelPar"), 0.25f);
    EXPECT_FALSE (restored.singleMode);
    EXPECT_EQ (restored.fadeGain, 1.0f);

    juce::AudioBuffer<float> silence (2, 64);
    juce::MidiBuffer midi;
    const auto processABlock = [&]
    {
        silence.clear();
        restored.processBlock (silence, midi);
    };

    source.setParameterFromValue ("midiOptions", 1.0f);
    const auto single = saveState (source);
    restored.setStateInformation (single.getData(), static_cast<int> (single.getSize()));
    processABlock();
    EXPECT_TRUE (restored.singleMode);
    EXPECT_LT (restored.fadeGain, 0.1f) << "the load's switch to Single did not fade the output in";
}

TEST (State, RefusedBlocksChangeNothing)
{
    MorvelanteAudioProcessor reference;
    setNormalised (reference, "mixerPar", 0.3f);
    const auto good = saveState (reference);

    juce::MemoryBlock otherMagic (good);
    static_cast<uint8_t*> (otherMagic.getData())[0] = 0x57;

    juce::MemoryBlock zeroLength (good);
    std::memset (static_cast<uint8_t*> (zeroLength.getData()) + 4, 0, 4);

    // Text cut short by a zero byte inside its declared length, and text that is not UTF-8 (the
    // framework's XML reader runs past the end of its text on a malformed sequence there).
    const std::string header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><MORVELANTEVERSION mixerPar=\"0.1";
    const auto zeroInside = wrapBytes (header + "\" " + '\0' + " mainGravityPar=\"0.9\"/>");
    const auto notUtf8AtTheEnd = wrapBytes (header + "\" mainGravityPar=\"0.9\xff\xff");
    const auto notUtf8InAValue = wrapBytes (header + "\xc3\"/>");

    // A comment or processing instruction inside the element with text after it, from which the
    // framework's XML reader never returns, and a character reference, on which it can run past
    // the end of the text.
    const auto instructionInside = wrapBytes (header + "\"><?x?>text</MORVELANTEVERSION>");
    const auto commentInside = wrapBytes (header + "\"><!--x-->text</MORVELANTEVERSION>");
    const auto characterReference = wrapBytes (header + "&#48;\"/>");

    const auto otherElement = wrapXml ("<?xml version=\"1.0\" encoding=\"UTF-8\"?><OTHER uiHeight=\"400\" mixerPar=\"0.1\"/>");
    const auto notXml = wrapXml ("mixerPar=0.1");
    const juce::MemoryBlock eightBytes (good.getData(), 8);

    const struct { const char* what; juce::MemoryBlock block; } cases[] = {
        { "8 bytes", eightBytes },
        { "other magic", otherMagic },
        { "length 0", zeroLength },
        { "other element", otherElement },
        { "not XML", notXml },
        { "empty", juce::MemoryBlock() },
        { "zero byte inside the text", zeroInside },
        { "malformed UTF-8 at the end", notUtf8AtTheEnd },
        { "malformed UTF-8 in a value", notUtf8InAValue },
        { "instruction inside the element", instructionInside },
        { "comment inside the element", commentInside },
        { "character reference", characterReference },
    };

    for (const auto& c : cases)
    {
        MorvelanteAudioProcessor processor;
        processor.uiHeight = 123;
        processor.sizeChanged = false;
        const auto before = parameterValues (processor);
        processor.setStateInformation (c.block.getData(), static_cast<int> (c.block.getSize()));
        EXPECT_EQ (parameterValues (processor), before) << c.what;
        EXPECT_EQ (processor.uiHeight, 123) << c.what;
        EXPECT_FALSE (processor.sizeChanged) << c.what;
    }
}

// A saved state whose XML is well formed around a malformed UTF-8 sequence is not one we wrote
// (ours is plain ASCII), and the framework's XML reader decodes such a sequence, at the end of
// its text, past the end. Each block is a real saved state of other values, every parameter and
// the height, so a load that went through would show.
TEST (State, WellFormedStatesWithMalformedUtf8AreRefusedWhole)
{
    MorvelanteAudioProcessor source;
    source.uiHeight = 345;
    for (auto* p : source.getParameters())
        p->setValueNotifyingHost (0.2f);
    const auto saved = saveState (source);
    const std::string text (static_cast<const char*> (saved.getData()) + 8, saved.getSize() - 9);
    const auto elementEnd = text.rfind ("/>");
    ASSERT_NE (elementEnd, std::string::npos);
    const auto valueEnd = text.rfind ('"', elementEnd);

    // The saved text with bytes put in: inside the last attribute's value, in the element's text,
    // or after the element, at the very end.
    const auto inTheLastValue = [&] (const std::string& bytes) { return text.substr (0, valueEnd) + bytes + text.substr (valueEnd); };
    const auto asElementText = [&] (const std::string& bytes)
    {
        return text.substr (0, elementEnd) + ">" + bytes + "</MORVELANTEVERSION>" + text.substr (elementEnd + 2);
    };
    const auto atTheEnd = [&] (const std::string& bytes) { return text + bytes; };

    const struct { const char* what; std::string text; } cases[] = {
        { "a lone continuation byte in the element's text", asElementText ("\xa9") },
        { "a sequence cut short at the very end", atTheEnd ("\xe2\x82") },
        { "a four-byte sequence cut short at the very end", atTheEnd ("\xf0\x9f\x8e") },
        { "a malformed sequence in an attribute value", inTheLastValue ("\xe2\x28\xa1") },
        { "an overlong form of a letter in the element's text", asElementText ("\xc1\xa9") },
        { "an overlong form of a slash in an attribute value", inTheLastValue ("\xe0\x80\xaf") },
        { "a surrogate in the element's text", asElementText ("\xed\xa0\x80") },
    };

    // The same places with plain text in them load, a well-formed letter beyond ASCII too: the
    // blocks are states the reader takes.
    for (const auto& plain : { inTheLastValue ("9"), asElementText ("x"), asElementText ("\xc3\xa9"), atTheEnd (" ") })
    {
        MorvelanteAudioProcessor processor;
        const auto block = wrapBytes (plain);
        processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
        ASSERT_EQ (parameterValues (processor), parameterValues (source)) << plain;
        ASSERT_EQ (processor.uiHeight, 345) << plain;
    }

    for (const auto& c : cases)
    {
        MorvelanteAudioProcessor processor;
        processor.uiHeight = 123;
        const auto before = parameterValues (processor);
        const auto block = wrapBytes (c.text);
        processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
        EXPECT_EQ (parameterValues (processor), before) << c.what;
        EXPECT_EQ (processor.uiHeight, 123) << c.what;
    }
}

TEST (State, TruncatedBlocksAreRefusedWhole)
{
    MorvelanteAudioProcessor source;
    for (auto* p : source.getParameters())
        p->setValueNotifyingHost (0.2f);
    const auto block = saveState (source);
    const auto textEnd = block.getSize() - 1; // everything but the closing zero byte

    for (size_t length = 0; length < textEnd; ++length)
    {
        MorvelanteAudioProcessor processor;
        const auto before = parameterValues (processor);
        processor.setStateInformation (block.getData(), static_cast<int> (length));
        ASSERT_EQ (parameterValues (processor), before) << "cut at " << length;
    }

    // Without its closing zero byte the text is complete and loads.
    MorvelanteAudioProcessor processor;
    processor.setStateInformation (block.getData(), static_cast<int> (textEnd));
    EXPECT_EQ (parameterValues (processor), parameterValues (source));
}

TEST (State, RandomBlocksNeverCrashOrHalfApply)
{
    std::mt19937 random (99);
    for (int trial = 0; trial < 500; ++trial)
    {
        juce::MemoryBlock block (static_cast<size_t> (random() % 200));
        for (size_t i = 0; i < block.getSize(); ++i)
            block[i] = static_cast<char> (random());
        if (trial % 2 == 0 && block.getSize() >= 8)
        {
            // Give half of them our magic number so they get past the first check.
            const uint32_t magic = 0x21324356;
            std::memcpy (block.getData(), &magic, 4);
        }

        MorvelanteAudioProcessor processor;
        const auto before = parameterValues (processor);
        processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
        EXPECT_EQ (parameterValues (processor), before);
    }
}

TEST (State, UnknownAttributesIgnoredMissingOnesKept)
{
    MorvelanteAudioProcessor processor;
    setNormalised (processor, "mixerPar", 0.3f);
    setNormalised (processor, "mainGravityPar", 0.9f);

    const auto block = wrapXml ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                                "<MORVELANTEVERSION mixerPar=\"0.7\" notAParameter=\"0.2\"/>");
    processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));

    EXPECT_FLOAT_EQ (processor.valueTreeState.getParameter ("mixerPar")->getValue(), 0.7f);
    EXPECT_FLOAT_EQ (processor.valueTreeState.getParameter ("mainGravityPar")->getValue(), 0.9f);
    EXPECT_EQ (processor.uiHeight, 0); // absent means no stored height
}

// The framework reads "nan" and "inf" as numbers. A parameter clamps an infinity to its
// range, but a NaN would pass the clamp and reach the mixer and the followers.
TEST (State, NonNumberValuesKeepTheParameterAndInfinitiesAreClamped)
{
    MorvelanteAudioProcessor processor;
    setNormalised (processor, "mixerPar", 0.3f);
    setNormalised (processor, "mainGravityPar", 0.4f);

    const auto block = wrapXml ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                                "<MORVELANTEVERSION mixerPar=\"nan\" mainGravityPar=\"-NaN\" "
                                "timbWheelPar=\"inf\" mainSmoothPar=\"-inf\" mainInertiaPar=\"0.25\"/>");
    processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));

    for (auto* p : processor.getParameters())
        EXPECT_TRUE (std::isfinite (p->getValue())) << p->getName (100);
    EXPECT_FLOAT_EQ (processor.valueTreeState.getParameter ("mixerPar")->getValue(), 0.3f);
    EXPECT_FLOAT_EQ (processor.valueTreeState.getParameter ("mainGravityPar")->getValue(), 0.4f);
    EXPECT_EQ (processor.valueTreeState.getParameter ("timbWheelPar")->getValue(), 1.0f);
    EXPECT_EQ (processor.valueTreeState.getParameter ("mainSmoothPar")->getValue(), 0.0f);
    EXPECT_FLOAT_EQ (processor.valueTreeState.getParameter ("mainInertiaPar")->getValue(), 0.25f);
}

TEST (State, EveryParameterIsSetAndNotifiedEvenWhenUnchanged)
{
    struct Counter : juce::AudioProcessorListener
    {
        int changes = 0;
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++changes; }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    } counter;

    MorvelanteAudioProcessor processor;
    const auto block = saveState (processor);
    processor.addListener (&counter);
    processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
    processor.removeListener (&counter);
    EXPECT_GE (counter.changes, 16);
}

// A host loads and saves the state on its message thread (or one of its own) while its audio
// thread may be in a block, holding the processor's callback lock: neither waits for the block to
// end. The load and the save run here on the test's thread, the lock held by another.
TEST (State, LoadAndSaveNeverWaitForTheAudioThread)
{
    MorvelanteAudioProcessor source;
    source.uiHeight = 321;
    setNormalised (source, "mainWheelPar", 0.75f);
    setNormalised (source, "mixerPar", 0.3f);
    setNormalised (source, "midiOptions", 0.0f);
    const auto saved = saveState (source);

    MorvelanteAudioProcessor processor;
    processor.prepareToPlay (44100.0, 512);

    {
        AudioThreadHoldingTheLock audio (processor);
        ASSERT_TRUE (audio.holds());
        processor.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
        EXPECT_TRUE (audio.letGoNow()) << "the load waited for the audio thread to let go of the callback lock";
    }
    EXPECT_EQ (parameterValues (processor), parameterValues (source));
    EXPECT_EQ (processor.uiHeight, 321);

    {
        AudioThreadHoldingTheLock audio (processor);
        ASSERT_TRUE (audio.holds());
        const auto block = saveState (processor);
        EXPECT_TRUE (audio.letGoNow()) << "the save waited for the audio thread to let go of the callback lock";
        EXPECT_EQ (block, saved);
    }
}

TEST (RangeListener, RescalesTheWheelToKeepItsSemitones)
{
    const struct { float fromIndex; float toIndex; float wheel; float expectedWheel; double expectedFollower; } cases[] = {
        { 3.0f, 4.0f, 0.75f, 0.625f, 0.625 },  // +3 of 12 stays +3 of 24
        { 4.0f, 0.0f, 0.75f, 1.0f, 1.0 },      // +6 does not fit into 2: clamped
        { 3.0f, 2.7f, 0.25f, 0.0f, 0.0 },      // -3 into 6 (index 2): exactly the end
        { 5.0f, 3.0f, 0.5f, 0.5f, 0.5 },       // centre stays centre
    };
    for (const auto& c : cases)
    {
        MorvelanteAudioProcessor processor;
        processor.setParameterFromValue ("mainRange", c.fromIndex);
        processor.setParameterFromValue ("mainWheelPar", c.wheel);
        processor.prepareToPlay (44100.0, 512); // follower at rest on the wheel
        const auto before = FollowerFields::of (processor.pitchFollower);

        processor.setParameterFromValue ("mainRange", c.toIndex);

        EXPECT_NEAR (*processor.valueTreeState.getRawParameterValue ("mainWheelPar"), c.expectedWheel, 1e-6f)
            << c.fromIndex << "->" << c.toIndex;
        EXPECT_EQ (FollowerFields::of (processor.pitchFollower), before) << "the range change moved the follower itself";

        startBlock (processor);
        EXPECT_NEAR (processor.pitchFollower.position, c.expectedFollower, 1e-12);
        EXPECT_EQ (processor.pitchFollower.target, processor.pitchFollower.position);
        EXPECT_EQ (processor.pitchFollower.slewedTarget, processor.pitchFollower.position);
        EXPECT_EQ (processor.pitchFollower.velocity, 0.0);
        EXPECT_EQ (processor.pitchFollower.range, semitoneRanges[semitoneRangeIndex (c.toIndex)]);
    }
}

TEST (RangeListener, TimbreRangeMovesTheTimbreWheelOnly)
{
    MorvelanteAudioProcessor processor;
    processor.setParameterFromValue ("timbWheelPar", 0.75f);
    processor.setParameterFromValue ("mainWheelPar", 0.75f);
    processor.prepareToPlay (44100.0, 512);

    processor.setParameterFromValue ("timbRange", 4.0f);
    startBlock (processor);

    EXPECT_FLOAT_EQ (*processor.valueTreeState.getRawParameterValue ("timbWheelPar"), 0.625f);
    EXPECT_FLOAT_EQ (*processor.valueTreeState.getRawParameterValue ("mainWheelPar"), 0.75f);
    EXPECT_EQ (processor.timbreFollower.range, 24.0);
    EXPECT_EQ (processor.pitchFollower.range, 12.0);
}

TEST (RangeListener, KeepsTheNoteOffsetOnTopOfTheRescaledWheel)
{
    MorvelanteAudioProcessor processor;
    processor.prepareToPlay (44100.0, 512);
    processor.pitchFollower.offset = 12.0;

    processor.setParameterFromValue ("mainRange", 4.0f);
    startBlock (processor);

    EXPECT_EQ (processor.pitchFollower.target, 1.0);
    EXPECT_EQ (processor.pitchFollower.position, 1.0);
    EXPECT_EQ (processor.pitchFollower.slewedTarget, 1.0);
    EXPECT_EQ (processor.pitchFollower.velocity, 0.0);
}

TEST (RangeListener, WithoutARangeYetTheWheelIsKept)
{
    MorvelanteAudioProcessor processor; // never prepared: the followers have no range
    processor.setParameterFromValue ("mainWheelPar", 0.75f);
    processor.setParameterFromValue ("mainRange", 0.0f);
    EXPECT_FLOAT_EQ (*processor.valueTreeState.getRawParameterValue ("mainWheelPar"), 0.75f);
    startBlock (processor);
    EXPECT_EQ (processor.pitchFollower.range, 2.0);
}

TEST (ToggleSizeListener, SetsTheWidthDivisor)
{
    const struct { float value; float divisor; } cases[] = { { 0.3f, 1.0f }, { 0.0f, 2.0f }, { 1.0f, 1.0f } };
    MorvelanteAudioProcessor processor;
    for (const auto& c : cases)
    {
        processor.sizeChanged = false;
        processor.setParameterFromValue ("toggleSize", c.value);
        EXPECT_EQ (processor.widthDivisor, c.divisor) << c.value;
    }
    processor.setParameterFromValue ("toggleSize", 1.0f);
    processor.sizeChanged = false;
    processor.setParameterFromValue ("toggleSize", 0.0f);
    EXPECT_TRUE (processor.sizeChanged);
}

TEST (SetParameterFromValue, ConvertsFromTheParameterUnits)
{
    const struct { const char* id; float value; float normalised; } cases[] = {
        { "mainRange", 4.0f, 0.8f }, { "mainWheelPar", 1.7f, 1.0f }, { "mixerPar", -0.5f, 0.0f }, { "timbRange", 2.5f, 0.5f },
    };
    MorvelanteAudioProcessor processor;
    for (const auto& c : cases)
    {
        processor.setParameterFromValue (c.id, c.value);
        EXPECT_FLOAT_EQ (processor.valueTreeState.getParameter (c.id)->getValue(), c.normalised) << c.id;
    }

    const auto before = parameterValues (processor);
    processor.setParameterFromValue ("noSuchParameter", 0.3f);
    EXPECT_EQ (parameterValues (processor), before);
}
