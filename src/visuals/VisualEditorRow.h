#pragma once

#include "model/Language.h"
#include "model/VisualClipMapping.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tavo {

// One mapping in the clip editor's list: the note badge (opens the note picker), a stepper for the note, the
// trigger-mode picker and the delete button on the first line; the file's name (and whether the file is missing)
// and Choose Video on the second.
// A tap anywhere no control takes selects the row. It edits nothing itself: every control reports to the
// editor, which updates its working copy and then the row (show()).
// Thread: message thread.
class VisualEditorRow : public juce::Component
{
public:
    static constexpr int height = 82;

    struct Actions
    {
        std::function<void()> select;
        std::function<void()> openNotePicker;
        std::function<void(int)> stepNote;
        std::function<void(VisualTriggerMode)> setTriggerMode;
        std::function<void()> remove;
        std::function<void()> chooseVideo;
    };

    VisualEditorRow(const Uuid& mappingId, juce::Colour accent, Language language, Actions actions);

    const Uuid mappingId;

    // Shows the mapping as it is now; fileMissing: no file is at its path any more (the row says so).
    void show(const VisualClipMapping& mapping, bool selected, bool fileMissing);

    juce::Button& noteBadge() { return badge; }
    juce::Slider& noteStepper() { return stepper; }
    juce::Button& holdButton() { return hold; }
    juce::Button& toggleButton() { return toggle; }
    juce::Button& deleteButton() { return trash; }
    juce::Button& chooseVideoButton() { return choose; }
    const juce::String& fileNameText() const { return fileName; }
    // "File missing" in the row's language while the mapping's file is missing, else empty.
    juce::String missingText() const { return fileMissing ? missingLabel : juce::String(); }
    bool isSelected() const { return selected; }

    void paint(juce::Graphics& g) override;
    void resized() override;
    void mouseUp(const juce::MouseEvent& event) override;

    // The text fitted into the width with "…" in the middle when it is too long.
    static juce::String truncatedInTheMiddle(const juce::String& text, const juce::Font& font, float width);

private:
    class NoteBadge;
    class TrashButton;

    const juce::Colour accent;
    const Actions actions;
    std::unique_ptr<juce::Button> badgeOwner;
    juce::Button& badge;
    juce::Slider stepper;
    juce::TextButton hold;
    juce::TextButton toggle;
    std::unique_ptr<juce::Button> trashOwner;
    juce::Button& trash;
    juce::TextButton choose;
    juce::String fileName;
    const juce::String missingLabel;
    juce::Rectangle<int> fileNameArea;
    bool selected = false;
    bool fileMissing = false;
};

} // namespace tavo
