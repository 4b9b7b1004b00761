#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tavo {

// A text field that takes in only valid UTF-8. A paste from another application can bring bytes that are no
// UTF-8 at all (JUCE hands the clipboard's bytes on as they come), and JUCE reads a string of such bytes past its
// end as it lays the text out. What is inserted is cleaned first: every byte that starts no valid sequence
// becomes U+FFFD. Everything else is JUCE's TextEditor.
// Thread: message thread.
class TavoTextEditor : public juce::TextEditor
{
public:
    using juce::TextEditor::TextEditor;

    void insertTextAtCaret(const juce::String& text) override;
};

} // namespace tavo
