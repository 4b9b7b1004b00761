#pragma once

#include "model/PluginComponent.h"
#include "model/Uuid.h"
#include "strips/AudioEffectRackButton.h"

#include <memory>
#include <vector>

namespace tavo {

class AppState;
class AudioChannel;
class AudioEngine;

// The effect rack's actions of one strip, carried out on the engine: a channel strip's own chain, or the master
// chain for the master strip. Loading shows the loading overlay for one load, which the load's completion
// reports whatever its outcome (the completion reaches only the application state, so it may come after the
// strip is gone); removing and moving mark the setlist changed. Rack positions count only the slots that hold
// an effect, so moves are carried over to the full slot list through the slots' ids. Live mode, and a channel
// that has left the engine, make every edit do nothing.
// Thread: message thread only.
class StripEffectActions
{
public:
    StripEffectActions(AppState& appState, AudioEngine& engine, std::shared_ptr<AudioChannel> channel, bool isMaster);

    std::vector<PluginComponent> loadEffectComponents();
    void loadEffect(const Uuid& slotId, const PluginComponent& component);
    void openEffectEditor(const Uuid& slotId);
    void removeEffectSlot(const Uuid& slotId);
    void moveEffectSlots(const std::vector<std::size_t>& rackPositions, std::size_t rackDestination);

    // The rack's actions, bound to this object (which must outlive the rack's badge).
    AudioEffectRackButton::Actions rackActions();

private:
    bool canEdit() const;

    AppState& appState;
    AudioEngine& engine;
    const std::shared_ptr<AudioChannel> channel;
    const bool isMaster;
};

} // namespace tavo
