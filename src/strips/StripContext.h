#pragma once

#include "controls/Binding.h"
#include "model/Language.h"
#include "model/MidiControlTarget.h"
#include "model/VisualClipMapping.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavo {

class AppState;
class AudioEngine;
class SummitMeterClock;

// What a clip editor sheet is built from: the channel's name, colour, language and clip mappings, and the
// editor's two ways out.
struct VisualEditorRequest
{
    std::string channelName;
    juce::Colour accent;
    Language language = Language::english;
    std::vector<VisualClipMapping> mappings;
    std::function<void()> onCancel;
    std::function<void(std::vector<VisualClipMapping>)> onApply;
};

// What every strip (channel and master) takes from the window that shows it: the application state, the engine,
// the meters' clock, the MIDI Learn target and its selection, the open panel for audio files and the maker of
// the clip editor. All of it outlives the strips.
struct StripContext
{
    AppState& appState;
    AudioEngine& audioEngine;
    SummitMeterClock& meterClock;
    // The pending learn target, read and followed.
    Binding<std::optional<MidiControlTarget>> pendingMidiLearnTarget;
    // Makes the target the pending one (in learn mode; the owner checks).
    std::function<void(const MidiControlTarget&)> onMidiLearnTargetSelected;
    // The open panel for one audio file of the types Tavo reads (AudioFileTypes); none when cancelled.
    std::function<std::optional<std::string>()> chooseAudioFile;
    // Makes the clip editor for a visual strip's sheet; empty while there is none.
    std::function<std::unique_ptr<juce::Component>(VisualEditorRequest)> makeVisualEditor;
};

} // namespace tavo
