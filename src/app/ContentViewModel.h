#pragma once

#include "app/LiveKeyMap.h"
#include "app/TapTempo.h"
#include "model/ChannelConfig.h"
#include "model/Language.h"
#include "model/MainScheduler.h"
#include "model/MidiControlAssignment.h"
#include "model/Observable.h"
#include "model/PluginComponent.h"
#include "model/SongConfig.h"
#include "model/Uuid.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace tavo {

class AppState;
class AudioChannel;
class AudioEngine;
class Dialogs;

// The main window's controller: the fields and operations of the root view, without any drawing. It turns
// the setlist in AppState into a running song in the engine and back (song switch, working copy), opens and
// saves setlists with their save alerts, edits the song list and the strips (rename, delete, reorder, channel
// clipboard), sets the tempo (also by taps), runs MIDI Learn and the dispatch of incoming MIDI to assignments,
// and maps the live-mode keys. The window's components render its fields and call its operations.
// Its fields are observables: each publishes to its own listeners and to `changed` only when its value changes.
// It installs the engine's MIDI callbacks, its plug-in edit callback (an edit marks the setlist changed) and its
// plug-in resolver; all do nothing once it is gone.
// Thread: the main thread, all of it; only the plug-in resolver it installs runs on the plug-in pool queue.
class ContentViewModel
{
public:
    static constexpr double songSwitchTimeoutSeconds = 30.0;
    // How long a switch's strips wait for the slowest of them before each is heard as it arrives.
    static constexpr double switchHeardTogetherSeconds = 0.1;
    static constexpr const char* setlistExtension = "tavo";
    static constexpr const char* untitledSetlistFileName = "Untitled.tavo";

    // The app's state, engine, scheduler (its uptime is the clock of switch times and taps) and dialogs; all
    // must outlive this object.
    ContentViewModel(AppState& appState, std::shared_ptr<AudioEngine> audioEngine, MainScheduler& scheduler,
                     Dialogs& dialogs);
    ~ContentViewModel();
    ContentViewModel(const ContentViewModel&) = delete;
    ContentViewModel& operator=(const ContentViewModel&) = delete;

    AppState& appState;
    AudioEngine& audioEngine;

    // --- View state (fired after any of the fields below changes) ---
    Signal<> changed;
    Observable<std::optional<Uuid>> selectedChannelId;
    // Bumped after every change of the engine's strip list; the strip row rebuilds its strips when it changes.
    Observable<int> channelsViewVersion { 0 };
    // Bumped after a reorder of the strips, which moves the existing strip views instead of rebuilding them.
    Observable<int> channelsOrderVersion { 0 };
    Observable<std::optional<Uuid>> editingSongId;
    Observable<std::string> editingSongNameDraft;
    Observable<std::optional<Uuid>> focusedSongEditorId;
    Observable<std::optional<Uuid>> draggedSongId;
    Observable<std::optional<Uuid>> dropTargetSongId;
    Observable<std::optional<Uuid>> draggedChannelId;
    Observable<std::optional<Uuid>> dropTargetChannelId;
    Observable<std::optional<ChannelConfig>> channelClipboard;
    Observable<std::optional<MidiControlTarget>> pendingMidiLearnTarget;
    Observable<std::unordered_set<MidiControlBinding>> activeMidiTriggerBindings;
    // Times of the taps of the last two seconds, seconds of the scheduler's uptime.
    const std::vector<double>& tapTimes() const { return taps.times(); }

    // --- Appearance: wiring the engine, a default setlist, a selected strip ---
    void handleAppear();
    void installEngineMidiCallbacks();
    // The engine's pool resolver: looks a path up in a snapshot of AppState.scannedPlugins that follows every
    // rescan, so the pool queue never reads the list while the main thread replaces it.
    void installPluginResolver();

    // --- Song switch ---
    // Makes the song at the index the current one, rebuilding every strip; the changed flag stays as it was.
    void selectSong(int index);
    Uuid beginSongSwitch(int loadCount);
    void handleSongSwitchTimeout(const Uuid& token);
    void completeSongSwitchIfDone(const Uuid& token);
    void markSongSwitchLoadDone(const Uuid& token);
    void loadEffectsAfterInstrument(const ChannelConfig& record, const std::shared_ptr<AudioChannel>& strip,
                                    const Uuid& token);
    void markChannelEffectLoadsDone(const ChannelConfig& record, const Uuid& token);
    void markMasterEffectLoadsDone(const SongConfig& song, const Uuid& token);
    void holdGraphBuildsForSwitch();
    void releaseGraphBuildsForSwitch();

