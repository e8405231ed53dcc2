#include "DryDelayLine.h"

DryDelayLine::DryDelayLine()
    : buffer (new float[8192]) // contents undefined until the engine resizes the line
{
}

void DryDelayLine::resize (int32_t n)
{
    size = n;
    writeIndex = 0;
    buffer.reset();
    buffer.reset (new float[static_cast<size_t> (n)]());
    lastOut = 0.0f;
}
