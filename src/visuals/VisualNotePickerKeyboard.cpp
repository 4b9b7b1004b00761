/*
 * Draws a strip of piano keys and turns a press and release on one key into a single callback.
 * resized computes the key rectangles, and painting and hit testing both read that list, so the
 * clickable areas match the drawn ones. A click spans two events: mouseDown remembers the note
 * under the pointer, and mouseUp compares it with the note under the release. The selected note is
 * fixed at construction, so reporting a note does not move the highlight.
 */
#include "visuals/VisualNotePickerKeyboard.h"

#include "controls/NoteName.h"
#include "controls/TavoLookAndFeel.h"

namespace tavo {

namespace {
const juce::Colour whiteKeyColour = TavoLookAndFeel::grey(30);
const juce::Colour whiteKeyBorder = TavoLookAndFeel::grey(70);
const juce::Colour blackKeyBorder = TavoLookAndFeel::grey(130);
const juce::Colour labelColour = juce::Colours::grey;
constexpr float borderWidth = 0.5f;
constexpr float labelSize = 8.0f;
constexpr float labelBottomGap = 5.0f;
} // namespace

VisualNotePickerKeyboard::VisualNotePickerKeyboard(std::uint8_t selected, juce::Colour accentColour,
                                                   std::function<void(std::uint8_t)> select, std::uint8_t start,
                                                   std::uint8_t count)
    : selectedNote(selected), accent(accentColour), onSelect(std::move(select)), startNote(start), keyCount(count)
{
}

void VisualNotePickerKeyboard::resized()
{
    keyLayout = VisualNotePickerLayout::layout(startNote, keyCount, static_cast<float>(getWidth()),
                                               static_cast<float>(getHeight()));
    repaint();
}

void VisualNotePickerKeyboard::paint(juce::Graphics& g)
{
    const juce::Font label = TavoLookAndFeel::font(labelSize, TavoLookAndFeel::Weight::semibold);
    // White keys get a pass of their own, so that no white fill can cover part of a black key that
    // overlaps it.
    for (const auto& key : keyLayout)
    {
        const bool selected = key.note == selectedNote;
        if (! key.isBlack)
        {
            g.setColour(selected ? accent : whiteKeyColour);
            g.fillRect(key.bounds);
            g.setColour(whiteKeyBorder);
            g.drawRect(key.bounds, borderWidth);
            // Only notes divisible by 12 carry a name, so 60 is labelled and 61 to 71 are not.
            if (key.note % 12 == 0)
            {
                g.setColour(selected ? juce::Colours::black : labelColour);
                g.setFont(label);
                const auto area = key.bounds.withTrimmedBottom(labelBottomGap);
                g.drawText(noteName(key.note), area, juce::Justification::centredBottom, false);
            }
        }
    }
    for (const auto& key : keyLayout)
    {
        if (! key.isBlack)
            continue;
        g.setColour(key.note == selectedNote ? accent : juce::Colours::black);
        g.fillRect(key.bounds);
        g.setColour(blackKeyBorder);
        g.drawRect(key.bounds, borderWidth);
    }
}

void VisualNotePickerKeyboard::mouseDown(const juce::MouseEvent& event)
{
    pressedNote = VisualNotePickerLayout::noteAt(keyLayout, event.position);
}

void VisualNotePickerKeyboard::mouseUp(const juce::MouseEvent& event)
{
    const auto released = VisualNotePickerLayout::noteAt(keyLayout, event.position);
    // Taking the pressed note out clears it on every release, whether or not it matched. The
    // has_value test below matters because two empty optionals compare equal, as when both press
    // and release miss the keys.
    const auto pressed = std::exchange(pressedNote, std::nullopt);
    if (released.has_value() && released == pressed && onSelect)
        onSelect(static_cast<std::uint8_t>(*released));
}

} // namespace tavo
