/*
 * Turns a channel's state into a text with three colours and paints it through a cached picture.
 * setFace stores the face, paintButton combines it with the pointer and enabled states into a
 * Look, and drawFace draws from that Look alone.
 */
#include "strips/InstrumentButton.h"

#include "controls/TavoIcons.h"
#include "controls/TavoLookAndFeel.h"
#include "strips/StripLayout.h"
#include "engine/AudioChannel.h"
#include "strips/StripText.h"

namespace tavo {

InstrumentButton::Face InstrumentButton::faceFor(const std::string& status, bool isInstrumentLoaded,
                                                 const std::string& pluginName, Language language)
{
    using L = TavoLookAndFeel;
    // The status is tested before the loaded flag, so a channel that is loading or has failed
    // shows that even when isInstrumentLoaded is true.
    if (status == AudioChannel::statusLoading)
        return { juce::String::fromUTF8("\u23f3  ..."), L::rgb(48, 48, 26), L::rgb(100, 100, 50), L::rgb(210, 210, 120) };
    if (status == AudioChannel::statusLoadFailed)
        return { juce::String::fromUTF8("\u26a0  Error"), L::rgb(56, 28, 28), L::rgb(120, 40, 40), L::rgb(255, 110, 110) };
    if (isInstrumentLoaded)
        return { juce::String::fromUTF8(pluginName.c_str()), L::rgb(30, 54, 30), L::rgb(48, 100, 48), L::rgb(145, 230, 145) };
    return { stripText(TextKey::plugin, language), L::rgb(36, 36, 48),
             L::rgb(58, 58, 78), L::rgb(140, 140, 180) };
}

InstrumentButton::InstrumentButton() : juce::Button("instrument") {}

void InstrumentButton::setFace(Face newFace)
{
    // An unchanged face costs no tooltip update and no repaint, so callers may set it repeatedly.
    if (current == newFace)
        return;
    current = std::move(newFace);
    setTooltip(current.text);
    repaint();
}

void InstrumentButton::paintButton(juce::Graphics& g, bool highlighted, bool down)
{
    // A disabled button does not take the highlight, so hovering over it leaves the Look
    // unchanged.
    const Look look { current, highlighted && isEnabled(), down, isEnabled() };
    // Whatever drawFace depends on must be part of Look: the picture is redrawn when the Look
    // changes, and anything else would show stale.
    picture.draw(g, getLocalBounds(), look, [&look](juce::Graphics& pg, juce::Rectangle<int> area) { drawFace(pg, area, look); });
}

void InstrumentButton::drawFace(juce::Graphics& g, juce::Rectangle<int> area, const Look& look)
{
    const auto bounds = area.toFloat();
    StripLayout::fillFramed(g, bounds, 3.0f, StripLayout::buttonFill(look.face.fill, look.highlighted, look.down),
                            look.face.outline);

    const auto font = TavoLookAndFeel::font(8.5f, TavoLookAndFeel::Weight::bold);
    const auto textArea = bounds.reduced(4.0f, 0.0f);
    const auto colour = look.face.textColour.withMultipliedAlpha(look.enabled ? 1.0f : 0.6f);
    // The first character alone decides whether the text goes through the icon drawing, whichever
    // state it came from.
    if (TavoIcons::forSymbol(look.face.text.substring(0, 1).toStdString()))
    {
        TavoIcons::drawText(g, look.face.text, font, textArea, colour, juce::Justification::centred,
                            TavoLookAndFeel::Weight::bold);
        return;
    }
    g.setColour(colour);
    g.setFont(font);
    g.drawText(look.face.text, textArea, juce::Justification::centred, true);
}

} // namespace tavo
