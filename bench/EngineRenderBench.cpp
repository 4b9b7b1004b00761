// Cost of rendering one 64-frame block through the engine graph (built-in sine sources, each strip with its
// reverb and meter mixer, the main mixer with the master tap, the output) against the same sources summed by
// hand in one loop. Prints both and their ratio per strip count.

#include "engine/AudioEngine.h"
#include "support/TestToneProcessor.h"
#include "model/VirtualScheduler.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace tavo;

constexpr int blockSize = 64;
constexpr double sampleRate = 48000.0;

double frequencyOf(int strip)
{
    return 110.0 * (1.0 + 0.25 * strip);
}

struct Rig
{
    explicit Rig(int strips, float reverb)
    {
        EngineGraph::Options options;
        options.sampleRate = sampleRate;
        options.blockSize = blockSize;
        engine = AudioEngine::create(scheduler, options);
        scheduler.runDue();
        for (int i = 0; i < strips; ++i)
        {
            auto strip = engine->addChannel("Strip " + std::to_string(i));
            auto node = EngineNode::make<TestToneProcessor>(0.02f, TestToneProcessor::Shape::sine, 2, frequencyOf(i));
            engine->engine().attach(node);
            strip->instrumentNode = node;
            engine->rebuildChannelEffectChain(*strip);
            strip->reverb = reverb;
        }
        engine->applyMixLevels();
    }

    VirtualScheduler scheduler;
    std::shared_ptr<AudioEngine> engine;
};

void engineBlock(benchmark::State& state, float reverb)
{
    Rig rig(static_cast<int>(state.range(0)), reverb);
    juce::AudioBuffer<float> buffer(2, blockSize);
    for (auto _ : state)
    {
        rig.engine->engine().renderOffline(buffer);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
        benchmark::ClobberMemory();
    }
}

void BM_EngineBlock(benchmark::State& state)
{
    engineBlock(state, 0.3f);
}

void BM_EngineBlockReverbOff(benchmark::State& state)
{
    engineBlock(state, 0.0f);
}

// The same sines at the same levels summed into a stereo block by hand: the least the graph could cost.
void BM_HandSum(benchmark::State& state)
{
    const int strips = static_cast<int>(state.range(0));
    std::vector<double> phase(static_cast<std::size_t>(strips), 0.0), step;
    for (int i = 0; i < strips; ++i)
        step.push_back(2.0 * M_PI * frequencyOf(i) / sampleRate);
    const float level = 0.02f * 1.1481536f; // source level × the default strip level (fader 0.8)
    std::vector<float> left(blockSize), right(blockSize);
    for (auto _ : state)
    {
        std::fill(left.begin(), left.end(), 0.0f);
        for (int s = 0; s < strips; ++s)
        {
            auto& p = phase[static_cast<std::size_t>(s)];
            const double d = step[static_cast<std::size_t>(s)];
            for (int i = 0; i < blockSize; ++i)
            {
                left[static_cast<std::size_t>(i)] += level * static_cast<float>(std::sin(p));
                p += d;
                if (p >= 2.0 * M_PI)
                    p -= 2.0 * M_PI;
            }
        }
        std::copy(left.begin(), left.end(), right.begin());
        benchmark::DoNotOptimize(right.data());
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_EngineBlock)->Arg(1)->Arg(8)->Arg(32);
BENCHMARK(BM_EngineBlockReverbOff)->Arg(1)->Arg(8)->Arg(32);
BENCHMARK(BM_HandSum)->Arg(1)->Arg(8)->Arg(32);

// Keeps each run's time per block so the ratios can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const auto& run : runs)
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                nanosPerBlock[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }

    void printRatios() const
    {
        std::printf("\nPer 64-frame block (48 kHz, %.0f us of audio):\n", 1e6 * blockSize / sampleRate);
        std::printf("%7s %16s %20s %14s %10s %18s\n", "strips", "engine ns", "engine no-reverb ns", "hand sum ns",
                    "ratio", "ratio no-reverb");
        for (const int strips : { 1, 8, 32 })
        {
            const auto get = [&](const std::string& name) {
                const auto found = nanosPerBlock.find(name + "/" + std::to_string(strips));
                return found == nanosPerBlock.end() ? 0.0 : found->second;
            };
            const double engine = get("BM_EngineBlock");
            const double dry = get("BM_EngineBlockReverbOff");
            const double hand = get("BM_HandSum");
            if (engine <= 0 || hand <= 0)
                continue;
            std::printf("%7d %16.0f %20.0f %14.0f %10.1f %18.1f\n", strips, engine, dry, hand, engine / hand,
                        dry / hand);
        }
    }

private:
    std::map<std::string, double> nanosPerBlock;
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
