#pragma once

#include <juce_core/juce_core.h>

// The help window's entries, keyed by the component name of the control they explain.
namespace HelpTexts
{
struct Entry
{
    const char* key;
    const char* title;
    const char* body;
};

// The entry for a component name (exact, case-sensitive), or nullptr when it has none.
const Entry* find (const juce::String& componentName);
} // namespace HelpTexts
