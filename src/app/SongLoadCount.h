#pragma once

#include "model/ChannelConfig.h"
#include "model/SongConfig.h"

namespace tavo {

// How many loads report back when a song is built (one per master effect with a plugin path, one per channel
// source, built-in players included, and one per channel effect with a plugin path).
// Thread: any; pure.
int songSwitchLoadCount(const SongConfig& song);

// The effect slots of a record or song that load (and report) when restored: those with a plugin path.
int loadingEffectCount(const std::vector<AudioPluginSlot>& slots);

// The loads of inserting one channel from a record: its source, and all its effects together as one.
struct ChannelInsertLoads
{
    bool source = false;
    bool effects = false;

    int total() const { return (source ? 1 : 0) + (effects ? 1 : 0); }
};
ChannelInsertLoads channelInsertLoads(const ChannelConfig& record);

} // namespace tavo
