/*
 * Builds a panel with two columns of wheels and knobs, range boxes, snap and mode buttons, lamps
 * and a keyboard, and keeps it in step with the processor through a 60 ms timer. The constructor
 * makes this object each control's listener before giving the control a polled attachment, so
 * first updates reach buttonClicked and comboBoxChanged. On each tick the panel pulls parameter
 * values, blinks the lamp, resizes when the processor raises its flag, hides the value label and
 * repaints the keyboard on request. Snap buttons and range boxes together set every wheel's and
 * tick ring's snapTo.
 */
#include "EditorMain.h"

#include "MorvelanteAudioProcessorEditor.h"
#include "processor/MorvelanteAudioProcessor.h"

#include <BinaryData.h>

namespace
{
constexpr int timerIntervalMs = 60;
constexpr int valueLabelTicks = 25;          // 1.5 s at 60 ms
constexpr int blinkMask = 0xa4;              // lamp on while bit 2, 5 or 7 of the tick count is set
constexpr int infoBoxWidth = 600;
constexpr int infoBoxHeight = 360;

// Gives a knob the rotary drag style with no text box. The name set here is also the parameter ID
// that mouseEnter uses for the value label and the help text.
void makeRotary (juce::Slider& slider, juce::LookAndFeel* lookAndFeel, const juce::String& name)
{
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    slider.setLookAndFeel (lookAndFeel);
    slider.setName (name);
}
} // namespace

