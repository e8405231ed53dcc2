#include "LEDlight.h"

#include <BinaryData.h>

namespace
{
constexpr int tickIntervalMs = 20;
constexpr float decayPerTick = 0.05f;
} // namespace

LEDlight::LEDlight (MorvelanteAudioProcessor*, std::atomic<float>* levelToShow)
    : level (levelToShow),
      ledImage (juce::ImageCache::getFromMemory (BinaryData::LED_green_png, BinaryData::LED_green_pngSize))
{
    startTimer (tickIntervalMs);
}

LEDlight::~LEDlight() = default;

void LEDlight::paint (juce::Graphics& g)
{
    g.setOpacity (opacity);
    g.drawImage (ledImage, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit, false);
}

void LEDlight::timerCallback()
{
    opacity = juce::jlimit (0.0f, 1.0f, level->load());

    // Read and exchange are two steps: a raise between them is lost, and the level keeps
    // falling below zero while nothing raises it, so any new level wins after a silence.
    level->exchange (level->load() - decayPerTick);
    repaint();
}
