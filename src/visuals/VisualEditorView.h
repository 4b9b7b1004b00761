#pragma once

#include "model/Language.h"
#include "model/TextKey.h"
#include "model/VisualClipMapping.h"
#include "visuals/TavoVisualBackgroundVideoView.h"
#include "visuals/TavoVisualClipPlayer.h"
#include "visuals/VisualEditorRow.h"
#include "visuals/VisualEditorState.h"
#include "visuals/VisualNotePickerKeyboard.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavo {

// The sheet in which the user maps notes to video clips for one visual channel: the list of mappings (note,
// file, trigger mode) beside a looping, muted preview of the selected clip. It edits a private copy; Apply
// hands the mappings that have a file back through onApply (the host loads them and closes the sheet),
// Cancel calls onCancel. The sheet changes nothing outside itself. A chosen file that cannot be played is not
// taken (the sheet says so); a row whose file is missing says so.
// Thread: message thread.
class VisualEditorView : public juce::Component
{
public:
    static constexpr int sheetWidth = 820;

    VisualEditorView(std::string channelName, juce::Colour accent, Language language,
                     std::vector<VisualClipMapping> mappings, std::function<void()> onCancel,
                     std::function<void(std::vector<VisualClipMapping>)> onApply,
                     TavoVisualClipPlayer::Context previewContext);
    ~VisualEditorView() override;

    const std::string channelName;
    const juce::Colour accent;
    const Language language;
    const std::function<void()> onCancel;
    const std::function<void(std::vector<VisualClipMapping>)> onApply;

    // The open panel for a video file (the platform's modal panel unless replaced; tests script it).
    std::function<std::optional<std::string>()> chooseVideoFile;

    const VisualEditorState& state() const { return editor; }
    juce::Button& addClipButton() { return addClip; }
    juce::Button& cancelButton() { return cancel; }
    juce::Button& applyButton() { return apply; }
    int rowCount() const { return static_cast<int>(rows.size()); }
    VisualEditorRow& row(int index) { return *rows[static_cast<std::size_t>(index)]; }
    // The note popover's keyboard while the popover is open.
    VisualNotePickerKeyboard* notePicker() const;
    TavoVisualBackgroundVideoView* preview() const { return previewVideo.get(); }
    // The inline error (a chosen file that cannot be played), empty when there is none.
    juce::String errorText() const;
    bool showsEmptyState() const { return editor.mappings().empty(); }

    // Escape is Cancel; Return is Apply.
    bool keyPressed(const juce::KeyPress& key) override;
    void paint(juce::Graphics& g) override;
    void paintOverChildren(juce::Graphics& g) override;
    void resized() override;

private:
    class NotePopover;

    VisualEditorRow::Actions actionsFor(const Uuid& id);
    void changed();
    void syncRows();
    void syncPreview();
    void openNotePicker(const Uuid& id);
    void closeNotePicker();
    juce::Rectangle<int> bodyArea() const;
    juce::Rectangle<int> previewBoxArea() const;

    VisualEditorState editor;
    std::optional<TextKey> error;
    const TavoVisualClipPlayer::Context previewContext;
    juce::TextButton addClip;
    juce::TextButton cancel;
    juce::TextButton apply;
    juce::Viewport listViewport;
    std::unique_ptr<juce::Component> listContent;
    std::vector<std::unique_ptr<VisualEditorRow>> rows;
    std::unique_ptr<TavoVisualBackgroundVideoView> previewVideo;
    juce::Component::SafePointer<juce::CallOutBox> popover;
    juce::Component::SafePointer<VisualNotePickerKeyboard> popoverKeyboard;
};

} // namespace tavo