    // --- Working copy of the selected song ---
    void syncSelectedSongFromEngine();
    ChannelConfig makeChannelConfig(const AudioChannel& strip) const;

    // --- Inserting a channel from a record (paste, duplicate) ---
    void addChannelFromConfig(const ChannelConfig& record, std::optional<int> position);
    void completeLoadIfCounted(bool counted);
    void loadEffectsForAddedChannel(const ChannelConfig& record, const std::shared_ptr<AudioChannel>& strip,
                                    bool effectsCounted);

    // --- Setlist documents ---
    void newSetlist(bool confirm);
    void openSetlist();
    void loadSetlist(const std::filesystem::path& file);
    // Open Recent: nothing in live mode; otherwise the save alert, then the load when it answers yes.
    void openRecentSetlist(const std::filesystem::path& file);
    bool saveSetlist();
    bool saveSetlistAs(bool force);
    bool writeSetlist(const std::filesystem::path& file);
    bool confirmSaveBeforeSwitchingSetlist();
    // The save-before-quit alert; answers whether the application may quit.
    bool confirmSaveBeforeQuit();
    std::string selectedSongTitle() const;

    // --- Song list ---
    void beginRenamingSong(const SongConfig& song);
    void commitSongRename();
    void cancelSongRename();
    void deleteSong(Uuid id); // by value: callers often pass the id of the very song being removed
    void moveSongs(const std::set<int>& source, int destination);
    void moveChannels(const std::set<int>& source, int destination);
    std::optional<Uuid> songId(std::optional<int> index) const;

    // --- Channel clipboard and channel operations ---
    void copyChannel(const AudioChannel& strip);
    void cutChannel(const AudioChannel& strip);
    void pasteChannel(std::optional<Uuid> anchor);
    void pasteChannelAfterStrip(const AudioChannel& strip);
    void duplicateChannel(const AudioChannel& strip);
    void deleteChannel(const AudioChannel& strip);
    std::shared_ptr<AudioChannel> selectedChannel() const;
    // Runs the operation on the selected strip, if any (the Edit menu's channel commands).
    void withSelectedChannel(const std::function<void(const AudioChannel&)>& operation);
    // The notes of the on-screen keyboard, low and high; new strips take this range.
    std::pair<std::uint8_t, std::uint8_t> keyboardNoteRange() const;
    std::optional<PluginComponent> resolvePluginComponent(const std::string& pluginPath,
                                                          const std::vector<PluginComponent>& components) const;

    // --- Tempo ---
    void tapTempo();
    void setTempo(std::uint32_t bpm);

    // --- MIDI Learn and assignment dispatch ---
    void handleMidiNoteActivity(std::uint8_t note, bool isOn);
    void handleMidiControlMessage(std::uint8_t status, std::uint8_t data1, std::uint8_t data2);
    void handleMidiPerformanceMessage(std::uint8_t status, std::uint8_t data1, std::uint8_t data2);
    void handleMidiPortNameChange(const std::string& name);
    std::vector<MidiControlAssignment> activeMidiControlAssignments() const;
    void assignMidiControl(const MidiControlTarget& target, const MidiControlBinding& binding);
    void applyMidiControl(MidiControlKind kind, std::optional<std::int64_t> channelIndex, float value, bool trigger);
    bool hasStatefulPlugins() const;
    std::shared_ptr<AudioChannel> channelAtIndex(std::optional<std::int64_t> index) const;
    void resetPerformanceIndicators();
    void toggleMidiLearnMode();
    // A learnable control clicked in learn mode becomes the pending target; nothing outside learn mode.
    void selectMidiLearnTarget(const MidiControlTarget& target);
    void clearAllMidiLearn();
    std::string midiLearnButtonTitle() const;

