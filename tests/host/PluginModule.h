#pragma once

#include "HostedPlugin.h"

// The library Windows loads for a plug-in format: for a VST3 bundle the DLL inside it.
inline juce::File pluginModuleFile (HostedPlugin::Format format)
{
    auto file = HostedPlugin::pluginFile (format);
    if (file.isDirectory())
        file = file.getChildFile ("Contents").getChildFile ("x86_64-win").getChildFile (file.getFileName());
    return file;
}
