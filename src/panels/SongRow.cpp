/*
 * Shows one song as a drag handle and a name, and turns the mouse into song switches, renames, a
 * context menu and reorder drags. Selection, rename and drag state live in the model, shared by
 * all rows; the row keeps only its id, a copy of the name and place, and its pending click.
 * SongList calls update when the song or its place changes and refresh when shared state does, and
 * uses the result of refresh to decide on a new layout. Actions look the song up by id, because
 * places shift during a reorder.
 */
#include "panels/SongRow.h"

#include "app/ContentViewModel.h"
#include "controls/TavoIcons.h"
#include "controls/TavoTextEditor.h"
#include "engine/AudioEngine.h"
#include "model/AppState.h"
#include "panels/PanelStyle.h"

#include <algorithm>

namespace tavo {

namespace {

constexpr int horizontalPadding = 10;
constexpr int verticalPadding = 6;
constexpr int handleWidth = 12;
constexpr int spacing = 8;
constexpr float cornerRadius = 3.0f;
constexpr int dragThreshold = 5; // pixels the pointer moves before a press becomes a reorder drag

juce::Font nameFont()
{
    return TavoLookAndFeel::font(11.0f, TavoLookAndFeel::Weight::bold);
}

int fieldHeight()
{
    return PanelStyle::lineHeight(nameFont()) + 4;
}

juce::String textOf(const std::string& utf8)
{
    return juce::String::fromUTF8(utf8.data(), static_cast<int>(utf8.size()));
}

std::unique_ptr<juce::Drawable> menuIcon(TavoIcons::Icon icon, juce::Colour colour)
{
    auto drawable = std::make_unique<juce::DrawablePath>();
    drawable->setPath(TavoIcons::path(icon, 14.0f));
    drawable->setFill(colour);
    return drawable;
}

} // namespace

SongRow::SongRow(ContentViewModel& viewModel, const SongConfig& song, int position)
    : model(viewModel), id(song.id), songName(textOf(song.name)), place(position)
{
    follows.push_back(model.editingSongNameDraft.subscribe([this](const auto&) { followDraft(); }));
    follows.push_back(model.focusedSongEditorId.subscribe([this](const auto&) { focusFieldWhenAsked(); }));
    refresh();
}

SongRow::~SongRow() = default;

// The place matters as much as the name: isSelected compares it with the selected index, so a
// stale place would highlight the wrong row.
void SongRow::update(const SongConfig& song, int position)
{
    const auto newName = textOf(song.name);
    if (newName != songName || position != place)
    {
        songName = newName;
        place = position;
        repaint();
    }
}

bool SongRow::isSelected() const
{
    return model.appState.selectedSongIndex.get() == place;
}

bool SongRow::isEditing() const
{
    return model.editingSongId.get() == id;
}

bool SongRow::isDropTarget() const
{
    // A target id alone is not enough: the outline also needs a drag in progress.
    return model.dropTargetSongId.get() == id && model.draggedSongId.get().has_value();
}

int SongRow::preferredHeight() const
{
    const int content = isEditing() ? fieldHeight() : PanelStyle::lineHeight(nameFont());
    return content + 2 * verticalPadding;
}

juce::Colour SongRow::nameColour() const
{
    return isSelected() ? TavoLookAndFeel::secondary() : TavoLookAndFeel::grey(200);
}

// Brings the rename field into line with the model before measuring, and returns true when the
// height differs from the one recorded by the previous call.
bool SongRow::refresh()
{
    showRenameField(isEditing());
    if (field)
        field->setEnabled(! model.appState.isLiveModeEnabled.get());
    repaint();
    const int height = preferredHeight();
    return std::exchange(shownHeight, height) != height;
}

void SongRow::showRenameField(bool show)
{
    // refresh also runs for changes of selection and drag state. Returning here when nothing
    // changes keeps it from resetting the field's text and taking the focus again.
    if (show == isShowingField())
        return;
    if (show && ! field)
        makeRenameField();
    if (show)
        field->setText(textOf(model.editingSongNameDraft.get()), juce::dontSendNotification);
    // Hidden, never destroyed: the field's own Return and Escape callbacks end the rename.
    field->setVisible(show);
    // The row's own bounds may be unchanged, in which case JUCE would not call resized and the
    // field would stay unplaced.
    resized();
    focusFieldWhenAsked();
}

void SongRow::makeRenameField()
{
    field = std::make_unique<TavoTextEditor>("rename");
    field->setMultiLine(false);
    field->setReturnKeyStartsNewLine(false);
    field->setFont(nameFont());
    field->setIndents(6, 2);
    field->setTextToShowWhenEmpty(juce::String::fromUTF8("Nombre de canci\xc3\xb3n"), PanelStyle::standardGrey());
    field->setColour(juce::TextEditor::backgroundColourId, TavoLookAndFeel::grey(35));
    field->setColour(juce::TextEditor::textColourId, juce::Colours::white);
    field->setColour(juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    field->setColour(juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    field->onTextChange = [this] {
        // The field outlives the rename, and the draft is shared by all rows, so a row that is not
        // being edited must not write to it.
        if (isEditing())
            model.editingSongNameDraft = field->getText().toStdString();
    };
    field->onReturnKey = [this] {
        if (isEditing())
            model.commitSongRename();
    };
    // Escape abandons the draft; leaving the field keeps it open.
    field->onEscapeKey = [this] {
        if (isEditing())
            model.cancelSongRename();
    };
    addChildComponent(*field);
}

bool SongRow::isShowingField() const
{
    return field != nullptr && field->isVisible();
}

void SongRow::followDraft()
{
    if (! isShowingField())
        return;
    const auto draft = textOf(model.editingSongNameDraft.get());
    // Typing sends the text to the draft, which notifies this method in turn. The comparison stops
    // that echo from setting the text again and disturbing the caret.
    if (field->getText() != draft)
        field->setText(draft, juce::dontSendNotification);
}

void SongRow::focusFieldWhenAsked()
{
    // JUCE can focus only a component that is on screen, so a request for a row not yet showing is
    // passed over.
    if (! isShowingField() || model.focusedSongEditorId.get() != id || ! field->isShowing())
        return;
    // The name is selected, so what the player types replaces it.
    field->grabKeyboardFocus();
    field->selectAll();
}

// Returns a copy, or nothing once the song has left the setlist, so callers never act on a song
// that is gone.
std::optional<SongConfig> SongRow::currentSong() const
{
    for (const auto& song : model.appState.songs.get())
        if (song.id == id)
            return song;
    return std::nullopt;
}

juce::PopupMenu SongRow::contextMenu()
{
    const auto language = model.appState.language.get();
    const bool editable = ! model.appState.isLiveModeEnabled.get();
    juce::PopupMenu menu;

    juce::PopupMenu::Item rename(PanelStyle::text(TextKey::renameSong, language));
    rename.setEnabled(editable);
    rename.setImage(menuIcon(TavoIcons::Icon::pencil, TavoLookAndFeel::grey(230)));
    // The row may be gone by the time the menu answers.
    rename.setAction([self = juce::Component::SafePointer<SongRow>(this)] {
        if (self == nullptr)
            return;
        if (const auto song = self->currentSong())
            self->model.beginRenamingSong(*song);
    });
    menu.addItem(std::move(rename));
    menu.addSeparator();

    juce::PopupMenu::Item remove(PanelStyle::text(TextKey::deleteSong, language));
    remove.setEnabled(editable);
    remove.setColour(PanelStyle::standardRed()); // the destructive entry
    remove.setImage(menuIcon(TavoIcons::Icon::trash, PanelStyle::standardRed()));
    remove.setAction([self = juce::Component::SafePointer<SongRow>(this)] {
        // The id is copied because deleting the song can destroy this row, and its id with it,
        // before deleteSong returns.
        if (self != nullptr)
            self->model.deleteSong(Uuid(self->id)); // the row goes with its song
    });
    menu.addItem(std::move(remove));
    return menu;
}

// --- Drawing ---

void SongRow::paint(juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    if (isSelected())
    {
        g.setColour(TavoLookAndFeel::secondary().withAlpha(0.15f));
        g.fillRoundedRectangle(bounds, cornerRadius);
    }
    auto content = getLocalBounds().reduced(horizontalPadding, verticalPadding);
    const auto handle = content.removeFromLeft(handleWidth).toFloat();
    TavoIcons::draw(g, TavoIcons::Icon::lineThreeHorizontal, handle, 9.0f, TavoLookAndFeel::grey(110),
                    TavoLookAndFeel::Weight::semibold);
    if (! isShowingField())
    {
        content.removeFromLeft(spacing);
        g.setFont(nameFont());
        g.setColour(nameColour());
        g.drawText(songName, content.toFloat(), juce::Justification::centredLeft, true);
    }
}

// Drawn over the children so that the rename field cannot cover the outline.
void SongRow::paintOverChildren(juce::Graphics& g)
{
    if (! isDropTarget())
        return;
    g.setColour(TavoLookAndFeel::accent().withAlpha(0.8f));
    g.drawRoundedRectangle(getLocalBounds().toFloat().reduced(0.5f), cornerRadius, 1.0f);
}

void SongRow::resized()
{
    if (! isShowingField())
        return;
    auto content = getLocalBounds().reduced(horizontalPadding, verticalPadding);
    // This matches the name's left edge in paint: 10 of padding, 12 of handle and 8 of spacing put
    // both at x 30.
    content.removeFromLeft(handleWidth + spacing);
    field->setBounds(content.withSizeKeepingCentre(content.getWidth(), fieldHeight()));
}

// --- Clicks ---

void SongRow::mouseDown(const juce::MouseEvent& e)
{
    dragging = false;
    // The menu opens inside the window rather than in a window of its own: a click in a menu window takes the
    // keyboard focus to it, and when the main window gets it back after the menu has closed, JUCE gives it to the
    // component that had it before, taking it from the rename field the menu's Rename Song has just focused.
    if (e.mods.isPopupMenu())
        contextMenu().showMenuAsync(juce::PopupMenu::Options()
                                        .withTargetComponent(this)
                                        .withParentComponent(getTopLevelComponent())
                                        .withMousePosition());
}

void SongRow::mouseUp(const juce::MouseEvent& e)
{
    // The exchange clears the flag for the next press as well as reading it, and a release that
    // ends a drag never counts as a click.
    const bool wasDrag = std::exchange(dragging, false) || e.mouseWasDraggedSinceMouseDown();
    if (e.mods.isPopupMenu() || wasDrag)
        return;
    if (e.getNumberOfClicks() == 1)
        click(); // the second click of a double click is handled as the double click
}

void SongRow::mouseDoubleClick(const juce::MouseEvent& e)
{
    if (! e.mods.isPopupMenu())
        doubleClick();
}

// A click on another song switches at once. On the selected song the switch waits for the
// double-click time, since a second click would mean a rename instead.
void SongRow::click()
{
    if (isEditing())
        model.commitSongRename();
    if (isSelected())
    {
        // JUCE gives the timeout in milliseconds and the scheduler is given seconds, so 400
        // becomes 0.4.
        const double wait = juce::MouseEvent::getDoubleClickTimeout() / 1000.0;
        switchPending = true;
        pendingSwitch = model.audioEngine.mainScheduler().after(MainScheduler::Duration(wait), [this] { switchToSong(); });
    }
    else
    {
        cancelPendingSwitch();
        switchToSong();
    }
}

void SongRow::doubleClick()
{
    // switchPending tells the two cases apart. On an unselected song the first click has already
    // switched and left nothing pending; on the selected song the switch is still waiting, so it
    // is cancelled and the rename begins.
    if (! switchPending)
        return; // the first click switched to this song: a double click does nothing more
    cancelPendingSwitch();
    if (const auto song = currentSong())
        model.beginRenamingSong(*song);
}

void SongRow::cancelPendingSwitch()
{
    switchPending = false;
    pendingSwitch.cancel();
}

// Searches by id instead of using place, so a delayed switch finds the song where it is now. If
// the song has gone, nothing is selected.
void SongRow::switchToSong()
{
    switchPending = false;
    const auto& songs = model.appState.songs.get();
    for (std::size_t i = 0; i < songs.size(); ++i)
        if (songs[i].id == id)
            return model.selectSong(static_cast<int>(i));
}

// --- Reorder drag ---

void SongRow::mouseDrag(const juce::MouseEvent& e)
{
    // A movement of 4 pixels is still a click and one of 5 starts the drag. The dragging flag
    // keeps later movements of the same press from starting it again.
    if (dragging || e.mods.isPopupMenu() || e.getDistanceFromDragStart() < dragThreshold)
        return;
    beginDrag();
}

void SongRow::beginDrag()
{
    dragging = true;
    // A click on the selected song may still be waiting to switch when a second press turns into a
    // drag; cancelling keeps it from firing midway.
    cancelPendingSwitch();
    // The id is armed before the drag starts, because isInterested accepts only a description that
    // matches it.
    model.draggedSongId = id;
    // The nearest parent container is used, which is the sidebar. The empty image lets JUCE make a
    // snapshot of the row, and the false keeps the drag image within the container.
    if (auto* container = juce::DragAndDropContainer::findParentDragContainerFor(this))
        container->startDragging(juce::String(id.toString()), this, juce::ScaledImage(), false);
}

// Built afresh for each drag event. Entering a row reorders the list during the drag, so ids kept
// from an earlier event could give the wrong offsets.
SongReorderDropDelegate SongRow::dropDelegate() const
{
    std::vector<Uuid> ids;
    for (const auto& song : model.appState.songs.get())
        ids.push_back(song.id);
    return { id, std::move(ids), Binding<std::optional<Uuid>>::to(model.draggedSongId),
             Binding<std::optional<Uuid>>::to(model.dropTargetSongId),
             [this](const std::set<int>& source, int destination) { model.moveSongs(source, destination); } };
}

bool SongRow::isInterestedInDragSource(const SourceDetails& details)
{
    // A drag whose source component no longer exists is refused before its description is read.
    return details.sourceComponent != nullptr && dropDelegate().isInterested(details.description.toString().toStdString());
}

void SongRow::itemDragEnter(const SourceDetails&)
{
    dropDelegate().dropEntered();
}

void SongRow::itemDragExit(const SourceDetails&)
{
    dropDelegate().dropExited();
}

void SongRow::itemDropped(const SourceDetails&)
{
    // The list already has its new order from the entry, so the drop only clears the two ids.
    dropDelegate().performDrop();
}

} // namespace tavo
