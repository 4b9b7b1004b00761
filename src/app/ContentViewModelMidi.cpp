// MIDI Learn, the dispatch of incoming MIDI to assignments, and the live-mode keys.

#include "app/ContentViewModel.h"

#include "app/MidiControlDispatch.h"
#include "engine/AudioEngine.h"
#include "engine/hosting/PluginPath.h"
#include "model/AppState.h"
#include "model/LocalizedText.h"

#include <algorithm>

namespace tavo {

namespace {

// Turns incoming MIDI and live-mode keys into changes of the mixer, the performance values and the
// selected song. A learnable message goes to the pending learn target if there is one; otherwise
// it is matched against the global assignments and the selected song's own, and each resulting
// action is applied. Note activity and performance messages only update what appState shows. The
// learn mode, its pending target and the held triggers are also reset by a song switch, so none of
// them carries over to the next song.
constexpr std::uint8_t controlChange = 0xB0;
constexpr std::uint8_t pitchBend = 0xE0;

// Callers index the song list with the result unchecked, so an index outside the list counts as no
// selection.
std::optional<int> validSongIndex(const AppState& state)
{
    const auto& index = state.selectedSongIndex.get();
    if (! index || *index < 0 || *index >= static_cast<int>(state.songs.get().size()))
        return std::nullopt;
    return index;
}

bool hasLoadingEffect(const AudioChannel& strip)
{
    const auto& slots = strip.effectSlots.get();
    return std::any_of(slots.begin(), slots.end(),
                       [](const AudioPluginSlot& slot) { return ! slot.pluginPath.empty(); });
}

} // namespace

// --- Engine callbacks ---

void ContentViewModel::handleMidiNoteActivity(std::uint8_t note, bool isOn)
{
    auto notes = appState.pressedNotes.get();
    // The set holds a note once, so two note-ons for note 60 are cleared by a single note-off.
    if (isOn)
        notes.insert(note);
    else
        notes.erase(note);
    appState.pressedNotes = std::move(notes);
}

void ContentViewModel::handleMidiControlMessage(std::uint8_t status, std::uint8_t data1, std::uint8_t data2)
{
    if (! isLearnableMessage(status))
        return;
    // The learned message stops here and is not dispatched, so binding a control does not also
    // move whatever it already drives. This holds even when the assignment finds no song to go
    // into.
    if (const auto target = pendingMidiLearnTarget.get())
    {
        assignMidiControl(*target, bindingForMessage(status, data1));
        return;
    }
    // A controller may have changed a plug-in's own settings, which are saved with the setlist.
    if ((status & 0xF0) == controlChange && hasStatefulPlugins())
        appState.isDirty = true;

    auto held = activeMidiTriggerBindings.get();
    // The matcher takes the triggers held so far and updates them; they are stored for the next
    // message before the actions run.
    const auto actions = matchMidiControls(status, data1, data2, activeMidiControlAssignments(), held);
    activeMidiTriggerBindings = std::move(held);
    for (const auto& action : actions)
        applyMidiControl(action.kind, action.channelIndex, action.value, action.trigger);
}

void ContentViewModel::handleMidiPerformanceMessage(std::uint8_t status, std::uint8_t data1, std::uint8_t data2)
{
    // The mask drops the channel number: 0xB3 becomes 0xB0, so messages on all MIDI channels are
    // treated alike.
    const auto type = status & 0xF0;
    if (type == pitchBend)
    {
        // The two 7-bit data bytes form a 14-bit value with its centre at 8192: data1 0 and data2
        // 64 give 0.0, both 0 give -1.0, and the maximum of 16383 ends just below 1.0.
        const float bend = (static_cast<float>((data2 << 7) | data1) - 8192.0f) / 8192.0f;
        appState.pitchBendValue = std::clamp(bend, -1.0f, 1.0f);
        return;
    }
    if (type != controlChange)
        return;
    // Scales the 7-bit value to the range from 0 to 1: 127 gives 1.0 and 64 about 0.504.
    const float value = static_cast<float>(data2) / 127.0f;
    if (data1 == 64)
        appState.sustainPedalValue = value;
    else if (data1 == 11)
        appState.expressionValue = value;
    else if (data1 == 1)
        appState.modulationValue = value;
}

void ContentViewModel::handleMidiPortNameChange(const std::string& name)
{
    appState.activeMidiPortName = name;
}

// --- Learn and dispatch ---

std::vector<MidiControlAssignment> ContentViewModel::activeMidiControlAssignments() const
{
    const auto index = validSongIndex(appState);
    // Without a selected song the global assignments are inactive too.
    if (! index)
        return {};
    auto assignments = appState.globalMidiControlAssignments.get();
    const auto& own = appState.songs.get()[static_cast<std::size_t>(*index)].midiControlAssignments;
    assignments.insert(assignments.end(), own.begin(), own.end());
    return assignments;
}

void ContentViewModel::assignMidiControl(const MidiControlTarget& target, const MidiControlBinding& binding)
{
    // The target is unique within its list; the binding may drive several targets.
    const auto replace = [&](std::vector<MidiControlAssignment>& list) {
        std::erase_if(list, [&](const MidiControlAssignment& existing) { return existing.target == target; });
        list.push_back({ target, binding });
    };
    // Globally stored kinds can be learned with no song selected. The others go into the selected
    // song's list and are matched only while that song is selected.
    if (isStoredGlobally(target.kind))
    {
        appState.globalMidiControlAssignments.modify(replace);
    }
    else
    {
        const auto index = validSongIndex(appState);
        if (! index)
            return; // the target stays pending
        appState.songs.modify([&](std::vector<SongConfig>& songs) {
            replace(songs[static_cast<std::size_t>(*index)].midiControlAssignments);
        });
    }
    pendingMidiLearnTarget = std::nullopt;
    // Learn mode covers one assignment: after a successful one it ends, and the next target needs
    // it switched on again.
    appState.isMidiLearnMode = false;
    appState.isDirty = true;
}

void ContentViewModel::applyMidiControl(MidiControlKind kind, std::optional<std::int64_t> channelIndex, float value,
                                        bool trigger)
{
    // Mutes, solos, panic and tap tempo ignore the value and flip or fire once per call, so a
    // trigger-only kind has to be stopped here when the message is no trigger.
    if (actsOnTriggerOnly(kind) && ! trigger)
        return;
    const auto strip = addressesStrip(kind) ? channelAtIndex(channelIndex) : nullptr;
    // Assignments name a strip by position, which a song with fewer strips may not have. The cases
    // below use the pointer unchecked.
    if (addressesStrip(kind) && strip == nullptr)
        return;
    auto& master = *audioEngine.masterChannel();
    const auto sendController = [&](Observable<float>& indicator, std::uint8_t controller) {
        const auto v = controllerValue(value);
        // Computed back from the controller value that is sent, so the indicator shows the step
        // the instruments receive and not the finer input.
        indicator = static_cast<float>(v) / 127.0f;
        audioEngine.sendPerformanceControl(controlChange, controller, v);
    };

    // Cases that return skip the changed flag at the end: tapTempo sets it through setTempo, while
    // panic and the performance values are not written into the song. Cases that break have
    // changed the mixer, which is saved.
    switch (kind)
    {
    case MidiControlKind::panic: panic(); return;
    case MidiControlKind::tapTempo: tapTempo(); return;
    case MidiControlKind::channelVolume: strip->volume = value; break;
    case MidiControlKind::channelGain: strip->gain = value; break;
    case MidiControlKind::channelReverb: strip->reverb = value; break;
    case MidiControlKind::channelMute: strip->mute = ! strip->mute.get(); break;
    case MidiControlKind::channelSolo: strip->solo = ! strip->solo.get(); break;
    case MidiControlKind::masterVolume: master.volume = value; break;
    case MidiControlKind::masterMute: master.mute = ! master.mute.get(); break;
    case MidiControlKind::performancePitchBend:
    {
        const auto word = pitchBendWord(value);
        appState.pitchBendValue = std::clamp((static_cast<float>(word) - 8192.0f) / 8192.0f, -1.0f, 1.0f);
        // The low seven bits go first, then the high seven: the centre 8192 is sent as 0 and 64.
        audioEngine.sendPerformanceControl(pitchBend, static_cast<std::uint8_t>(word & 0x7F),
                                           static_cast<std::uint8_t>(word >> 7));
        return;
    }
    case MidiControlKind::performanceModulation: sendController(appState.modulationValue, 1); return;
    case MidiControlKind::performanceSustain: sendController(appState.sustainPedalValue, 64); return;
    case MidiControlKind::performanceExpression: sendController(appState.expressionValue, 11); return;
    }
    appState.isDirty = true; // the mixer kinds
}

bool ContentViewModel::hasStatefulPlugins() const
{
    if (hasLoadingEffect(*audioEngine.masterChannel()))
        return true;
    const auto& strips = audioEngine.channels();
    return std::any_of(strips.begin(), strips.end(), [](const auto& strip) {
        // The playback source does not count as a plug-in with settings of its own, but an effect
        // on such a strip still does.
        const auto& path = strip->pluginPath.get();
        return (! path.empty() && path != PluginPath::playback) || hasLoadingEffect(*strip);
    });
}

void ContentViewModel::resetPerformanceIndicators()
{
    appState.sustainPedalValue = 0.0f;
    appState.expressionValue = 0.0f;
    appState.modulationValue = 0.0f;
    appState.pitchBendValue = 0.0f;
}

void ContentViewModel::panic()
{
    // Cleared at once, so keys whose note-off never arrives do not stay lit.
    appState.pressedNotes = std::set<std::uint8_t> {};
    resetPerformanceIndicators();
    audioEngine.panic();
}

void ContentViewModel::toggleMidiLearnMode()
{
    appState.isMidiLearnMode = ! appState.isMidiLearnMode.get();
    // handleMidiControlMessage looks at the pending target and not at the mode, so a target left
    // here would still take the next control message.
    if (! appState.isMidiLearnMode.get())
        pendingMidiLearnTarget = std::nullopt;
}

void ContentViewModel::selectMidiLearnTarget(const MidiControlTarget& target)
{
    // Outside learn mode a target is refused, for otherwise the next control message would be
    // bound to it.
    if (appState.isMidiLearnMode.get())
        pendingMidiLearnTarget = target;
}

void ContentViewModel::clearAllMidiLearn()
{
    const auto& songs = appState.songs.get();
    const bool songHasAny = std::any_of(songs.begin(), songs.end(),
                                        [](const SongConfig& song) { return ! song.midiControlAssignments.empty(); });
    // With nothing assigned the call changes nothing: learn mode and a pending target stay, and
    // the setlist is not marked as changed.
    if (appState.globalMidiControlAssignments.get().empty() && ! songHasAny)
        return;
    appState.globalMidiControlAssignments = std::vector<MidiControlAssignment> {};
    appState.songs.modify([](std::vector<SongConfig>& list) {
        for (auto& song : list)
            song.midiControlAssignments.clear();
    });
    pendingMidiLearnTarget = std::nullopt;
    // The held triggers came from assignments that no longer exist.
    activeMidiTriggerBindings = std::unordered_set<MidiControlBinding> {};
    appState.isMidiLearnMode = false;
    appState.isDirty = true;
}

std::string ContentViewModel::midiLearnButtonTitle() const
{
    const auto key = pendingMidiLearnTarget.get() ? TextKey::midiLearnWaiting : TextKey::midiLearn;
    return std::string(localizedText(key, appState.language.get()));
}

// --- Live mode ---

void ContentViewModel::setLiveMode(bool on)
{
    appState.isLiveModeEnabled = on;
    // Entering live mode only takes the focus off the name field; an open rename and its draft are
    // kept.
    if (on)
        focusedSongEditorId = std::nullopt;
}

bool ContentViewModel::handleLiveKeyDown(const LiveKeyEvent& event)
{
    if (! appState.isLiveModeEnabled.get())
        return false;
    const auto action = liveKeyAction(event);
    const auto stepSong = [this](int step) {
        const auto& selected = appState.selectedSongIndex.get();
        // A step pressed during a running switch is dropped and not queued, so repeated presses do
        // not pile up switches.
        if (appState.songSwitchInProgress.get() || ! selected)
            return;
        const int last = static_cast<int>(appState.songs.get().size()) - 1;
        // With five songs and index 4 selected, a step of 1 gives 5, clamped to 4, which is the
        // selected song. The inner max keeps the upper bound from falling below 0, as std::clamp
        // requires.
        const int target = std::clamp(*selected + step, 0, std::max(last, 0));
        // At either end of the list the key does nothing: switching to the playing song again would cut its
        // held notes for a key pressed once too often.
        if (target != *selected)
            selectSong(target);
    };

    using Kind = LiveKeyAction::Kind;
    switch (action.kind)
    {
    case Kind::notHandled: return false;
    case Kind::toggleExclusiveSolo: toggleExclusiveSolo(action.index); break;
    case Kind::panic: panic(); break;
    case Kind::nextSong: stepSong(1); break;
    case Kind::previousSong: stepSong(-1); break;
    case Kind::toggleMasterMute:
    {
        auto& master = *audioEngine.masterChannel();
        master.mute = ! master.mute.get();
        appState.isDirty = true;
        break;
    }
    case Kind::toggleStripMute:
        if (const auto strip = channelAtIndex(action.index))
        {
            strip->mute = ! strip->mute.get();
            appState.isDirty = true;
        }
        break;
    }
    // The key counts as handled even when nothing changed, as at the end of the song list or for a
    // strip that does not exist.
    return true;
}

void ContentViewModel::toggleExclusiveSolo(int index)
{
    const auto& strips = audioEngine.channels();
    if (index < 0 || index >= static_cast<int>(strips.size()))
        return;
    const auto chosen = static_cast<std::size_t>(index);
    // True only if the chosen strip is the sole one soloed; then its solo is lifted as well. With
    // strips 0 and 1 soloed, choosing 1 leaves 1 alone, and choosing 1 again leaves no solo.
    bool onlyChosen = strips[chosen]->solo.get();
    for (std::size_t i = 0; i < strips.size(); ++i)
        if (i != chosen && strips[i]->solo.get())
            onlyChosen = false;
    const auto list = strips; // assignments apply the mix; keep the list steady while they run
    for (std::size_t i = 0; i < list.size(); ++i)
        list[i]->solo = i == chosen && ! onlyChosen;
    appState.isDirty = true;
}

} // namespace tavo
