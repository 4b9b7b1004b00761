#include "engine/EngineTestSupport.h"

namespace tavo::testing {
namespace {

class EngineGraphTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_FALSE(graph.start().has_value()); }

    std::shared_ptr<EngineNode> source(float level)
    {
        auto node = EngineNode::make<TestToneProcessor>(level);
        graph.attach(node);
        return node;
    }

    float renderLevel()
    {
        juce::AudioBuffer<float> buffer(2, 64);
        graph.renderOffline(buffer);
        return buffer.getSample(0, 63);
    }

    EngineGraph graph { offlineOptions() };
};

TEST_F(EngineGraphTest, MixersSumTheirInputsAndOtherNodesTakeOne)
{
    auto a = source(0.1f);
    auto b = source(0.2f);
    graph.connect(graph.mainMixerNode(), graph.outputNode());
    graph.connect(*a, graph.mainMixerNode());
    graph.connect(*b, graph.mainMixerNode());
    EXPECT_FLOAT_EQ(renderLevel(), 0.3f);

    // Connecting into an effect replaces what fed it; connecting a source moves its one output.
    auto effect = EngineNode::make<OffsetProcessor>(1.0f, 1.0f);
    graph.attach(effect);
    graph.connect(*a, *effect);
    graph.connect(*b, *effect);
    graph.connect(*effect, graph.mainMixerNode());
    EXPECT_EQ(graph.inputsOf(*effect), std::vector<const EngineNode*> { b.get() });
    EXPECT_FLOAT_EQ(renderLevel(), 1.2f);
}

TEST_F(EngineGraphTest, ADetachedNodeCanBeAttachedAgainAndKeepsItsProcessor)
{
    auto a = source(0.25f);
    graph.connect(graph.mainMixerNode(), graph.outputNode());
    graph.connect(*a, graph.mainMixerNode());
    EXPECT_FLOAT_EQ(renderLevel(), 0.25f);

    auto* processor = a->processorAs<TestToneProcessor>();
    graph.detach(a);
    EXPECT_FALSE(a->isAttached());
    EXPECT_EQ(renderLevel(), 0.0f);
    graph.connect(*a, graph.mainMixerNode()); // not attached: nothing
    EXPECT_TRUE(graph.inputsOf(graph.mainMixerNode()).empty());

    graph.attach(a);
    graph.connect(*a, graph.mainMixerNode());
    EXPECT_EQ(a->processorAs<TestToneProcessor>(), processor);
    EXPECT_FLOAT_EQ(renderLevel(), 0.25f);
}

TEST_F(EngineGraphTest, TheMainMixerAndOutputCannotBeDetached)
{
    const auto count = graph.attachedCount();
    auto mixer = std::shared_ptr<EngineNode>(&graph.mainMixerNode(), [](EngineNode*) {});
    graph.detach(mixer);
    EXPECT_EQ(graph.attachedCount(), count);
    EXPECT_TRUE(graph.mainMixerNode().isAttached());
}

TEST_F(EngineGraphTest, NonFiniteSamplesAreCleanedBeforeTheMixerMeasures)
{
    auto a = source(0.5f);
    auto faulty = EngineNode::make<OffsetProcessor>(1.0f, 0.0f, true);
    graph.attach(faulty);
    graph.connect(*a, *faulty);
    graph.connect(*faulty, graph.mainMixerNode());
    // Master effect that poisons too: the output is cleaned last.
    auto faultyMaster = EngineNode::make<OffsetProcessor>(1.0f, 0.0f, true);
    graph.attach(faultyMaster);
    graph.connect(graph.mainMixerNode(), *faultyMaster);
    graph.connect(*faultyMaster, graph.outputNode());

    auto peaks = std::make_shared<MeterPeaks>();
    graph.mainMixer().installTap(peaks);
    juce::AudioBuffer<float> buffer(2, 64);
    graph.renderOffline(buffer);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 64; ++i)
            EXPECT_TRUE(std::isfinite(buffer.getSample(c, i)));
    EXPECT_EQ(buffer.getSample(0, 0), 0.0f);
    EXPECT_FLOAT_EQ(peaks->take().first, 0.5f);
}

} // namespace
} // namespace tavo::testing