EditorMain::EditorMain (MorvelanteAudioProcessor* processorToUse, MorvelanteAudioProcessorEditor* editorToUse)
    : processor (processorToUse),
      editor (editorToUse)
{
    pitchDial.setup (processor, 0);
    timbreDial.setup (processor, 1);
    keyboard.processor = processor;

    // This is only a starting size. The first timer tick runs updateSize, which sizes the panel
    // from the background image once the panel is visible.
    setBounds (0, 0, 512, 512);

    wheelLookAndFeel = std::make_unique<MainRotaryDraw>();
    knobLookAndFeel = std::make_unique<RotaryTick>();
    knobLookAndFeel->setColour (juce::Slider::thumbColourId, juce::Colour (0xffffffff));
    ringLookAndFeel = std::make_unique<RotaryDisplayTick>();
    ringLookAndFeel->setColour (juce::Slider::thumbColourId, juce::Colour (0xff203040));
    ringLookAndFeel->setColour (juce::Slider::textBoxHighlightColourId, juce::Colour (0xfffaebd7));
    panelLookAndFeel = std::make_unique<MorvelanteLookAndFeel>();
    panelLookAndFeel->setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0xff364e65));
    panelLookAndFeel->setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff143c33));
    midiLookAndFeel = std::make_unique<MidiOptionsLookAndFeel>();

    // Images must be loaded before the lamp button below receives them in setImages.
    loadImages();

    mainWheel = std::make_unique<juce::SnapSlider> (processor);
    makeRotary (*mainWheel, wheelLookAndFeel.get(), "mainWheelPar");
    makeRotary (pitchGravityKnob, knobLookAndFeel.get(), "mainGravityPar");
    makeRotary (pitchInertiaKnob, knobLookAndFeel.get(), "mainInertiaPar");
    makeRotary (pitchSmoothKnob, knobLookAndFeel.get(), "mainSmoothPar");
    timbreWheel = std::make_unique<juce::SnapSlider> (processor);
    makeRotary (*timbreWheel, wheelLookAndFeel.get(), "timbWheelPar");
    makeRotary (timbreGravityKnob, knobLookAndFeel.get(), "timbGravityPar");
    makeRotary (timbreInertiaKnob, knobLookAndFeel.get(), "timbInertiaPar");
    makeRotary (timbreSmoothKnob, knobLookAndFeel.get(), "timbSmoothPar");
    makeRotary (mixerKnob, knobLookAndFeel.get(), "mixerPar");

    // The rings only draw the semitone ticks; presses go through them to what lies beneath.
    pitchTickRing = std::make_unique<juce::SnapSlider> (processor);
    timbreTickRing = std::make_unique<juce::SnapSlider> (processor);
    for (auto* ring : { pitchTickRing.get(), timbreTickRing.get() })
    {
        ring->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        ring->setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        ring->setLookAndFeel (ringLookAndFeel.get());
        ring->setInterceptsMouseClicks (false, false);
    }

    midiButton.setLookAndFeel (midiLookAndFeel.get());

    const auto makeRangeBox = [this] (const juce::String& name)
    {
        auto box = std::make_unique<MyComboBox>();
        box->owner = this;

        // Item index 0..5 is the range parameter's index into the semitone table.
        int itemId = 1;
        // Item IDs start at 1 because a combo box cannot use ID 0, so item index i carries ID i +
        // 1.
        for (auto semitones : semitoneRanges)
            box->addItem (juce::String (static_cast<int> (semitones)), itemId++);

        box->setJustificationType (juce::Justification::centred);
        box->setName (name);
        box->addMouseListener (mouseForwarders.add (new MouseEventListener (this)), false);
        return box;
    };
    pitchRangeBox = makeRangeBox ("mainRange");
    timbreRangeBox = makeRangeBox ("timbreRange");

    // Copying the wheels' rotary arcs makes each dial sweep the same angles as its wheel.
    pitchDial.rotaryParameters = mainWheel->getRotaryParameters();
    timbreDial.rotaryParameters = timbreWheel->getRotaryParameters();
    pitchDial.setName ("Pitch follower");
    timbreDial.setName ("Timbre follower");

    // Each lamp gets the address of a processor field and reads that value from there.
    inputLed = std::make_unique<LEDlight> (processor, &processor->inputLevel);
    inputLed->setName ("LED_input");
    midiLed = std::make_unique<LEDlight> (processor, &processor->midiActivity);
    midiLed->setName ("LED_MIDI");

    valueLabel.setSize (32, 16);
    valueLabel.setFont (juce::Font (12.0f, juce::Font::plain));
    valueLabel.setColour (juce::Label::backgroundColourId, juce::Colour (0xc0101030));
    valueLabel.setInterceptsMouseClicks (false, false);

    for (auto* button : { &pitchSnapButton, &infoBoxToggle, &midiButton, &timbreToggle, &timbreSnapButton })
        button->setClickingTogglesState (true);

    pitchSnapButton.setName ("mainSnap");
    pitchSnapButton.addMouseListener (mouseForwarders.add (new MouseEventListener (this)), false);
    infoBoxToggle.setName ("InfoBoxToggle");
    infoBoxToggle.setLookAndFeel (panelLookAndFeel.get());
    midiButton.setName ("MIDI");
    timbreToggle.setName ("TimbreTogg");
    timbreSnapButton.setName ("timbSnap");
    timbreSnapButton.addMouseListener (mouseForwarders.add (new MouseEventListener (this)), false);

    // Off and hover show the off lamp, down or toggled on the lit one; only the timer toggles it.
    onGraphicButton.setImages (true, true, true,
                               onGraphicOffImage, 1.0f, juce::Colour (0x00000000),
                               onGraphicOffImage, 1.0f, juce::Colour (0x50505000),
                               onGraphicOnImage, 1.0f, juce::Colour (0x00000000),
                               0.0f);
    onGraphicButton.setToggleable (false);
    onGraphicButton.setInterceptsMouseClicks (false, false);

    for (auto* component : std::initializer_list<juce::Component*> { &timbreToggle, &pitchSnapButton, &timbreSnapButton,
                                                                     pitchRangeBox.get(), timbreRangeBox.get() })
        component->setLookAndFeel (panelLookAndFeel.get());
    keyboard.setName ("keyboard");

    // Listeners before attachments: each attachment's first update then reaches the handlers.
    mainWheel->addListener (this);
    pitchGravityKnob.addListener (this);
    pitchInertiaKnob.addListener (this);
    pitchSmoothKnob.addListener (this);
    pitchRangeBox->addListener (this);
    pitchSnapButton.addListener (this);
    timbreWheel->addListener (this);
    timbreGravityKnob.addListener (this);
    timbreInertiaKnob.addListener (this);
    timbreSmoothKnob.addListener (this);
    timbreRangeBox->addListener (this);
    timbreSnapButton.addListener (this);
    infoBoxToggle.addListener (this);
    midiButton.addListener (this);
    timbreToggle.addListener (this);
    mixerKnob.addListener (this);

    // The buttons show only the background art and their text.
    panelLookAndFeel->setColour (juce::TextButton::buttonOnColourId, juce::Colour (0x00000000));
    panelLookAndFeel->setColour (juce::TextButton::buttonColourId, juce::Colour (0x00000000));

    // The controls follow their parameters on this panel's timer: a host changes them on its audio
    // thread, where nothing of the window may run.
    const auto attach = [this] (const char* parameterID, auto& control)
    {
        // The ID must name a parameter of the value tree state. Attachments are kept in the order
        // they are added, and followParameters keeps that order on every tick.
        auto* parameter = processor->valueTreeState.getParameter (parameterID);
        jassert (parameter != nullptr);
        attachments.add (new PolledAttachment (*parameter, control));
    };
    attach ("mainWheelPar", *mainWheel);
    attach ("mainGravityPar", pitchGravityKnob);
    attach ("mainInertiaPar", pitchInertiaKnob);
    attach ("mainSmoothPar", pitchSmoothKnob);
    attach ("timbWheelPar", *timbreWheel);
    attach ("timbGravityPar", timbreGravityKnob);
    attach ("timbInertiaPar", timbreInertiaKnob);
    attach ("timbSmoothPar", timbreSmoothKnob);
    attach ("mixerPar", mixerKnob);

    // Buttons before range boxes: the boxes' first update reads the restored snap buttons.
    attach ("mainSnap", pitchSnapButton);
    attach ("timbSnap", timbreSnapButton);
    attach ("toggleSize", timbreToggle);
    attach ("midiOptions", midiButton);

    attach ("mainRange", *pitchRangeBox);
    attach ("timbRange", *timbreRangeBox);

    // An attachment only notifies when it changes its control: these three must show their
    // parameters whatever the values are.
    buttonClicked (&pitchSnapButton);
    buttonClicked (&midiButton);
    buttonClicked (&timbreSnapButton);

    for (auto* child : std::initializer_list<juce::Component*> {
             &pitchDial, &timbreDial, &pitchGravityKnob, &pitchInertiaKnob, &pitchSmoothKnob, &timbreGravityKnob,
             &timbreInertiaKnob, &timbreSmoothKnob, pitchTickRing.get(), timbreTickRing.get(), timbreWheel.get(),
             mainWheel.get(), &mixerKnob, &midiButton, &infoBoxToggle, &timbreToggle, &keyboard, &timbreSnapButton,
             &pitchSnapButton, &onGraphicButton, inputLed.get(), midiLed.get(), timbreRangeBox.get(),
             pitchRangeBox.get() })
        addAndMakeVisible (child);

    // Raising the flag makes the first timer tick run updateSize.
    processor->sizeChanged = true;
    startTimer (timerIntervalMs);

    timbreToggle.setBounds (472, 331, 76, 96);
    mainWheel->setBounds (92, 66, 330, 330);
    pitchTickRing->setBounds (42, 16, 430, 430);
    pitchDial.setBounds (145, 119, 223, 223);
    pitchInertiaKnob.setBounds (217, 422, 77, 77);
    pitchGravityKnob.setBounds (85, 422, 77, 77);
    pitchSmoothKnob.setBounds (351, 422, 77, 77);
    mixerKnob.setBounds (447, 504, 47, 47);
    pitchRangeBox->setBounds (24, 22, 74, 50);
    pitchSnapButton.setBounds (416, 22, 74, 50);
    midiButton.setBounds (12, 518, 63, 48);
    infoBoxToggle.setBounds (16, 386, 56, 28);
    keyboard.setBounds (89, 526, 336, 36);
    timbreWheel->setBounds (604, 66, 330, 330);
    timbreTickRing->setBounds (554, 16, 430, 430);
    timbreDial.setBounds (658, 120, 222, 222);
    timbreInertiaKnob.setBounds (729, 422, 77, 77);
    timbreGravityKnob.setBounds (597, 422, 77, 77);
    timbreSmoothKnob.setBounds (863, 422, 77, 77);
    timbreRangeBox->setBounds (536, 22, 74, 50);
    timbreSnapButton.setBounds (928, 22, 74, 50);
    onGraphicButton.setBounds (514, 364, 32, 32);
    inputLed->setBounds (462, 462, 16, 16);
    midiLed->setBounds (35, 462, 16, 16);

    // Added last, so it sits in front of every other child.
    addAndMakeVisible (valueLabel);
}

