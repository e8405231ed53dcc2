#pragma once

#include "HostedPlugin.h"

// The library a host loads for a plug-in file: for a VST3 bundle the one inside it for this
// system, else the file itself.
inline juce::File pluginModuleFile (const juce::File& file)
{
    if (! file.isDirectory())
        return file;

   #if JUCE_WINDOWS
    return file.getChildFile ("Contents").getChildFile ("x86_64-win").getChildFile (file.getFileName());
   #else
    // One folder per machine: x86_64-linux, aarch64-linux and so on.
    const auto inside = file.getChildFile ("Contents").findChildFiles (juce::File::findFiles, true,
                                                                      file.getFileNameWithoutExtension() + ".so");
    return inside.isEmpty() ? juce::File() : inside.getFirst();
   #endif
}

inline juce::File pluginModuleFile (HostedPlugin::Format format)
{
    return pluginModuleFile (HostedPlugin::pluginFile (format));
}
