// Rendering instruments that run in plug-in hosts allocates and frees nothing on the rendering thread (the
// allocator is interposed for this test binary in RenderAllocationTest.cpp).

#include "engine/AllocationCounter.h"
#include "engine/PluginHostingTestSupport.h"
#include "engine/outofprocess/RemotePluginInstance.h"

#include <atomic>
#include <thread>

namespace tavo {
namespace {

class OutOfProcessAllocation : public testing::HostingFixture
{
protected:
    OutOfProcessOptions outOfProcessOptions() const override { return pluginHosts(); }
};

TEST_F(OutOfProcessAllocation, InstrumentsInHostsRenderInParallelAndOneAfterAnotherWithoutAllocating)
{
    setMasterUnity();
    std::vector<std::shared_ptr<AudioChannel>> strips;
    for (const auto* name : { "MDA Piano", "MDA ePiano", "MDA JX10" })
    {
        auto strip = unityChannel(name);
        ASSERT_TRUE(loadAndWait(strip, instrument(name)));
        // An instrument whose host is unavailable loads in process instead, and the allocation
        // checks could then pass without any host being used.
        ASSERT_NE(hosted(*strip).remotePlugin(), nullptr);
        strips.push_back(strip);
    }
    ASSERT_TRUE(loadEffectAndWait(strips[0], Uuid {}, effect("MDA Delay"))); // in process, after a host
    strips[1]->reverb = 0.2f;

    for (const bool parallel : { true, false })
    {
        engine->engine().setParallelRendering(parallel);
        // Each of the three instrument strips is started early when rendering in parallel, and
        // none when rendering serially.
        EXPECT_EQ(engine->engine().earlyStartCount(), parallel ? 3u : 0u);
        renderPeak(4); // warm up on this thread

        // Comes after the warm-up, so each pass counts from zero and whatever those four blocks
        // allocate on first use is left out.
        testing::allocationCounter::reset();
        std::atomic<bool> stop { false };
        std::atomic<int> blocks { 0 };
        std::atomic<float> loudest { 0.0f };
        std::thread renderer([&] {
            juce::AudioBuffer<float> buffer(2, blockSize);
            // Counting starts once the buffer is built and stops before it is destroyed, so the
            // buffer's own allocation and free are left out.
            testing::allocationCounter::countOnThisThread(true);
            while (! stop.load())
            {
                engine->engine().renderOffline(buffer);
                // Only this thread writes the peak, so the separate load and store cannot lose a
                // larger value.
                loudest = std::max(loudest.load(), buffer.getMagnitude(0, blockSize));
                blocks.fetch_add(1);
            }
            testing::allocationCounter::countOnThisThread(false);
        });

        // Meanwhile the main thread plays notes and changes the mix.
        for (int round = 0; round < 40; ++round)
        {
            auto& strip = *strips[static_cast<std::size_t>(round) % strips.size()];
            hosted(strip).sendMidiEvent(0x90, static_cast<std::uint8_t>(48 + round % 24), 90);
            strip.volume = 0.5f + 0.005f * static_cast<float>(round);
            engine->meterDecayTick();
            // Waiting for eight more blocks each round spreads the notes and volume changes over
            // the rendering; 40 rounds make at least 320 blocks, above the 300 expected below.
            for (const int mark = blocks.load(); blocks.load() < mark + 8;)
                std::this_thread::yield();
        }
        stop = true;
        renderer.join();

        EXPECT_GE(blocks.load(), 300) << (parallel ? "parallel" : "serial");
        // Silence would make the zero counts below meaningless, so the instruments must have been
        // heard.
        EXPECT_GT(loudest.load(), 0.01f);
        EXPECT_EQ(testing::allocationCounter::allocations(), 0) << (parallel ? "parallel" : "serial");
        EXPECT_EQ(testing::allocationCounter::frees(), 0) << (parallel ? "parallel" : "serial");
        for (const auto& strip : strips)
            EXPECT_EQ(hosted(*strip).remotePlugin()->missedBlocks(), 0u);
    }
}

} // namespace
} // namespace tavo
