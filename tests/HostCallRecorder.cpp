/*
 * Records what a processor's listeners hear, keeping the calls made on the message thread in order
 * and only counting the others. Tests read them back whole or by parameter index, and print them
 * the way a host would log them. The constructor registers with the processor and the destructor
 * unregisters, so the processor is never left calling a destroyed recorder.
 */
#include "HostCallRecorder.h"

#include <cstdio>
#include <cstdlib>

std::string shortestText (float value)
{
    char text[32] {};
    // Tries 1 to 9 significant digits and stops at the first text that reads back to the same
    // float; for 0.4f, "%.1g" already gives "0.4". Nine digits read back to any finite float, so
    // if the loop runs out, the 9-digit text is the one returned.
    for (int digits = 1; digits < 10; ++digits)
    {
        std::snprintf (text, sizeof (text), "%.*g", digits, static_cast<double> (value));
        if (std::strtof (text, nullptr) == value)
            break;
    }
    return text;
}

HostCallRecorder::HostCallRecorder (juce::AudioProcessor& processorToListenTo)
    : processor (processorToListenTo)
{
    processor.addListener (this);
}

HostCallRecorder::~HostCallRecorder()
{
    processor.removeListener (this);
}

std::vector<HostCallRecorder::Call> HostCallRecorder::callsFor (int parameterIndex) const
{
    std::vector<Call> some;
    for (const auto& call : recorded)
        if (call.index == parameterIndex)
            some.push_back (call);
    return some;
}

std::string HostCallRecorder::describe (const std::vector<Call>& someCalls) const
{
    juce::StringArray lines;
    for (const auto& call : someCalls)
    {
        const auto* parameter = dynamic_cast<juce::AudioProcessorParameterWithID*> (processor.getParameters()[call.index]);
        // A parameter without an ID, where the dynamic_cast gives null, is named by its index
        // instead.
        const auto id = parameter != nullptr ? parameter->paramID : "parameter " + juce::String (call.index);

        switch (call.kind)
        {
            case Call::Kind::begin: lines.add ("begin " + id); break;
            case Call::Kind::value: lines.add (id + " " + shortestText (call.value)); break;
            case Call::Kind::end:   lines.add ("end " + id); break;
        }
    }
    return lines.joinIntoString (", ").toStdString();
}

void HostCallRecorder::record (Call call)
{
    // A call from another thread only bumps the atomic counter, so the vector is touched only on
    // the message thread.
    if (juce::MessageManager::existsAndIsCurrentThread())
        recorded.push_back (call);
    else
        ++elsewhere;
}

void HostCallRecorder::audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float newValue)
{
    record ({ Call::Kind::value, parameterIndex, newValue });
}

void HostCallRecorder::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex)
{
    record ({ Call::Kind::begin, parameterIndex });
}

void HostCallRecorder::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int parameterIndex)
{
    record ({ Call::Kind::end, parameterIndex });
}
