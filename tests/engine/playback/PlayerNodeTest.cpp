#include "engine/PlaybackTestSupport.h"

#include <chrono>
#include <mutex>
#include <thread>

namespace tavo::testing {
namespace {

// A player on its own, wired to the main mixer of an engine rendering offline.
class PlayerNodeFixture : public EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        setMasterUnity();
        node = EngineNode::make<PlayerNode>();
        engine->engine().attach(node);
        engine->engine().connect(*node, engine->engine().mainMixerNode());
        engine->applyMixLevels();
        player = node->processorAs<PlayerNode>();
    }

    // A buffer of `frames` frames, every sample `value`.
    static std::shared_ptr<const juce::AudioBuffer<float>> constant(float value, int frames)
    {
        auto buffer = std::make_shared<juce::AudioBuffer<float>>(1, frames);
        juce::FloatVectorOperations::fill(buffer->getWritePointer(0), value, frames);
        return buffer;
    }

    std::shared_ptr<EngineNode> node;
    PlayerNode* player = nullptr;
};

// Completions as they come, from whichever thread delivers them (the player's notice thread, or a refusal).
class CompletionLog
{
public:
    PlayerNode::Completion forItem(int number)
    {
        return [this, number](bool playedOut) {
            const std::lock_guard lock(mutex);
            entries.emplace_back(number, playedOut);
        };
    }
    std::vector<std::pair<int, bool>> snapshot() const
    {
        const std::lock_guard lock(mutex);
        return entries;
    }
    // Waits (generously) until there are at least n.
    std::vector<std::pair<int, bool>> atLeast(std::size_t n) const
    {
        for (int i = 0; i < 5000 && snapshot().size() < n; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return snapshot();
    }

private:
    mutable std::mutex mutex;
    std::vector<std::pair<int, bool>> entries;
};

TEST_F(PlayerNodeFixture, AFullQueueRefusesTheOneItemAndKeepsServingCommands)
{
    CompletionLog log;
    const auto schedule = [&](int number) {
        return player->scheduleBuffer(constant(0.01f * static_cast<float>(number + 1), blockSize), 48000.0, false,
                                      log.forItem(number));
    };
    for (int number = 0; number < PlayerNode::queueCapacity; ++number)
        ASSERT_TRUE(schedule(number)) << number;

    EXPECT_FALSE(schedule(PlayerNode::queueCapacity)) << "no room left";
    const std::vector<std::pair<int, bool>> refused { { PlayerNode::queueCapacity, false } };
    ASSERT_EQ(log.snapshot(), refused) << "refused at once, as dropped";

    // play() still reaches the audio thread: the items play in order, one block each.
    player->play();
    for (int number = 0; number < 3; ++number)
        EXPECT_FLOAT_EQ(render(1).getSample(0, 0), 0.01f * static_cast<float>(number + 1)) << number;
    EXPECT_EQ(log.atLeast(4).size(), 4u) << "the refused one and the three played";

    // And so does stop(): silence once its fade is over, every item left completes as dropped (those whose end
    // came under the fade too), and the queue takes items again.
    player->stop();
    EXPECT_FLOAT_EQ(render().getSample(0, 0), 0.0f);
    const auto all = log.atLeast(static_cast<std::size_t>(PlayerNode::queueCapacity) + 1);
    ASSERT_EQ(all.size(), static_cast<std::size_t>(PlayerNode::queueCapacity) + 1);
    EXPECT_EQ(std::count_if(all.begin(), all.end(), [](const auto& e) { return e.second; }), 3);
    EXPECT_TRUE(schedule(100));
    player->play();
    EXPECT_FLOAT_EQ(render(1).getSample(0, 0), 1.01f);

    // Every completion is in before the log goes.
    EXPECT_EQ(log.atLeast(static_cast<std::size_t>(PlayerNode::queueCapacity) + 2).size(),
              static_cast<std::size_t>(PlayerNode::queueCapacity) + 2);
    EXPECT_EQ(player->scheduledCount(), 0u);
}

} // namespace
} // namespace tavo::testing
