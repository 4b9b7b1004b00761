// Plug-in hosting with the installed mda LV2 plug-ins:
//  - instantiating each plug-in and restoring a saved state into it;
//  - loading 8 instruments into 8 strips, with an empty plug-in pool and with a warm one;
//  - rendering 8 instrument strips, each with Delay and Ambience, through the engine graph at 64-frame blocks,
//    against the same plug-in instances processed directly in one loop (the engine's overhead ratio).

#include "BenchPlugins.h"

#include "engine/AudioEngine.h"
#include "engine/hosting/HostedPluginProcessor.h"
#include "engine/hosting/InstalledPluginScanner.h"
#include "engine/hosting/PluginPath.h"
#include "engine/hosting/PluginState.h"
#include "model/VirtualScheduler.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace tavo;

constexpr int blockSize = 64;
constexpr double sampleRate = 48000.0;
constexpr int stripCount = 8;

const std::vector<std::string> instrumentNames { "MDA Piano", "MDA ePiano", "MDA JX10", "MDA DX10" };
const std::vector<std::string> effectNames { "MDA Delay", "MDA Ambience" };

InstalledPluginScanner* scanner = nullptr;

bench::BenchPlugins* plugins = nullptr;

PluginComponent named(const std::string& name)
{
    return plugins->named(name);
}

// Runs the message loop and the engine's main-thread work until the condition holds.
template <typename Condition>
void pump(VirtualScheduler* scheduler, Condition condition)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < limit)
    {
        // Main-thread work first: a load from the pool finishes there without a turn of the message loop.
        if (scheduler != nullptr)
            scheduler->runDue();
        if (condition())
            return;
        juce::MessageManager::getInstance()->runDispatchLoopUntil(0); // one message, or a 1 ms sleep
    }
}

std::unique_ptr<juce::AudioPluginInstance> createNow(const PluginComponent& component)
{
    std::unique_ptr<juce::AudioPluginInstance> instance;
    bool done = false;
    scanner->createInstance(component, sampleRate, blockSize,
                            [&](std::unique_ptr<juce::AudioPluginInstance> made, const juce::String&) {
                                instance = std::move(made);
                                done = true;
                            });
    pump(nullptr, [&] { return done; });
    return instance;
}

struct EngineRig
{
    EngineRig()
    {
        EngineGraph::Options options;
        options.sampleRate = sampleRate;
        options.blockSize = blockSize;
        engine = AudioEngine::create(scheduler, options);
        scheduler.runDue();
        engine->useInstalledPlugins(*scanner, OutOfProcessOptions::inProcessOnly()); // measures in-process hosting
        for (int i = 0; i < stripCount; ++i)
            strips.push_back(engine->addChannel("Strip " + std::to_string(i + 1)));
    }

    ~EngineRig()
    {
        engine->pluginPoolQueue().drain();
        engine.reset();
        for (int i = 0; i < 20; ++i) // instances released through the message loop go now
            juce::MessageManager::getInstance()->runDispatchLoopUntil(0);
    }

    PluginComponent componentOf(int strip) const { return named(instrumentNames[strip % instrumentNames.size()]); }

    void loadAll()
    {
        int done = 0;
        for (int i = 0; i < stripCount; ++i)
            engine->loadInstrument(strips[static_cast<std::size_t>(i)], componentOf(i), std::nullopt,
                                   [&done](bool) { ++done; });
        pump(&scheduler, [&] { return done == stripCount; });
    }

    VirtualScheduler scheduler;
    std::shared_ptr<AudioEngine> engine;
    std::vector<std::shared_ptr<AudioChannel>> strips;
};

void BM_InstantiateAndRestore(benchmark::State& state, std::string name)
{
    const auto component = named(name);
    std::optional<std::string> saved;
    {
        auto instance = createNow(component);
        saved = PluginState::captureAudioUnitState(*instance);
    }
    for (auto _ : state)
    {
        auto instance = createNow(component);
        if (instance == nullptr || ! PluginState::restore(*instance, saved))
            state.SkipWithError("instantiation or restore failed");
        instance->reset();
        benchmark::DoNotOptimize(instance.get());
        state.PauseTiming();
        instance.reset();
        state.ResumeTiming();
    }
}

void BM_LoadEightInstruments(benchmark::State& state)
{
    const bool warm = state.range(0) != 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        auto rig = std::make_unique<EngineRig>();
        if (warm)
            for (int i = 0; i < stripCount; ++i)
            {
                std::shared_ptr<EngineNode> node;
                rig->engine->instantiateOutOfProcess(rig->componentOf(i), [&](auto made, auto) { node = made; });
                pump(nullptr, [&] { return node != nullptr; });
                rig->engine->recyclePluginNode(node, componentIdentifier(rig->componentOf(i)));
            }
        rig->engine->pluginPoolQueue().drain();
        state.ResumeTiming();

        rig->loadAll();

        state.PauseTiming();
        for (const auto& strip : rig->strips)
            if (strip->status.get() != AudioChannel::statusRunning)
                state.SkipWithError("a load failed");
        rig.reset();
        state.ResumeTiming();
    }
}

