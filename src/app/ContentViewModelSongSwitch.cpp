// The song switch, the working copy of the selected song, and inserting a channel from a record.

#include "app/ContentViewModel.h"

#include "app/SongLoadCount.h"
#include "engine/AudioEngine.h"
#include "engine/hosting/PluginPath.h"
#include "model/AppState.h"
#include "model/ChannelSource.h"
#include "model/DiagnosticLine.h"
#include "model/LocalizedText.h"

#include <algorithm>
#include <cmath>

namespace tavo {

namespace {
constexpr std::uint8_t midiStart = 0xFA;
constexpr std::uint8_t midiStop = 0xFC;
} // namespace

// --- Song switch ---

void ContentViewModel::selectSong(int index)
{
    if (index < 0 || index >= static_cast<int>(appState.songs.get().size()))
        return;
    // Notes struck from here on are meant for the new song: they wait until its strips are built, and a strip
    // whose instrument is still on its way keeps them until it is there.
    const AudioEngine::InstrumentMidiHold notesForTheNewSong(audioEngine);
    // A switch changes nothing the file would not hold: the setlist is as changed, or as unchanged, after it as
    // before (edits made before it are only written back into the outgoing song, not saved).
    const bool changedBefore = appState.isDirty.get();
    syncSelectedSongFromEngine();
    releaseGraphBuildsForSwitch(); // a switch still loading ends here, heard as far as it got

    appState.isMidiLearnMode = false;
    pendingMidiLearnTarget = std::nullopt;
    activeMidiTriggerBindings = std::unordered_set<MidiControlBinding> {};

    const SongConfig song = appState.songs.get()[static_cast<std::size_t>(index)]; // as written back
    const Uuid token = beginSongSwitch(songSwitchLoadCount(song));

    appState.selectedSongIndex = index;
    appState.songNotes = song.songNotes;
    appState.tempoBpm = song.tempoBpm;
    setSwitchTransport(false, song.tempoBpm);
    sendTransportMessages({ midiStop });
    appState.keyboardStartNote = song.keyboardStartNote;
    appState.keyboardKeyCount = song.keyboardKeyCount;
    audioEngine.masterChannel()->color = song.masterChannelColor;

    audioEngine.prewarmPluginPool(appState.songs.get());
    holdGraphBuildsForSwitch();
    {
        const EngineGraph::ScopedChange rebuild(audioEngine.engine());
        effectReportsDue.clear(); // the reports of the outgoing strips count for nothing any more
        audioEngine.removeAllChannels();
        for (const auto& record : song.channels)
            loadSwitchedChannel(record, buildStrip(record), token);

        audioEngine.restoreEffectSlots(song.masterEffectSlots, audioEngine.masterChannel(), effectResolver(),
                                       whileAlive([this, song, token] {
                                           audioEngine.rebuildMasterEffectChain(true);
                                           markMasterEffectLoadsDone(song, token);
                                       }));
    }

    completeSongSwitchIfDone(token);

    const auto& strips = audioEngine.channels();
    selectedChannelId = strips.empty() ? std::nullopt : std::optional(strips.front()->id);
    channelsViewVersion = channelsViewVersion.get() + 1;
    appState.isDirty = changedBefore; // whatever the rebuild itself set
}

std::shared_ptr<AudioChannel> ContentViewModel::buildStrip(const ChannelConfig& record)
{
    auto strip = audioEngine.addChannel(record.name);
    strip->volume = record.volume;
    strip->gain = record.gain;
    strip->reverb = record.reverb;
    strip->mute = record.mute;
    strip->solo = record.solo;
    strip->color = record.color;
    strip->minNote = record.minNote;
    strip->maxNote = record.maxNote;
    strip->transpose = record.transpose;
    strip->sendSustain = record.sendSustain;
    strip->sendExpression = record.sendExpression;
    strip->sustainControlsRotor = record.sustainControlsRotor;
    strip->effectSlots = record.effectSlots;
    // Until its source is installed, the strip writes back the record's own source.
    if (! record.pluginPath.empty())
        strip->unloadedSource = ChannelSource::of(record);
    return strip;
}

std::function<std::optional<PluginComponent>(const std::string&)> ContentViewModel::effectResolver() const
{
    return [effects = appState.scannedAudioEffectPlugins.get()](const std::string& path) {
        return tavo::resolvePluginComponent(path, effects);
    };
}

void ContentViewModel::loadSource(const ChannelConfig& record, const std::shared_ptr<AudioChannel>& strip,
                                  std::function<void()> then)
{
    const auto& path = record.pluginPath;
    if (path == PluginPath::visual)
    {
        audioEngine.loadVisualInstrument(strip, record.visualClipMappings, [then](bool) { then(); });
    }
    else if (path == PluginPath::playback)
    {
        audioEngine.loadPlaybackInstrument(*strip, record.playbackFilePath, record.playbackLoop,
                                           record.playbackStartTime, record.playbackEndTime, record.playbackStopMode);
        then(); // loaded or "Load failed"
    }
    else if (path.empty())
    {
        then();
    }
    else if (const auto component = resolvePluginComponent(path, appState.scannedPlugins.get()))
    {
        audioEngine.loadInstrument(strip, *component, record.pluginStateBase64, [then](bool) { then(); });
    }
    else
    {
        strip->status = AudioChannel::statusLoadFailed; // not installed here, or a path of no known form
        then();
    }
}

void ContentViewModel::loadSwitchedChannel(const ChannelConfig& record, const std::shared_ptr<AudioChannel>& strip,
                                           const Uuid& token)
{
    loadSource(record, strip,
               whileAlive([this, record, strip, token] { loadEffectsAfterInstrument(record, strip, token); }));
}

void ContentViewModel::loadEffectsAfterInstrument(const ChannelConfig& record,
                                                  const std::shared_ptr<AudioChannel>& strip, const Uuid& token)
{
    const auto report = [this, record, token] { markChannelEffectLoadsDone(record, token); };
    if (audioEngine.containsChannel(*strip))
        restoreEffectsThenReport(record.effectSlots, strip, report);
    else
        report(); // the strip is gone: nothing to load into
    if (! record.pluginPath.empty()) // a strip without a source counted no load for it
        markSongSwitchLoadDone(token);
}

void ContentViewModel::markChannelEffectLoadsDone(const ChannelConfig& record, const Uuid& token)
{
    for (int i = loadingEffectCount(record.effectSlots); i > 0; --i)
        markSongSwitchLoadDone(token);
}

void ContentViewModel::markMasterEffectLoadsDone(const SongConfig& song, const Uuid& token)
{
    for (int i = loadingEffectCount(song.masterEffectSlots); i > 0; --i)
        markSongSwitchLoadDone(token);
}

Uuid ContentViewModel::beginSongSwitch(int loadCount)
{
    const Uuid token;
    appState.songSwitchLoadToken = token;
    appState.songSwitchInProgress = true;
    appState.songSwitchElapsedMs = std::nullopt;
    appState.songSwitchPendingLoads = loadCount;
    appState.songSwitchStartedAtUptime = scheduler.uptimeSeconds();
    appState.beginAudioUnitLoading(loadCount,
                                   std::string(localizedText(TextKey::loadingAudioUnits, appState.language.get())));
    songSwitchTimeout = scheduler.after(MainScheduler::Duration { songSwitchTimeoutSeconds },
                                        [this, token] { handleSongSwitchTimeout(token); });
    return token;
}

bool ContentViewModel::isCurrentSwitch(const Uuid& token) const
{
    return token == appState.songSwitchLoadToken.get() && appState.songSwitchInProgress.get();
}

void ContentViewModel::markSongSwitchLoadDone(const Uuid& token)
{
    if (! isCurrentSwitch(token))
        return;
    appState.songSwitchPendingLoads = std::max(0, appState.songSwitchPendingLoads.get() - 1);
    appState.audioUnitLoadDidFinish();
    completeSongSwitchIfDone(token);
}

void ContentViewModel::completeSongSwitchIfDone(const Uuid& token)
{
    if (! isCurrentSwitch(token) || appState.songSwitchPendingLoads.get() != 0)
        return;
    releaseGraphBuildsForSwitch(); // the whole song is heard from the next block
    setSwitchTransport(true, std::nullopt);
    sendTransportMessages({ midiStop, midiStart });

    const double now = scheduler.uptimeSeconds();
    const double start = appState.songSwitchStartedAtUptime.get().value_or(now);
    appState.songSwitchElapsedMs = std::max<std::int64_t>(0, std::llround((now - start) * 1000.0));
    appState.songSwitchInProgress = false;
    appState.songSwitchStartedAtUptime = std::nullopt;
    songSwitchTimeout.cancel();
}

// A switch removes the old song and wires the new one strip by strip, as each instrument and its effects arrive.
// Rendering pauses at the removal, and the render sequence is built once, when the last strip is in: building it
// as each strip arrived cost about half of a warm switch. The strips then start together, so one slow plug-in
// holds the others back for switchHeardTogetherSeconds at most; after that each is heard as it arrives.
void ContentViewModel::holdGraphBuildsForSwitch()
{
    switchBuildHold = std::make_shared<EngineGraph::ScopedChange>(audioEngine.engine());
    switchBuildHoldDeadline = scheduler.after(MainScheduler::Duration { switchHeardTogetherSeconds },
                                              [this] { releaseGraphBuildsForSwitch(); });
}

void ContentViewModel::releaseGraphBuildsForSwitch()
{
    switchBuildHoldDeadline.cancel();
    switchBuildHold.reset();
}

void ContentViewModel::handleSongSwitchTimeout(const Uuid& token)
{
    if (! isCurrentSwitch(token))
        return;
    printDiagnosticLine("Song switch timed out after " + std::to_string(static_cast<int>(songSwitchTimeoutSeconds)) +
                        " seconds");
    appState.songSwitchPendingLoads = 0;
    appState.endAudioUnitLoading();
    completeSongSwitchIfDone(token);
}

void ContentViewModel::setSwitchTransport(bool running, std::optional<std::uint32_t> songTempo)
{
    // Written as one clock (not through the tempo operation): beat 0 from now, reported as changed for 2 s.
    auto& transport = audioEngine.hostTransport();
    const auto now = transport.hostClock().nowNanos();
    BeatClock clock = transport.beatClock();
    if (songTempo)
        clock.tempoBpm = std::clamp(static_cast<double>(*songTempo), BeatClock::minTempo, BeatClock::maxTempo);
    clock.startBeat = 0.0;
    clock.startHostTime = now;
    clock.transportRunning = running;
    clock.transportChangedUntilHostTime = now + HostTransport::songSwitchChangedWindowNanos;
    transport.setBeatClock(clock);
}

void ContentViewModel::sendTransportMessages(std::initializer_list<std::uint8_t> statuses)
{
    for (const auto& strip : audioEngine.channels())
        for (const auto status : statuses)
            audioEngine.sendMidiToInstrument(*strip, MidiBytes { status, 0, 0 });
}

// --- Working copy ---

void ContentViewModel::syncSelectedSongFromEngine()
{
    const auto index = appState.selectedSongIndex.get();
    if (! index || *index < 0 || *index >= static_cast<int>(appState.songs.get().size()))
        return;

    const auto& master = *audioEngine.masterChannel();
    auto masterEffects = audioEngine.captureEffectSlotStates(master);
    std::vector<ChannelConfig> channels;
    for (const auto& strip : audioEngine.channels())
        channels.push_back(makeChannelConfig(*strip));

    appState.songs.modify([&](std::vector<SongConfig>& songs) {
        auto& song = songs[static_cast<std::size_t>(*index)];
        song.songNotes = appState.songNotes.get();
        song.tempoBpm = appState.tempoBpm.get();
        song.keyboardStartNote = appState.keyboardStartNote.get();
        song.keyboardKeyCount = appState.keyboardKeyCount.get();
        song.masterChannelColor = master.color.get();
        song.masterEffectSlots = std::move(masterEffects);
        song.channels = std::move(channels);
    });
}

ChannelConfig ContentViewModel::makeChannelConfig(const AudioChannel& strip) const
{
    ChannelConfig record(strip.name.get(), strip.volume.get(), strip.gain.get(), strip.reverb.get(), strip.mute.get(),
                         strip.solo.get(), strip.pluginPath.get(), audioEngine.captureInstrumentState(strip),
                         strip.color.get(), strip.minNote.get(), strip.maxNote.get(), strip.transpose.get(),
                         strip.sendSustain.get(), strip.sendExpression.get(), strip.sustainControlsRotor.get(),
                         audioEngine.captureEffectSlotStates(strip), strip.playbackFilePath.get(),
                         strip.playbackLoop.get(), strip.playbackStartTime.get(), strip.playbackEndTime.get(),
                         strip.playbackStopMode.get(), strip.visualClipMappings.get());
    if (const auto& source = strip.unloadedSource.get())
        source->writeInto(record);
    return record;
}

// --- Inserting a channel from a record ---

void ContentViewModel::addChannelFromConfig(const ChannelConfig& record, std::optional<int> position)
{
    if (appState.isLiveModeEnabled.get())
        return;
    const auto strip = buildStrip(record);
    if (position)
    {
        const int last = static_cast<int>(audioEngine.channels().size()) - 1;
        const int target = std::clamp(*position, 0, last);
        if (target != last)
            audioEngine.moveChannels({ static_cast<std::size_t>(last) }, static_cast<std::size_t>(target));
    }

    const auto loads = channelInsertLoads(record);
    if (loads.total() != 0)
        appState.beginAudioUnitLoading(loads.total(),
                                       std::string(localizedText(TextKey::loadingAudioUnits, appState.language.get())));

    loadSource(record, strip, whileAlive([this, record, strip, loads] {
        completeLoadIfCounted(loads.source);
        loadEffectsForAddedChannel(record, strip, loads.effects);
    }));

    selectedChannelId = strip->id;
    channelsViewVersion = channelsViewVersion.get() + 1;
    appState.isDirty = true;
}

void ContentViewModel::completeLoadIfCounted(bool counted)
{
    if (counted)
        appState.audioUnitLoadDidFinish();
}

void ContentViewModel::loadEffectsForAddedChannel(const ChannelConfig& record,
                                                  const std::shared_ptr<AudioChannel>& strip, bool effectsCounted)
{
    if (! audioEngine.containsChannel(*strip))
    {
        completeLoadIfCounted(effectsCounted); // cut or deleted meanwhile: nothing to load into
        return;
    }
    restoreEffectsThenReport(record.effectSlots, strip,
                             [this, effectsCounted] { completeLoadIfCounted(effectsCounted); });
}

void ContentViewModel::restoreEffectsThenReport(const std::vector<AudioPluginSlot>& slots,
                                                const std::shared_ptr<AudioChannel>& strip,
                                                std::function<void()> report)
{
    const Uuid id = strip->id;
    effectReportsDue[id] = std::move(report);
    audioEngine.restoreEffectSlots(slots, strip, effectResolver(), whileAlive([this, id] {
        const auto due = effectReportsDue.find(id);
        if (due == effectReportsDue.end())
            return;
        const auto run = std::move(due->second);
        effectReportsDue.erase(due);
        run();
    }));
}

void ContentViewModel::reportEffectsOfRemovedStrips()
{
    std::vector<std::function<void()>> reports;
    for (auto due = effectReportsDue.begin(); due != effectReportsDue.end();)
    {
        if (stripPosition(due->first))
        {
            ++due;
            continue;
        }
        reports.push_back(std::move(due->second));
        due = effectReportsDue.erase(due);
    }
    for (const auto& report : reports)
        report();
}

} // namespace tavo
