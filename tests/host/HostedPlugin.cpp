#include "HostedPlugin.h"

#include "Vst2Plugin.h"
#include "Vst3Plugin.h"

juce::String HostedPlugin::formatName (Format format)
{
    return format == Format::vst3 ? "VST3" : "VST2";
}

// The build passes the paths of the files it produced; the environment may point the tests at
// other builds of the same plug-in (an installed copy, a cross-built one).
juce::File HostedPlugin::pluginFile (Format format)
{
    const auto* variable = format == Format::vst3 ? "MORVELANTE_VST3" : "MORVELANTE_VST2";
    const auto fromEnvironment = juce::SystemStats::getEnvironmentVariable (variable, {});
    if (fromEnvironment.isNotEmpty())
        return juce::File (fromEnvironment);

    return juce::File (format == Format::vst3 ? MORVELANTE_BUILT_VST3 : MORVELANTE_BUILT_VST2);
}

std::unique_ptr<HostedPlugin> HostedPlugin::load (Format format)
{
    const auto file = pluginFile (format);
    if (format == Format::vst3)
        return Vst3Plugin::load (file);

    return Vst2Plugin::load (file);
}
