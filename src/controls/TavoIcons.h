#pragma once

#include "controls/TavoLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>
#include <string_view>

namespace tavo {

// Every symbol Tavo's views show, drawn as paths of our own: JUCE on Linux has no per-glyph font fallback,
// so "⏳", "⚠", "⋮" and the named symbol images would otherwise come out as empty boxes. Each icon is
// drawn into a square the size of the text it stands beside (its point size), with a line weight that
// follows the text weight.
// Thread: message thread only.
namespace TavoIcons {

enum class Icon
{
    minus,
    plus,
    checkmark,
    hourglass,          // "⏳"
    warning,            // "⚠"
    ellipsisVertical,   // "⋮"
    trash,
    pencil,
    lineThreeHorizontal, // "line.3.horizontal", the drag handle
    chevronUp,
    chevronDown,
    powerplug,
    waveform,
    rectangleOnRectangle,
    stopFill,
    playFill,
    scissors,
    docOnDoc,
    docOnClipboard,
    plusSquareOnSquare,
};

inline constexpr int iconCount = static_cast<int>(Icon::plusSquareOnSquare) + 1;

// The icon for a symbol name ("trash", "chevron.up", …) or a symbol character ("⏳", "⚠", "⋮").
std::optional<Icon> forSymbol(std::string_view nameOrCharacter);

// The symbol's name, as forSymbol takes it.
std::string_view name(Icon icon);

// The outline of the icon in a square of the given side at the origin, already stroked: fill it.
juce::Path path(Icon icon, float side, TavoLookAndFeel::Weight weight = TavoLookAndFeel::Weight::regular);

// Draws the icon centred in the area, in a square of `points` (the size of the text it replaces).
void draw(juce::Graphics& g, Icon icon, juce::Rectangle<float> area, float points, juce::Colour colour,
          TavoLookAndFeel::Weight weight = TavoLookAndFeel::Weight::regular);

// Draws one line of text in which symbol characters ("⏳  ...", "⚠  Error", "⋮") are drawn as icons of
// the font's size, placed by the justification in the area.
void drawText(juce::Graphics& g, const juce::String& text, const juce::Font& font, juce::Rectangle<float> area,
              juce::Colour colour, juce::Justification justification,
              TavoLookAndFeel::Weight weight = TavoLookAndFeel::Weight::regular);

// The width drawText takes for the text.
float textWidth(const juce::String& text, const juce::Font& font);

} // namespace TavoIcons
} // namespace tavo
