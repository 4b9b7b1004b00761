/*
 * Checks how many plug-in loads are expected when a song is switched to or a channel is inserted,
 * worked out from configurations alone, without an engine. The two helpers build configurations
 * that differ in their paths, since an empty path means nothing to load. A switch counts each
 * source and effect separately, whereas an insert counts a channel's effects together as one.
 */
#include "app/SongLoadCount.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavo {
namespace {

ChannelConfig channel(std::string path, std::vector<std::string> effectPaths)
{
    std::vector<AudioPluginSlot> slots;
    // An empty path still makes a slot, which is how the tests get slots that must not be counted.
    for (auto& effect : effectPaths)
        slots.emplace_back(std::move(effect), "Effect", "Maker", std::nullopt);
    return ChannelConfig("Strip", 0.8f, 0.5f, 0.0f, false, false, std::move(path), std::nullopt, { 1, 0, 0 }, 0, 127,
                         0, true, true, false, std::move(slots), "", false, 0.0, 0.0, "toggle", {});
}

SongConfig song(std::vector<ChannelConfig> channels, std::vector<std::string> masterPaths)
{
    std::vector<AudioPluginSlot> master;
    for (auto& path : masterPaths)
        master.emplace_back(std::move(path), "Effect", "Maker", std::nullopt);
    return SongConfig("Song", 120, "", 21, 88, std::move(channels), { 0.5f, 0.5f, 0.5f }, std::move(master), {});
}

TEST(SongLoadCount, CountsSourcesAndEffectsThatHaveAPath)
{
    const std::string au = "aucd:1635085685:1:2";
    const std::string fx = "aucd:1635083896:3:2";
    struct Case
    {
        std::string name;
        SongConfig song;
        int loads;
    };
    // In the row that expects 7, three sources, three strip effects and one master effect add up;
    // the three empty slots add nothing. Effects count even on a strip that has no source.
    const std::vector<Case> cases {
        { "empty song", song({}, {}), 0 },
        { "a strip without source", song({ channel("", {}) }, {}), 0 },
        { "built-in players count", song({ channel("internal:visual", {}), channel("internal:playback", {}) }, {}), 2 },
        { "three instruments, two slots each, one slot empty, one master effect",
          song({ channel(au, { fx, "" }), channel(au, { fx, "" }), channel(au, { fx, "" }) }, { fx }), 7 },
        { "empty master slots do not count", song({}, { "", fx, "" }), 1 },
        { "effects on a strip without source", song({ channel("", { fx, fx }) }, {}), 2 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(songSwitchLoadCount(c.song), c.loads) << c.name;
}

TEST(SongLoadCount, InsertingAChannelCountsItsSourceAndItsEffectsAsOne)
{
    const std::string fx = "aucd:1635083896:3:2";
    EXPECT_EQ(channelInsertLoads(channel("", {})).total(), 0);
    // A slot alone is not enough: without a path in it, the effects part stays out of the total.
    EXPECT_EQ(channelInsertLoads(channel("", { "" })).total(), 0);
    EXPECT_EQ(channelInsertLoads(channel("internal:playback", {})).total(), 1);
    // Three effects and a source give 2 here, where a song switch would count 4.
    const auto full = channelInsertLoads(channel("aucd:1:2:3", { fx, fx, fx }));
    EXPECT_TRUE(full.source);
    EXPECT_TRUE(full.effects);
    EXPECT_EQ(full.total(), 2);
    EXPECT_EQ(channelInsertLoads(channel("", { fx })).total(), 1);
}

} // namespace
} // namespace tavo
