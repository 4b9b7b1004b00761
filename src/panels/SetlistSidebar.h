#pragma once

#include "model/Language.h"
#include "model/Observable.h"
#include "panels/AddSongRow.h"
#include "panels/PerformanceNotesSection.h"
#include "panels/SongList.h"
#include "panels/SongSwitchIndicator.h"
#include "panels/TempoSection.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <filesystem>
#include <optional>
#include <vector>

namespace tavo {

class ContentViewModel;

// The left column of the main window, 240 points wide on grey 20: the setlist title with the file name and the
// unsaved-changes mark, the song-switch indicator, the add-song row, the scrolling song list, the tempo section
// and the performance notes. It keeps no state of its own: it draws the application state and the main view's
// fields and acts through the main view's operations.
// Song drags stay inside the sidebar, which is their drag container: when a drag ends, dropped on a row,
// released anywhere else or cancelled, both song drag ids are cleared, so nothing stays armed for a later drag.
// Thread: message thread only.
class SetlistSidebar final : public juce::Component, public juce::DragAndDropContainer
{
public:
    static constexpr int width = 240;

    explicit SetlistSidebar(ContentViewModel& model);
    ~SetlistSidebar() override;

    // "SETLIST (Untitled.tavo)", "SETLIST (Gig.tavo *)": the title in the language.
    static juce::String title(Language language, const std::optional<std::filesystem::path>& file, bool dirty);
    juce::String title() const;

    SongSwitchIndicator& switchIndicator() { return indicator; }
    AddSongRow& addSongRow() { return addRow; }
    SongList& songList() { return songs; }
    juce::Viewport& songListViewport() { return songScroller; }
    TempoSection& tempoSection() { return tempo; }
    PerformanceNotesSection& notesSection() { return notes; }

    void paint(juce::Graphics&) override;
    void resized() override;

private:
    void dragOperationEnded(const juce::DragAndDropTarget::SourceDetails&) override;
    juce::Rectangle<int> headerArea() const;
    int headerHeight() const;
    void layOutSongList();

    ContentViewModel& model;
    SongSwitchIndicator indicator;
    AddSongRow addRow;
    SongList songs;
    juce::Viewport songScroller;
    TempoSection tempo;
    PerformanceNotesSection notes;
    juce::Rectangle<int> firstDivider, secondDivider;
    std::vector<Subscription> follows;
};

} // namespace tavo
