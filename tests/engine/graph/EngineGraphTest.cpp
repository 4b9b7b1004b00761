#include "engine/EngineTestSupport.h"

#include <atomic>
#include <thread>
#include <vector>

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

// Counts the blocks it renders.
class CountingProcessor final : public InternalProcessor
{
public:
    CountingProcessor()
        : InternalProcessor(BusesProperties()
                                   .withInput("Input", juce::AudioChannelSet::stereo(), true)
                                   .withOutput("Output", juce::AudioChannelSet::stereo(), true))
    {
    }
    const juce::String getName() const override { return "Counting"; }
    void processBlock(juce::AudioBuffer<float>&, juce::MidiBuffer&) override { ++blocks; }
    int blocks = 0;
};

TEST_F(EngineGraphTest, AChangeBuildsTheRenderSequenceOnceAndOnlyWhenItReachesWhatIsRendered)
{
    graph.connect(graph.mainMixerNode(), graph.outputNode());
    const auto before = graph.renderSequenceBuilds();
    const auto builds = [&] { return graph.renderSequenceBuilds() - before; };

    // Attached but connected to nothing rendered: nothing to build.
    auto tone = source(0.25f);
    auto counting = EngineNode::make<CountingProcessor>();
    graph.attach(counting);
    graph.connect(*tone, *counting);
    EXPECT_EQ(builds(), 0);
    EXPECT_FALSE(graph.hasBuildWaitingForTheMessageLoop());

    // Wired into the main mixer: a batch of edits, one build.
    auto effect = EngineNode::make<OffsetProcessor>(2.0f, 0.0f);
    const auto wire = [&] {
        const EngineGraph::ScopedChange change(graph);
        graph.disconnectNodeInput(*effect);
        graph.disconnectNodeOutput(*effect);
        graph.connect(*counting, *effect);
        graph.connect(*effect, graph.mainMixerNode());
    };
    {
        const EngineGraph::ScopedChange change(graph);
        graph.attach(effect);
        wire();
    }
    EXPECT_EQ(builds(), 1);
    EXPECT_FLOAT_EQ(renderLevel(), 0.5f);
    auto& rendered = counting->processorAs<CountingProcessor>()->blocks;
    EXPECT_EQ(rendered, 1); // this block: no node runs in the priming block

    // Rewired the way it was: nothing to build, no pause, no priming block.
    wire();
    EXPECT_EQ(builds(), 1);
    EXPECT_FLOAT_EQ(renderLevel(), 0.5f);
    EXPECT_EQ(rendered, 2);

    // A rendered node leaving: built at once, and rendered no more.
    graph.detach(counting);
    EXPECT_EQ(builds(), 2);
    EXPECT_FLOAT_EQ(renderLevel(), 0.0f);
    EXPECT_EQ(rendered, 2);
    EXPECT_FALSE(graph.hasBuildWaitingForTheMessageLoop());
}

// Delivers every message posted so far (the queue is first in, first out).
void runTheMessagesPostedSoFar()
{
    auto delivered = std::make_shared<std::atomic<bool>>(false);
    juce::MessageManager::callAsync([delivered] { delivered->store(true); });
    const auto giveUpAt = juce::Time::getMillisecondCounter() + 60000; // a hang guard
    while (! delivered->load() && juce::Time::getMillisecondCounter() < giveUpAt)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    ASSERT_TRUE(delivered->load());
}

