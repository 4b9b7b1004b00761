/*
 * Paints a two-state button from a cached picture. The setters ask for a repaint only when the
 * caption or the flag really changes. paintButton then gathers all that varies into a Look, which
 * the cache compares with the one it holds before it calls drawFace again.
 */
#include "strips/StripFlagButton.h"

#include "controls/TavoLookAndFeel.h"
#include "strips/StripLayout.h"

namespace tavo {

StripFlagButton::Colours StripFlagButton::muteColours()
{
    // In the order of Colours: text on, text off, background on, background off. The two off greys
    // equal those of soloColours.
    return { juce::Colours::white, TavoLookAndFeel::grey(220), TavoLookAndFeel::standardRed(), TavoLookAndFeel::grey(45) };
}

StripFlagButton::Colours StripFlagButton::soloColours()
{
    return { juce::Colours::black, TavoLookAndFeel::grey(220), TavoLookAndFeel::standardYellow(), TavoLookAndFeel::grey(45) };
}

StripFlagButton::StripFlagButton(const juce::String& name, Colours colours) : juce::Button(name), colours(colours) {}

void StripFlagButton::setCaption(const juce::String& text)
{
    if (caption != text)
    {
        caption = text;
        repaint();
    }
}

void StripFlagButton::setOn(bool isOn)
{
    if (on != isOn)
    {
        on = isOn;
        repaint();
    }
}

void StripFlagButton::paintButton(juce::Graphics& g, bool highlighted, bool down)
{
    const Look look { on, highlighted, down, caption };
    // The lambda holds look by reference, so it may run only during this call.
    picture.draw(g, getLocalBounds(), look, [this, &look](juce::Graphics& pg, juce::Rectangle<int> area) { drawFace(pg, area, look); });
}

void StripFlagButton::drawFace(juce::Graphics& g, juce::Rectangle<int> area, const Look& look) const
{
    const auto bounds = area.toFloat();
    const bool on = look.on;
    // A pressed button is usually hovered too; buttonFill tests down first, so the stronger
    // brightening wins.
    g.setColour(StripLayout::buttonFill(on ? colours.backgroundOn : colours.backgroundOff, look.highlighted, look.down));
    g.fillRoundedRectangle(bounds, 2.0f);
    g.setColour(on ? colours.textOn : colours.textOff);
    g.setFont(TavoLookAndFeel::font(8.0f, TavoLookAndFeel::Weight::bold));
    g.drawText(caption, bounds, juce::Justification::centred, false);
}

} // namespace tavo
