/*
 * Keeps an editable list of clip mappings, with the selected row and the row whose note picker is
 * open held as ids, so they stay valid when the list moves in memory. Edits look the row up by id
 * and leave the rows alone when it is gone. The pointer from selectedMapping() points into the
 * list and holds only until rows are added or removed.
 */
#include "visuals/VisualEditorState.h"

#include <algorithm>

namespace tavo {

VisualEditorState::VisualEditorState(std::vector<VisualClipMapping> channelMappings) : rows(std::move(channelMappings))
{
    if (! rows.empty())
        selected = rows.front().id;
}

VisualClipMapping* VisualEditorState::find(const Uuid& id)
{
    const auto found = std::find_if(rows.begin(), rows.end(), [&id](const auto& row) { return row.id == id; });
    return found == rows.end() ? nullptr : &*found;
}

const VisualClipMapping* VisualEditorState::selectedMapping() const
{
    if (selected.has_value())
        for (const auto& row : rows)
            if (row.id == *selected)
                return &row;
    // An id that matches no row falls back to the first row, so null means an empty list.
    return rows.empty() ? nullptr : &rows.front();
}

std::optional<std::string> VisualEditorState::selectedVideoPath() const
{
    const auto* mapping = selectedMapping();
    if (mapping == nullptr || mapping->filePath.empty())
        return std::nullopt;
    return mapping->filePath;
}

void VisualEditorState::addClip()
{
    rows.emplace_back(60, std::string(), VisualTriggerMode::hold);
    selected = rows.back().id;
}

void VisualEditorState::select(const Uuid& id)
{
    selected = id;
}

void VisualEditorState::openNotePicker(const Uuid& id)
{
    selected = id;
    notePicker = id;
}

void VisualEditorState::dismissNotePicker(const Uuid& id)
{
    // Another row's picker stays open: with B's open, a late call for A changes nothing.
    if (notePicker == id)
        notePicker.reset();
}

void VisualEditorState::pickNote(const Uuid& id, std::uint8_t note)
{
    if (auto* row = find(id))
        row->note = note;
    selected = id;
    notePicker.reset();
}

void VisualEditorState::stepNote(const Uuid& id, int value)
{
    // Clamped as an int first: 128 becomes 127 and -1 becomes 0, where a direct cast would turn -1
    // into 255.
    if (auto* row = find(id))
        row->note = static_cast<std::uint8_t>(std::clamp(value, 0, 127));
}

void VisualEditorState::setTriggerMode(const Uuid& id, VisualTriggerMode mode)
{
    if (auto* row = find(id))
        row->triggerMode = mode;
}

void VisualEditorState::chooseVideo(const Uuid& id, const std::optional<std::string>& path)
{
    if (! path.has_value())
        return;
    if (auto* row = find(id))
    {
        row->filePath = *path;
        selected = id;
    }
}

void VisualEditorState::deleteMapping(const Uuid& id)
{
    // id is read again after the erase, so it must not refer to the id inside a row of this list.
    std::erase_if(rows, [&id](const auto& row) { return row.id == id; });
    if (rows.empty())
        selected.reset();
    else
        selected = rows.front().id;
    dismissNotePicker(id);
}

std::vector<VisualClipMapping> VisualEditorState::applied() const
{
    std::vector<VisualClipMapping> result;
    std::copy_if(rows.begin(), rows.end(), std::back_inserter(result),
                 [](const auto& row) { return ! row.filePath.empty(); });
    return result;
}

} // namespace tavo
