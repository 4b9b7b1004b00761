#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tavo {

// The frame the transpose and split-range controls share: a dark rounded panel with 6 points of padding,
// a header row 18 high (caption left, badges right) above a value track 14 high, with its groove and
// round thumbs. Pure drawing and layout helpers.
// Thread: message thread only.
namespace CompactPanel {

inline constexpr float padding = 6.0f;
inline constexpr float headerHeight = 18.0f;
inline constexpr float spacing = 4.0f;
inline constexpr float trackHeight = 14.0f;
inline constexpr float thumbDiameter = 10.0f;

juce::Rectangle<float> headerArea(juce::Rectangle<float> bounds);
juce::Rectangle<float> trackArea(juce::Rectangle<float> bounds);
// A badge slot of the given width at the right end of the header, `fromRight` points further left.
juce::Rectangle<float> badgeSlot(juce::Rectangle<float> bounds, float width, float fromRight = 0.0f);

juce::Font captionFont();
void drawBackground(juce::Graphics& g, juce::Rectangle<float> bounds);
void drawCaption(juce::Graphics& g, juce::Rectangle<float> bounds, const juce::String& caption);
void drawGroove(juce::Graphics& g, juce::Rectangle<float> track);
void drawThumb(juce::Graphics& g, juce::Point<float> centre);

} // namespace CompactPanel
} // namespace tavo
