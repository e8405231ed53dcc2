#include "EditorTestSupport.h"

#include "editor/FollowDial.h"
#include "editor/Keyboard.h"
#include "editor/LEDlight.h"
#include "editor/MainRotaryDraw.h"
#include "editor/MidiOptionsLookAndFeel.h"
#include "editor/MorvelanteLookAndFeel.h"
#include "editor/RotaryDisplayTick.h"
#include "editor/RotaryTick.h"
#include "editor/SnapSlider.h"
#include "processor/MorvelanteAudioProcessor.h"

#include <BinaryData.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
// The controls of the main panel at their places, each with its look-and-feel, drawn over the
// background; the panel itself is built elsewhere, this only shows that control and art agree.
class PanelMock : public juce::Component
{
public:
    explicit PanelMock (MorvelanteAudioProcessor& p) : processor (p)
    {
        wheelLookAndFeel = std::make_unique<MainRotaryDraw>();
        knobLookAndFeel = std::make_unique<RotaryTick>();
        knobLookAndFeel->setColour (juce::Slider::thumbColourId, juce::Colour (0xffffffff));
        ringLookAndFeel = std::make_unique<RotaryDisplayTick>();
        ringLookAndFeel->setColour (juce::Slider::thumbColourId, juce::Colour (0xff203040));
        ringLookAndFeel->setColour (juce::Slider::textBoxHighlightColourId, juce::Colour (0xfffaebd7));
        panelLookAndFeel = std::make_unique<MorvelanteLookAndFeel>();
        panelLookAndFeel->setColour (juce::TextButton::buttonOnColourId, juce::Colour (0x00000000));
        panelLookAndFeel->setColour (juce::TextButton::buttonColourId, juce::Colour (0x00000000));
        midiLookAndFeel = std::make_unique<MidiOptionsLookAndFeel>();

        background = juce::ImageCache::getFromMemory (BinaryData::background_png, BinaryData::background_pngSize);
        setBounds (0, 0, background.getWidth(), background.getHeight());

        const auto halves = { 0, 512 };
        for (const auto ox : halves)
        {
            const auto pitch = ox == 0;
            auto& follower = pitch ? processor.pitchFollower : processor.timbreFollower;

            auto* dial = own (std::make_unique<FollowDial>());
            dial->setup (&processor, pitch ? 0 : 1);
            dial->rotaryParameters = { 1.2f * juce::MathConstants<float>::pi, 2.8f * juce::MathConstants<float>::pi, true };
            dial->setBounds (pitch ? juce::Rectangle<int> (145, 119, 223, 223) : juce::Rectangle<int> (658, 120, 222, 222));
            follower.range = 12.0;
            follower.position = pitch ? 0.6 : 0.45;
            dial->timerCallback();

            const int knobX[] = { 85, 217, 351 };
            const double knobValues[] = { 0.5, 0.5, 0.0 };
            for (int i = 0; i < 3; ++i)
                knob (knobLookAndFeel.get(), { knobX[i] + ox, 422, 77, 77 }, knobValues[i]);

            auto* ring = own (std::make_unique<juce::SnapSlider> (&processor));
            setUpRotary (*ring, ringLookAndFeel.get(), { 42 + ox, 16, 430, 430 });
            ring->snapTo = pitch ? 12.0 : 24.0;

            auto* wheel = own (std::make_unique<juce::SnapSlider> (&processor));
            setUpRotary (*wheel, wheelLookAndFeel.get(), { 92 + ox, 66, 330, 330 });
            wheel->setValue (pitch ? 0.6 : 0.45, juce::dontSendNotification);

            textButton (pitch ? "On" : "Off", panelLookAndFeel.get(), { 416 + ox, 22, 74, 50 });
            rangeBox (pitch ? 4 : 5, { 24 + ox, 22, 74, 50 });
        }

        knob (knobLookAndFeel.get(), { 447, 504, 47, 47 }, 1.0);
        textButton ("Single", midiLookAndFeel.get(), { 12, 518, 63, 48 });
        textButton ("Off", panelLookAndFeel.get(), { 16, 386, 56, 28 });
        textButton ({}, panelLookAndFeel.get(), { 472, 331, 76, 96 });

        auto* keyboard = own (std::make_unique<Keyboard>());
        keyboard->processor = &processor;
        keyboard->setBounds (89, 526, 336, 36);
        for (const auto note : { 48, 52, 55, 60, 63, 70 })
            processor.keyDown[static_cast<size_t> (note - 36)] = true;

        auto* lamp = own (std::make_unique<juce::ImageComponent>());
        lamp->setImage (juce::ImageCache::getFromMemory (BinaryData::On_graphic_on_png, BinaryData::On_graphic_on_pngSize));
        lamp->setBounds (514, 364, 32, 32);

        processor.inputLevel = 1.0f;
        processor.midiActivity = 0.7f;
        for (auto* level : { &processor.inputLevel, &processor.midiActivity })
        {
            auto* led = own (std::make_unique<LEDlight> (&processor, level));
            led->setBounds (level == &processor.inputLevel ? juce::Rectangle<int> (462, 462, 16, 16)
                                                           : juce::Rectangle<int> (35, 462, 16, 16));
            led->timerCallback();
        }
    }

    ~PanelMock() override
    {
        for (auto& child : children)
            child->setLookAndFeel (nullptr);
    }

