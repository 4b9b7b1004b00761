/*
 * Leads one long-lived set of buttons through a chain of state changes and compares each drawing
 * with that of a set built for the step. The changes pile up in one ButtonState, which
 * Buttons::match passes to the buttons through their setters. A button that kept an outdated
 * picture would differ from its new twin, and a step that altered no pixel on the three buttons
 * would fail the second check.
 */
#include "controls/TavoLookAndFeel.h"
#include "strips/AudioEffectRackButton.h"
#include "strips/InstrumentButton.h"
#include "strips/StripFlagButton.h"
#include "support/ComponentPictures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tavo {
namespace {

// What the strip's instrument button, effects badge and mute button are drawn from.
struct ButtonState
{
    InstrumentButton::Face face { "MDA Piano", juce::Colours::darkgreen, juce::Colours::green, juce::Colours::white };
    bool enabled = true;
    juce::Button::ButtonState pointer = juce::Button::buttonNormal;
    juce::Colour accent = juce::Colours::orange;
    int effects = 0;
    bool muted = false;
    juce::String caption = "MUTE";
    float scale = 1.0f;
};

// The three buttons brought to a state through their setters, as the strip does.
struct Buttons
{
    // Both sets get the same fixed sizes here, so their pictures can be compared pixel by pixel.
    explicit Buttons(const ButtonState& s) : rack("Keys FX", s.accent, Binding<std::string>::holding(""), {}),
                                             mute("mute", StripFlagButton::muteColours())
    {
        instrument.setSize(120, 30);
        rack.setSize(AudioEffectRackButton::width, AudioEffectRackButton::height);
        mute.setSize(58, 18);
        match(s);
    }

    // Passes on the whole state, changed or not, so a step edits only the ButtonState and need not
    // know which button shows the change.
    void match(const ButtonState& s)
    {
        instrument.setFace(s.face);
        instrument.setEnabled(s.enabled);
        rack.setAccent(s.accent);
        // Makes that many equal slots: 2 gives two "Delay" entries, 0 an empty rack. The count
        // must not be negative, as the cast would turn it into a huge size.
        rack.setSlots(std::vector<AudioPluginSlot>(static_cast<std::size_t>(s.effects),
                                                   AudioPluginSlot("aucd:1:1:1", "Delay", "Maker", std::nullopt)));
        mute.setOn(s.muted);
        mute.setCaption(s.caption);
        // The pointer state goes last: a JUCE button works its state out again from the real mouse
        // when its enablement changes, which would undo a hover or press set before.
        for (juce::Button* button : all())
            button->setState(s.pointer);
    }

    // The order fixes the index in the failure message: 0 is the instrument button, 1 the rack, 2
    // the mute button.
    std::vector<juce::Button*> all() { return { &instrument, &rack, &mute }; }

    InstrumentButton instrument;
    AudioEffectRackButton rack;
    StripFlagButton mute;
};

// The buttons keep their faces as pictures. After each change of what a face shows (text, colours, enabled,
// hover, press, accent, effect count, flag, caption, pixel scale) a button must draw what a new button in the
// same state draws, and something else than before.
TEST(StripButtonPictures, ButtonsDrawWhatNewButtonsDrawAfterEachChange)
{
    TavoLookAndFeel look;
    // The block below ends before the default is taken back, so the buttons are destroyed while
    // the look they draw with is still installed.
    juce::LookAndFeel::setDefaultLookAndFeel(&look);
    {
        struct Step
        {
            const char* change;
            std::function<void(ButtonState&)> apply;
        };
        // Order matters because nothing is reset between steps. "muted", for example, is drawn
        // with the dark red face, two effects and a disabled instrument button, which is enabled
        // again only in the last step.
        const std::vector<Step> steps {
            { "first drawing", [](ButtonState&) {} },
            { "instrument text", [](ButtonState& s) { s.face.text = "Loading"; } },
            { "instrument colours", [](ButtonState& s) { s.face.fill = juce::Colours::darkred; } },
            { "hover", [](ButtonState& s) { s.pointer = juce::Button::buttonOver; } },
            { "press", [](ButtonState& s) { s.pointer = juce::Button::buttonDown; } },
            { "pointer leaves", [](ButtonState& s) { s.pointer = juce::Button::buttonNormal; } },
            { "disabled", [](ButtonState& s) { s.enabled = false; } },
            { "effects loaded", [](ButtonState& s) { s.effects = 2; } },
            { "accent colour", [](ButtonState& s) { s.accent = juce::Colours::dodgerblue; } },
            { "muted", [](ButtonState& s) { s.muted = true; } },
            { "caption", [](ButtonState& s) { s.caption = "STUMM"; } },
            { "pixel scale", [](ButtonState& s) { s.scale = 2.0f; } },
            { "enabled again", [](ButtonState& s) { s.enabled = true; } },
        };

        ButtonState state;
        Buttons cached(state);
        std::vector<juce::Image> previous;
        for (const auto& step : steps)
        {
            SCOPED_TRACE(step.change);
            step.apply(state);
            cached.match(state);
            Buttons fresh(state);
            std::vector<juce::Image> drawn;
            // The first step has no earlier pictures, so it counts as changed and only the
            // comparison with the new buttons applies.
            bool anyChanged = previous.empty();
            for (std::size_t i = 0; i < cached.all().size(); ++i)
            {
                drawn.push_back(testing::pictureOf(*cached.all()[i], state.scale));
                EXPECT_TRUE(testing::samePixels(drawn.back(), testing::pictureOf(*fresh.all()[i], state.scale)))
                    << "button " << i;
                if (! previous.empty())
                    anyChanged = anyChanged || ! testing::samePixels(drawn.back(), previous[i]);
            }
            // One changed button is enough, since a step such as "muted" gives a new value to just
            // one of the three.
            EXPECT_TRUE(anyChanged);
            previous = drawn;
        }
    }
    juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
}

} // namespace
} // namespace tavo
