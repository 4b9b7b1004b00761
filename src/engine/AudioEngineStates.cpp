// Plug-in hosting: capturing the states of a strip's instrument and effects, as setlists store them.

#include "engine/AudioEngine.h"

#include "engine/hosting/HostedPluginProcessor.h"
#include "engine/hosting/PluginState.h"

namespace tavo {

std::optional<std::string> AudioEngine::captureInstrumentState(const AudioChannel& channel) const
{
    // No path means no source on the strip, so there is nothing to store.
    if (channel.pluginPath.get().empty())
        return std::nullopt;
    auto* hosted = hostedPlugin(channel.instrumentNode.get().get());
    // A crashed plug-in can no longer be asked, so the last state kept for it is returned; other
    // sources without a hosted plug-in have none.
    if (hosted == nullptr)
        return channel.status.get() == AudioChannel::statusCrashed ? channel.lastPluginState : std::nullopt;
    return PluginState::captureInstrumentState(hosted->plugin(), channel.name.get());
}

std::vector<AudioPluginSlot> AudioEngine::captureEffectSlotStates(const AudioChannel& channel) const
{
    std::vector<AudioPluginSlot> captured;
    const auto& nodes = channel.effectNodes.get();
    for (const auto& slot : channel.effectSlots.get())
    {
        // Empty slots are left out, so positions in the result may differ from those on the strip.
        if (slot.pluginPath.empty())
            continue;
        auto copy = slot;
        // A slot with no node keeps the state it was already carrying, because the copy is then
        // left unchanged.
        if (const auto found = nodes.find(slot.id); found != nodes.end())
        {
            auto* hosted = hostedPlugin(found->second.get());
            copy.stateBase64 = hosted != nullptr ? PluginState::captureAudioUnitState(hosted->plugin()) : std::nullopt;
        }
        captured.push_back(std::move(copy));
    }
    return captured;
}

} // namespace tavo
