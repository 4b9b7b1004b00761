// Proves that rendering allocates and frees nothing on the rendering thread (the counting is in
// AllocationCounter.cpp).

#include "engine/AllocationCounter.h"
#include "engine/EngineTestSupport.h"

#include <atomic>
#include <cstdlib>
#include <thread>

namespace tavo::testing {

namespace {

using RenderAllocation = EngineFixture;

TEST_F(RenderAllocation, CountingSeesAnAllocationOnTheFlaggedThreadOnly)
{
    // Called through volatile pointers, so the compiler cannot drop the pairs.
    static void* (*volatile allocate)(std::size_t) = ::operator new;
    static void (*volatile release)(void*) = ::operator delete;
    static void* (*volatile cAllocate)(std::size_t) = std::malloc;
    allocationCounter::reset();
    std::thread([] {
        allocationCounter::countOnThisThread(true);
        release(allocate(100));
        std::free(cAllocate(100));
        allocationCounter::countOnThisThread(false);
    }).join();
    EXPECT_EQ(allocationCounter::allocations(), 2);
    EXPECT_EQ(allocationCounter::frees(), 2);
    release(allocate(100));
    EXPECT_EQ(allocationCounter::allocations(), 2);
}

TEST_F(RenderAllocation, ASongOfSeveralStripsRendersWithoutAllocatingOrFreeing)
{
    engine->masterChannel()->volume = 0.75f;
    std::vector<std::shared_ptr<AudioChannel>> strips;
    for (int i = 0; i < 6; ++i)
    {
        auto strip = unityChannel("Strip " + std::to_string(i));
        auto node = EngineNode::make<TestToneProcessor>(0.05f, TestToneProcessor::Shape::sine, 2, 220.0 * (i + 1));
        engine->engine().attach(node);
        strip->instrumentNode = node;
        strip->pluginPath = "test:sine";
        engine->rebuildChannelEffectChain(*strip);
        if (i % 2 == 0)
            addEffect(*strip, 0.9f, 0.0f);
        strip->reverb = 0.1f * static_cast<float>(i);
        strips.push_back(strip);
    }
    auto masterEffect = EngineNode::make<OffsetProcessor>(1.0f, 0.0f);
    engine->replaceEffectSlot(*engine->masterChannel(), Uuid {}, effectComponent("Master"), masterEffect);
    render(4); // warm up on this thread

    allocationCounter::reset();
    const auto buildsBefore = engine->engine().renderSequenceBuilds();
    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::thread renderer([&] {
        juce::AudioBuffer<float> buffer(2, blockSize);
        allocationCounter::countOnThisThread(true);
        while (! stop.load())
        {
            engine->engine().renderOffline(buffer);
            blocks.fetch_add(1);
        }
        allocationCounter::countOnThisThread(false);
    });

    // Meanwhile the main thread does what the user does: mix changes, solo, reverb, metering, a graph change.
    for (int round = 0; round < 50; ++round)
    {
        auto& strip = *strips[static_cast<std::size_t>(round) % strips.size()];
        // The effect that comes in leaves the same strip three rounds later (a strip may have no effect to remove).
        auto& effectStrip = *strips[static_cast<std::size_t>(round / 10) % strips.size()];
        strip.volume = 0.3f + 0.01f * static_cast<float>(round);
        strip.solo = round % 7 == 0;
        strip.reverb = 0.02f * static_cast<float>(round % 10);
        strip.takeRawMeterPeaks();
        engine->meterDecayTick();
        // Graph changes while rendering goes on: an effect comes into a chain and leaves it, a strip comes and
        // goes (each a new render sequence), and a chain is rewired as it was (none).
        if (round % 10 == 3)
            addEffect(effectStrip, 1.0f, 0.0f);
        if (round % 10 == 6)
            engine->removeEffectSlot(effectStrip, effectStrip.effectSlots.get().back().id);
        if (round % 10 == 8)
        {
            auto passing = unityChannel("Passing");
            installSource(*passing, 0.01f);
            engine->removeChannel(passing->id);
        }
        if (round % 10 == 9)
            engine->rebuildChannelEffectChain(strip);
        // Let the renderer take a few blocks between changes, so it meets every new render sequence.
        for (const int mark = blocks.load(); blocks.load() < mark + 8;)
            std::this_thread::yield();
    }
    stop = true;
    renderer.join();

    EXPECT_GE(blocks.load(), 400);
    EXPECT_GE(engine->engine().renderSequenceBuilds() - buildsBefore, 15);
    EXPECT_EQ(allocationCounter::allocations(), 0);
    EXPECT_EQ(allocationCounter::frees(), 0);
}

TEST_F(RenderAllocation, BuffersOfAnyLengthRenderWithoutAllocating)
{
    setMasterUnity();
    auto strip = unityChannel();
    installSource(*strip, 0.25f);
    addEffect(*strip, 0.9f, 0.0f);
    render(2);

    const std::vector<int> lengths { 37, 100, 1, 300, 63, 129, 4096 };
    std::vector<juce::AudioBuffer<float>> buffers; // made here: the counting thread only renders
    for (const int length : lengths)
        buffers.emplace_back(2, length);
    allocationCounter::reset();
    std::thread([&] {
        allocationCounter::countOnThisThread(true);
        for (int round = 0; round < 3; ++round)
            for (auto& buffer : buffers)
                engine->engine().renderOffline(buffer);
        allocationCounter::countOnThisThread(false);
    }).join();
    EXPECT_EQ(allocationCounter::allocations(), 0);
    EXPECT_EQ(allocationCounter::frees(), 0);
    EXPECT_FLOAT_EQ(buffers.back().getSample(0, 4095), 0.25f * 0.9f);
}

} // namespace
} // namespace tavo::testing
