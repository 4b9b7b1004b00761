/*
 * Checks a channel strip's stored values and what assigning them does to the engine's nodes. A
 * channel made without an engine only stores and publishes; one made by addChannel also pushes its
 * levels into its mixer and reverb nodes. The tests reach those processors through raw pointers,
 * which stay valid because the strip holds the nodes.
 */
#include "engine/EngineTestSupport.h"

namespace tavo::testing {
namespace {

TEST(AudioChannel, ANewChannelHasTheDefaults)
{
    AudioChannel channel("Piano", {});
    EXPECT_EQ(channel.name.get(), "Piano");
    EXPECT_EQ(channel.volume.get(), 0.8f);
    EXPECT_EQ(channel.gain.get(), 0.5f);
    EXPECT_EQ(channel.reverb.get(), 0.0f);
    EXPECT_FALSE(channel.mute.get() || channel.solo.get());
    EXPECT_EQ(channel.status.get(), "No plugin");
    EXPECT_EQ(channel.color.get(), (std::vector<float> { 1.0f, 0.33f, 0.0f }));
    EXPECT_EQ(channel.minNote.get(), 0);
    EXPECT_EQ(channel.maxNote.get(), 127);
    EXPECT_EQ(channel.transpose.get(), 0);
    EXPECT_TRUE(channel.sendSustain.get() && channel.sendExpression.get());
    EXPECT_FALSE(channel.sustainControlsRotor.get());
    EXPECT_EQ(channel.playbackStopMode.get(), "toggle");
    EXPECT_EQ(channel.instrumentNode.get(), nullptr);
    EXPECT_EQ(channel.reverbNode.get(), nullptr);
    EXPECT_EQ(channel.meterNode.get(), nullptr);
    EXPECT_TRUE(channel.effectNodes.get().empty());
    EXPECT_EQ(channel.rawMeterPeakL(), 0.0f);
    EXPECT_NE(channel.id, AudioChannel("Other", {}).id);
}

TEST(AudioChannel, WithoutAnEngineAssignmentsAreStoredAndPublished)
{
    AudioChannel channel("Piano", {});
    int changes = 0;
    auto subscription = channel.changed.subscribe([&] { ++changes; });
    channel.volume = 0.3f;
    channel.reverb = 0.7f;
    channel.solo = true;
    EXPECT_EQ(channel.volume.get(), 0.3f);
    // One notification for each of the three assignments, whichever property it was.
    EXPECT_EQ(changes, 3);
}

using AudioChannelEffects = EngineFixture;

TEST_F(AudioChannelEffects, AssigningTheSameVolumePublishesNothingButReappliesTheLevels)
{
    auto strip = engine->addChannel("Strip");
    auto* meter = strip->meterNode.get()->processorAs<MixerNode>();
    int published = 0;
    auto subscription = strip->volume.subscribe([&](float) { ++published; });

    meter->setOutputVolume(42.0f); // stale level in the graph
    strip->volume = strip->volume.get();
    EXPECT_EQ(published, 0);
    // The default fader of 0.8 is 1.2 dB above unity and the default gain of 0.5 adds 0 dB, so the
    // level is 10^(1.2/20) = 1.1481536.
    EXPECT_FLOAT_EQ(meter->getOutputVolume(), 1.1481536f);

    meter->setOutputVolume(42.0f);
    strip->gain.modify([](float& g) { g = 0.5f; }); // an in-place change counts as an assignment
    EXPECT_FLOAT_EQ(meter->getOutputVolume(), 1.1481536f);
}

TEST_F(AudioChannelEffects, AReverbAssignmentSetsTheClampedWetDryMix)
{
    auto strip = engine->addChannel("Strip");
    auto* reverb = strip->reverbNode.get()->processorAs<ReverbNode>();
    // The send is clamped to 0 to 1 and scaled by 75, so 0.5 gives 37.5 and 1.5 gives the full 75.
    const std::pair<float, float> cases[] = { { 0.5f, 37.5f }, { 1.5f, 75.0f }, { -1.0f, 0.0f }, { 0.0f, 0.0f } };
    for (const auto& [send, percent] : cases)
    {
        strip->reverb = send;
        EXPECT_FLOAT_EQ(reverb->getWetDryMix(), percent) << send;
    }
}

TEST_F(AudioChannelEffects, AChannelOutlivingItsEngineStillTakesAssignments)
{
    auto strip = engine->addChannel("Strip");
    auto* meter = strip->meterNode.get()->processorAs<MixerNode>();
    auto* reverb = strip->reverbNode.get()->processorAs<ReverbNode>();
    // Read before the engine goes, to show that the later assignment changes the stored volume but
    // no longer reaches the mixer.
    const float level = meter->getOutputVolume();
    engine.reset();
    strip->volume = 0.1f;
    strip->reverb = 1.0f;
    EXPECT_EQ(strip->volume.get(), 0.1f);
    EXPECT_EQ(meter->getOutputVolume(), level);
    EXPECT_EQ(reverb->getWetDryMix(), 0.0f);
}

TEST_F(AudioChannelEffects, DestroyingAChannelLeavesItsNodesAttached)
{
    auto node = EngineNode::make<TestToneProcessor>();
    {
        // This scope holds the channel's only owner, so the channel dies at its end, while the
        // outer pointer keeps the node alive to be asked afterwards.
        auto channel = AudioChannel::create("Loose", engine);
        engine->engine().attach(node);
        channel->instrumentNode = node;
    }
    EXPECT_TRUE(node->isAttached());
}

} // namespace
} // namespace tavo::testing
