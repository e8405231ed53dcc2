#pragma once

#include "HostedPlugin.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

// Host tests run once per plug-in format; these name the runs after the format.
inline void PrintTo (HostedPlugin::Format format, std::ostream* out)
{
    *out << HostedPlugin::formatName (format);
}

inline std::string formatLabel (const ::testing::TestParamInfo<HostedPlugin::Format>& info)
{
    return HostedPlugin::formatName (info.param).toStdString();
}

#define MORVELANTE_FOR_EACH_FORMAT(suite) \
    INSTANTIATE_TEST_SUITE_P (Formats, suite, ::testing::Values (HostedPlugin::Format::vst3, HostedPlugin::Format::vst2), formatLabel)
