/*
 * Drives a real MorvelanteAudioProcessor and its editor for window tests. OpenWindow prepares the
 * processor, runs an optional set-up and creates the editor. Its methods tick the panel's timer,
 * place the editor on the desktop and send mouse events in panel coordinates through the editor's
 * peer. Mouse events need the editor on the desktop first, since they go through its peer. The
 * free functions move the real pointer, pass calls on to MessageLoop and capture a processor's
 * saved state.
 */
#include "WindowTestSupport.h"

#include "HostXErrors.h"
#include "MessageLoop.h"

namespace WindowTestSupport
{
OpenWindow::OpenWindow (double sampleRate, const std::function<void (MorvelanteAudioProcessor&)>& setUp)
{
    // A sample rate of zero or below leaves the processor unprepared, with the block size fixed at
    // 512 otherwise.
    if (sampleRate > 0.0)
        processor.prepareToPlay (sampleRate, 512);

    if (setUp)
        setUp (processor);

    editor.reset (dynamic_cast<MorvelanteAudioProcessorEditor*> (processor.createEditorIfNeeded()));
}

OpenWindow::~OpenWindow()
{
    // A non-zero mouseTime means the test moved the system pointer, so it is put back at a fixed
    // point.
    if (mouseTime != 0)
        juce::Desktop::setMousePosition ({ 1919, 1079 });

    editor.reset();
    runMessageLoop (0);
}

void OpenWindow::tick (int count) const
{
    // Calls the panel's timer callback directly, so timer-driven updates happen without waiting in
    // real time.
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
    // Each event is stamped 20 ms after the previous one from this window, so timestamps keep
    // rising within a test.
    mouseTime += 20;
    WindowTestSupport::moveMouseTo (*editor, inWindow, juce::Time::currentTimeMillis() + mouseTime, buttons);
}

void OpenWindow::clickAt (juce::Point<int> panelPoint)
{
    // Hover, press and release at the same point.
    moveMouseTo (panelPoint);
    moveMouseTo (panelPoint, juce::ModifierKeys::leftButtonModifier);
    moveMouseTo (panelPoint);
}

void OpenWindow::setNormalised (const char* id, float value)
{
    processor.valueTreeState.getParameter (id)->setValueNotifyingHost (value);
    // Makes the panel follow the new value at once instead of on its next timer tick.
    panel().followParameters();
}

void moveMouseTo (juce::Component& window, juce::Point<float> position, juce::int64 time, juce::ModifierKeys buttons)
{
    auto* peer = window.getPeer();
    jassert (peer != nullptr);

    // The pointer itself moves too: components ask the windowing system where it is.
    const auto onScreen = window.localPointToGlobal (position).roundToInt();
    // The rounded screen point is used for the peer event too, so fractional positions are lost.
    juce::Desktop::setMousePosition (onScreen);

    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse,
                            peer->globalToLocal (onScreen.toFloat()), buttons,
                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                            time);
}

void runMessageLoop (int milliseconds)
{
    MessageLoop::runFor (milliseconds);
}

bool runMessageLoopUntil (const std::function<bool()>& condition)
{
    return MessageLoop::runUntil (condition);
}

bool deliverPostedMessages()
{
    return MessageLoop::deliverPostedCalls();
}

juce::MemoryBlock savedState (const std::function<void (MorvelanteAudioProcessor&)>& setUp)
{
    MorvelanteAudioProcessor source;
    // Unlike the constructor's set-up, this one is called unconditionally, so it must not be
    // empty.
    setUp (source);
    juce::MemoryBlock block;
    source.getStateInformation (block);
    return block;
}
} // namespace WindowTestSupport
