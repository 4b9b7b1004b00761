/*
 * Lays out and draws a one-row stepper whose geometry comes from the measured width of its two
 * texts. preferredWidth(), valueBounds() and resized() walk the same row from left to right, so a
 * change of spacing has to be made in each of them. Presses go straight to the two callbacks and
 * leave the shown text alone; it changes only through setTitle() and setValueText(). Those
 * re-place the buttons within the current bounds, and the owner applies preferredWidth() when the
 * component itself should grow or shrink.
 */
#include "controls/CobaltNudgeControl.h"

#include "controls/TavoLookAndFeel.h"

#include <cmath>

namespace tavo {

namespace {

constexpr float padding = 4.0f;
constexpr float spacing = 4.0f;
constexpr float buttonSide = 17.0f;
constexpr float valuePadding = 6.0f;

juce::Font titleFont()
{
    return TavoLookAndFeel::font(8.5f, TavoLookAndFeel::Weight::semibold);
}

juce::Font valueFont()
{
    return TavoLookAndFeel::font(8.5f, TavoLookAndFeel::Weight::bold);
}

TavoIconButton::Style buttonStyle()
{
    return { 7.5f, TavoLookAndFeel::Weight::bold, juce::Colours::white, TavoLookAndFeel::grey(62), 3.0f };
}

// Rounds up, so a text never gets less than its measured width: 12.3 becomes 13.
float textWidth(const juce::Font& font, const juce::String& text)
{
    return std::ceil(font.getStringWidthFloat(text));
}

} // namespace

CobaltNudgeControl::CobaltNudgeControl(juce::String titleText, juce::String valueText,
                                       std::function<void()> onDecrement, std::function<void()> onIncrement)
    : title(std::move(titleText)), value(std::move(valueText)),
      minus("minus", TavoIcons::Icon::minus, buttonStyle()), plus("plus", TavoIcons::Icon::plus, buttonStyle())
{
    minus.onClick = std::move(onDecrement);
    plus.onClick = std::move(onIncrement);
    addAndMakeVisible(minus);
    addAndMakeVisible(plus);
    // The first sizing makes JUCE call resized(), which measures both texts, so they must be set
    // by now.
    setSize(preferredWidth(), height);
}

void CobaltNudgeControl::setTitle(const juce::String& text)
{
    if (title != text)
    {
        title = text;
        // Called directly because the component's bounds stay the same here, and JUCE calls
        // resized() only on a change of size.
        resized();
        repaint();
    }
}

void CobaltNudgeControl::setValueText(const juce::String& text)
{
    if (value != text)
    {
        value = text;
        resized();
        repaint();
    }
}

int CobaltNudgeControl::preferredWidth() const
{
    // With a title 15 wide and a value 8 wide: 4 + 15 + 4 + 17 + 4 + (12 + 8) + 4 + 17 + 4 = 89.
    const float width = padding + textWidth(titleFont(), title) + spacing + buttonSide + spacing
                        + (valuePadding * 2 + textWidth(valueFont(), value)) + spacing + buttonSide + padding;
    return static_cast<int>(std::ceil(width));
}

juce::Rectangle<float> CobaltNudgeControl::valueBounds() const
{
    const float x = padding + textWidth(titleFont(), title) + spacing + buttonSide + spacing;
    const float width = valuePadding * 2 + textWidth(valueFont(), value);
    return { x, (static_cast<float>(getHeight()) - buttonSide) / 2.0f, width, buttonSide };
}

void CobaltNudgeControl::resized()
{
    const auto valueArea = valueBounds();
    const float top = valueArea.getY();
    // Both buttons are placed from the value's box. In the 89-point example the box starts at 44,
    // so minus sits at 23 and plus at 68.
    minus.setBounds(juce::Rectangle<float>(valueArea.getX() - spacing - buttonSide, top, buttonSide, buttonSide).toNearestInt());
    plus.setBounds(juce::Rectangle<float>(valueArea.getRight() + spacing, top, buttonSide, buttonSide).toNearestInt());
}

void CobaltNudgeControl::paint(juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    g.setColour(TavoLookAndFeel::grey(24));
    g.fillRoundedRectangle(bounds, 4.0f);
    g.setColour(TavoLookAndFeel::grey(52));
    // A stroke is centred on its path, so the half-point inset keeps the whole line inside the
    // component.
    g.drawRoundedRectangle(bounds.reduced(0.5f), 4.0f, 1.0f);

    g.setFont(titleFont());
    g.setColour(TavoLookAndFeel::grey(156));
    g.drawText(title, bounds.withX(padding).withWidth(textWidth(titleFont(), title) + 1.0f), juce::Justification::centredLeft, false);

    const auto valueArea = valueBounds();
    g.setColour(TavoLookAndFeel::grey(28));
    g.fillRoundedRectangle(valueArea, 3.0f);
    g.setFont(valueFont());
    g.setColour(juce::Colours::white);
    g.drawText(value, valueArea, juce::Justification::centred, false);
}

} // namespace tavo
