#pragma once

#include <cstdint>

// One note record: in Multi mode each held note drives the engine voice of its slot;
// in Single mode slot 0 only remembers the key of the latest note.
struct VoiceSlot
{
    bool active = false;
    int32_t voiceIndex = 0;
    float gain = 0.0f;
    float gainStep = 0.0f;
    int32_t key = -1000;  // note number - 36; the initial value matches no note and no key flag
    float semitones = 0.0f;
};
