/*
 * Carries out the effect rack's requests for one strip by calling the engine. Each edit first asks
 * canEdit, then changes the engine, and ends by setting isDirty in the shared application state.
 * The master strip differs in its load call and in having its chain rebuilt after a removal or a
 * move. Listing plug-ins and opening an editor skip canEdit, so live mode does not stop them here.
 */
#include "strips/StripEffectActions.h"

#include "engine/AudioEngine.h"
#include "model/AppState.h"
#include "model/LocalizedText.h"
#include "strips/EffectRackMoves.h"

namespace tavo {

StripEffectActions::StripEffectActions(AppState& state, AudioEngine& audioEngine, std::shared_ptr<AudioChannel> strip,
                                       bool master)
    : appState(state), engine(audioEngine), channel(std::move(strip)), isMaster(master)
{
}

bool StripEffectActions::canEdit() const
{
    if (appState.isLiveModeEnabled)
        return false;
    // Asked afresh at each edit: the shared pointer keeps the channel alive even after the engine
    // has dropped it, so holding it proves nothing.
    return isMaster ? engine.isMasterChannel(*channel) : engine.containsChannel(*channel);
}

std::vector<PluginComponent> StripEffectActions::loadEffectComponents()
{
    // The scanner answers from the list it holds (refreshed in the background), so this never waits on a scan.
    auto components = appState.scanAudioEffectPlugins();
    appState.scannedAudioEffectPlugins = components;
    return components;
}

void StripEffectActions::loadEffect(const Uuid& slotId, const PluginComponent& component)
{
    if (! canEdit())
        return;
    const auto message = localizedText(isMaster ? TextKey::loadingMasterEffect : TextKey::loadingAudioEffect,
                                       appState.language);
    // Begun before the engine is called, so a completion that arrives during the call already has
    // a load to finish.
    appState.beginAudioUnitLoading(1, std::string(message));
    auto& state = appState;
    const auto finishEffectLoad = [&state](bool) { state.audioUnitLoadDidFinish(); };
    if (isMaster)
        engine.loadMasterEffect(slotId, component, finishEffectLoad);
    else
        engine.loadEffect(channel, slotId, component, finishEffectLoad);
    appState.isDirty = true;
}

void StripEffectActions::openEffectEditor(const Uuid& slotId)
{
    engine.openEffectEditor(channel, slotId);
}

void StripEffectActions::removeEffectSlot(const Uuid& slotId)
{
    if (! canEdit())
        return;
    engine.removeEffectSlot(*channel, slotId);
    engine.applyMixLevels();
    if (isMaster)
        engine.rebuildMasterEffectChain(true);
    appState.isDirty = true;
}

void StripEffectActions::moveEffectSlots(const std::vector<std::size_t>& rackPositions, std::size_t rackDestination)
{
    if (! canEdit())
        return;
    // With slots A, empty, B the rack shows B at position 1, but it is slot 2 of the channel.
    // Without a result nothing moves and isDirty stays as it was.
    const auto move = EffectRackMoves::toSlotIndices({ rackPositions, rackDestination }, channel->effectSlots.get());
    if (! move)
        return;
    engine.moveEffectSlots(*channel, move->fromOffsets, move->toOffset);
    if (isMaster)
        engine.rebuildMasterEffectChain(false);
    appState.isDirty = true;
}

AudioEffectRackButton::Actions StripEffectActions::rackActions()
{
    // Matched by position, so the order must follow that of the members of Actions.
    return {
        [this] { return loadEffectComponents(); },
        [this](const Uuid& id, const PluginComponent& component) { loadEffect(id, component); },
        [this](const Uuid& id) { openEffectEditor(id); },
        [this](const Uuid& id) { removeEffectSlot(id); },
        [this](const std::vector<std::size_t>& positions, std::size_t destination) {
            moveEffectSlots(positions, destination);
        },
    };
}

} // namespace tavo
