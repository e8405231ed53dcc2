# What the MinGW-w64 cross build (cmake/mingw-w64-x86_64.cmake) adds to the project: the image
# libraries JUCE's graphics code links, the framework switches that suit MinGW, and the version
# resource of the plug-in files.

# JUCE as Debian packages it decodes PNG and JPEG with the system's libpng and libjpeg. Their
# MinGW builds come from scripts/build-mingw-image-libs.sh, which scripts/build-windows.sh runs.
set(MORVELANTE_MINGW_IMAGE_LIBS "${CMAKE_BINARY_DIR}/mingw-deps/prefix"
    CACHE PATH "Prefix of the static MinGW-w64 builds of libpng and libjpeg")
set(png_library "${MORVELANTE_MINGW_IMAGE_LIBS}/lib/libpng16.a")
set(jpeg_library "${MORVELANTE_MINGW_IMAGE_LIBS}/lib/libjpeg.a")
if(NOT EXISTS "${png_library}" OR NOT EXISTS "${jpeg_library}"
   OR NOT EXISTS "${MORVELANTE_MINGW_IMAGE_LIBS}/include/jpegint.h")
    message(FATAL_ERROR "Static libpng and libjpeg for MinGW-w64 are missing in "
                        "${MORVELANTE_MINGW_IMAGE_LIBS}: build them with "
                        "scripts/build-mingw-image-libs.sh (scripts/build-windows.sh does this)")
endif()
if(NOT EXISTS "${CMAKE_FIND_ROOT_PATH}/include/zlib.h")
    message(FATAL_ERROR "zlib for MinGW-w64 was not found: install Debian's libz-mingw-w64-dev package")
endif()

# The jpeglib.h wrapper must come before the library's own header.
target_include_directories(juce_graphics INTERFACE
    "${PROJECT_SOURCE_DIR}/cmake/mingw-include"
    "${MORVELANTE_MINGW_IMAGE_LIBS}/include")
target_link_libraries(juce_graphics INTERFACE "${png_library}" "${jpeg_library}" z)
# JUCE has no DirectWrite path for MinGW (it would warn and switch it off): text goes through GDI.
target_compile_definitions(juce_graphics INTERFACE JUCE_USE_DIRECTWRITE=0)

# Windows shows the version resource in a file's properties and hosts read it. JUCE 7.0.5 gives
# plug-in files none, and its application resource would put the vendor name where Windows
# expects the company's legal name.
include("${PROJECT_SOURCE_DIR}/formats/Identity.cmake")
string(REPLACE "." ";" version_parts "${MORVELANTE_VERSION}")
list(APPEND version_parts 0 0 0 0)
list(SUBLIST version_parts 0 4 version_parts)
string(REPLACE ";" "," MORVELANTE_VERSION_NUMBER "${version_parts}")
set(version_resource "${CMAKE_BINARY_DIR}/formats/VersionInfo.rc")
configure_file("${PROJECT_SOURCE_DIR}/formats/VersionInfo.rc.in" "${version_resource}" @ONLY)
target_sources(Morvelante_VST3 PRIVATE "${version_resource}")
target_sources(Morvelante_VST PRIVATE "${version_resource}")

# A VST2 plug-in on Windows is a plain Morvelante.dll (MinGW would name it libMorvelante.dll).
set_target_properties(Morvelante_VST PROPERTIES PREFIX "")
# JUCE's VST2 wrapper defines __cdecl away for compilers other than Microsoft's, which clashes
# with MinGW's built-in definition; on x64 there is one calling convention, so empty is the same.
target_compile_options(Morvelante_VST PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-U__cdecl> $<$<COMPILE_LANGUAGE:CXX>:-D__cdecl=>)

# Release files carry no symbol table, nor the debugging sections that MinGW's static C runtime
# brings; together they would double the files' size.
target_link_options(Morvelante_VST3 PRIVATE $<$<CONFIG:Release>:-s>)
target_link_options(Morvelante_VST PRIVATE $<$<CONFIG:Release>:-s>)
