#pragma once

#include "model/Uuid.h"
#include "model/VisualClipMapping.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tavo {

// The clip editor's working copy of a visual channel's mappings and what the user does to it. Nothing here
// reaches the channel: Apply hands back applied(), Cancel drops the copy.
// Thread: message thread (a plain value).
class VisualEditorState
{
public:
    explicit VisualEditorState(std::vector<VisualClipMapping> channelMappings);

    const std::vector<VisualClipMapping>& mappings() const { return rows; }
    const std::optional<Uuid>& selectedMappingId() const { return selected; }
    const std::optional<Uuid>& notePickerMappingId() const { return notePicker; }

    // The selected row, else the first; none for an empty list.
    const VisualClipMapping* selectedMapping() const;
    // The selected mapping's file when it has one.
    std::optional<std::string> selectedVideoPath() const;

    // Appends note 60, no file, hold, and selects it.
    void addClip();
    void select(const Uuid& id);
    void openNotePicker(const Uuid& id);
    // Ends the note popover when it is still the row's.
    void dismissNotePicker(const Uuid& id);
    // A key of the note picker: the row's note, the row selected, the popover closed.
    void pickNote(const Uuid& id, std::uint8_t note);
    // The stepper: the value clamped to 0…127.
    void stepNote(const Uuid& id, int value);
    void setTriggerMode(const Uuid& id, VisualTriggerMode mode);
    // A chosen file (none: the panel was cancelled, nothing changes); the row is selected.
    void chooseVideo(const Uuid& id, const std::optional<std::string>& path);
    // Removes the row; the first remaining row becomes the selection.
    void deleteMapping(const Uuid& id);

    // What Apply hands back: the rows that have a file, in order, unchanged.
    std::vector<VisualClipMapping> applied() const;

private:
    VisualClipMapping* find(const Uuid& id);

    std::vector<VisualClipMapping> rows;
    std::optional<Uuid> selected;
    std::optional<Uuid> notePicker;
};

} // namespace tavo
