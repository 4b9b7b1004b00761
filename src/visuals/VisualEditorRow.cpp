/*
 * Lays out and paints one row of the clip editor. The child controls call the Actions callbacks
 * and change no mapping; the new state comes back through show(), which sets the controls without
 * notifying, so an update from the editor does not trigger another edit. resized() places the
 * controls and leaves the rest of the second line in fileNameArea, where paint() draws the file
 * name itself.
 */
#include "visuals/VisualEditorRow.h"

#include "visuals/LocalizedString.h"
#include "controls/NoteName.h"
#include "controls/TavoIcons.h"
#include "controls/TavoLookAndFeel.h"

namespace tavo {

namespace {

const juce::Colour selectedBackground = TavoLookAndFeel::rgb(42, 46, 52);
const juce::Colour background = TavoLookAndFeel::grey(28);
const juce::Colour border = TavoLookAndFeel::grey(50);
constexpr float cornerRadius = 6.0f;
constexpr int padding = 10;
constexpr int spacing = 8;
constexpr int firstLineHeight = 30;
constexpr int secondLineHeight = 24;

} // namespace

// The note name on the channel's colour; opens the note picker.
class VisualEditorRow::NoteBadge final : public juce::Button
{
public:
    explicit NoteBadge(juce::Colour accent) : juce::Button("Note"), accent(accent) {}

    void paintButton(juce::Graphics& g, bool, bool) override
    {
        const auto area = getLocalBounds().toFloat();
        g.setColour(accent.withAlpha(0.75f));
        g.fillRoundedRectangle(area, 4.0f);
        g.setColour(juce::Colours::white);
        g.setFont(TavoLookAndFeel::font(13.0f, TavoLookAndFeel::Weight::black));
        g.drawText(getButtonText(), area, juce::Justification::centred, false);
    }

private:
    const juce::Colour accent;
};

// A red waste bin, borderless.
class VisualEditorRow::TrashButton final : public juce::Button
{
public:
    TrashButton() : juce::Button("Delete") {}

