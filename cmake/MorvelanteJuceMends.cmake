# Mends to the framework as Debian ships it (JUCE 7.0.5), made in the build tree: the installed
# modules stay as they are, and configuring against a JUCE the mend no longer fits stops with a
# message rather than building without it.

# JUCE 7.0.5's VST3 wrapper copies the channel mapping of each input bus, which holds a
# std::vector, at every process call (ClientBufferMapperData::setUpInputChannels): an allocation
# and a free on the host's audio thread in every block. Later JUCE versions take the mapping by
# reference. The wrapper includes that code as
# <juce_audio_processors/format_types/juce_VST3Common.h>, a header that includes nothing itself,
# so a copy of it with that one line changed, ahead of JUCE's modules on the wrapper target's
# include path, takes its place in the wrapper and nowhere else.
function(morvelante_mend_vst3_input_mapping target)
    set(header "juce_audio_processors/format_types/juce_VST3Common.h")
    set(original "${JUCE_MODULES_DIR}/${header}")
    set(copying "const auto mapping = map[busIndex];")
    set(referring "const auto& mapping = map[busIndex];")

    file(READ "${original}" source)
    string(FIND "${source}" "${copying}" first)
    string(FIND "${source}" "${copying}" last REVERSE)
    if(first EQUAL -1 OR NOT first EQUAL last)
        message(FATAL_ERROR
            "The VST3 wrapper's per-block copy of an input bus's channel mapping (\"${copying}\" in "
            "ClientBufferMapperData::setUpInputChannels) was not found once in ${original}. This JUCE "
            "is not the 7.0.5 the mend in ${CMAKE_CURRENT_FUNCTION_LIST_FILE} was made for: check "
            "whether its VST3 wrapper still allocates there, then adapt or drop the mend.")
    endif()
    string(REPLACE "${copying}" "${referring}" source "${source}")

    # Written only when it changes, so that configuring again rebuilds nothing.
    set(mended "${CMAKE_BINARY_DIR}/juce-mends/${target}")
    file(WRITE "${mended}/${header}.new" "${source}")
    configure_file("${mended}/${header}.new" "${mended}/${header}" COPYONLY)
    file(REMOVE "${mended}/${header}.new")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${original}")

    target_include_directories(${target} BEFORE PRIVATE "${mended}")
endfunction()