    void paint (juce::Graphics& g) override { g.drawImageAt (background, 0, 0); }

private:
    // A range box that draws no face of its own, only its text.
    struct FacelessComboBox : juce::ComboBox
    {
        void paint (juce::Graphics&) override {}
    };

    template <typename ComponentType>
    ComponentType* own (std::unique_ptr<ComponentType> component)
    {
        auto* raw = component.get();
        addAndMakeVisible (*raw);
        children.push_back (std::move (component));
        return raw;
    }

    static void setUpRotary (juce::Slider& slider, juce::LookAndFeel* look, juce::Rectangle<int> bounds)
    {
        slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        slider.setRange (0.0, 1.0);
        slider.setLookAndFeel (look);
        slider.setBounds (bounds);
    }

    void knob (juce::LookAndFeel* look, juce::Rectangle<int> bounds, double value)
    {
        auto* slider = own (std::make_unique<juce::Slider>());
        setUpRotary (*slider, look, bounds);
        slider->setValue (value, juce::dontSendNotification);
    }

    void textButton (const juce::String& text, juce::LookAndFeel* look, juce::Rectangle<int> bounds)
    {
        auto* button = own (std::make_unique<juce::TextButton> (text));
        button->setLookAndFeel (look);
        button->setBounds (bounds);
    }

    void rangeBox (int selectedId, juce::Rectangle<int> bounds)
    {
        auto* box = own (std::make_unique<FacelessComboBox>());
        box->setLookAndFeel (panelLookAndFeel.get());
        int id = 1;
        for (const auto* item : { "2", "4", "6", "12", "24", "48" })
            box->addItem (item, id++);
        box->setJustificationType (juce::Justification::centred);
        box->setBounds (bounds);
        box->setSelectedId (selectedId, juce::dontSendNotification);
    }

    MorvelanteAudioProcessor& processor;
    juce::Image background;
    std::unique_ptr<MainRotaryDraw> wheelLookAndFeel;
    std::unique_ptr<RotaryTick> knobLookAndFeel;
    std::unique_ptr<RotaryDisplayTick> ringLookAndFeel;
    std::unique_ptr<MorvelanteLookAndFeel> panelLookAndFeel;
    std::unique_ptr<MidiOptionsLookAndFeel> midiLookAndFeel;
    std::vector<std::unique_ptr<juce::Component>> children;
};

float brightnessAt (const juce::Image& image, int x, int y) { return image.getPixelAt (x, y).getBrightness(); }
} // namespace

TEST (PanelArtwork, ControlsSitOnTheirArt)
{
    const auto background = juce::ImageCache::getFromMemory (BinaryData::background_png, BinaryData::background_pngSize);
    ASSERT_EQ (background.getBounds(), juce::Rectangle<int> (0, 0, 1024, 578));

    for (const auto ox : { 0, 512 })
    {
        SCOPED_TRACE (ox);
        const auto panel = brightnessAt (background, 40 + ox, 300);

        // The wheel's well is darker than the panel, the bezel under the tick ring lighter.
        EXPECT_LT (brightnessAt (background, 257 + ox, 231 + 130), panel);
        EXPECT_GT (brightnessAt (background, 257 + ox, 231 - 190), panel + 0.1f);
        EXPECT_GT (brightnessAt (background, 257 + ox + 190, 231), panel + 0.1f);

        // Knob bodies under the three knobs; boxes under the range box and the snap button.
        for (const auto x : { 85, 217, 351 })
            EXPECT_NE (background.getPixelAt (x + ox + 38, 422 + 38), background.getPixelAt (x + ox - 20, 422 + 38));
        EXPECT_LT (brightnessAt (background, 24 + ox + 37, 22 + 25), panel);
        EXPECT_LT (brightnessAt (background, 416 + ox + 37, 22 + 25), panel);
    }

    // Pitch half only: LED sockets, the keyboard strip with its dark black keys, the frames.
    EXPECT_LT (brightnessAt (background, 43, 470), brightnessAt (background, 43, 452));
    EXPECT_LT (brightnessAt (background, 470, 470), brightnessAt (background, 440, 470));
    EXPECT_GT (brightnessAt (background, 89 + 3, 526 + 30), brightnessAt (background, 89 + 9, 526 + 10));
    EXPECT_LT (brightnessAt (background, 12 + 31, 518 + 24), brightnessAt (background, 12 + 31, 518 - 30));
}

TEST (PanelArtwork, RendersThePanelControlsOverTheBackground)
{
    MorvelanteAudioProcessor processor;
    PanelMock panel (processor);

    const auto image = EditorTestSupport::render (panel);
    EditorTestSupport::save (image, "Panel_bothHalves");
    EditorTestSupport::save (image.getClippedImage ({ 0, 0, 512, 578 }), "Panel_pitchHalf");

    // The puck stands on the wheel at 0.6: just right of twelve o'clock.
    const auto angle = 1.2f * juce::MathConstants<float>::pi + 0.6f * 1.6f * juce::MathConstants<float>::pi;
    const auto puck = image.getPixelAt (juce::roundToInt (257.0f + 137.28f * std::sin (angle)),
                                        juce::roundToInt (231.0f - 137.28f * std::cos (angle)));
    EXPECT_GT (puck.getRed(), 200);
}