    void paintButton(juce::Graphics& g, bool highlighted, bool down) override
    {
        // A pressed button is usually under the mouse too, so down is tested before highlighted.
        const auto colour = juce::Colours::red.withAlpha(down ? 0.6f : highlighted ? 0.85f : 1.0f);
        TavoIcons::draw(g, TavoIcons::Icon::trash, getLocalBounds().toFloat(), 14.0f, colour);
    }
};

// badge and trash are references into their owners, so the class declares each owner before its
// reference. The two button types are defined only here, which is why the class holds them as
// plain juce::Button.
VisualEditorRow::VisualEditorRow(const Uuid& id, juce::Colour accentColour, Language language, Actions rowActions)
    : mappingId(id),
      accent(accentColour),
      actions(std::move(rowActions)),
      badgeOwner(std::make_unique<NoteBadge>(accentColour)),
      badge(*badgeOwner),
      trashOwner(std::make_unique<TrashButton>()),
      trash(*trashOwner),
      missingLabel(localizedString(TextKey::visualClipMissing, language))
{
    badge.onClick = [this] { actions.openNotePicker(); };
    addAndMakeVisible(badge);

    stepper.setSliderStyle(juce::Slider::IncDecButtons);
    stepper.setTextBoxStyle(juce::Slider::NoTextBox, true, 0, 0);
    stepper.setRange(0.0, 127.0, 1.0);
    // The slider holds a double; the range's step of 1 keeps it whole, so the cast loses nothing.
    stepper.onValueChange = [this] { actions.stepNote(static_cast<int>(stepper.getValue())); };
    addAndMakeVisible(stepper);

    hold.setButtonText(localizedString(TextKey::visualHoldMode, language));
    toggle.setButtonText(localizedString(TextKey::visualToggleMode, language));
    for (auto* segment : { &hold, &toggle })
    {
        // A click does not light the segment by itself; show() does, once the editor has taken the
        // new mode.
        segment->setClickingTogglesState(false);
        segment->setColour(juce::TextButton::buttonOnColourId, accentColour.withAlpha(0.8f));
        addAndMakeVisible(*segment);
    }
    hold.setConnectedEdges(juce::Button::ConnectedOnRight);
    toggle.setConnectedEdges(juce::Button::ConnectedOnLeft);
    hold.onClick = [this] { actions.setTriggerMode(VisualTriggerMode::hold); };
    toggle.onClick = [this] { actions.setTriggerMode(VisualTriggerMode::toggle); };

    trash.onClick = [this] {
        const auto remove = actions.remove; // a copy: removing deletes this row and its actions
        remove();
    };
    addAndMakeVisible(trash);

    choose.setButtonText(localizedString(TextKey::visualChooseVideo, language));
    choose.onClick = [this] { actions.chooseVideo(); };
    addAndMakeVisible(choose);

    // Stands until show() gets a mapping with a file.
    fileName = localizedString(TextKey::playbackNoFileSelected, language);
}

void VisualEditorRow::show(const VisualClipMapping& mapping, bool isSelected, bool isFileMissing)
{
    selected = isSelected;
    fileMissing = isFileMissing;
    badge.setButtonText(noteName(mapping.note));
    // With a notification this would call onValueChange and report the editor's own value back to
    // it as a step.
    stepper.setValue(mapping.note, juce::dontSendNotification);
    hold.setToggleState(mapping.triggerMode == VisualTriggerMode::hold, juce::dontSendNotification);
    toggle.setToggleState(mapping.triggerMode == VisualTriggerMode::toggle, juce::dontSendNotification);
    // Without a path the text set in the constructor stays. The path is read as UTF-8, and its
    // last part is shown.
    if (! mapping.filePath.empty())
        fileName = juce::File(juce::String::fromUTF8(mapping.filePath.c_str())).getFileName();
    repaint();
}

void VisualEditorRow::resized()
{
    // The row's height of 82 is used up exactly: 10 + 30 + 8 + 24 + 10.
    auto area = getLocalBounds().reduced(padding);
    auto first = area.removeFromTop(firstLineHeight);
    area.removeFromTop(spacing);
    auto second = area.removeFromTop(secondLineHeight);

    badge.setBounds(first.removeFromLeft(46));
    first.removeFromLeft(spacing);
    stepper.setBounds(first.removeFromLeft(84).withSizeKeepingCentre(84, 24));
    first.removeFromLeft(spacing);
    // The two halves of 95 touch, so the connected edges make them look like one control.
    auto picker = first.removeFromLeft(190).withSizeKeepingCentre(190, 24);
    hold.setBounds(picker.removeFromLeft(95));
    toggle.setBounds(picker);
    trash.setBounds(first.removeFromRight(24).withSizeKeepingCentre(24, 24));

    choose.setBounds(second.removeFromRight(110));
    second.removeFromRight(spacing);
    fileNameArea = second;
}

void VisualEditorRow::paint(juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat();
    g.setColour(selected ? selectedBackground : background);
    g.fillRoundedRectangle(area, cornerRadius);
    const float lineWidth = selected ? 1.5f : 1.0f;
    g.setColour(selected ? accent.withAlpha(0.9f) : border);
    // The outline is centred on its path, so the path moves in by half the line width (0.75 for
    // the selected row's 1.5) to keep the whole line inside the row.
    g.drawRoundedRectangle(area.reduced(lineWidth / 2.0f), cornerRadius, lineWidth);

    const juce::Font font = TavoLookAndFeel::font(11.0f, TavoLookAndFeel::Weight::semibold);
    auto nameArea = fileNameArea;
    if (fileMissing)
    {
        const auto missingFont = TavoLookAndFeel::font(10.0f, TavoLookAndFeel::Weight::bold);
        // The label takes its measured width plus 2, as rounding can cut up to half a pixel; the
        // name gets what is left.
        const auto labelArea = nameArea.removeFromRight(juce::roundToInt(missingFont.getStringWidthFloat(missingLabel)) + 2);
        nameArea.removeFromRight(spacing);
        g.setFont(missingFont);
        g.setColour(TavoLookAndFeel::rgb(255, 110, 110));
        g.drawText(missingLabel, labelArea, juce::Justification::centredRight, false);
    }
    g.setFont(font);
    g.setColour(juce::Colours::white);
    g.drawText(truncatedInTheMiddle(fileName, font, static_cast<float>(nameArea.getWidth())), nameArea,
               juce::Justification::centredLeft, false);
}

void VisualEditorRow::mouseUp(const juce::MouseEvent& event)
{
    // A press released outside the row selects nothing.
    if (getLocalBounds().contains(event.getPosition()))
        actions.select();
}

juce::String VisualEditorRow::truncatedInTheMiddle(const juce::String& text, const juce::Font& font, float width)
{
    if (font.getStringWidthFloat(text) <= width)
        return text;
    const juce::String ellipsis = juce::String::fromUTF8("\xe2\x80\xa6");
    // Drops one more character from the middle on each pass until the text fits, the head getting
    // the odd one: of "abcdefgh", keep 5 gives head 3 and tail 2, "abc…gh".
    int keep = text.length();
    while (keep > 0)
    {
        --keep;
        const int head = (keep + 1) / 2;
        const int tail = keep / 2;
        const auto candidate = text.substring(0, head) + ellipsis + text.substring(text.length() - tail);
        if (font.getStringWidthFloat(candidate) <= width)
            return candidate;
    }
    // Reached when the ellipsis alone is too wide, so the result can exceed the width.
    return ellipsis;
}

} // namespace tavo
