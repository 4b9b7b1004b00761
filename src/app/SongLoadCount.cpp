/*
 * Counts plug-in loads by testing for non-empty paths, so empty slots add nothing.
 */
#include "app/SongLoadCount.h"

#include <algorithm>

namespace tavo {

int loadingEffectCount(const std::vector<AudioPluginSlot>& slots)
{
    return static_cast<int>(std::count_if(slots.begin(), slots.end(),
                                          [](const AudioPluginSlot& slot) { return ! slot.pluginPath.empty(); }));
}

int songSwitchLoadCount(const SongConfig& song)
{
    int count = loadingEffectCount(song.masterEffectSlots);
    // A channel with a source and three effect slots, one of them empty, adds 1 + 2 = 3.
    for (const auto& channel : song.channels)
        count += (channel.pluginPath.empty() ? 0 : 1) + loadingEffectCount(channel.effectSlots);
    return count;
}

ChannelInsertLoads channelInsertLoads(const ChannelConfig& record)
{
    return { ! record.pluginPath.empty(), loadingEffectCount(record.effectSlots) > 0 };
}

} // namespace tavo