EditorMain::~EditorMain()
{
    // The info box is never added as a child, so its window is deleted here.
    if (infoBox != nullptr)
        delete infoBox.getComponent();

    // No child may refer to a look-and-feel when the members below delete them.
    for (auto* child : getChildren())
        child->setLookAndFeel (nullptr);
}

void EditorMain::loadImages()
{
    // ImageCache keeps decoded images, so a later lookup of the same data can reuse them instead
    // of decoding the embedded PNGs again.
    backgroundImage = juce::ImageCache::getFromMemory (BinaryData::background_png, BinaryData::background_pngSize);
    onGraphicOffImage = juce::ImageCache::getFromMemory (BinaryData::On_graphic_off_png, BinaryData::On_graphic_off_pngSize);
    onGraphicOnImage = juce::ImageCache::getFromMemory (BinaryData::On_graphic_on_png, BinaryData::On_graphic_on_pngSize);
}

//==============================================================================
void EditorMain::mouseEnter (const juce::MouseEvent&)
{
    if (getNumChildComponents() == 0)
        return;

    // The topmost child under the mouse, or the child one of whose own children is (a range
    // box's label, a wheel's entry field); components that take no clicks are never under it.
    juce::Component* control = nullptr;
    for (auto* child : getChildren())
    {
        // Children come back to front, so the last match is the front-most one. The continue skips
        // that child's own children.
        if (child->isMouseOver (false))
        {
            control = child;
            continue;
        }

        for (auto* grandchild : child->getChildren())
            if (grandchild->isMouseOver (false))
                control = child;
    }

    if (control == nullptr)
        return;

    // Help follows the mouse only while the info box is open.
    if (infoBox != nullptr)
        showHelp (control);

    const auto name = control->getName();
    // The two wheels, the pitch range box and both snap buttons get no value label on hover.
    if (name == "mainWheelPar" || name == "timbWheelPar" || name == "mainRange" || name == "mainSnap" || name == "timbSnap")
        return;

    // getRawParameterValue returns null for a name that is not a parameter ID, such as the
    // keyboard's or a lamp's, so those get no label.
    if (auto* value = processor->valueTreeState.getRawParameterValue (name))
        showValueLabel (*control, static_cast<double> (value->load()));
}

