#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace tavo {

// A sheet: an editor shown in the middle of the main window over a darkened backdrop, modal while it is open
// (the rest of the window takes no clicks or keys). It holds any component; the editor's own Apply and Cancel
// decide when it closes, through the owner that presented it. Closing hides it at once and deletes it on a
// later turn of the message loop, so an editor may close its sheet from inside its own button's click.
// As in a dialog, the keyboard stays with the sheet when a button in it is clicked (also once a window the button
// opened has closed), and the keys that reach the sheet go to its editor (whose Escape and Return are its Cancel
// and Apply); a text field keeps its own keys.
// Thread: message thread only.
class StripSheet final : public juce::Component
{
public:
    // Presents the content over the window that holds the anchor (its content component when it is a window with
    // one, else its top-level component).
    static std::unique_ptr<StripSheet> present(juce::Component& anchor, std::unique_ptr<juce::Component> content);
    // Hides the sheet now and deletes it later; nothing for none.
    static void close(std::unique_ptr<StripSheet> sheet);

    ~StripSheet() override;

    juce::Component& content() const { return *editor; }

    void paint(juce::Graphics&) override;
    void resized() override;
    void parentSizeChanged() override;
    void mouseDown(const juce::MouseEvent&) override {}
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent&) override;
    void focusOfChildComponentChanged(FocusChangeType cause) override;
    bool keyPressed(const juce::KeyPress&) override;

private:
    explicit StripSheet(std::unique_ptr<juce::Component> content);

    std::unique_ptr<juce::Component> editor;
};

} // namespace tavo
