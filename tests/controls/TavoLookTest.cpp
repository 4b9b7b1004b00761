/*
 * Checks the fonts, the colours and the symbol icons that the views draw with. The font test asks
 * for the typeface that was really resolved, so a silent substitute is noticed; the icon test runs
 * a list of symbol names through lookup and path building and compares the distinct icons found
 * with the total count.
 */
#include "controls/TavoIcons.h"
#include "controls/TavoLookAndFeel.h"

#include <gtest/gtest.h>

#include <set>

namespace tavo {
namespace {

using Weight = TavoLookAndFeel::Weight;

TEST(TavoLook, EachWeightIsItsOwnInterFace)
{
    if (! TavoLookAndFeel::hasInterTypeface())
        GTEST_SKIP() << "Inter is not installed (scripts/install-deps.sh installs fonts-inter)";
    struct Case
    {
        Weight weight;
        const char* style;
    };
    const Case cases[] = {
        { Weight::regular, "Regular" }, { Weight::medium, "Medium" }, { Weight::semibold, "Semi Bold" },
        { Weight::bold, "Bold" },       { Weight::black, "Black" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.style);
        const auto font = TavoLookAndFeel::font(10.0f, c.weight);
        EXPECT_EQ(font.getTypefacePtr()->getName(), "Inter");
        EXPECT_EQ(font.getTypefacePtr()->getStyle(), c.style);
        // JUCE's plain font height is not the point size, so the height is compared in points.
        EXPECT_NEAR(font.getHeightInPoints(), 10.0f, 0.01f);
    }
    EXPECT_EQ(TavoLookAndFeel::monoFont(9.0f).getTypefacePtr()->getName(), "DejaVu Sans Mono");
    // Standard widgets take Inter too.
    TavoLookAndFeel look;
    // This font names no family, so the choice is left to the look and feel.
    EXPECT_EQ(look.getTypefaceForFont(juce::Font(12.0f))->getName(), "Inter");
}

TEST(TavoLook, Colours)
{
    EXPECT_EQ(TavoLookAndFeel::accent(), juce::Colour(255, 85, 0));
    EXPECT_EQ(TavoLookAndFeel::secondary(), juce::Colour(0, 194, 194));
    EXPECT_EQ(TavoLookAndFeel::grey(40), juce::Colour(40, 40, 40));
    // NaN becomes 0, and 0.5 × 255 = 127.5 rounds up to 128.
    EXPECT_EQ(TavoLookAndFeel::fromFloats(1.0f, 0.5f, std::nanf("")), juce::Colour(255, 128, 0));
    // Components outside 0 to 1 are clamped: 2 gives 255 and -1 gives 0.
    EXPECT_EQ(TavoLookAndFeel::fromFloats(2.0f, -1.0f, 0.0f), juce::Colour(255, 0, 0));
}

// Every symbol the views name has an icon of its own here.
TEST(TavoIcons, EverySymbolTheViewsNameHasAnIcon)
{
    const char* symbols[] = {
        "minus", "plus", "checkmark", "trash", "pencil", "line.3.horizontal", "chevron.up", "chevron.down", "powerplug",
        "waveform", "rectangle.on.rectangle", "stop.fill", "play.fill", "scissors", "doc.on.doc", "doc.on.clipboard",
        "plus.square.on.square", "\xe2\x8f\xb3", "\xe2\x9a\xa0", "\xe2\x8b\xae",
    };
    std::set<int> icons;
    for (const auto* symbol : symbols)
    {
        SCOPED_TRACE(symbol);
        const auto icon = TavoIcons::forSymbol(symbol);
        ASSERT_TRUE(icon.has_value());
        icons.insert(static_cast<int>(*icon));
        EXPECT_FALSE(TavoIcons::path(*icon, 12.0f).isEmpty());
        EXPECT_LE(TavoIcons::path(*icon, 12.0f).getBounds().getRight(), 12.5f);
    }
    // The set drops duplicates, so this holds only if the listed symbols reach as many different
    // icons as iconCount states; a new icon needs its symbol in the list.
    EXPECT_EQ(icons.size(), static_cast<std::size_t>(TavoIcons::iconCount));
    EXPECT_FALSE(TavoIcons::forSymbol("no.such.symbol").has_value());

    // A line with a symbol character is an icon the size of the text plus the rest of the text.
    const auto font = TavoLookAndFeel::font(10.0f, Weight::bold);
    EXPECT_NEAR(TavoIcons::textWidth(juce::String::fromUTF8("\xe2\x9a\xa0  Error"), font),
                font.getHeightInPoints() + font.getStringWidthFloat("  Error"), 0.01f);
}

} // namespace
} // namespace tavo