void EditorMain::mouseExit (const juce::MouseEvent& event)
{
    // Runs the same search again, so help and label follow whatever control the mouse is over now,
    // if any.
    mouseEnter (event);
}

void EditorMain::showValueLabel (const juce::Component& control, double value)
{
    // Uses the dial's font and two decimals, so 0.5 prints as 0.50.
    valueLabel.setFont (pitchDial.valueFont);
    valueLabel.setText (juce::String (value, 2), juce::dontSendNotification);
    // Centred horizontally on the control, 12 pixels above its top edge.
    valueLabel.setCentrePosition (control.getX() + control.getWidth() / 2, control.getY() - 12);
    valueLabel.setVisible (true);
    // Restarts the countdown, so another hover or knob move keeps the label up for a full period.
    valueLabelCountdown = valueLabelTicks;
}

void EditorMain::paint (juce::Graphics& g)
{
    g.drawImageAt (backgroundImage, 0, 0);
    // The physical pixel scale is kept for placing the info box when the toggle opens it.
    paintScale = g.getInternalContext().getPhysicalPixelScaleFactor();
}

//==============================================================================
void EditorMain::buttonClicked (juce::Button* button)
{
    // The state the click has just set, or the restored state when the constructor calls this
    // directly.
    const auto on = button->getToggleState();

    if (button == &timbreToggle)
    {
        // Restarting the count puts the blink pattern back at tick 0: the lamp is dark for ticks 0
        // to 3 and lights at tick 4.
        blinkCounter = 0;
    }
    else if (button == &pitchSnapButton)
    {
        pitchSnapButton.setButtonText (on ? "On" : "Off");
        // The ring always marks ticks at the range. The wheel gets the range only while snap is
        // on, and 0 otherwise.
        pitchTickRing->snapTo = pitchRangeSemitones;
        mainWheel->snapTo = on ? pitchRangeSemitones : 0.0;
    }
    else if (button == &timbreSnapButton)
    {
        timbreSnapButton.setButtonText (on ? "On" : "Off");
        timbreTickRing->snapTo = timbreRangeSemitones;
        timbreWheel->snapTo = on ? timbreRangeSemitones : 0.0;
    }
    else if (button == &midiButton)
    {
        // Toggled on reads Single and off reads Multi. The button follows the midiOptions
        // attachment.
        midiButton.setButtonText (on ? "Single" : "Multi");
    }
    else if (button == &infoBoxToggle)
    {
        if (on)
        {
            // openInfoBox replaces any box already open. The position set below overrides its
            // centring.
            openInfoBox();
            infoBox->setHelpFor ("InfoBoxToggle");

            // Centred over the panel as last painted: above it when there is room, else below.
            const auto origin = getScreenPosition();
            const auto w = getWidth();
            const auto h = getHeight();
            // 300 is half the box width. At scale 1 and width 512, the box's left edge lands 44
            // pixels left of the panel's.
            const auto x = origin.x + static_cast<int> (static_cast<double> (paintScale) * (w * 0.5) - 300.0);
            // A panel at y 400 puts the box at y 40, just above it. Without that room, the sum
            // comes to origin.y plus h times the scale, so the box's top lands on the panel's
            // bottom edge.
            const auto y = origin.y >= infoBoxHeight
                               ? origin.y - infoBoxHeight
                               : origin.y - infoBoxHeight + static_cast<int> (paintScale * static_cast<float> (h) + 360.0f);
            infoBox->setTopLeftPosition (x, y);
            infoBox->setVisible (true);
            infoBoxToggle.setButtonText ("On");
        }
        else
        {
            // Switching off deletes the window. The null check covers a box that is already gone.
            if (infoBox != nullptr)
                delete infoBox.getComponent();

            infoBoxToggle.setButtonText ("Off");
        }
    }
}

