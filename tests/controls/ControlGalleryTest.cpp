/*
 * Renders the controls in chosen states to PNG files and checks that the files were written; how
 * they look is left to a person. Each block of the test builds its controls on fixed bindings,
 * usually lines them up in a Row, and passes the result to write(). That helper draws the
 * component into an image, saves it and records the name. The recorded names are checked at the
 * end, together with their number.
 */
#include "ControlTestSupport.h"

#include "controls/CobaltGainKnob.h"
#include "controls/CobaltNudgeControl.h"
#include "controls/CobaltReverbKnob.h"
#include "controls/CobaltSendToggle.h"
#include "controls/CobaltSlider.h"
#include "controls/CobaltSplitRangeControl.h"
#include "controls/CobaltTransposeControl.h"
#include "controls/EditableIntBadge.h"
#include "controls/MidiLearnableModifier.h"
#include "controls/PianoKeyboard.h"
#include "controls/SummitLevelMeter.h"
#include "controls/TavoIcons.h"
#include "controls/TavoLogo.h"
#include "engine/AudioChannel.h"
#include "model/VirtualScheduler.h"

#include <algorithm>
#include <cmath>

namespace tavo {
namespace {

// Writes a picture of every control, in a few states, into the build folder for a reviewer to look at:
// <build>/control-snapshots/*.png, drawn at twice the size on the window background.
class ControlGallery : public testing::LookFixture
{
protected:
    static juce::File folder() { return juce::File(TAVO_SNAPSHOT_DIR); }

    // Draws the component at its current size, so it must be laid out before the call. A failed
    // ASSERT leaves only this helper, not the test: the name is then never recorded and the final
    // count comes out short.
    void write(const juce::String& name, juce::Component& component)
    {
        folder().createDirectory();
        const auto bounds = component.getLocalBounds();
        // The extra 16 pixels are a margin of 8 on each side, so a 100 by 40 component gives a 216
        // by 96 image.
        juce::Image image(juce::Image::RGB, bounds.getWidth() * 2 + 16, bounds.getHeight() * 2 + 16, true);
        {
            juce::Graphics g(image);
            g.fillAll(TavoLookAndFeel::grey(20));
            // Moves the component to (8, 8), then doubles it around that same point so the margin
            // itself is not scaled. A local x of 10 lands at 8 + 2 * 10 = 28.
            g.addTransform(juce::AffineTransform::translation(8.0f, 8.0f).scaled(2.0f, 2.0f, 8.0f, 8.0f));
            component.paintEntireComponent(g, true);
        }
        const auto file = folder().getChildFile(name + ".png");
        // A JUCE file output stream would add to the picture of an earlier run, so that file is
        // removed first.
        file.deleteFile();
        juce::FileOutputStream out(file);
        ASSERT_TRUE(out.openedOk()) << file.getFullPathName();
        ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(image, out));
        written.add(name);
    }

    // A row of components side by side on a panel.
    struct Row : juce::Component
    {
        // Places a component at the running width and leaves a 12-point gap after it, including
        // after the last one. Its size must be set beforehand, as later changes do not move its
        // neighbours. The row does not own what it shows.
        void add(juce::Component& c)
        {
            c.setTopLeftPosition(width, 0);
            width += c.getWidth() + 12;
            height = std::max(height, c.getBottom());
            addAndMakeVisible(c);
            setSize(width, height);
        }
        // The running extent of the components added so far, separate from the size of the row,
        // which a caller may enlarge.
        int width = 0, height = 0;
    };

