# Our own sources build with warnings on; JUCE's module sources, compiled into the same
# static library, keep the framework's defaults so its warnings don't drown ours.
set(MORVELANTE_WARNING_FLAGS -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Wconversion -Wno-sign-conversion)

function(morvelante_add_sources target)
    target_sources(${target} PRIVATE ${ARGN})
    set_source_files_properties(${ARGN}
        TARGET_DIRECTORY ${target}
        PROPERTIES COMPILE_OPTIONS "${MORVELANTE_WARNING_FLAGS}")
endfunction()
