#pragma once

#include "engine/graph/EngineNode.h"
#include "engine/graph/MeterPeaks.h"
#include "engine/graph/MixParameter.h"
#include "engine/playback/PlaybackRunMirror.h" // playback runs
#include "model/AudioPluginSlot.h"
#include "model/ChannelSource.h"
#include "model/Observable.h"
#include "model/Uuid.h"
#include "model/VisualClipMapping.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tavo {

class AudioEngine;

// The live, observable state of one channel strip, or of the master strip ("MASTER"): the mix, the source and
// its settings, the effect slots, the displayed and raw meter peaks, and the strip's nodes in the engine graph.
// Every published field publishes only when its value changes, and also fires the object-wide `changed` signal.
// Assigning volume, gain, mute or solo applies the mix levels of the owning engine; assigning reverb sets the
// strip reverb's wet/dry mix; both on every assignment, also of an unchanged value. With the engine gone the
// values are still stored and published.
// A channel never detaches its nodes when destroyed: removing a strip from the graph is the engine's job.
// Thread: main, except the raw meter peaks (see meterPeaks()).
class AudioChannel
{
public:
    static constexpr const char* statusNoPlugin = "No plugin";
    static constexpr const char* statusLoading = "Loading...";
    static constexpr const char* statusRunning = "RUNNING";
    static constexpr const char* statusLoadFailed = "Load failed";
    static constexpr const char* statusCrashed = "CRASHED";

    AudioChannel(std::string name, std::weak_ptr<AudioEngine> engine);
    AudioChannel(const AudioChannel&) = delete;
    AudioChannel& operator=(const AudioChannel&) = delete;

    static std::shared_ptr<AudioChannel> create(std::string name, std::weak_ptr<AudioEngine> engine)
    {
        return std::make_shared<AudioChannel>(std::move(name), std::move(engine));
    }

    // Fires after any published field changes.
    Signal<> changed;

    const Uuid id;
    Observable<std::string> name;
    MixParameter<float> volume { 0.8f };
    MixParameter<float> gain { 0.5f };
    MixParameter<float> reverb { 0.0f };
    MixParameter<bool> mute { false };
    MixParameter<bool> solo { false };
    Observable<std::string> pluginPath;
    Observable<std::string> pluginName;
    Observable<std::string> status { statusNoPlugin };
    Observable<std::vector<float>> color { std::vector<float> { 1.0f, 0.33f, 0.0f } };
    Observable<std::uint8_t> minNote { 0 };
    Observable<std::uint8_t> maxNote { 127 };
    Observable<std::int8_t> transpose { 0 };
    Observable<bool> sendSustain { true };
    Observable<bool> sendExpression { true };
    Observable<bool> sustainControlsRotor { false };
    Observable<std::vector<AudioPluginSlot>> effectSlots;
    Observable<std::string> playbackFilePath;
    Observable<bool> playbackLoop { false };
    Observable<double> playbackStartTime { 0.0 };
    Observable<double> playbackEndTime { 0.0 };
    Observable<std::string> playbackStopMode { std::string("toggle") };
    Observable<std::vector<VisualClipMapping>> visualClipMappings;
    Observable<bool> playbackIsPlaying { false };
    Observable<bool> playbackStopRequested { false };
    Observable<std::optional<Uuid>> playbackRunToken;
    Observable<std::optional<double>> playbackMeterStartedAt; // seconds of the media clock
    Observable<std::vector<std::pair<float, float>>> playbackMeterPeaks;
    Observable<float> peakL { 0.0f };
    Observable<float> peakR { 0.0f };

    // Blocks the strip's plug-ins in host processes have lost (each a block of silence: the host answered too
    // late), counted since each was loaded, and whether the strip lost any within the last few seconds (the
    // strip says so). Kept up to date by the engine a few times a second.
    Observable<std::uint64_t> lostBlocks { 0 };
    Observable<bool> losingBlocks { false };
    std::optional<double> lastBlockLostAt; // the engine's: scheduler time

    // The saved source the strip was built from, kept while that source is not installed: still loading, or
    // not loadable here (plug-in not installed, instrument failed, playback file missing). Writing the strip
    // back into its song takes the source from here, so nothing of the record is lost. Set by the song control
    // when it builds a strip from a record; cleared by the engine whenever a source is installed or unloaded.
    Observable<std::optional<ChannelSource>> unloadedSource;

    // The raw peaks and the meter lock. Writers raise them (max-hold) under the lock: the meter taps on the
    // audio thread and the playback meter; the level meter view takes them (read and reset to 0). Shared with
    // the meter node that taps for this channel.
    MeterPeaks& meterPeaks() const { return *meter; }
    const std::shared_ptr<MeterPeaks>& sharedMeterPeaks() const { return meter; }
    void raiseRawMeterPeaks(float left, float right) { meter->raise(left, right); }
    std::pair<float, float> takeRawMeterPeaks() { return meter->take(); }
    float rawMeterPeakL() const { return meter->peek().first; }
    float rawMeterPeakR() const { return meter->peek().second; }

    // Nodes and loaded source.
    Observable<std::shared_ptr<EngineNode>> instrumentNode;
    Observable<std::shared_ptr<const juce::AudioBuffer<float>>> playbackBuffer;
    Observable<std::shared_ptr<juce::AudioFormatReader>> playbackFile;
    Observable<double> playbackFileDuration { 0.0 };
    Observable<std::int64_t> playbackStartFrame { 0 };
    Observable<std::uint32_t> playbackFrameCount { 0 };
    Observable<std::map<Uuid, std::shared_ptr<EngineNode>>> effectNodes;
    Observable<std::shared_ptr<EngineNode>> reverbNode;
    Observable<std::shared_ptr<EngineNode>> meterNode;
    Observable<bool> meterTapInstalled { false };

    // The plug-in state text a revive restores: the instrument's last known state when it crashed.
    std::optional<std::string> lastPluginState;

    // The owning engine; empty once it is gone.
    std::weak_ptr<AudioEngine> engine;

    // Back to rest when a source changes or the strip leaves the engine.
    void clearPlaybackSettings(); // file path, loop, range, stop mode "toggle"
    void clearPlaybackSource();   // loaded buffer, file reader, duration, start frame, frame count
    void clearPlaybackRun();      // playing, stop request, run token, meter start time

    // --- Playback runs: the run fields as the playback queue reads them (kept in step by the channel) ---
    PlaybackRunMirror& playbackRunMirror() { return runMirror; }
    const PlaybackRunMirror& playbackRunMirror() const { return runMirror; }
    // --- end playback runs ---

private:
    const std::shared_ptr<MeterPeaks> meter = std::make_shared<MeterPeaks>();
    PlaybackRunMirror runMirror; // playback runs
};

} // namespace tavo
