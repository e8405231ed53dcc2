#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Every parameter of the plug-in is a meta-parameter: hosts must not treat a change of one
// as a plain automation point because the processor rescales the wheels when a range changes.
template <typename Base>
class MetaParameter : public Base
{
public:
    using Base::Base;

    bool isMetaParameter() const override { return true; }
};
