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
#
# The copy is made by the build, as an output the wrapper's object file depends on: a copy that is
# missing, or that a changed JUCE header or mend makes differ, is made again before the wrapper is
# compiled, and the wrapper is compiled again against it. (Written only at configure time, a lost
# copy let the wrapper fall back on JUCE's own header without a word.) The build runs this file in
# script mode for it: cmake -DORIGINAL=... -DMENDED=... -P MorvelanteJuceMends.cmake
#
# One target makes the copy. JUCE gives all of its plug-in client sources to every format target,
# so each of them compiles the wrapper's source and depends on the copy through it; in a Makefiles
# tree each also gets the step's rule, and unordered they could write the copy at the same time.
# Every such target is built after the one that makes it (formats/CMakeLists.txt). The step's
# one input is a digest of the mended text, written at configure time only when the text
# changes: editing anything else in this file configures again and rebuilds nothing.

set(MORVELANTE_VST3_COMMON_HEADER "juce_audio_processors/format_types/juce_VST3Common.h")

# Reads JUCE's header at `original` and gives its text with the mend made; stops with a message
# when the line to mend is not there exactly once.
function(morvelante_mended_vst3_common original out_text)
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
    set(${out_text} "${source}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
    # The build step: writes the mended copy whole or not at all. It runs when the copy is missing
    # or the mended text has changed (its digest below is its one input), and then the copy is
    # written even when it holds that text: left as it was, it would stay older than the digest,
    # and make, which does not look again at what a step left, would run the step at every build.
    morvelante_mended_vst3_common("${ORIGINAL}" source)
    file(WRITE "${MENDED}.new" "${source}")
    file(RENAME "${MENDED}.new" "${MENDED}")
    return()
endif()

function(morvelante_mend_vst3_input_mapping target)
    # The wrapper's source, as JUCE's plug-in client gives it to the target, and the header from
    # the same modules folder, which is the one its include path finds.
    get_target_property(wrapper juce::juce_audio_plugin_client_VST3 INTERFACE_SOURCES)
    list(FILTER wrapper INCLUDE REGEX "/juce_audio_plugin_client/juce_audio_plugin_client_VST3\\.cpp$")
    list(LENGTH wrapper found)
    if(NOT found EQUAL 1)
        message(FATAL_ERROR "JUCE's VST3 wrapper source (juce_audio_plugin_client_VST3.cpp) was not found "
                            "once among the sources of juce::juce_audio_plugin_client_VST3: the mend in "
                            "${CMAKE_CURRENT_FUNCTION_LIST_FILE} cannot be tied to it.")
    endif()
    cmake_path(GET wrapper PARENT_PATH client_module)
    cmake_path(GET client_module PARENT_PATH modules)
    set(original "${modules}/${MORVELANTE_VST3_COMMON_HEADER}")
    set(mended_dir "${CMAKE_BINARY_DIR}/juce-mends/${target}")
    set(mended "${mended_dir}/${MORVELANTE_VST3_COMMON_HEADER}")

    # Checked at configure time too, so that a JUCE the mend does not fit stops the configure with
    # the message; a changed header configures again.
    morvelante_mended_vst3_common("${original}" text)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${original}")

    # The digest of the mended text, beside the mend target's own build files (out of the copy's
    # folder, which may be deleted whole); a lost digest configures again, which writes it.
    get_target_property(binary_directory ${target} BINARY_DIR)
    set(digest "${binary_directory}/CMakeFiles/${target}_JuceMends.dir/mended-text.sha256")
    string(SHA256 text_digest "${text}")
    set(written_digest "")
    if(EXISTS "${digest}")
        file(READ "${digest}" written_digest)
    endif()
    if(NOT written_digest STREQUAL "${text_digest}\n")
        file(WRITE "${digest}" "${text_digest}\n")
    endif()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${digest}")

    add_custom_command(
        OUTPUT "${mended}"
        COMMAND "${CMAKE_COMMAND}" "-DORIGINAL=${original}" "-DMENDED=${mended}" -P "${CMAKE_CURRENT_FUNCTION_LIST_FILE}"
        DEPENDS "${digest}"
        COMMENT "Mending JUCE's ${MORVELANTE_VST3_COMMON_HEADER} for ${target}"
        VERBATIM)
    add_custom_target(${target}_JuceMends DEPENDS "${mended}")
    add_dependencies(${target} ${target}_JuceMends)

    # The target's dependency only orders the build; the wrapper's object file must also be
    # compiled again when the copy is made again. (The property is the source file's, in the
    # target's directory: another plug-in format there that compiles the same file, with the
    # VST3 wrapper switched off, gets the dependency too, and must be ordered after the mend
    # target as well.)
    set_property(SOURCE "${wrapper}" TARGET_DIRECTORY ${target} APPEND PROPERTY OBJECT_DEPENDS "${mended}")

    target_include_directories(${target} BEFORE PRIVATE "${mended_dir}")
endfunction()
