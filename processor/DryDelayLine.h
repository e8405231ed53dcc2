#pragma once

#include <cstdint>
#include <memory>

// Delays the unprocessed signal by exactly the engine's transform length, so the dry path
// lines up with the shifted voices and with the latency the host compensates.
class DryDelayLine
{
public:
    DryDelayLine();

    // Allocates and clears; call only outside the audio thread.
    void resize (int32_t n);

    float tick (float x) noexcept
    {
        const float y = buffer[static_cast<size_t> (writeIndex)];
        lastOut = y;
        buffer[static_cast<size_t> (writeIndex)] = x;
        if (++writeIndex == size)
            writeIndex = 0;
        return y;
    }

    int32_t getSize() const noexcept { return size; }

private:
    float lastOut = 0.0f;
    std::unique_ptr<float[]> buffer;
    int32_t size = 8192;
    int32_t writeIndex = 0;
};
