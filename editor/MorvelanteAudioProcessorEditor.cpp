#include "MorvelanteAudioProcessorEditor.h"

#include "processor/MorvelanteAudioProcessor.h"

namespace
{
constexpr int minimumSize = 320;
constexpr int defaultHeight = 512;
} // namespace

MorvelanteAudioProcessorEditor::MorvelanteAudioProcessorEditor (MorvelanteAudioProcessor& processorToUse)
    : juce::AudioProcessorEditor (processorToUse),
      processor (&processorToUse)
{
    mainPanel = std::make_unique<EditorMain> (processor, this);

    const auto backgroundWidth = mainPanel->backgroundImage.getWidth();
    const auto backgroundHeight = mainPanel->backgroundImage.getHeight();
    setResizeLimits (minimumSize, minimumSize, backgroundWidth, backgroundHeight);

    const float widthDivisor = processor->widthDivisor;
    mainPanel->setSize (backgroundWidth / static_cast<int> (widthDivisor), backgroundHeight);

    const auto aspectRatio = static_cast<float> (backgroundWidth)
                             / (static_cast<float> (backgroundHeight) * widthDivisor);
    mainPanel->aspectRatio = aspectRatio;
    getConstrainer()->setFixedAspectRatio (aspectRatio);

    const auto windowSize = sizeForStoredHeight (processor->uiHeight, aspectRatio);
    setSize (windowSize.getWidth(), windowSize.getHeight());

    mainPanel->setName ("Editor Main");
    setResizable (true, true);

    // The panel takes mouse events itself, so it learns when the mouse moves over its bare
    // background; its children still get theirs.
    addAndMakeVisible (*mainPanel);
    mainPanel->setInterceptsMouseClicks (true, false);

    resized();
}

MorvelanteAudioProcessorEditor::~MorvelanteAudioProcessorEditor()
{
    mainPanel.reset();
}

void MorvelanteAudioProcessorEditor::resized()
{
    if (mainPanel == nullptr)
        return;

    const auto backgroundWidth = static_cast<float> (mainPanel->backgroundImage.getWidth());
    const auto backgroundHeight = static_cast<float> (mainPanel->backgroundImage.getHeight());
    const float widthDivisor = processor->widthDivisor;

    // Every later host or corner resize keeps the ratio of the current layout.
    mainPanel->aspectRatio = backgroundWidth / (backgroundHeight * widthDivisor);
    getConstrainer()->setFixedAspectRatio (mainPanel->aspectRatio);

    // Only the transform changes: the panel keeps its size and nothing is laid out again.
    const auto scale = static_cast<float> (getWidth()) * widthDivisor / backgroundWidth;
    mainPanel->setTransform (juce::AffineTransform::scale (scale));

    // The constructor's sizing happens before the host shows the window and must not replace
    // the stored height.
    if (isVisible())
        processor->uiHeight = getHeight();
}

juce::Rectangle<int> MorvelanteAudioProcessorEditor::sizeForHeight (int height, float aspectRatio)
{
    // A host applies the resize limits when it shows the window, so a size outside them would
    // not reopen as it closed. Keeping a low height when the timbre half is switched off would
    // give a pitch half narrower than 320, and a stored height may come from the other layout
    // or from a damaged state.
    const auto& limits = *getConstrainer();
    const auto widthAt = [aspectRatio] (int h) { return static_cast<int> (static_cast<float> (h) * aspectRatio); };

    auto fitted = juce::jlimit (limits.getMinimumHeight(), limits.getMaximumHeight(), height);
    while (widthAt (fitted) < limits.getMinimumWidth() && fitted < limits.getMaximumHeight())
        ++fitted;
    while (widthAt (fitted) > limits.getMaximumWidth() && fitted > limits.getMinimumHeight())
        --fitted;

    return { widthAt (fitted), fitted };
}

juce::Rectangle<int> MorvelanteAudioProcessorEditor::sizeForStoredHeight (int storedHeight, float aspectRatio)
{
    return sizeForHeight (storedHeight != 0 ? storedHeight : defaultHeight, aspectRatio);
}
