#pragma once

#include "model/MainScheduler.h"
#include "model/Observable.h"
#include "model/SongConfig.h"
#include "panels/SongReorderDropDelegate.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>
#include <vector>

namespace tavo {

class ContentViewModel;

// One row of the song list: the drag handle and the song's name, or the rename field while the song is being
// renamed. A row is the song's for as long as the song is in the list: a reorder moves the row, it is not
// rebuilt, so a drag that started on it carries on.
//
// Clicks, as a player needs them on stage: a click on another song switches to it at once; the second click of
// a double click is then ignored, so a nervous double click never runs a switch and opens a rename. A click on
// the song already selected runs its switch again only once the double-click time has passed without a second
// click; a double click there opens the rename field instead (the context menu opens it too). A click on a row
// whose rename is open commits the rename first.
//
// Right click: the context menu (Rename Song, Delete Song; both disabled in live mode). Dragging the row
// reorders the setlist through its drop delegate; rows take only drags of their own list's songs.
// Thread: message thread only.
class SongRow final : public juce::Component, public juce::DragAndDropTarget
{
public:
    SongRow(ContentViewModel& model, const SongConfig& song, int position);
    ~SongRow() override;

    // The row's song as it now stands in the list, and its position there.
    void update(const SongConfig& song, int position);
    // Reads selection, rename, drop target and live mode again; true when the row's height changed.
    bool refresh();

    const Uuid& songId() const { return id; }
    int position() const { return place; }
    const juce::String& name() const { return songName; }
    bool isSelected() const;
    bool isEditing() const;
    bool isDropTarget() const;
    int preferredHeight() const;
    // The rename field while it is shown, else none.
    juce::TextEditor* renameField() const { return isShowingField() ? field.get() : nullptr; }
    juce::PopupMenu contextMenu();
    juce::Colour nameColour() const;

    void paint(juce::Graphics&) override;
    void paintOverChildren(juce::Graphics&) override;
    void resized() override;
    void mouseDown(const juce::MouseEvent&) override;
    void mouseDrag(const juce::MouseEvent&) override;
    void mouseUp(const juce::MouseEvent&) override;
    void mouseDoubleClick(const juce::MouseEvent&) override;

    bool isInterestedInDragSource(const SourceDetails&) override;
    void itemDragEnter(const SourceDetails&) override;
    void itemDragExit(const SourceDetails&) override;
    void itemDropped(const SourceDetails&) override;

private:
    void click();
    void doubleClick();
    void switchToSong();
    void cancelPendingSwitch();
    void beginDrag();
    void showRenameField(bool show);
    void makeRenameField();
    bool isShowingField() const;
    void followDraft();
    void focusFieldWhenAsked();
    SongReorderDropDelegate dropDelegate() const;
    std::optional<SongConfig> currentSong() const;

    ContentViewModel& model;
    const Uuid id;
    juce::String songName;
    int place;
    std::unique_ptr<juce::TextEditor> field;
    MainScheduler::Handle pendingSwitch; // a click on the selected song, waiting out the double-click time
    bool switchPending = false;
    bool dragging = false;
    int shownHeight = 0;
    std::vector<Subscription> follows;
};

} // namespace tavo
