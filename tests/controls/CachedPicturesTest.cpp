#include "ControlTestSupport.h"

#include "controls/CobaltSendToggle.h"
#include "controls/CobaltSplitRangeControl.h"
#include "controls/CobaltTransposeControl.h"
#include "controls/SummitLevelMeter.h"
#include "model/Observable.h"
#include "model/VirtualScheduler.h"
#include "support/ComponentPictures.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace tavo {
namespace {

// The controls of a strip keep their unchanging drawing as pictures. After each change of what such a picture
// shows (state, colour, text, editing, size, pixel scale) a control must draw what a new control in the same state
// draws, and something else than before; the meter, which copies its lit segments from a second picture, must draw
// what its direct drawing draws.
class CachedPictures : public testing::LookFixture
{
protected:
    static juce::Image draw(juce::Component& component, float scale, bool withoutPictures = false)
    {
        if (! withoutPictures)
            return testing::pictureOf(component, scale);
        return testing::pictureOf(component, scale, [&component](juce::Graphics& g) {
            static_cast<SummitLevelMeter&>(component).paintWithoutPictures(g);
        });
    }

    static int difference(const juce::Image& a, const juce::Image& b) { return testing::largestPixelDifference(a, b); }
};

// What the send toggle, the split range and the transpose control (with their badges) are drawn from.
struct ControlState
{
    bool sendOn = false;
    juce::Colour accent = juce::Colours::orange;
    std::uint8_t lowNote = 36;
    std::uint8_t highNote = 96;
    std::int8_t transpose = 0;
    bool editing = false;
    int width = 120;
    float scale = 1.0f;
};

// The three controls made for a state, bound as a strip binds them.
struct Controls
{
    explicit Controls(const ControlState& s)
        : sendOn(s.sendOn), lowNote(s.lowNote), highNote(s.highNote), transposeValue(s.transpose),
          send("Sust", Binding<bool>::to(sendOn), s.accent, {}),
          split(Binding<std::uint8_t>::to(lowNote), Binding<std::uint8_t>::to(highNote), s.accent, {}, { 0, 127 }),
          transpose(Binding<std::int8_t>::to(transposeValue), { -48, 48 }, s.accent, {})
    {
        match(s);
    }

    // Brings the controls to the state through their bindings and setters.
    void match(const ControlState& s)
    {
        sendOn = s.sendOn;
        lowNote = s.lowNote;
        highNote = s.highNote;
        transposeValue = s.transpose;
        send.setAccent(s.accent);
        split.setAccent(s.accent);
        transpose.setAccent(s.accent);
        if (s.editing != transpose.badge().isEditing())
            s.editing ? transpose.badge().beginEditing() : transpose.badge().cancel();
        split.setSize(s.width, CobaltSplitRangeControl::height);
        transpose.setSize(s.width, CobaltTransposeControl::height);
    }

    Observable<bool> sendOn;
    Observable<std::uint8_t> lowNote;
    Observable<std::uint8_t> highNote;
    Observable<std::int8_t> transposeValue;
    CobaltSendToggle send;
    CobaltSplitRangeControl split;
    CobaltTransposeControl transpose;
};

TEST_F(CachedPictures, ControlsDrawWhatNewControlsDrawAfterEachChange)
{
    struct Step
    {
        const char* change;
        std::function<void(ControlState&)> apply;
    };
    const std::vector<Step> steps {
        { "first drawing", [](ControlState&) {} },
        { "on", [](ControlState& s) { s.sendOn = true; } },
        { "accent colour", [](ControlState& s) { s.accent = juce::Colours::dodgerblue; } },
        { "pixel scale", [](ControlState& s) { s.scale = 2.0f; } },
        { "values and badge texts", [](ControlState& s) {
             s.lowNote = 48;
             s.highNote = 60;
             s.transpose = 7;
         } },
        { "badge editing", [](ControlState& s) { s.editing = true; } },
        { "editing ends", [](ControlState& s) { s.editing = false; } },
        { "off", [](ControlState& s) { s.sendOn = false; } },
        { "size", [](ControlState& s) { s.width = 150; } },
        { "pixel scale back", [](ControlState& s) { s.scale = 1.0f; } },
    };

    ControlState state;
    Controls cached(state);
    std::vector<juce::Image> previous;
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.change);
        step.apply(state);
        cached.match(state);
        Controls fresh(state);
        const std::vector<juce::Image> drawn { draw(cached.send, state.scale), draw(cached.split, state.scale),
                                               draw(cached.transpose, state.scale) };
        const std::vector<juce::Image> expected { draw(fresh.send, state.scale), draw(fresh.split, state.scale),
                                                  draw(fresh.transpose, state.scale) };
        bool anyChanged = previous.empty();
        for (std::size_t i = 0; i < drawn.size(); ++i)
        {
            EXPECT_EQ(difference(drawn[i], expected[i]), 0) << "control " << i;
            if (! previous.empty())
                anyChanged = anyChanged || difference(drawn[i], previous[i]) > 0;
        }
        EXPECT_TRUE(anyChanged);
        previous = drawn;
    }
    // A paint with nothing changed takes the pictures as they are.
    const int redraws = cached.send.faceRedrawCount();
    draw(cached.send, state.scale);
    EXPECT_EQ(cached.send.faceRedrawCount(), redraws);
}

TEST_F(CachedPictures, MeterCopiesWhatItsDirectDrawingDraws)
{
    VirtualScheduler scheduler;
    SummitMeterClock clock { scheduler };
    struct Case
    {
        float level;
        double height;
        float scale;
    };
    // Full scale, none, and levels between, on the strip's meter and one whose segments fall between pixels.
    const std::vector<Case> cases { { 1.0f, 100.0, 1.0f }, { 0.0f, 100.0, 2.0f },  { 0.3f, 100.0, 1.0f },
                                    { 0.3f, 100.0, 2.0f }, { 0.7f, 97.3, 1.0f },   { 0.7f, 97.3, 2.0f },
                                    { 0.9f, 97.3, 1.5f },  { 0.05f, 100.0, 1.5f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "level " << c.level << ", height " << c.height << ", scale " << c.scale);
        SummitLevelMeter::Settings settings;
        settings.leftPeak = c.level;
        settings.rightPeak = c.level * 0.6f;
        settings.height = c.height;
        SummitLevelMeter meter(clock, nullptr, {}, settings);
        for (int tick = 0; tick < 12; ++tick)
            meter.tick();
        // One point of antialiasing per segment edge may round differently; a wrong clip shows as a whole segment.
        EXPECT_LE(difference(draw(meter, c.scale), draw(meter, c.scale, true)), 3);
        // Drawn a second time from the pictures, nothing changes.
        EXPECT_LE(difference(draw(meter, c.scale), draw(meter, c.scale, true)), 3);
    }
}

} // namespace
} // namespace tavo
