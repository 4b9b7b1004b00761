#pragma once

#include "model/Language.h"
#include "strips/PlaybackEditorState.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tavo {

class PlaybackWaveformView;

// The playback editor sheet, 680 × 430: the header with the channel's name, the tempo and the loop switch, the
// stop behaviour, the file with its open panel, the waveform with the range markers and beat grid, the entry and
// exit times, the inline error, and PLAY/STOP, Cancel and Apply. It edits a PlaybackEditorState and writes
// nothing outside it: Apply and Cancel go to the strip that presented it. The file is read when the editor is
// first shown; a running preview stops when the editor is hidden or goes.
// Thread: message thread only.
class PlaybackEditorView final : public juce::Component
{
public:
    static constexpr int sheetWidth = 680;
    static constexpr int sheetHeight = 430;

    struct Callbacks
    {
        std::function<void()> onCancel;
        std::function<void(const PlaybackEditorState::Settings&)> onApply;
        // The open panel for one audio file; none when cancelled.
        std::function<std::optional<std::string>()> chooseFile;
    };

    PlaybackEditorView(std::string channelName, juce::Colour accent, Language language, std::uint32_t tempoBpm,
                       PlaybackEditorState::Settings initial, MainScheduler& scheduler,
                       PlaybackEditorState::PlayerFactory makePlayer, Callbacks callbacks);
    ~PlaybackEditorView() override;

    PlaybackEditorState& state() { return editor; }
    PlaybackWaveformView& waveform() { return *wave; }
    juce::Button& loopSwitch() { return *loop; }
    juce::Button& stopOnKeyOption() { return *stopOnKey; }
    juce::Button& playToExitOption() { return *playToExit; }
    juce::Button& selectFileButton() { return *selectFile; }
    juce::Button& playStopButton() { return *playStop; }
    juce::Button& cancelButton() { return *cancel; }
    juce::Button& applyButton() { return *apply; }
    juce::String fileNameText() const;
    juce::String errorText() const;
    juce::String tempoText() const;

    // The editor's actions, as its buttons run them.
    void chooseFile();
    void applyEditor();

    // Escape is Cancel; Return is Apply while Apply is enabled.
    bool keyPressed(const juce::KeyPress&) override;
    void paint(juce::Graphics&) override;
    void paintOverChildren(juce::Graphics&) override;
    void resized() override;
    void visibilityChanged() override;
    void parentHierarchyChanged() override;

private:
    void refresh();
    juce::String text(TextKey key) const;

    const std::string channelName;
    const juce::Colour accent;
    const Language language;
    const std::uint32_t tempoBpm;
    Callbacks callbacks;
    PlaybackEditorState editor;
    std::unique_ptr<PlaybackWaveformView> wave;
    std::unique_ptr<juce::Button> loop, stopOnKey, playToExit, selectFile, playStop, cancel, apply;
    bool loaded = false;
    Subscription stateFollow;
};

} // namespace tavo
