// Plug-in hosting with the installed mda LV2 plug-ins: instantiating each plug-in and restoring a saved state into
// it. (Rendering through the engine against the plug-ins directly is EngineRenderBench; loading a whole song is
// SongSwitchBench.)

#include "BenchPlugins.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace tavo;
using namespace tavo::bench;

constexpr int blockSize = 64;
constexpr double sampleRate = 48000.0;

BenchPlugins* plugins = nullptr;

void BM_InstantiateAndRestore(benchmark::State& state, std::string name)
{
    const auto component = plugins->named(name);
    const auto saved = plugins->savedState(component, sampleRate, blockSize);
    for (auto _ : state)
    {
        auto instance = plugins->createNow(component, sampleRate, blockSize);
        if (instance == nullptr || ! PluginState::restore(*instance, saved))
            state.SkipWithError("instantiation or restore failed");
        instance->reset();
        benchmark::DoNotOptimize(instance.get());
        state.PauseTiming();
        instance.reset();
        state.ResumeTiming();
    }
}

} // namespace

int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    {
        BenchPlugins installed("tavo-plugin-hosting-bench");
        plugins = &installed;
        for (const std::string name : { "MDA Piano", "MDA ePiano", "MDA JX10", "MDA DX10", "MDA Delay", "MDA Ambience" })
            benchmark::RegisterBenchmark(("BM_InstantiateAndRestore/" + name).c_str(), BM_InstantiateAndRestore, name)
                ->Unit(benchmark::kMicrosecond);
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        plugins = nullptr;
    }
    return 0;
}
