#include "Keyboard.h"

#include "processor/MorvelanteAudioProcessor.h"

#include <BinaryData.h>

namespace
{
// keyDown is indexed by MIDI note - 36; the display covers notes 36 to 83.
constexpr int keyCount = 48;

// Semitones from one white key to the next from C, and the shape each white key uses
// (0 C, 1 D, 2 E, 3 G, 4 A; F shares C's shape and B shares E's).
constexpr int whiteKeySteps[] = { 2, 2, 1, 2, 2, 2, 1 };
constexpr int whiteKeyShapes[] = { 0, 1, 2, 0, 3, 4, 2 };

// Semitones from one black key to the next from C sharp, and the distance to the next one in
// units of w/168.
constexpr int blackKeySteps[] = { 2, 3, 2, 2, 3 };
constexpr int blackKeyGaps[] = { 8, 10, 7, 7, 10 };
constexpr int sharpShapeIndex = 5;

std::unique_ptr<juce::Drawable> loadShape (const void* data, int size)
{
    return juce::Drawable::createFromImageData (data, static_cast<size_t> (size));
}
} // namespace

Keyboard::Keyboard()
    : keyShapeC (loadShape (BinaryData::KeyC_svg, BinaryData::KeyC_svgSize)),
      keyShapeD (loadShape (BinaryData::KeyD_svg, BinaryData::KeyD_svgSize)),
      keyShapeE (loadShape (BinaryData::KeyE_svg, BinaryData::KeyE_svgSize)),
      keyShapeG (loadShape (BinaryData::KeyG_svg, BinaryData::KeyG_svgSize)),
      keyShapeA (loadShape (BinaryData::KeyA_svg, BinaryData::KeyA_svgSize)),
      sharpShape (loadShape (BinaryData::KeySharp_svg, BinaryData::KeySharp_svgSize))
{
    keyShapes.add (keyShapeC.get(), keyShapeD.get(), keyShapeE.get(), keyShapeG.get(), keyShapeA.get(),
                   sharpShape.get());
}

Keyboard::~Keyboard()
{
    keyShapes.clear();
    sharpShape.reset();
    keyShapeA.reset();
    keyShapeG.reset();
    keyShapeE.reset();
    keyShapeD.reset();
    keyShapeC.reset();
}

void Keyboard::drawShape (juce::Graphics& g, juce::Drawable* shape, juce::Rectangle<float> area) const
{
    if (shape == nullptr)
        return;

    shape->setTransformToFit (area, juce::RectanglePlacement::stretchToFit);
    shape->draw (g, 1.0f);
}

void Keyboard::paint (juce::Graphics& g)
{
    if (processor == nullptr)
        return;

    const auto bounds = getLocalBounds().toFloat();
    const auto x = bounds.getX(), y = bounds.getY(), w = bounds.getWidth(), h = bounds.getHeight();

    // The key pitch (w/28) is wider than a white key (w/32): held neighbours show a gap.
    const auto whitePitch = w * 0.035714287f;
    const auto whiteWidth = w * 0.03125f;
    const auto blackWidth = w * 0.017857144f;
    const auto gapUnit = w * 0.0059523815f;

    float offset = 0.0f;
    for (int semitone = 0, i = 0; semitone < keyCount; semitone += whiteKeySteps[i], i = (i + 1) % 7, offset += whitePitch)
        if (processor->keyDown[static_cast<size_t> (semitone)])
            drawShape (g, keyShapes[whiteKeyShapes[i]], { x + offset, y, whiteWidth, h });

    // Black keys after every white key, so they lie on top.
    offset = blackWidth;
    for (int semitone = 1, j = 0; semitone < keyCount; semitone += blackKeySteps[j], offset += static_cast<float> (blackKeyGaps[j]) * gapUnit, j = (j + 1) % 5)
        if (processor->keyDown[static_cast<size_t> (semitone)])
            drawShape (g, keyShapes[sharpShapeIndex], { x + offset, y, blackWidth, 0.6060606f * h });

}
