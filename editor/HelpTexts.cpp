/*
 * Holds the help window's texts as a fixed table of key, title and body, and looks up an entry by
 * a control's component name. All strings are literals with static storage, so the pointers inside
 * an Entry, and the Entry pointer that find returns, stay valid for the whole run and need no
 * freeing. Bodies are plain text in which a blank line separates paragraphs. The pitch and timbre
 * Gravity and Inertia entries share one body each but keep their own titles.
 */
#include "HelpTexts.h"

namespace HelpTexts
{
namespace
{
// The timbre wheel's follower knobs work as the pitch wheel's do and share their texts.
constexpr const char* gravityText =
    "Gravity sets how strongly the wheel position pulls on the actual pitch.\n\n"
    "Set high, it clamps the pitch hard to the user position. Set low, it acts like \"soggy elastic\": "
    "an elastic band stretched between the actual pitch and the set pitch.\n\n"
    "Combined with Inertia it gives wild pitch effects.";

// Adjacent literals join into one string at compile time. Both Inertia entries point at this same
// text, so editing it changes both; wording meant for one wheel only needs a second constant.
constexpr const char* inertiaText =
    "Inertia governs the speed at which the actual pitch heads toward the user pointer.\n\n"
    "It is only noticeable at low Gravity settings, since a high Gravity clamps the pitch to the pointer "
    "all the time.\n\n"
    "Try different combinations of the two.";

// find scans the table in order and the first matching key wins, so a duplicate key would hide
// every later entry with the same key. A component name that matches no key finds nothing, and the
// help window then keeps the text it already shows. Keys mix case styles, for example
// mainGravityPar, InfoBoxToggle and LED_MIDI, and must be copied exactly because the comparison is
// case-sensitive.
const Entry entries[] = {
    { "mainWheelPar", "Pitch wheel",
      "The wheel controls the pitch. Its pointer shows the desired pitch, and the semitone offset is marked "
      "on the dial.\n\n"
      "The pitched output value is shown as a white dot on the central blue ring and as text.\n\n"
      "Right-click or Control-click the value to set the whole dial to a typed pitch.\n\n"
      "MIDI notes and a hardware pitch-bend wheel also steer it.\n\n"
      "The maximum range is -24 to 24 semitones." },

    { "timbWheelPar", "Timbre wheel",
      "The wheel shifts the timbre (the tone quality, useful for voices), not the pitch. The semitone offset "
      "is marked on the dial.\n\n"
      "While this wheel is open it always affects the sound while pitch shifting: at 0 it keeps the formant "
      "shape in place when the left (pitch) wheel moves. Close it to hear normal pitch shifting.\n\n"
      "Right-click or Control-click the value to set it to a typed value.\n\n"
      "The maximum range is -24 to 24 semitones." },

    { "mainGravityPar", "Pitch Gravity", gravityText },
    { "mainInertiaPar", "Pitch Inertia", inertiaText },
    { "mainSmoothPar", "Pitch Smooth",
      "Smooth damps the user point: at high values the actual pitch moves slowly toward the user pitch.\n\n"
      "It also affects Gravity and Inertia, so keep it at a minimum for effective Inertia." },

    { "InfoBoxToggle", "MORVELANTE Info box",
      "This window explains all the visible controls.\n\n"
      "Hover the mouse over a control to see its help here." },

    { "TimbreTogg", "Timbre Wheel toggle",
      "This button switches the timbre wheel on and off. While it is visible, the timbre wheel always "
      "shifts the formants by its amount.\n\n"
      "For example, a male voice pitched up by 10 semitones sounds squeaky; with the timbre wheel open at 0 "
      "it sounds more natural, because the shape of the sound stays where it is and only the pitch "
      "changes.\n\n"
      "The timbre alone changes the character of a voice. Other sources may sound surprising, as the wheel "
      "sets the spectral contour.\n\n"
      "Close the timbre wheel for normal pitch shifting." },

    { "mainRange", "Pitch wheel range",
      "Chooses the range of the pitch wheel: 48, 24, 12, 6, 4 or 2 semitones, shown by the tick marks "
      "around the wheel.\n\n"
      "The current user pitch is carried over to the new range where it can be." },

    { "timbreRange", "Timbre wheel range",
      "Chooses the range of the timbre wheel: 48, 24, 12, 6, 4 or 2 semitones, shown by the tick marks "
      "around the timbre wheel.\n\n"
      "The current user timbre is carried over to the new range where it can be." },

    { "timbGravityPar", "Timbre Gravity", gravityText },
    { "timbInertiaPar", "Timbre Inertia", inertiaText },
    { "timbSmoothPar", "Timbre Smooth",
      "Smooth damps the user point: at high values the pitch moves slowly toward the user pitch.\n\n"
      "It also affects Gravity and Inertia, so keep it at a minimum for effective Inertia." },

    { "mixerPar", "Mixer",
      "Sets how the pitched signal is mixed with the unshifted input.\n\n"
      "Usually this is a full mix; with voices, a little of the unshifted sound helps intelligibility." },

    { "keyboard", "MIDI Keyboard",
      "Shows the MIDI input notes.\n\n"
      "MIDI routed to the plug-in plays note offsets relative to Middle C, and a hardware pitch-bend wheel "
      "can be used.\n\n"
      "With \"Multi\" selected, up to 8 notes sound at once, and nothing is heard until a note is pressed." },

    { "MIDI", "MIDI type",
      "Toggles between single and multi note.\n\n"
      "In Single the audio always passes and is pitched by the MIDI keyboard and wheel.\n\n"
      "In Multi it is quiet until one or more notes are pressed, and chords of up to 8 notes can be played "
      "from one input source." },

    { "LED_input", "Audio input",
      "An audio input level meter, useful in MIDI Multi mode to see that audio is entering the plug-in." },

    { "LED_MIDI", "MIDI input", "Shows when MIDI messages are being sent to the plug-in." },

    { "mainSnap", "Pitch Snap to semitone",
      "Enables note snapping: the pitch wheel snaps to note positions when it is turned, which makes "
      "accurate pitching easier.\n\n"
      "A manually entered pitch value overrides snapping." },

    { "timbSnap", "Timbre Snap to semitone",
      "Enables note snapping for the timbre wheel: it snaps to note positions when it is turned, which "
      "makes accurate timbre changes easier.\n\n"
      "A manually entered value overrides snapping." },
};
} // namespace

// Linear search: each comparison checks the key against the name with juce::String equality, so a
// match must be exact, with no trimming or case folding. The pointer returned points into the
// static table and must not be freed.
const Entry* find (const juce::String& componentName)
{
    for (const auto& entry : entries)
        if (componentName == entry.key)
            return &entry;

    // No key equals the name. Callers must test for nullptr before reading the title or body.
    return nullptr;
}
} // namespace HelpTexts
