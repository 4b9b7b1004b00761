// Cost of buffers whose length is not the graph's block length (a device whose block length changed under the
// graph, before it is prepared again), which are served from whole blocks, against buffers of the block's own
// length. Eight strips of a built-in sine source, reverb off, through the main mixer and the output; the graph's
// block stays 64 frames at 48 kHz. Prints CPU time per 64 frames of output and the ratio to 64-frame buffers.
//
//   ./build/bench/BlockLengthBench

#include "engine/AudioEngine.h"
#include "model/VirtualScheduler.h"
#include "support/TestToneProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

using namespace tavo;

constexpr int blockSize = 64;
constexpr double sampleRate = 48000.0;
constexpr int stripCount = 8;
constexpr int bufferLengths[] = { 64, 48, 100, 256 };

struct Rig
{
    Rig()
    {
        EngineGraph::Options options;
        options.sampleRate = sampleRate;
        options.blockSize = blockSize;
        engine = AudioEngine::create(scheduler, options);
        scheduler.runDue();
        for (int i = 0; i < stripCount; ++i)
        {
            auto strip = engine->addChannel("Strip " + std::to_string(i));
            auto node = EngineNode::make<TestToneProcessor>(0.02f, TestToneProcessor::Shape::sine, 2,
                                                            110.0 * (1.0 + 0.25 * i));
            engine->engine().attach(node);
            strip->instrumentNode = node;
            engine->rebuildChannelEffectChain(*strip);
            strip->reverb = 0.0f;
        }
        engine->applyMixLevels();
    }

    VirtualScheduler scheduler;
    std::shared_ptr<AudioEngine> engine;
};

void BM_EngineBuffer(benchmark::State& state)
{
    Rig rig;
    juce::AudioBuffer<float> buffer(2, static_cast<int>(state.range(0)));
    for (auto _ : state)
    {
        rig.engine->engine().renderOffline(buffer);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_EngineBuffer)->Arg(64)->Arg(48)->Arg(100)->Arg(256);

// CPU time, not wall time: the buffers are compared with each other, and wall time on a busy machine mostly
// measures the other processes.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const auto& run : runs)
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                cpuNanos[run.benchmark_name()] = run.GetAdjustedCPUTime();
        ConsoleReporter::ReportRuns(runs);
    }

    void printRatios() const
    {
        std::printf("\nEight strips (reverb off), graph block 64 frames, CPU time per 64 frames of output:\n");
        std::printf("%14s %12s %24s\n", "buffer frames", "ns", "ratio to 64-frame buffers");
        const double own = perBlock(64);
        for (const int frames : bufferLengths)
            if (own > 0 && perBlock(frames) > 0)
                std::printf("%14d %12.0f %24.2f\n", frames, perBlock(frames), perBlock(frames) / own);
    }

private:
    double perBlock(int frames) const
    {
        const auto found = cpuNanos.find("BM_EngineBuffer/" + std::to_string(frames));
        return found == cpuNanos.end() ? 0.0 : found->second * blockSize / frames;
    }

    std::map<std::string, double> cpuNanos;
};

} // namespace

int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
