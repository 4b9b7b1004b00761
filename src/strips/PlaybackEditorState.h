#pragma once

#include "model/MainScheduler.h"
#include "model/Observable.h"
#include "model/TextKey.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavo {

class AudioPreviewPlayer;

// What the playback editor edits, without drawing: the chosen audio file, its duration and waveform, the played
// range (entry and exit), loop and stop mode, the inline error, and the preview with its playhead. It writes
// nothing outside itself: Apply hands the settings back to the strip that presented the editor.
// Every range change keeps the entry within 0 … duration − 0.05 s and the exit within min(0.05 s, duration) …
// duration; when the two meet or cross, the marker that was not moved gives way by 0.05 s. (A file cut short
// opens on its stored range, which may lie beyond the audio it holds, until a marker is moved.)
// The preview plays through a player made by the factory, which repeats the range itself when it loops; the
// playhead follows the scheduler's clock, 0.03 s a step, and the preview stops when this object goes.
// Thread: message thread only.
class PlaybackEditorState
{
public:
    static constexpr double minimumRangeLength = 0.05;
    static constexpr double previewTickSeconds = 0.03;
    static constexpr int waveformBins = 180;

    struct Settings
    {
        std::string filePath; // empty: no file
        bool loop = false;
        double startTime = 0.0;
        double endTime = 0.0;
        std::string stopMode = "toggle";
        friend bool operator==(const Settings&, const Settings&) = default;
    };

    // Makes a preview player for a file, or nullptr with the error set.
    using PlayerFactory = std::function<std::unique_ptr<AudioPreviewPlayer>(const std::string& path, std::string& error)>;

    // Starts from the channel's settings (negative or not-a-number times read as 0); reads nothing yet.
    PlaybackEditorState(Settings initial, MainScheduler& scheduler, PlayerFactory makePlayer);
    ~PlaybackEditorState();
    PlaybackEditorState(const PlaybackEditorState&) = delete;
    PlaybackEditorState& operator=(const PlaybackEditorState&) = delete;

    Signal<> changed;
    Observable<std::string> filePath;
    Observable<double> duration { 0.0 };
    Observable<double> startTime { 0.0 };
    Observable<double> endTime { 0.0 };
    Observable<bool> loop { false };
    Observable<std::string> stopMode;
    Observable<std::vector<float>> waveformPeaks;
    Observable<std::optional<TextKey>> errorMessage;
    Observable<bool> isPreviewing { false };
    Observable<double> playheadTime { 0.0 };

    const Settings& initialSettings() const { return initial; }
    AudioPreviewPlayer* previewPlayer() const { return player.get(); }

    // Reads the file's duration and waveform, and fits the range to it; on failure shows the read error, or that
    // the file is missing, and leaves the range as it was. A file that holds less audio than its header claims
    // shows what it holds and says so; its range is fitted to the header's length, so the part stays as stored.
    void loadFile();
    // A file picked in the open panel: its range starts over from the channel's.
    void chooseFile(const std::string& path);
    void normalizeRange(bool startMoved);
    // After a marker was dragged: normalises and stops a running preview.
    void rangeChanged(bool startMoved);

    bool canPreview() const;
    bool canApply() const;
    void togglePreview();
    void startPreview();
    void previewTick();
    void stopPreview();

    // Stops the preview and gives the settings to apply; none without a file.
    std::optional<Settings> apply();

    // "m:ss.ss": whole minutes, then the seconds with two decimals (negative and not-a-number read as 0).
    static std::string formatTime(double seconds);
    // Up to 180 peak values (0…1, the largest absolute sample of every channel in a bin); empty when the file
    // cannot be read. Fewer than 180 frames give one value per frame; frames after the last whole bin are not read.
    static std::vector<float> computeWaveformPeaks(const std::string& path);

private:
    // normalizeRange against the given length.
    void fitRange(bool startMoved, double length);

    const Settings initial;
    MainScheduler& scheduler;
    PlayerFactory makePlayer;
    std::unique_ptr<AudioPreviewPlayer> player;
    MainScheduler::Handle previewTimer;
    double previewStartedAt = 0.0;
    Subscription loopFollow;
};

} // namespace tavo
