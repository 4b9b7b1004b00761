#include "controls/PianoKeyboard.h"
#include "engine/PluginHostingTestSupport.h"
#include "ControlTestSupport.h"

#include <set>

namespace tavo {
namespace {

// The road of an on-screen key press as the work area takes it: the pressed note first, then the engine
// routes a note-on with velocity 100; the release removes it and sends a note-off.
class KeyboardPlaysAnInstrument : public testing::HostingFixture
{
};

TEST_F(KeyboardPlaysAnInstrument, APressedKeySoundsARealInstrumentUntilItIsReleased)
{
    setMasterUnity();
    auto piano = unityChannel("Piano");
    ASSERT_TRUE(loadAndWait(piano, instrument("MDA Piano")));

    Observable<std::uint8_t> start { 21 }, count { 88 };
    Observable<std::set<std::uint8_t>> pressed;
    Observable<std::optional<Uuid>> selected;
    PianoKeyboard keyboard(Binding<std::uint8_t>::to(start), Binding<std::uint8_t>::to(count),
                           Binding<std::set<std::uint8_t>>::to(pressed), Binding<std::optional<Uuid>>::to(selected),
                           { juce::Colours::white, juce::Colours::grey, juce::Colours::black });
    keyboard.setChannels(engine->channels());
    keyboard.setSize(1040, keyboard.preferredHeight());
    keyboard.onNotePressed = [&](std::uint8_t note) {
        pressed.modify([note](auto& notes) { notes.insert(note); });
        engine->routeMIDI(0x90, note, 100);
    };
    keyboard.onNoteReleased = [&](std::uint8_t note) {
        pressed.modify([note](auto& notes) { notes.erase(note); });
        engine->routeMIDI(0x80, note, 0);
    };

    EXPECT_LT(renderPeak(10), 1e-5f) << "silent before any key";
    testing::Pointer pointer(keyboard);
    const auto c4 = keyboard.keyArea().getPosition()
                    + juce::Point<float>(static_cast<float>(keyboard.layout().keyX(60)), 70.0f);
    pointer.press(c4);
    EXPECT_EQ(pressed.get(), (std::set<std::uint8_t> { 60 }));
    EXPECT_GT(renderPeak(48000 / blockSize / 4), 0.01f) << "C4 sounds on the piano";

    pointer.release(c4);
    EXPECT_TRUE(pressed.get().empty());
    renderPeak(2 * 48000 / blockSize); // the piano's release
    EXPECT_LT(renderPeak(10), 1e-4f) << "the released key stops";
}

} // namespace
} // namespace tavo
