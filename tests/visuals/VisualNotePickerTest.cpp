#include "visuals/VisualNotePickerKeyboard.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tavo {
namespace {

using Layout = VisualNotePickerLayout;

int countKeys(const std::vector<Layout::Key>& keys, bool black)
{
    return static_cast<int>(std::count_if(keys.begin(), keys.end(), [black](const auto& key) { return key.isBlack == black; }));
}

const Layout::Key* keyOf(const std::vector<Layout::Key>& keys, int note)
{
    const auto found = std::find_if(keys.begin(), keys.end(), [note](const auto& key) { return key.note == note; });
    return found == keys.end() ? nullptr : &*found;
}

TEST(VisualNotePicker, TheEditorsRangeHas42WhiteAnd30BlackKeys)
{
    const auto keys = Layout::layout(24, 72, 620.0f, 105.0f);
    EXPECT_EQ(countKeys(keys, false), 42);
    EXPECT_EQ(countKeys(keys, true), 30);
    const float white = 620.0f / 42.0f;
    EXPECT_EQ(keyOf(keys, 24)->bounds, juce::Rectangle<float>(0.0f, 0.0f, white, 105.0f));
    EXPECT_EQ(keyOf(keys, 95)->bounds.getRight(), 620.0f);
    // C#1 straddles the border between C1 and D1.
    const auto& cSharp = keyOf(keys, 25)->bounds;
    EXPECT_FLOAT_EQ(cSharp.getCentreX(), white);
    EXPECT_FLOAT_EQ(cSharp.getWidth(), 0.62f * white);
    EXPECT_FLOAT_EQ(cSharp.getHeight(), 0.62f * 105.0f);
    EXPECT_EQ(cSharp.getY(), 0.0f);
    // F#1 straddles the border after F1, the fourth white key.
    EXPECT_FLOAT_EQ(keyOf(keys, 30)->bounds.getCentreX(), 4.0f * white);
}

TEST(VisualNotePicker, RangesAtTheEdges)
{
    // Beginning on a black note leaves that key out; a range of one white key fills the width.
    auto keys = Layout::layout(61, 4, 100.0f, 50.0f); // C#, D, D#, E
    EXPECT_EQ(keyOf(keys, 61), nullptr);
    EXPECT_NE(keyOf(keys, 63), nullptr);
    EXPECT_EQ(countKeys(keys, false), 2);
    EXPECT_TRUE(Layout::layout(60, 0, 100.0f, 50.0f).empty());
    keys = Layout::layout(60, 1, 100.0f, 50.0f);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].bounds.getWidth(), 100.0f);
    keys = Layout::layout(250, 6, 120.0f, 50.0f); // up to 255
    EXPECT_EQ(keys.size(), 5u); // 250 is A#: left out
}

TEST(VisualNotePicker, APointHitsTheBlackKeyOverTheWhiteOne)
{
    const auto keys = Layout::layout(24, 72, 620.0f, 105.0f);
    const float white = 620.0f / 42.0f;
    const struct
    {
        juce::Point<float> at;
        std::optional<int> note;
    } cases[] = {
        { { white * 0.2f, 100.0f }, 24 },       // bottom of C1
        { { white * 0.2f, 10.0f }, 24 },        // top of C1, left of the black key
        { { white * 0.95f, 10.0f }, 25 },       // the black key over the C1/D1 border
        { { white * 0.95f, 80.0f }, 24 },       // below the black key
        { { white * 1.05f, 80.0f }, 26 },       // D1 below the black key
        { { 619.0f, 50.0f }, 95 },              // the last white key
        { { 700.0f, 50.0f }, std::nullopt },    // outside
        { { 10.0f, 110.0f }, std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Layout::noteAt(keys, c.at), c.note) << c.at.x << "," << c.at.y;
}

TEST(VisualNotePicker, AClickReportsTheKeyOnceAndTheKeyboardKeepsNoState)
{
    std::vector<int> selected;
    VisualNotePickerKeyboard keyboard(60, juce::Colours::orange, [&](std::uint8_t note) { selected.push_back(note); },
                                      24, 72);
    keyboard.setSize(620, 105);
    auto mouse = juce::Desktop::getInstance().getMainMouseSource();
    const auto click = [&](juce::Point<float> at) {
        const auto time = juce::Time::getCurrentTime();
        const juce::MouseEvent down(mouse, at, {}, juce::MouseInputSource::defaultPressure, 0, 0, 0, 0, &keyboard,
                                    &keyboard, time, at, time, 1, false);
        keyboard.mouseDown(down);
        keyboard.mouseUp(down);
    };
    const float white = 620.0f / 42.0f;
    click({ white * 21.5f, 100.0f }); // the 22nd white key: C4 (the selected note) again
    click({ white * 0.95f, 10.0f });  // C#1
    EXPECT_EQ(selected, (std::vector<int> { 60, 25 }));
    EXPECT_EQ(keyboard.selectedNote, 60) << "the caller decides the selection";

    // A selected note outside the range marks no key: every key is drawn in its own colour.
    VisualNotePickerKeyboard outside(10, juce::Colours::orange, {}, 24, 72);
    outside.setSize(620, 105);
    const auto image = outside.createComponentSnapshot(outside.getLocalBounds());
    for (const auto& key : outside.keys())
    {
        const auto at = key.bounds.getCentre().toInt();
        EXPECT_NE(image.getPixelAt(at.x, key.isBlack ? 10 : 80).getRed(), juce::Colours::orange.getRed()) << key.note;
    }
}

} // namespace
} // namespace tavo
