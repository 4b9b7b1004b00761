#include "visuals/TavoVisualEngine.h"

#include "engine/AudioChannel.h"

#include <algorithm>

namespace tavo {

std::string TavoVisualEngine::playerKey(const std::string& channelIdText, std::uint8_t note)
{
    return channelIdText + ":" + std::to_string(static_cast<unsigned>(note));
}

void TavoVisualEngine::removeClips(const AudioChannel& channel)
{
    const std::string prefix = channel.id.toString() + ":";
    std::vector<std::shared_ptr<TavoVisualClipPlayer>> removed;
    for (auto it = playersByChannelAndNote.begin(); it != playersByChannelAndNote.end();)
    {
        if (it->first.compare(0, prefix.size(), prefix) == 0)
        {
            removed.push_back(it->second);
            it = playersByChannelAndNote.erase(it);
        }
        else
            ++it;
    }
    if (removed.empty())
        return;

    for (const auto& player : removed)
        player->fadeOut();

    const auto wasRemoved = [&removed](const std::shared_ptr<TavoVisualClipPlayer>& player) {
        return std::any_of(removed.begin(), removed.end(),
                           [&player](const auto& gone) { return gone->id == player->id; });
    };
    const auto& active = activePlayers.get();
    if (std::any_of(active.begin(), active.end(), wasRemoved))
    {
        auto remaining = active;
        std::erase_if(remaining, wasRemoved);
        activePlayers = std::move(remaining);
    }
}

} // namespace tavo