void EditorMain::sliderValueChanged (juce::Slider* slider)
{
    // What a knob does to the sound the processor works out from the parameter itself.
    if (slider != mainWheel.get() && slider != timbreWheel.get())
        showValueLabel (*slider, slider->getValue());
}

void EditorMain::comboBoxChanged (juce::ComboBox* box)
{
    // getSelectedItemIndex gives -1 when nothing is selected, and the clamp turns that into index
    // 0, the first range.
    const auto index = juce::jlimit (0, 5, box->getSelectedItemIndex());
    const auto semitones = semitoneRanges[index];

    if (box == pitchRangeBox.get())
    {
        pitchRangeSemitones = semitones;
        pitchTickRing->snapTo = semitones;
        // As in buttonClicked, the wheel takes the new range only while its snap button is on. The
        // repaint redraws the ring's ticks.
        mainWheel->snapTo = pitchSnapButton.getToggleState() ? semitones : 0.0;
        pitchTickRing->repaint();
    }
    else if (box == timbreRangeBox.get())
    {
        timbreRangeSemitones = semitones;
        timbreTickRing->snapTo = semitones;
        timbreWheel->snapTo = timbreSnapButton.getToggleState() ? semitones : 0.0;
        timbreTickRing->repaint();
    }
}

void EditorMain::followParameters()
{
    // Polled in the order added, so on each tick the snap buttons update before the range boxes
    // that read them.
    for (auto* attachment : attachments)
        attachment->followParameter();
}

