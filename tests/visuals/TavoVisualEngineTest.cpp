#include "engine/AudioChannel.h"
#include "model/VirtualScheduler.h"
#include "visuals/TavoVisualEngine.h"

#include <gtest/gtest.h>

namespace tavo {
namespace {

using Players = std::vector<std::shared_ptr<TavoVisualClipPlayer>>;

class TavoVisualEngineTest : public ::testing::Test
{
protected:
    std::shared_ptr<TavoVisualClipPlayer> keep(const AudioChannel& channel, std::uint8_t note)
    {
        auto player = std::make_shared<TavoVisualClipPlayer>(scheduler);
        visuals.playersByChannelAndNote[TavoVisualEngine::playerKey(channel.id.toString(), note)] = player;
        return player;
    }

    VirtualScheduler scheduler;
    TavoVisualEngine visuals { scheduler };
    AudioChannel a { "A", {} };
    AudioChannel b { "B", {} };
};

TEST_F(TavoVisualEngineTest, KeysAreTheUpperCaseIdAColonAndTheNote)
{
    const auto key = TavoVisualEngine::playerKey(a.id.toString(), 60);
    EXPECT_EQ(key, a.id.toString() + ":60");
    EXPECT_EQ(key.size(), 36u + 3u);
    EXPECT_EQ(TavoVisualEngine::playerKey("X", 0), "X:0");
}

TEST_F(TavoVisualEngineTest, RemoveClipsDropsOnlyThatChannelsPlayersInOnePublishedChange)
{
    auto a60 = keep(a, 60);
    auto a61 = keep(a, 61);
    auto b60 = keep(b, 60);
    for (const auto& p : { a60, a61, b60 })
        p->show();
    visuals.activePlayers = Players { a60, b60, a61 };

    int published = 0;
    auto subscription = visuals.activePlayers.subscribe([&](const Players&) { ++published; });
    visuals.removeClips(a);

    EXPECT_EQ(published, 1);
    EXPECT_EQ(visuals.activePlayers.get(), Players { b60 });
    EXPECT_EQ(visuals.playersByChannelAndNote.size(), 1u);
    EXPECT_EQ(a60->opacity.get(), 0.0f); // faded out at once
    EXPECT_TRUE(a60->isVisible.get());
    scheduler.advance(TavoVisualClipPlayer::hideDelaySeconds);
    EXPECT_FALSE(a60->isVisible.get()); // hidden shortly after
    EXPECT_TRUE(b60->isVisible.get());
    EXPECT_EQ(b60->opacity.get(), 1.0f);
}

TEST_F(TavoVisualEngineTest, AChannelWithoutKeptPlayersChangesNothing)
{
    auto b60 = keep(b, 60);
    visuals.activePlayers = Players { b60 };
    int published = 0;
    auto subscription = visuals.activePlayers.subscribe([&](const Players&) { ++published; });
    visuals.removeClips(a);
    EXPECT_EQ(published, 0);
    EXPECT_EQ(visuals.playersByChannelAndNote.size(), 1u);
}

TEST_F(TavoVisualEngineTest, AFadedPlayerShownAgainStaysVisible)
{
    auto player = keep(a, 60);
    player->show();
    player->fadeOut();
    player->show();
    scheduler.advance(1.0);
    EXPECT_TRUE(player->isVisible.get());
}

} // namespace
} // namespace tavo
