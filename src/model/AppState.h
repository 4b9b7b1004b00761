#pragma once

#include "model/AudioOutputStatus.h"
#include "model/Language.h"
#include "model/MainScheduler.h"
#include "model/MidiControlAssignment.h"
#include "model/Observable.h"
#include "model/PersistedObservable.h"
#include "model/PluginComponent.h"
#include "model/SongConfig.h"
#include "model/Uuid.h"
#include "model/VisualBlendMode.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tavo {

class PluginScanner;
class SettingsStore;

// The application-wide state: the open setlist, the live-performance values, the installed plug-ins, the
// loading overlay, the song-switch progress, the recent setlists and the four persisted settings.
// Each property is an observable value: assigning it publishes to its own listeners and to `changed` only
// when the value differs (lists element by element, records field by field, ids included; a NaN always
// differs). The four persisted properties also write their setting on every assignment, changed or not.
// One instance lives for the whole application; the settings store, scanner and scheduler must outlive it.
// Thread: the main thread only.
class AppState
{
public:
    struct Dependencies
    {
        SettingsStore& settings;
        std::filesystem::path recentFilesPath; // the recent-setlists file; its folder is not created here
        PluginScanner& scanner;
        MainScheduler& scheduler;
    };

    struct Colour
    {
        double red, green, blue, opacity;
    };

    static constexpr const char* blendModeKey = "tavo.visual.blendMode";
    static constexpr const char* backgroundVideoPathKey = "tavo.visual.backgroundVideoPath";
    static constexpr const char* ioBufferFrameSizeKey = "tavo.audio.ioBufferFrameSize";
    static constexpr const char* outputDeviceUIDKey = "tavo.audio.outputDeviceUID";

    static constexpr double loadingTimeoutSeconds = 30.0;

    // Sets the defaults, reads the persisted settings, loads the recent setlists, then scans the plug-ins.
    explicit AppState(Dependencies dependencies);
    AppState(const AppState&) = delete;
    AppState& operator=(const AppState&) = delete;

    // Fired after any property has published a change.
    Signal<> changed;

    Observable<Language> language { Language::english }; // not persisted: every start is in English
    Observable<std::vector<SongConfig>> songs;
    Observable<std::optional<int>> selectedSongIndex;
    Observable<std::string> newSongName;
    Observable<std::optional<std::filesystem::path>> currentFilePath;
    Observable<std::vector<std::filesystem::path>> recentFiles; // newest first
    Observable<bool> isDirty { false };
    Observable<std::set<std::uint8_t>> pressedNotes;
    Observable<float> sustainPedalValue { 0.0f }; // 0 to 1
    Observable<float> expressionValue { 0.0f };   // 0 to 1
    Observable<float> modulationValue { 0.0f };   // 0 to 1
    Observable<float> pitchBendValue { 0.0f };    // -1 to 1
    Observable<std::string> songNotes;
    Observable<std::uint32_t> tempoBpm { 120 };
    Observable<std::vector<PluginComponent>> scannedPlugins;            // instruments and generators
    Observable<std::vector<PluginComponent>> scannedAudioEffectPlugins; // effects and music effects
    Observable<std::string> pluginSelectorFilter;
    Observable<std::string> audioEffectSelectorFilter;
    Observable<bool> showLoadingModal { false };
    Observable<std::string> loadingMessage;
    Observable<int> remainingLoadsCount { 0 };
    Observable<int> totalLoadsCount { 0 };
    Observable<Uuid> loadingSessionToken;
    Observable<std::string> activeMidiPortName { "Disconnected" };
    Observable<bool> isLiveModeEnabled { false };
    Observable<bool> isMidiLearnMode { false };
    Observable<std::vector<MidiControlAssignment>> globalMidiControlAssignments;
    PersistedObservable<VisualBlendMode> visualBlendMode { VisualBlendMode::plusLighter };
    PersistedObservable<std::optional<std::string>> visualBackgroundVideoPath;
    PersistedObservable<std::uint32_t> audioIOBufferFrameSize { 128 };
    PersistedObservable<std::optional<std::string>> audioOutputDeviceUID; // none: the system default
    Observable<AudioOutputStatus> audioOutputStatus { AudioOutputStatus::open }; // the engine's, not persisted
    Observable<bool> songSwitchInProgress { false };
    Observable<std::optional<std::int64_t>> songSwitchElapsedMs;
    Observable<std::optional<double>> songSwitchStartedAtUptime; // scheduler uptime, seconds
    Observable<int> songSwitchPendingLoads { 0 };
    Observable<Uuid> songSwitchLoadToken;
    static constexpr Colour accentColor { 1.0, 85.0 / 255.0, 0.0, 1.0 };
    static constexpr Colour secondaryColor { 0.0, 194.0 / 255.0, 194.0 / 255.0, 1.0 };
    Observable<std::uint8_t> keyboardStartNote { 21 };
    Observable<std::uint8_t> keyboardKeyCount { 88 };
    const std::filesystem::path recentFilesPath;

    // (total − remaining) ÷ total; none while total is below 1. Follows both load counters.
    std::optional<double> loadingProgress() const;

    // Plug-in scans: both lists, sorted by manufacturer then name, one entry per type, subtype and manufacturer.
    void scanPlugins();
    std::vector<PluginComponent> scanAudioEffectPlugins();
    static bool compareComponents(const PluginComponent& a, const PluginComponent& b);

    // Loading overlay: a run of `count` loads that ends at the last finish, at an end, or after 30 seconds.
    void beginAudioUnitLoading(int count, std::string message);
    void audioUnitLoadDidFinish();
    void endAudioUnitLoading();

    // Recent setlists, kept in the file at recentFilesPath.
    void loadRecentFiles();
    void saveRecentFiles();
    void addRecentFile(const std::filesystem::path& file);
    void clearRecentFiles();

    // The buffer sizes a stored setting may hold; anything else reads as 128.
    static bool isAllowedBufferFrameSize(std::int64_t frames);

private:
    void readSettings();
    std::vector<PluginComponent> scanTypes(std::uint32_t firstType, std::uint32_t secondType);
    void handleLoadingTimeout(const Uuid& token);

    SettingsStore& settings;
    PluginScanner& scanner;
    MainScheduler& scheduler;
    MainScheduler::Handle loadingTimeout; // dropped with the state, so a late timeout never reaches it
};

} // namespace tavo