// Eight instrument strips with Delay and Ambience, three notes held on each.
struct RenderRig : EngineRig
{
    RenderRig()
    {
        engine->masterChannel()->volume = 0.75f;
        loadAll();
        for (const auto& strip : strips)
        {
            for (const auto& effect : effectNames)
            {
                bool done = false;
                engine->loadEffect(strip, Uuid {}, named(effect), [&](bool) { done = true; });
                pump(&scheduler, [&] { return done; });
            }
            strip->volume = 0.6f;
        }
    }

    void holdNotes()
    {
        for (const auto& strip : strips)
            for (const int note : { 48, 55, 64 })
                AudioEngine::hostedPlugin(strip->instrumentNode.get().get())->sendMidiEvent(0x90, note, 90);
    }
};

std::unique_ptr<RenderRig> renderRig;

// Both render loops strike the same notes every half second, so they process the same kind of sound.
constexpr int blocksPerStrike = 375;

void BM_RenderThroughEngine(benchmark::State& state)
{
    renderRig->engine->engine().start();
    juce::AudioBuffer<float> buffer(2, blockSize);
    int block = 0;
    for (auto _ : state)
    {
        if (block++ % blocksPerStrike == 0)
            renderRig->holdNotes();
        renderRig->engine->engine().renderOffline(buffer);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }
}

// The same plug-in instances, called one after another and summed, with nothing of the engine around them.
void BM_RenderDirect(benchmark::State& state)
{
    renderRig->engine->engine().stop(); // the graph leaves the instances alone meanwhile
    struct Chain
    {
        std::vector<juce::AudioPluginInstance*> plugins;
    };
    std::vector<Chain> chains;
    for (const auto& strip : renderRig->strips)
    {
        Chain chain;
        chain.plugins.push_back(&AudioEngine::hostedPlugin(strip->instrumentNode.get().get())->plugin());
        for (const auto& slot : strip->effectSlots.get())
            chain.plugins.push_back(&AudioEngine::hostedPlugin(strip->effectNodes.get().at(slot.id).get())->plugin());
        chains.push_back(chain);
    }
    juce::AudioBuffer<float> work(2, blockSize), mix(2, blockSize);
    juce::MidiBuffer notes, none;
    notes.ensureSize(256);
    none.ensureSize(256);
    for (const int note : { 48, 55, 64 })
        notes.addEvent(juce::MidiMessage::noteOn(1, note, static_cast<juce::uint8>(90)), 0);
    int block = 0;
    for (auto _ : state)
    {
        const bool strike = block++ % blocksPerStrike == 0;
        mix.clear();
        for (auto& chain : chains)
        {
            work.clear();
            if (strike)
            {
                none.clear();
                for (const auto metadata : notes)
                    none.addEvent(metadata.getMessage(), metadata.samplePosition);
            }
            chain.plugins[0]->processBlock(work, none);
            for (std::size_t i = 1; i < chain.plugins.size(); ++i)
            {
                none.clear();
                chain.plugins[i]->processBlock(work, none);
            }
            none.clear();
            for (int c = 0; c < 2; ++c)
                mix.addFrom(c, 0, work, c, 0, blockSize, 0.5f);
        }
        benchmark::DoNotOptimize(mix.getReadPointer(0));
    }
    renderRig->engine->engine().start();
}

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const auto& run : runs)
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                times[run.benchmark_name()] = run.GetAdjustedRealTime(); // in the run's own unit
        ConsoleReporter::ReportRuns(runs);
    }

    void printSummary() const
    {
        const auto get = [&](const std::string& name) {
            const auto found = times.find(name);
            return found == times.end() ? 0.0 : found->second;
        };
        std::printf("\nLoading %d instruments into %d strips: empty pool %.2f ms, warm pool %.2f ms\n", stripCount,
                    stripCount, get("BM_LoadEightInstruments/0"), get("BM_LoadEightInstruments/1"));
        const double graph = get("BM_RenderThroughEngine");
        const double direct = get("BM_RenderDirect");
        std::printf("Per 64-frame block (%.0f us of audio), %d instruments with Delay and Ambience:\n",
                    1e6 * blockSize / sampleRate, stripCount);
        std::printf("  through the engine graph %.0f ns, directly in one loop %.0f ns, ratio %.2f\n", graph, direct,
                    direct > 0 ? graph / direct : 0.0);
    }

private:
    std::map<std::string, double> times;
};

} // namespace

int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    {
        bench::BenchPlugins installed("tavo-plugin-hosting-bench");
        plugins = &installed;
        scanner = installed.scanner.get();

        for (const auto& name : instrumentNames)
            benchmark::RegisterBenchmark(("BM_InstantiateAndRestore/" + name).c_str(), BM_InstantiateAndRestore, name)
                ->Unit(benchmark::kMicrosecond);
        for (const auto& name : effectNames)
            benchmark::RegisterBenchmark(("BM_InstantiateAndRestore/" + name).c_str(), BM_InstantiateAndRestore, name)
                ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("BM_LoadEightInstruments", BM_LoadEightInstruments)
            ->Arg(0)
            ->Arg(1)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_RenderThroughEngine", BM_RenderThroughEngine);
        benchmark::RegisterBenchmark("BM_RenderDirect", BM_RenderDirect);

        benchmark::Initialize(&argc, argv);
        renderRig = std::make_unique<RenderRig>();
        RatioReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        reporter.printSummary();
        benchmark::Shutdown();
        renderRig.reset();
        scanner = nullptr;
    }
    return 0;
}
