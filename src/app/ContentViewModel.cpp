// The main view's controller: construction, wiring to the engine, and the small queries the views read.

#include "app/ContentViewModel.h"

#include "engine/AudioEngine.h"
#include "engine/hosting/PluginPath.h"
#include "model/AppState.h"

#include <algorithm>
#include <mutex>

namespace tavo {

// The scanned instruments as the plug-in pool queue sees them: a whole list, replaced whole on the main
// thread after every scan, so a reader on the pool queue never sees one half replaced.
struct ContentViewModel::PluginSnapshot
{
    std::shared_ptr<const std::vector<PluginComponent>> list() const
    {
        const std::lock_guard lock(mutex);
        return components;
    }

    void replace(std::vector<PluginComponent> latest)
    {
        auto fresh = std::make_shared<const std::vector<PluginComponent>>(std::move(latest));
        const std::lock_guard lock(mutex);
        components = std::move(fresh);
    }

private:
    mutable std::mutex mutex;
    std::shared_ptr<const std::vector<PluginComponent>> components;
};

ContentViewModel::ContentViewModel(AppState& state, std::shared_ptr<AudioEngine> engine, MainScheduler& mainScheduler,
                                   Dialogs& modalDialogs)
    : appState(state),
      audioEngine(*engine),
      engineOwner(std::move(engine)),
      scheduler(mainScheduler),
      dialogs(modalDialogs),
      scannedSnapshot(std::make_shared<PluginSnapshot>()),
      alive(std::make_shared<ContentViewModel*>(this))
{
    const auto bindAll = [this](auto&... field) { (field.bindTo(changed), ...); };
    bindAll(selectedChannelId, channelsViewVersion, channelsOrderVersion, editingSongId, editingSongNameDraft,
            focusedSongEditorId, draggedSongId, dropTargetSongId, draggedChannelId, dropTargetChannelId,
            channelClipboard, pendingMidiLearnTarget, activeMidiTriggerBindings);

    // However learn mode ends (the header button, the menu, a capture, a song switch), no target stays
    // pending: a target left waiting would silently rebind the next control touched on stage.
    learnModeSubscription = appState.isMidiLearnMode.subscribe([this](bool on) {
        if (! on)
            pendingMidiLearnTarget = std::nullopt;
    });

    scannedSnapshot->replace(appState.scannedPlugins.get());
    scannedSubscription = appState.scannedPlugins.subscribe(
        [snapshot = scannedSnapshot](const std::vector<PluginComponent>& list) { snapshot->replace(list); });
}

ContentViewModel::~ContentViewModel() = default;

// --- Appearance ---

void ContentViewModel::handleAppear()
{
    installEngineMidiCallbacks();
    installPluginResolver();
    if (appState.songs.get().empty())
        newSetlist(false);
    if (! selectedChannelId.get() && ! audioEngine.channels().empty())
        selectedChannelId = audioEngine.channels().front()->id;
}

void ContentViewModel::installEngineMidiCallbacks()
{
    audioEngine.onMidiNoteActivity = whileAlive([this](std::uint8_t note, bool isOn) {
        handleMidiNoteActivity(note, isOn);
    });
    audioEngine.onMidiControlMessage = whileAlive([this](std::uint8_t status, std::uint8_t data1, std::uint8_t data2) {
        handleMidiControlMessage(status, data1, data2);
    });
    audioEngine.onMidiPerformanceControlMessage =
        whileAlive([this](std::uint8_t status, std::uint8_t data1, std::uint8_t data2) {
            handleMidiPerformanceMessage(status, data1, data2);
        });
    audioEngine.onMidiPortNameChanged = whileAlive([this](const std::string& name) { handleMidiPortNameChange(name); });
    // A plug-in's settings are saved with the setlist.
    audioEngine.onPluginParameterEdited = whileAlive([this] { appState.isDirty = true; });
    appState.activeMidiPortName = audioEngine.currentMidiPortName;
}

void ContentViewModel::installPluginResolver()
{
    // Holds the snapshot, not this object: the pool queue may call it at any time, also after the view is gone.
    audioEngine.pluginComponentResolver = [snapshot = scannedSnapshot](const std::string& path) {
        const auto list = snapshot->list();
        return list ? tavo::resolvePluginComponent(path, *list) : std::nullopt;
    };
}

// --- Queries ---

std::optional<PluginComponent> ContentViewModel::resolvePluginComponent(
    const std::string& pluginPath, const std::vector<PluginComponent>& components) const
{
    return tavo::resolvePluginComponent(pluginPath, components);
}

std::optional<int> ContentViewModel::stripPosition(const Uuid& id) const
{
    const auto& strips = audioEngine.channels();
    for (std::size_t i = 0; i < strips.size(); ++i)
        if (strips[i]->id == id)
            return static_cast<int>(i);
    return std::nullopt;
}

std::shared_ptr<AudioChannel> ContentViewModel::selectedChannel() const
{
    const auto& id = selectedChannelId.get();
    if (! id)
        return nullptr;
    const auto position = stripPosition(*id);
    return position ? audioEngine.channels()[static_cast<std::size_t>(*position)] : nullptr;
}

void ContentViewModel::withSelectedChannel(const std::function<void(const AudioChannel&)>& operation)
{
    if (const auto strip = selectedChannel())
        operation(*strip);
}

std::shared_ptr<AudioChannel> ContentViewModel::channelAtIndex(std::optional<std::int64_t> index) const
{
    const auto& strips = audioEngine.channels();
    if (! index || *index < 0 || *index >= static_cast<std::int64_t>(strips.size()))
        return nullptr;
    return strips[static_cast<std::size_t>(*index)];
}

std::pair<std::uint8_t, std::uint8_t> ContentViewModel::keyboardNoteRange() const
{
    // A start note from a file may lie above the MIDI notes: new strips still get a range they can play.
    const int low = std::min(int(appState.keyboardStartNote.get()), 127);
    const int high = std::max(low, std::min(low + int(appState.keyboardKeyCount.get()), 128) - 1);
    return { static_cast<std::uint8_t>(low), static_cast<std::uint8_t>(high) };
}

std::optional<Uuid> ContentViewModel::songId(std::optional<int> index) const
{
    const auto& songs = appState.songs.get();
    if (! index || *index < 0 || *index >= static_cast<int>(songs.size()))
        return std::nullopt;
    return songs[static_cast<std::size_t>(*index)].id;
}

std::string ContentViewModel::selectedSongTitle() const
{
    const auto& songs = appState.songs.get();
    const auto& index = appState.selectedSongIndex.get();
    if (! index || *index < 0 || *index >= static_cast<int>(songs.size()))
        return "No song selected";
    return songs[static_cast<std::size_t>(*index)].name;
}

} // namespace tavo
