/*
 * Draws a small framed check button and flips a bound bool on each click. The binding is the one
 * source of the state: clicked() writes it, the subscription asks for a repaint, and paintButton()
 * reads it back. State and accent together form the Look under which the finished face is kept as
 * a picture.
 */
#include "controls/CobaltSendToggle.h"

#include "controls/TavoIcons.h"
#include "controls/TavoLookAndFeel.h"

namespace tavo {

CobaltSendToggle::CobaltSendToggle(juce::String caption, Binding<bool> isOn, juce::Colour accentColour,
                                   std::function<void()> changed)
    : juce::Button(caption), label(std::move(caption)), value(std::move(isOn)), accent(accentColour),
      onChanged(std::move(changed))
{
    // Follows the member, since the parameter has been moved from.
    valueFollow = value.follow([this] { repaint(); });
    setSize(width, height);
}

void CobaltSendToggle::setAccent(juce::Colour colour)
{
    if (accent != colour)
    {
        accent = colour;
        repaint();
    }
}

void CobaltSendToggle::clicked()
{
    // The value is written before the callback runs, so onChanged already sees the new state. The
    // toggle state of juce::Button itself is not used.
    value.set(! value.get());
    if (onChanged)
        onChanged();
}

void CobaltSendToggle::paintButton(juce::Graphics& g, bool, bool)
{
    // Whatever drawFace() reads must be part of Look, or an outdated picture could be shown. Hover
    // and press are left out, so they do not alter the face.
    const Look look { value.get(), accent };
    face.draw(g, getLocalBounds(), look, [this, look](juce::Graphics& pg, juce::Rectangle<int> area) { drawFace(pg, area, look.on); });
}

void CobaltSendToggle::drawFace(juce::Graphics& g, juce::Rectangle<int> area, bool on) const
{
    // The cell keeps its fixed size and is centred when the component is larger.
    const auto cell = juce::Rectangle<float>(static_cast<float>(width), static_cast<float>(height))
                          .withCentre(area.toFloat().getCentre());

    g.setColour(TavoLookAndFeel::grey(26));
    g.fillRoundedRectangle(cell, 4.0f);
    g.setColour(on ? accent.withAlpha(0.45f) : TavoLookAndFeel::grey(62));
    g.drawRoundedRectangle(cell.reduced(0.5f), 4.0f, 1.0f);

    // Caption (about 10 high) and box (13) stacked with 3 between, centred in the cell.
    constexpr float captionHeight = 10.0f;
    constexpr float box = 13.0f;
    // The stack is 10 + 3 + 13 = 26 high, so in the 32-point cell it starts 3 below the top edge,
    // and the box ends 3 above the bottom.
    const float top = cell.getCentreY() - (captionHeight + 3.0f + box) / 2.0f;
    const juce::Rectangle<float> captionArea { cell.getX() + 1.0f, top, cell.getWidth() - 2.0f, captionHeight };
    g.setColour(on ? juce::Colours::white : TavoLookAndFeel::grey(165));
    TavoLookAndFeel::drawFittedLine(g, label, TavoLookAndFeel::font(8.0f, TavoLookAndFeel::Weight::bold), captionArea,
                                    juce::Justification::centred, 0.8f);

    const auto boxArea = juce::Rectangle<float>(box, box).withCentre({ cell.getCentreX(), top + captionHeight + 3.0f + box / 2.0f });
    g.setColour(on ? accent.withAlpha(0.18f) : TavoLookAndFeel::grey(18));
    g.fillRoundedRectangle(boxArea, 2.0f);
    g.setColour(on ? accent.withAlpha(0.9f) : TavoLookAndFeel::grey(82));
    g.drawRoundedRectangle(boxArea.reduced(0.5f), 2.0f, 1.0f);
    if (on)
        TavoIcons::draw(g, TavoIcons::Icon::checkmark, boxArea, 7.0f, accent, TavoLookAndFeel::Weight::bold);
}

} // namespace tavo