    // --- Sidebar and work area: the actions of the panels ---
    // Appends a song named by the add-song field ("03. Encore"), with one "Piano Lead" channel over the keyboard
    // on screen; the selection stays. Nothing when the field is empty.
    void addSong();
    // Appends a strip "Instrument n" over the keyboard's range and selects it; nothing in live mode.
    void addChannel();
    // Every edit of the notes; text that is not valid UTF-8 is stored with U+FFFD in place of the bad bytes, so
    // that the setlist can always be saved.
    void setSongNotes(const std::string& text);
    // The keyboard panel: key count from the slider, start note from the pitch-class picker and the octave
    // nudges (octaves 0 to 8); each marks the setlist changed.
    void setKeyboardKeyCount(double sliderValue);
    void setStartNotePitchClass(int pitchClass);
    void startNoteOctaveDown();
    void startNoteOctaveUp();
    // The on-screen keyboard's split lanes and keys.
    void selectChannelFromKeyboard(const Uuid& id);
    void setChannelLowNoteFromKeyboard(const Uuid& id, std::uint8_t note);
    void setChannelHighNoteFromKeyboard(const Uuid& id, std::uint8_t note);
    void keyboardNoteOn(std::uint8_t note);
    void keyboardNoteOff(std::uint8_t note);
    // A reorder drag of songs or strips has ended, dropped anywhere or cancelled: nothing stays armed.
    void endSongDrag();
    void endChannelDrag();

    // The records of a new song and of its one channel.
    static SongConfig newSong(std::string name, std::uint8_t keyboardStartNote, std::uint8_t keyboardKeyCount,
                              ChannelConfig channel);
    static ChannelConfig newSongChannel(std::uint8_t lowNote, std::uint8_t highNote);

    // --- Live mode ---
    void setLiveMode(bool on);
    bool handleLiveKeyDown(const LiveKeyEvent& event);
    void toggleExclusiveSolo(int index);

    // --- Header bar ---
    // PANIC: in learn mode it only makes panic the pending target; otherwise held notes, the performance
    // indicators and the engine's sound are cleared.
    void panicButtonAction();
    void selectPanicLearnTarget();
    bool isPanicLearnTargetPending() const;
    void liveToggleAction();
    // The language picker: switches the language when it differs, and marks the setlist changed either way.
    void setLanguage(Language language);

private:
    struct PluginSnapshot;

    std::shared_ptr<AudioChannel> buildStrip(const ChannelConfig& record);
    // Loads the record's source into the strip (built-in player, plug-in, or nothing), then runs `then` once,
    // whatever the outcome: at once, or later for a plug-in.
    void loadSource(const ChannelConfig& record, const std::shared_ptr<AudioChannel>& strip,
                    std::function<void()> then);
    void loadSwitchedChannel(const ChannelConfig& record, const std::shared_ptr<AudioChannel>& strip,
                             const Uuid& token);
    void sendTransportMessages(std::initializer_list<std::uint8_t> statuses);
    // The host transport of the plug-ins at the start (stopped, with the song's tempo) and the end of a switch.
    void setSwitchTransport(bool running, std::optional<std::uint32_t> songTempo);
    void clearSongAndStrips();
    // The save alert (before switching setlists or quitting): true when the caller may go on.
    bool askToSave(bool quitting);
    // Tells of a save that failed, on standard output and in a notice; false.
    bool failedToSave(const std::string& error);
    bool isCurrentSwitch(const Uuid& token) const;
    std::function<std::optional<PluginComponent>(const std::string&)> effectResolver() const;
    void panic();
    std::optional<int> stripPosition(const Uuid& id) const;
    // Restores a strip's effect slots, then runs the report. The engine calls no completion for a strip that
    // leaves it meanwhile, so the report waits here, by strip, and a cut or delete runs it: no count is left
    // waiting for a timeout.
    void restoreEffectsThenReport(const std::vector<AudioPluginSlot>& slots, const std::shared_ptr<AudioChannel>& strip,
                                  std::function<void()> report);
    void reportEffectsOfRemovedStrips();

    // Wraps a completion handed to the engine so that it does nothing once this object is gone.
    template <typename Fn>
    auto whileAlive(Fn fn) const
    {
        return [weak = std::weak_ptr<ContentViewModel*>(alive), fn = std::move(fn)](auto&&... args) {
            if (weak.lock())
                fn(std::forward<decltype(args)>(args)...);
        };
    }

    std::shared_ptr<AudioEngine> engineOwner;
    MainScheduler& scheduler;
    Dialogs& dialogs;
    TapTempo taps;
    MainScheduler::Handle songSwitchTimeout;
    // The switch's one graph change, open while its strips arrive (an EngineGraph::ScopedChange); dropped before
    // the engine it points into.
    std::shared_ptr<void> switchBuildHold;
    MainScheduler::Handle switchBuildHoldDeadline;
    std::shared_ptr<PluginSnapshot> scannedSnapshot;
    std::map<Uuid, std::function<void()>> effectReportsDue;
    Subscription scannedSubscription;
    Subscription learnModeSubscription;
    std::shared_ptr<ContentViewModel*> alive; // callbacks handed out hold it weakly
};

} // namespace tavo
