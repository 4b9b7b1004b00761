#pragma once

#include "controls/TavoTextEditor.h"
#include "model/Observable.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace tavo {

class ContentViewModel;

// The sidebar's performance-notes section: the title and a multi-line editor of the selected song's notes
// (monospaced, 18 points). Every edit stores the text and marks the setlist changed; text that is not valid UTF-8
// is stored with replacement characters, so any paste, however long, leaves the setlist savable. In live mode the
// notes stay readable and scrollable but cannot be edited.
// Thread: message thread only.
class PerformanceNotesSection final : public juce::Component
{
public:
    static constexpr int height = 250;

    explicit PerformanceNotesSection(ContentViewModel& model);

    juce::TextEditor& editor() { return notes; }
    juce::String title() const;

    void paint(juce::Graphics&) override;
    void paintOverChildren(juce::Graphics&) override;
    void resized() override;

private:
    void showNotes();
    void refreshEditable();

    ContentViewModel& model;
    TavoTextEditor notes;
    std::vector<Subscription> follows;
};

} // namespace tavo
