#include "WindowTestSupport.h"

#include "HostXErrors.h"

// The plug-in code is built without modal loops, so MessageManager::runDispatchLoopUntil is not
// there; this is the framework's own step of that loop.
namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace WindowTestSupport
{
OpenWindow::OpenWindow (double sampleRate, const std::function<void (MorvelanteAudioProcessor&)>& setUp)
{
    if (sampleRate > 0.0)
        processor.prepareToPlay (sampleRate, 512);

    if (setUp)
        setUp (processor);

    editor.reset (dynamic_cast<MorvelanteAudioProcessorEditor*> (processor.createEditorIfNeeded()));
}

OpenWindow::~OpenWindow()
{
    if (mouseTime != 0)
        juce::Desktop::setMousePosition ({ 1919, 1079 });

    editor.reset();
    runMessageLoop (0);
}

void OpenWindow::tick (int count) const
{
    for (int i = 0; i < count; ++i)
        panel().timerCallback();
}

void OpenWindow::showOnDesktop (juce::Point<int> topLeft)
{
    handleXErrorsAsAHostDoes();
    editor->setTopLeftPosition (topLeft);
    editor->addToDesktop (0);
    editor->setVisible (true);
    runMessageLoop (100);
}

void OpenWindow::moveMouseTo (juce::Point<int> panelPoint, juce::ModifierKeys buttons)
{
    const auto inWindow = editor->getLocalPoint (&panel(), panelPoint.toFloat());
    mouseTime += 20;
    WindowTestSupport::moveMouseTo (*editor, inWindow, juce::Time::currentTimeMillis() + mouseTime, buttons);
}

void OpenWindow::clickAt (juce::Point<int> panelPoint)
{
    moveMouseTo (panelPoint);
    moveMouseTo (panelPoint, juce::ModifierKeys::leftButtonModifier);
    moveMouseTo (panelPoint);
}

void OpenWindow::setNormalised (const char* id, float value)
{
    processor.valueTreeState.getParameter (id)->setValueNotifyingHost (value);
    panel().followParameters();
}

void moveMouseTo (juce::Component& window, juce::Point<float> position, juce::int64 time, juce::ModifierKeys buttons)
{
    auto* peer = window.getPeer();
    jassert (peer != nullptr);

    // The pointer itself moves too: components ask the windowing system where it is.
    const auto onScreen = window.localPointToGlobal (position).roundToInt();
    juce::Desktop::setMousePosition (onScreen);

    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse,
                            peer->globalToLocal (onScreen.toFloat()), buttons,
                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                            time);
}

void runMessageLoop (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (juce::jmax (0, milliseconds));
    do
    {
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    }
    while (juce::Time::getMillisecondCounter() < end);
}

bool runMessageLoopUntil (const std::function<bool()>& condition)
{
    const auto ceiling = juce::Time::getMillisecondCounter() + 60000u;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() >= ceiling)
            return false;
        runMessageLoop (1);
    }
    return true;
}

bool deliverPostedMessages()
{
    // The queue is first in, first out: once this message has arrived, so has everything before it.
    auto delivered = std::make_shared<bool> (false);
    juce::MessageManager::callAsync ([delivered] { *delivered = true; });
    return runMessageLoopUntil ([delivered] { return *delivered; });
}

juce::MemoryBlock savedState (const std::function<void (MorvelanteAudioProcessor&)>& setUp)
{
    MorvelanteAudioProcessor source;
    setUp (source);
    juce::MemoryBlock block;
    source.getStateInformation (block);
    return block;
}
} // namespace WindowTestSupport
