/*
 * Plays pointer gestures on a PianoKeyboard, compares the calls it makes with an expected list,
 * and checks what it draws by single pixels of a snapshot. The rig owns the observable state the
 * keyboard is bound to, and its callbacks turn each call into a line of text in events, so order
 * and repetition are checked along with the values. Those callbacks only record and write nothing
 * back, so a test sets the selection or the pressed notes itself. Positions rest on a width of
 * 1040, where the default 88 keys have 52 white ones of 20 pixels.
 */
#include "ControlTestSupport.h"

#include "controls/PianoKeyboard.h"
#include "engine/AudioChannel.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tavo {
namespace {

using testing::Pointer;

// A keyboard on observable state, as the work area builds it, recording what it reports.
class KeyboardRig
{
public:
    KeyboardRig(std::uint8_t start = 21, std::uint8_t count = 88)
        : startNote(start), keyCount(count),
          keyboard(Binding<std::uint8_t>::to(startNote), Binding<std::uint8_t>::to(keyCount),
                   Binding<std::set<std::uint8_t>>::to(pressedNotes), Binding<std::optional<Uuid>>::to(selected),
                   { juce::Colours::white, juce::Colour(200, 200, 200), juce::Colours::black })
    {
        keyboard.onNotePressed = [this](std::uint8_t n) { events.push_back("press " + std::to_string(n)); };
        keyboard.onNoteReleased = [this](std::uint8_t n) { events.push_back("release " + std::to_string(n)); };
        keyboard.onSelectedChannelChanged = [this](const Uuid& id) { events.push_back("select " + nameOf(id)); };
        keyboard.onSplitMinChanged = [this](const Uuid& id, std::uint8_t n) {
            events.push_back("min " + nameOf(id) + " " + std::to_string(n));
        };
        keyboard.onSplitMaxChanged = [this](const Uuid& id, std::uint8_t n) {
            events.push_back("max " + nameOf(id) + " " + std::to_string(n));
        };
    }

    // Hands the keyboard the whole list again, and sizes it only after that, because the preferred
    // height includes the lanes: three channels take 32 pixels above the 85 of the keys.
    std::shared_ptr<AudioChannel> addChannel(const std::string& name, int low, int high, std::vector<float> colour)
    {
        auto channel = AudioChannel::create(name, {});
        channel->minNote = static_cast<std::uint8_t>(low);
        channel->maxNote = static_cast<std::uint8_t>(high);
        channel->color = std::move(colour);
        channels.push_back(channel);
        keyboard.setChannels(channels);
        keyboard.setSize(1040, keyboard.preferredHeight());
        return channel;
    }

    std::string nameOf(const Uuid& id) const
    {
        for (const auto& c : channels)
            if (c->id == id)
                return c->name.get();
        return "?";
    }

    // A point of the key area (x from the keyboard's left edge, y from the top of the keys).
    juce::Point<float> key(double x, double y) const
    {
        return keyboard.keyArea().getPosition() + juce::Point<float>(static_cast<float>(x), static_cast<float>(y));
    }

