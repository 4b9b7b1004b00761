#pragma once

#include "controls/TavoLookAndFeel.h"
#include "model/Language.h"
#include "model/TextKey.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tavo {

// What the sidebar and the work area share of Tavo's look: the table texts, the standard colours of a dark
// interface, the section titles and the dividers.
// Thread: message thread only.
namespace PanelStyle {

// The table text of the key in the language.
juce::String text(TextKey key, Language language);

// The platform's standard grey, yellow, green and red of a dark interface.
juce::Colour standardGrey();
juce::Colour standardYellow();
juce::Colour standardGreen();
juce::Colour standardRed();

// A section title: bold, in the accent colour.
juce::Font titleFont(float points);
void drawTitle(juce::Graphics& g, const juce::String& title, juce::Rectangle<float> area, float points);

// The height of one line of text in the font, rounded up.
int lineHeight(const juce::Font& font);
// The width of the text in the font, rounded up.
int textWidth(const juce::Font& font, const juce::String& text);

// A one-point divider line on grey 40, across the area's width (horizontal) or height (vertical).
void drawDivider(juce::Graphics& g, juce::Rectangle<int> area);

} // namespace PanelStyle
} // namespace tavo
