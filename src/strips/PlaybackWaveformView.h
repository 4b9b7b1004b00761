#pragma once

#include "model/Observable.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace tavo {

class PlaybackEditorState;

// The waveform strip of the playback editor: the file's peaks as bars, a beat grid from the entry at the song
// tempo (every fourth line thick), the chosen range shaded, the preview playhead, and the entry and exit markers.
// One drag anywhere moves the marker nearer to where it began (a tie takes the entry); a dragged exit snaps to
// whole beats after the entry. It writes only the two times and reports each step; the editor normalises.
// Thread: message thread only.
class PlaybackWaveformView final : public juce::Component
{
public:
    PlaybackWaveformView(PlaybackEditorState& state, std::uint32_t tempoBpm, juce::Colour accent,
                         juce::String entryLabel, juce::String exitLabel);

    // Called after every drag step: true when the entry moved.
    std::function<void(bool startMoved)> onRangeChanged;

    std::optional<bool> activeDragIsStart() const { return dragIsStart; }
    const std::vector<double>& gridTimes() const { return grid; }
    // x of a time in the current layout.
    float xForTime(double time) const;

    void paint(juce::Graphics&) override;
    void mouseDown(const juce::MouseEvent&) override;
    void mouseDrag(const juce::MouseEvent&) override;
    void mouseUp(const juce::MouseEvent&) override;

private:
    void dragStep(float x, float startX);
    void drawMarker(juce::Graphics& g, const juce::String& label, float x, float chipX) const;
    static float chipWidth(const juce::String& label);
    static juce::Font labelFont();
    double axis() const;

    PlaybackEditorState& state;
    const std::uint32_t tempoBpm;
    const juce::Colour accent;
    const juce::String entryLabel, exitLabel;
    std::optional<bool> dragIsStart;
    std::vector<double> grid; // made when the state changes, so painting allocates nothing
    Subscription stateFollow;
};

} // namespace tavo