    Observable<std::uint8_t> startNote;
    Observable<std::uint8_t> keyCount;
    Observable<std::set<std::uint8_t>> pressedNotes;
    Observable<std::optional<Uuid>> selected;
    std::vector<std::shared_ptr<AudioChannel>> channels;
    std::vector<std::string> events;
    // Declared after the observables because its constructor binds to them; destruction runs in
    // reverse, so the keyboard goes before the state it is bound to.
    PianoKeyboard keyboard;
};

class PianoKeyboardView : public testing::LookFixture
{
};

TEST_F(PianoKeyboardView, PlaysPressGlideAndReleaseThroughItsCallbacks)
{
    KeyboardRig rig;
    rig.keyboard.setSize(1040, rig.keyboard.preferredHeight());
    ASSERT_DOUBLE_EQ(rig.keyboard.layout().whiteWidth(), 20.0);
    Pointer pointer(rig.keyboard);
    // White keys are 20 pixels wide, so x = 30 lies in the second one, note 23, and y = 70 is
    // below the black keys.
    pointer.press(rig.key(30, 70));
    EXPECT_EQ(rig.keyboard.activeNote(), std::optional<std::uint8_t>(23));
    // Higher up, x = 26 hits black key 22, which straddles the border between 21 and 23 at x = 20.
    // The glide releases the old note before it presses the new one.
    pointer.drag(rig.key(26, 20));
    // Leaving the keys releases 22 although the pointer is still down, and coming back presses it
    // again.
    pointer.drag(rig.key(26, 95)); // off the bottom of the keys
    pointer.drag(rig.key(26, 20));
    pointer.release(rig.key(26, 20));
    EXPECT_EQ(rig.events, (std::vector<std::string> { "press 23", "release 23", "press 22", "release 22", "press 22",
                                                      "release 22" }));
    EXPECT_FALSE(rig.keyboard.activeNote().has_value());
}

TEST_F(PianoKeyboardView, PressedKeysTakeTheFirstClaimingChannelsColour)
{
    KeyboardRig rig;
    rig.addChannel("Red", 48, 64, { 1.0f, 0.0f, 0.0f });
    rig.addChannel("Blue", 60, 72, { 0.0f, 0.0f, 1.0f });
    rig.pressedNotes = std::set<std::uint8_t> { 50, 62, 70, 91, 92 };
    const auto image = snapshot(rig.keyboard);
    const auto& keys = rig.keyboard.layout();
    const auto keyTop = rig.keyboard.keyArea().getY();
    // Samples at a note's own x, with y counted from the top of the keys: 70 reaches a white key
    // below the black ones, 30 lands on a black key.
    const auto pixel = [&](int note, double y) {
        return image.getPixelAt(static_cast<int>(keys.keyX(note)), static_cast<int>(keyTop + y));
    };

    EXPECT_TRUE(near(pixel(50, 70), juce::Colours::red));                // only the red channel holds 50
    EXPECT_TRUE(near(pixel(62, 70), juce::Colours::red));                // both hold 62: the earlier strip
    EXPECT_TRUE(near(pixel(70, 30), juce::Colours::blue));               // a black key of the blue channel
    EXPECT_TRUE(near(pixel(91, 70), juce::Colours::white));              // no channel: the white pressed colour
    EXPECT_TRUE(near(pixel(92, 30), juce::Colour(200, 200, 200)));       // no channel, black key
    EXPECT_TRUE(near(pixel(64, 70), TavoLookAndFeel::grey(18)));         // not pressed
    EXPECT_TRUE(near(pixel(61, 30), TavoLookAndFeel::grey(18)));

    // Lanes: two bars, the selected one at full opacity with its handles.
    rig.selected = rig.channels[1]->id;
    const auto lanes = snapshot(rig.keyboard);
    const auto unselectedRed = TavoLookAndFeel::grey(15).overlaidWith(juce::Colours::red.withAlpha(0.65f));
    // Lanes are 8 pixels apart in channel order, so y = 8 is the red bar and y = 16 the blue one.
    // Notes 56 and 66 lie inside the bars, away from the handles at their ends.
    EXPECT_TRUE(near(lanes.getPixelAt(static_cast<int>(keys.keyX(56)), 8), unselectedRed));
    EXPECT_TRUE(near(lanes.getPixelAt(static_cast<int>(keys.keyX(66)), 16), juce::Colours::blue)); // the selected bar
    EXPECT_TRUE(near(lanes.getPixelAt(static_cast<int>(keys.keyX(60)), 16), juce::Colours::white, 40)); // handle
}

TEST_F(PianoKeyboardView, LaneClicksSelectAndHandlesReportEveryStep)
{
    KeyboardRig rig;
    rig.addChannel("Piano", 21, 59, { 1.0f, 0.33f, 0.0f });
    rig.addChannel("Pad", 48, 72, { 0.0f, 0.76f, 0.76f });
    rig.addChannel("Bass", 21, 47, { 0.2f, 0.4f, 0.9f });
    EXPECT_EQ(rig.keyboard.preferredHeight(), 32 + 85);
    Pointer pointer(rig.keyboard);

    // The bar of Bass ends at note 47, about 320 pixels from the left, so x = 800 is well beyond
    // it: a click anywhere along the row selects its channel.
    pointer.click({ 800.0f, 24.0f }); // third row: no channel selected yet, so a plain click
    rig.selected = rig.channels[1]->id;
    const auto& keys = rig.keyboard.layout();
    const auto lowHandle = juce::Point<float>(static_cast<float>(keys.keyX(48)), 16.0f);
    // The press alone already reports the handle's current note, 48, before any movement.
    pointer.press(lowHandle);
    pointer.drag({ static_cast<float>(keys.keyX(60)), 16.0f });
    // One pixel further is still note 60 and is reported again: steps are not filtered for
    // repeats, and the release adds no event.
    pointer.drag({ static_cast<float>(keys.keyX(60)) + 1.0f, 17.0f });
    pointer.drag({ 1000.0f, 16.0f }); // past the high note: stops there
    pointer.release({ 1000.0f, 16.0f });
    EXPECT_EQ(rig.events, (std::vector<std::string> { "select Bass", "min Pad 48", "min Pad 60", "min Pad 60",
                                                      "min Pad 72" }));
}

// The start note and key count come from the setlist file as bytes.
TEST_F(PianoKeyboardView, RangesPastTheMidiNotesDrawAndPlayOnlyMidiKeys)
{
    // 120 + 40 would run to note 159; the layout stops at 127, which leaves eight keys.
    KeyboardRig rig(120, 40);
    rig.keyboard.setSize(1040, rig.keyboard.preferredHeight());
    EXPECT_EQ(rig.keyboard.layout().lastNote(), 127);
    Pointer pointer(rig.keyboard);
    pointer.press(rig.key(1, 70));
    for (float x = 0; x < 1040; x += 4)
        pointer.drag(rig.key(x, 70));
    pointer.release(rig.key(1039, 70));
    // Without this check the loop below would pass on an empty list.
    ASSERT_FALSE(rig.events.empty());
    for (const auto& e : rig.events)
        EXPECT_LE(std::stoi(e.substr(e.find(' ') + 1)), 127) << e;
    EXPECT_EQ(rig.startNote.get(), 120) << "the stored values stay as read";
    EXPECT_EQ(rig.keyCount.get(), 40);

    rig.events.clear();
    // A start above 127 leaves no key to show, and so does a count of 0 from a valid start; clicks
    // on either report nothing.
    rig.startNote = 255;
    rig.keyCount = 255;
    EXPECT_TRUE(rig.keyboard.layout().isEmpty());
    (void) snapshot(rig.keyboard); // draws an empty key bed
    pointer.click(rig.key(10, 70));
    rig.keyCount = 0;
    rig.startNote = 60;
    pointer.click(rig.key(10, 70));
    EXPECT_TRUE(rig.events.empty());
}

} // namespace
} // namespace tavo