void EditorMain::timerCallback()
{
    followParameters();

    // The lamp blinks only while the processor's width divisor is exactly 1. Otherwise it keeps
    // its last state.
    if (processor->widthDivisor == 1.0f)
    {
        // The mask tests only the low eight bits, so the pattern repeats every 256 ticks, about
        // 15.4 s.
        const auto tick = blinkCounter++;
        onGraphicButton.setToggleState ((tick & blinkMask) != 0, juce::dontSendNotification);
    }

    if (processor->sizeChanged)
    {
        // Cleared before resizing, so a flag raised during updateSize is seen on the next tick.
        processor->sizeChanged = false;
        updateSize();
    }

    // Zero means no label is pending. Otherwise the count drops by one each tick, and the label
    // hides when it reaches zero.
    if (valueLabelCountdown != 0 && --valueLabelCountdown == 0)
        valueLabel.setVisible (false);

    if (processor->repaintRequested)
    {
        keyboard.repaint();
        // The processor raises this flag. The keyboard repaints on the next tick, and the flag is
        // then cleared.
        processor->repaintRequested = false;
    }
}

void EditorMain::updateSize()
{
    const auto backgroundWidth = static_cast<float> (backgroundImage.getWidth());
    const auto backgroundHeight = static_cast<float> (backgroundImage.getHeight());
    const float widthDivisor = processor->widthDivisor;

    // A 1024 by 512 background with divisor 2 gives 1024 / (512 × 2) = 1.
    aspectRatio = backgroundWidth / (backgroundHeight * widthDivisor);

    if (isVisible())
    {
        // The window keeps its height unless the new layout would leave the resize limits at it.
        const auto size = editor->sizeForHeight (editor->getHeight(), aspectRatio);
        editor->setSize (size.getWidth(), size.getHeight());
        editor->repaint();
        // The panel takes the background's height and its width divided by the divisor, 512 in
        // that 1024 example.
        setSize (static_cast<int> (backgroundWidth / widthDivisor), backgroundImage.getHeight());
    }

    // Runs whether or not the panel is visible, after aspectRatio has its new value.
    editor->resized();
}

//==============================================================================
void EditorMain::showHelp (juce::Component* control)
{
    // Shows the box and switches its text to the control's name, the same name used as the
    // parameter ID.
    infoBox->setVisible (true);
    infoBox->setHelpFor (control->getName());
}

void EditorMain::openInfoBox()
{
    // Only one box exists at a time: any earlier box is deleted before the new one is made.
    if (infoBox != nullptr)
        delete infoBox.getComponent();

    infoBox = new InfoBox (this, "Morvelante Info Box", juce::Colour (0xff000000), juce::DocumentWindow::closeButton);
    infoBox->setVisible (true);

    // Centred on the main display, not scaled down when the display is smaller.
    auto area = juce::Rectangle<int>();
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        area = display->userArea;
    area = area.reduced (20);

    // Example: a 1920 by 1040 user area at the origin shrinks to 1880 by 1000 at (20, 20), which
    // places the 600 by 360 box at (660, 340).
    const auto x = static_cast<int> (area.getX() + (area.getWidth() - infoBoxWidth) / 2.0);
    const auto y = static_cast<int> (area.getY() + (area.getHeight() - infoBoxHeight) / 2.0);
    infoBox->setBounds (x, y, infoBoxWidth, infoBoxHeight);
}

void EditorMain::closeInfoBox()
{
    // The toggle's handler deletes the window.
    infoBoxToggle.setToggleState (false, juce::sendNotification);
    infoBoxToggle.repaint();

    // If the toggle was already off, setToggleState sends nothing and the handler does not run, so
    // the window is deleted here.
    if (infoBox != nullptr)
        delete infoBox.getComponent();
}