// A change held open while the message loop runs (a song switch's strips arriving one by one): the graph builds
// its render sequence only when the change ends, itself, with rendering paused, never in the message loop
// meanwhile, where the rendering thread may be inside the graph. Whether or not the change paused rendering.
TEST_F(EngineGraphTest, AChangeHeldOpenWhileTheMessageLoopRunsIsBuiltOnlyWhenItEnds)
{
    for (const bool replacesARenderedNode : { false, true })
    {
        SCOPED_TRACE(replacesARenderedNode ? "a rendered node replaced" : "nodes added");
        graph.connect(graph.mainMixerNode(), graph.outputNode());
        auto heardBefore = source(0.125f);
        if (replacesARenderedNode)
            graph.connect(*heardBefore, graph.mainMixerNode());
        const float levelBefore = renderLevel();
        const auto before = graph.renderSequenceBuilds();

        auto arriving = EngineNode::make<TestToneProcessor>(0.25f);
        {
            const EngineGraph::ScopedChange change(graph);
            graph.detach(heardBefore);
            runTheMessagesPostedSoFar();
            graph.attach(arriving);
            graph.connect(*arriving, graph.mainMixerNode());
            runTheMessagesPostedSoFar();
            // Rendering pauses while a rendered node leaves; otherwise it goes on with what it had.
            EXPECT_EQ(renderLevel(), replacesARenderedNode ? 0.0f : levelBefore);
            EXPECT_EQ(graph.renderSequenceBuilds(), before);
        }
        EXPECT_EQ(graph.renderSequenceBuilds(), before + 1);
        EXPECT_FLOAT_EQ(renderLevel(), 0.25f);
        graph.detach(arriving);
    }
}

TEST_F(EngineGraphTest, NonFiniteSamplesAreCleanedWhereAPlugInHandsThemBack)
{
    auto a = source(0.5f);
    auto faulty = OffsetPlugin::hosted(1.0f, 0.0f, true);
    graph.attach(faulty);
    graph.connect(*a, *faulty);
    graph.connect(*faulty, graph.mainMixerNode());
    // A master plug-in that poisons too, right before the output.
    auto faultyMaster = OffsetPlugin::hosted(1.0f, 0.0f, true);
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

// The ideal tone a sine test source plays at 48 kHz, frame by frame from its start.
float sineAt(int frame, float level, double frequency)
{
    return level * static_cast<float>(std::sin(juce::MathConstants<double>::twoPi * frequency * frame / 48000.0));
}

TEST_F(EngineGraphTest, BuffersOfAnyLengthCarryOnOneUnbrokenSignal)
{
    auto tone = EngineNode::make<TestToneProcessor>(0.5f, TestToneProcessor::Shape::sine, 2, 375.0);
    graph.attach(tone);
    graph.connect(graph.mainMixerNode(), graph.outputNode());
    graph.connect(*tone, graph.mainMixerNode());

    std::vector<float> heard;
    for (const int length : { 64, 37, 100, 1, 300, 64, 63, 129, 5 })
    {
        juce::AudioBuffer<float> buffer(3, length);
        graph.renderOffline(buffer);
        heard.insert(heard.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + length);
        for (int i = 0; i < length; ++i)
        {
            EXPECT_EQ(buffer.getSample(1, i), buffer.getSample(0, i));
            EXPECT_EQ(buffer.getSample(2, i), 0.0f) << "channels beyond the two outputs are silent";
        }
    }
    for (std::size_t i = 0; i < heard.size(); ++i)
        ASSERT_NEAR(heard[i], sineAt(static_cast<int>(i), 0.5f, 375.0), 1e-4) << "frame " << i;
}

TEST_F(EngineGraphTest, ChangingTheBlockSizeWhileAThreadRendersKeepsEveryBufferWhole)
{
    auto a = source(0.25f);
    graph.connect(graph.mainMixerNode(), graph.outputNode());
    graph.connect(*a, graph.mainMixerNode());

    std::atomic<bool> stop { false };
    std::atomic<int> buffers { 0 };
    std::atomic<int> wrong { 0 };
    std::thread renderer([&] {
        juce::AudioBuffer<float> buffer(2, 4096); // longer than the smaller block: rendered in many blocks
        while (! stop.load())
        {
            graph.renderOffline(buffer);
            // Whole: all of the source (rendered) or all silence (paused for a change).
            const float first = buffer.getSample(0, 0);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    if (buffer.getSample(c, i) != first || (first != 0.25f && first != 0.0f))
                    {
                        ++wrong;
                        break;
                    }
            ++buffers;
        }
    });
    for (int change = 0; change < 100; ++change)
    {
        graph.useOfflineRendering(48000.0, change % 2 == 0 ? 4096 : 32);
        for (const int mark = buffers.load(); buffers.load() < mark + 2;)
            std::this_thread::yield();
    }
    stop = true;
    renderer.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(graph.blockSize(), 32);
}

} // namespace
} // namespace tavo::testing
