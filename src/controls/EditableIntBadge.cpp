/*
 * Shows a bound integer as a cached picture and lays a text field over it while a number is typed.
 * A double click runs beginEditing(), which fills and shows the field; Return leads to commit()
 * and Escape to cancel(), and both hide it again. IntBadgeEntry decides whether the entry yields a
 * value to write. The editing flag steers the cycle: commit() and cancel() do nothing unless it is
 * set, and paint() leaves out the number while it is.
 */
#include "controls/EditableIntBadge.h"

#include "controls/TavoLookAndFeel.h"

#include <cmath>

namespace tavo {

namespace {

juce::Font badgeFont()
{
    return TavoLookAndFeel::font(8.5f, TavoLookAndFeel::Weight::bold);
}

} // namespace

EditableIntBadge::EditableIntBadge(Binding<std::int64_t> boundValue, IntBadgeEntry::Range badgeRange,
                                   std::function<std::string(std::int64_t)> displayText, float width,
                                   std::function<void()> changed)
    : value(std::move(boundValue)), range(badgeRange), display(std::move(displayText)), onChanged(std::move(changed))
{
    field.setFont(badgeFont());
    field.setJustification(juce::Justification::centred);
    field.setIndents(4, 0);
    field.setBorder({});
    field.setColour(juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    field.setColour(juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    field.setColour(juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    field.setColour(juce::TextEditor::textColourId, juce::Colours::white);
    field.setMultiLine(false);
    field.setSelectAllWhenFocused(true);
    field.onReturnKey = [this] { commit(); };
    field.onEscapeKey = [this] { cancel(); };
    addChildComponent(field);

    setWantsKeyboardFocus(true);
    // The callback just asks for a repaint; paint() then reads the value afresh through
    // displayedText().
    valueFollow = value.follow([this] { repaint(); });
    setSize(static_cast<int>(std::ceil(width)), height);
}

EditableIntBadge::~EditableIntBadge() = default;

float EditableIntBadge::widthToShow(const juce::String& text)
{
    constexpr float indents = 2 * 4.0f;
    // Counts the 4-point indent on both sides: text 21.3 wide gives 29.3, rounded up to 30 so that
    // no fraction is cut off.
    return std::ceil(badgeFont().getStringWidthFloat(text) + indents);
}

juce::String EditableIntBadge::displayedText() const
{
    return display ? juce::String(display(value.get())) : juce::String(value.get());
}

void EditableIntBadge::beginEditing()
{
    field.setText(IntBadgeEntry::draftFor(value.get()), juce::dontSendNotification);
    editing = true;
    field.setVisible(true);
    // JUCE expects a component to be showing when it takes the focus, so a badge that is not on
    // screen opens without it.
    if (isShowing())
        field.grabKeyboardFocus();
    field.selectAll();
    repaint();
}

void EditableIntBadge::commit()
{
    if (! editing)
        return;
    if (const auto written = IntBadgeEntry::commit(field.getText().toStdString(), value.get(), range))
    {
        value.set(*written);
        // isEditing() still returns true while onChanged runs, because the flag is cleared
        // afterwards.
        if (onChanged)
            onChanged();
    }
    editing = false;
    field.setVisible(false);
    repaint();
}

void EditableIntBadge::cancel()
{
    if (! editing)
        return;
    editing = false;
    field.setVisible(false);
    repaint();
}

void EditableIntBadge::paint(juce::Graphics& g)
{
    // The text stays empty during editing, so a change of the bound value then gives an equal Look
    // and needs no new face.
    const Look look { editing, editing ? juce::String() : displayedText() };
    face.draw(g, getLocalBounds(), look, [&look](juce::Graphics& pg, juce::Rectangle<int> area) { drawFace(pg, area, look); });
}

void EditableIntBadge::drawFace(juce::Graphics& g, juce::Rectangle<int> area, const Look& look)
{
    const auto bounds = area.toFloat();
    g.setColour(TavoLookAndFeel::grey(16));
    g.fillRoundedRectangle(bounds, 3.0f);
    g.setColour(TavoLookAndFeel::grey(look.editing ? 90 : 62));
    g.drawRoundedRectangle(bounds.reduced(0.5f), 3.0f, 1.0f);

    if (! look.editing)
    {
        g.setColour(juce::Colours::white);
        TavoLookAndFeel::drawFittedLine(g, look.text, badgeFont(), bounds.reduced(2.0f, 0.0f),
                                        juce::Justification::centred, 0.8f);
    }
}

void EditableIntBadge::resized()
{
    field.setBounds(getLocalBounds());
}

void EditableIntBadge::mouseDoubleClick(const juce::MouseEvent&)
{
    beginEditing();
}

bool EditableIntBadge::keyPressed(const juce::KeyPress& key)
{
    // Handles Escape when the key reaches the badge itself; returning false for other keys lets
    // them travel on to the parent.
    if (key == juce::KeyPress::escapeKey && editing)
    {
        cancel();
        return true;
    }
    return false;
}

} // namespace tavo