    juce::StringArray written;
};

TEST_F(ControlGallery, WritesAPictureOfEveryControl)
{
    auto channel = AudioChannel::create("Strip", {});
    channel->color = std::vector<float> { 1.0f, 0.33f, 0.0f };
    const auto accent = TavoLookAndFeel::accent();

    {
        auto quiet = Binding<float>::holding(0.0f), unity = Binding<float>::holding(0.75f), full = Binding<float>::holding(1.0f);
        CobaltSlider a(quiet, accent), b(unity, accent), c(full, TavoLookAndFeel::secondary());
        // Hovering the third fader makes its readout part of the picture; the hover has to outlast
        // this temporary pointer.
        testing::Pointer(c).enter(c.barBounds().getCentre());
        Row row;
        row.add(a), row.add(b), row.add(c);
        write("CobaltSlider", row);
    }
    {
        auto g0 = Binding<float>::holding(0.0f), g5 = Binding<float>::holding(0.5f), g8 = Binding<float>::holding(0.8f);
        auto r0 = Binding<float>::holding(0.0f), r35 = Binding<float>::holding(0.35f), r1 = Binding<float>::holding(1.0f);
        CobaltGainKnob a(g0, accent, {}), b(g5, accent, {}), c(g8, accent, {});
        CobaltReverbKnob d(r0, accent, {}), e(r35, accent, {}), f(r1, TavoLookAndFeel::secondary(), {});
        Row row;
        row.add(a), row.add(b), row.add(c), row.add(d), row.add(e), row.add(f);
        write("CobaltGainKnob-CobaltReverbKnob", row);
    }
    {
        // One value inside the range and one at its lower end.
        auto t = Binding<std::int8_t>::holding(7), u = Binding<std::int8_t>::holding(-48);
        CobaltTransposeControl a(t, { -48, 48 }, accent, {}), b(u, { -48, 48 }, TavoLookAndFeel::secondary(), {});
        Row row;
        row.add(a), row.add(b);
        write("CobaltTransposeControl", row);
    }
    {
        auto lo = Binding<std::uint8_t>::holding(36), hi = Binding<std::uint8_t>::holding(84);
        CobaltSplitRangeControl control(lo, hi, accent, {}, { 0, 127 });
        write("CobaltSplitRangeControl", control);
    }
    {
        auto v = Binding<std::int64_t>::holding(60);
        EditableIntBadge shown(v, { 0, 127 }, [](std::int64_t n) { return std::to_string(n); }, 42.0f, {});
        EditableIntBadge editing(v, { 0, 127 }, [](std::int64_t n) { return std::to_string(n); }, 42.0f, {});
        // Both badges show the same value, so the picture sets the closed and the open state side
        // by side.
        editing.beginEditing();
        CobaltNudgeControl nudge("Oct", "3", {}, {});
        Row row;
        row.add(shown), row.add(editing), row.add(nudge);
        write("EditableIntBadge-CobaltNudgeControl", row);
    }
    {
        auto on = Binding<bool>::holding(true), off = Binding<bool>::holding(false), rotor = Binding<bool>::holding(true);
        CobaltSendToggle a("Sust", on, accent, {}), b("Exp", off, accent, {}), c("Rotor", rotor, TavoLookAndFeel::secondary(), {});
        Row row;
        row.add(a), row.add(b), row.add(c);
        write("CobaltSendToggle", row);
    }
    {
        TavoLogo logo(Language::english, juce::File());
        write("TavoLogo", logo);
    }
    {
        VirtualScheduler scheduler;
        SummitMeterClock clock(scheduler);
        Row row;
        // The row keeps references to the meters, so they are held by pointer: their addresses
        // stay the same while the vector grows, and they live until the picture is written.
        std::vector<std::unique_ptr<SummitLevelMeter>> meters;
        for (const double db : { -60.0, -30.0, -12.0, -3.0, 0.0 })
        {
            auto c = AudioChannel::create("M", {});
            auto meter = std::make_unique<SummitLevelMeter>(clock, c);
            // The peaks are set again before each tick, so the meter sees a steady signal over all
            // 40 ticks, whatever a tick does with them.
            for (int t = 0; t < 40; ++t)
            {
                // Turns decibels into amplitude: 0 dB gives 1.0 and -60 dB gives 0.001. The right
                // side is 6 dB lower, about half, so the two bars can be told apart.
                c->peakL = static_cast<float>(std::pow(10.0, db / 20.0));
                c->peakR = static_cast<float>(std::pow(10.0, (db - 6.0) / 20.0));
                meter->tick();
            }
            row.add(*meter);
            meters.push_back(std::move(meter));
        }
        write("SummitLevelMeter", row);
    }
    {
        Observable<std::uint8_t> start { 21 }, count { 88 };
        // The pressed notes cover different overlaps of the ranges below: 40 and 47 belong to the
        // bass alone, 60 to 78 to both piano and pad, and 96 only to the pad, at its upper end.
        Observable<std::set<std::uint8_t>> pressed { std::set<std::uint8_t> { 40, 47, 60, 64, 67, 78, 96 } };
        auto piano = AudioChannel::create("Piano", {}), pad = AudioChannel::create("Pad", {}), bass = AudioChannel::create("Bass", {});
        piano->minNote = 48, piano->maxNote = 84, piano->color = std::vector<float> { 1.0f, 0.33f, 0.0f };
        pad->minNote = 60, pad->maxNote = 96, pad->color = std::vector<float> { 0.0f, 0.76f, 0.76f };
        bass->minNote = 21, bass->maxNote = 47, bass->color = std::vector<float> { 0.7f, 0.2f, 0.8f };
        // The pad is selected, so the picture shows a selected channel whose range overlaps
        // another one.
        Observable<std::optional<Uuid>> selected { std::optional<Uuid>(pad->id) };
        PianoKeyboard keyboard(Binding<std::uint8_t>::to(start), Binding<std::uint8_t>::to(count),
                               Binding<std::set<std::uint8_t>>::to(pressed), Binding<std::optional<Uuid>>::to(selected),
                               { TavoLookAndFeel::grey(230), TavoLookAndFeel::grey(150), TavoLookAndFeel::accent() });
        keyboard.setChannels({ piano, pad, bass });
        keyboard.setSize(1040, keyboard.preferredHeight());
        write("PianoKeyboard", keyboard);
    }
    {
        Row row;
        juce::TextButton panic("PANIC"), tap("TAP"), chosen("Vol");
        // The buttons need their size before they are added, because the row spaces them by width.
        for (auto* b : { &panic, &tap, &chosen })
            b->setSize(60, 24);
        row.setSize(300, 40);
        row.add(panic), row.add(tap), row.add(chosen);
        // Adding the buttons shrank the row to fit them, so it is enlarged again here. The buttons
        // then move 8 points right and down, and 8 + 24 + 8 fills the height of 40, leaving room
        // around them.
        row.setSize(row.width + 16, 40);
        for (auto* b : { &panic, &tap, &chosen })
            b->setTopLeftPosition(b->getX() + 8, 8);
        const auto learnOn = [] { return true; };
        // The modifiers are attached to buttons already in the row and must still exist when the
        // picture is written. Learning is on for all three, but only the last reports itself as
        // chosen.
        MidiLearnableModifier a(panic, { learnOn, [] { return false; }, {} });
        MidiLearnableModifier b(tap, { learnOn, [] { return false; }, {} });
        MidiLearnableModifier c(chosen, { learnOn, [] { return true; }, {} });
        write("MidiLearnableModifier", row);
    }
    {
        struct Icons : juce::Component
        {
            void paint(juce::Graphics& g) override
            {
                for (int i = 0; i < TavoIcons::iconCount; ++i)
                {
                    // Ten cells of 28 points to a row: icon 12 falls in column 2 of row 1, at (56,
                    // 28).
                    const auto cell = juce::Rectangle<float>(static_cast<float>(i % 10) * 28.0f, static_cast<float>(i / 10) * 28.0f, 28.0f, 28.0f);
                    TavoIcons::draw(g, static_cast<TavoIcons::Icon>(i), cell, 16.0f, juce::Colours::white,
                                    TavoLookAndFeel::Weight::semibold);
                }
                TavoIcons::drawText(g, juce::String::fromUTF8("\xe2\x8f\xb3  ..."), TavoLookAndFeel::font(11.0f, TavoLookAndFeel::Weight::bold),
                                    { 0.0f, 60.0f, 140.0f, 20.0f }, juce::Colours::white, juce::Justification::centred);
                TavoIcons::drawText(g, juce::String::fromUTF8("\xe2\x9a\xa0  Error"), TavoLookAndFeel::font(11.0f, TavoLookAndFeel::Weight::bold),
                                    { 140.0f, 60.0f, 140.0f, 20.0f }, TavoLookAndFeel::rgb(230, 95, 85), juce::Justification::centred);
            }
        } icons;
        // Ten columns of 28 points across and three rows down; the two text samples lie within the
        // third.
        icons.setSize(280, 84);
        write("TavoIcons", icons);
    }

    for (const auto& name : written)
        EXPECT_TRUE(folder().getChildFile(name + ".png").existsAsFile()) << name;
    // One for each call of write() above, so a new picture must raise this number.
    EXPECT_EQ(written.size(), 11);
    // Checked last, so the pictures are written even where the font is absent.
    EXPECT_TRUE(TavoLookAndFeel::hasInterTypeface()) << "fonts-inter is installed by scripts/install-deps.sh";
}

} // namespace
} // namespace tavo
