// JUCE includes <jpeglib.h> inside a namespace of its own. On Windows, <windows.h> has declared
// ::boolean already, so the library's header leaves out its own typedef; JUCE's decoder looks
// for boolean in that namespace, so bring the global one in.
#include_next <jpeglib.h>
using ::boolean;
