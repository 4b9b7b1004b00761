#pragma once

#include "visuals/VisualNotePickerLayout.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>

namespace tavo {

// A small clickable piano keyboard for choosing a clip's note: it shows a range of notes, marks the selected
// note in the accent colour and reports the key that is clicked. It plays nothing and keeps no state: the
// caller decides what the selected note becomes.
// Thread: message thread.
class VisualNotePickerKeyboard : public juce::Component
{
public:
    VisualNotePickerKeyboard(std::uint8_t selectedNote, juce::Colour accent, std::function<void(std::uint8_t)> onSelect,
                             std::uint8_t startNote, std::uint8_t keyCount);

    const std::uint8_t selectedNote;
    const juce::Colour accent;
    const std::function<void(std::uint8_t)> onSelect;
    const std::uint8_t startNote;
    const std::uint8_t keyCount;

    const std::vector<VisualNotePickerLayout::Key>& keys() const { return keyLayout; }

    void paint(juce::Graphics& g) override;
    void resized() override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;

private:
    std::vector<VisualNotePickerLayout::Key> keyLayout;
    std::optional<int> pressedNote;
};

} // namespace tavo
