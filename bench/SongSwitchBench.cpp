// The song switch between two songs of 8 strips, each strip a real mda instrument with a saved state and two
// effects, through the whole song control (write-back, removal of the old song, rebuild, loads, overlay):
//  (a) with the plug-in pool warm (switching back and forth), the old song's removal included;
//  (b) with the pool empty (the first switch of a fresh engine);
// against the time the same 8 instruments and 16 effects take to instantiate and restore their states directly,
// all started at once as the switch starts them, with and without preparing them to play (the engine must prepare
// every plug-in before it renders, and JUCE's LV2 host makes a new instance of the plug-in to prepare it, so the
// plug-ins' own time includes that). Every plug-in is in process on both sides. (b) and the direct times are taken
// in the same interleaved rounds. The engine renders at a device's pace all the while (DevicePace), since the old
// song's sound fades out before its strips go. Prints songSwitchElapsedMs, the wall time to the last report, and
// the median ratio of (b) to each direct time.

#include "BenchPlugins.h"
#include "DevicePace.h"

#include "app/ContentViewModel.h"
#include "app/Dialogs.h"
#include "app/JuceMainScheduler.h"
#include "engine/AudioEngine.h"
#include "engine/hosting/InstalledPluginScanner.h"
#include "engine/hosting/PluginPath.h"
#include "engine/hosting/PluginState.h"
#include "model/AppState.h"
#include "model/SettingsStore.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace tavo;
using Clock = std::chrono::steady_clock;

constexpr int stripCount = 8;
const std::vector<std::string> instrumentNames { "MDA Piano", "MDA ePiano", "MDA JX10", "MDA DX10" };
const std::vector<std::pair<std::string, std::string>> effectPairs {
    { "MDA Delay", "MDA Ambience" }, { "MDA Overdrive", "MDA Leslie" }, { "MDA Stereo", "MDA Limiter" },
    { "MDA DubDelay", "MDA RoundPan" },
};

bench::BenchPlugins* plugins = nullptr;

PluginComponent named(const std::string& name)
{
    return plugins->named(name);
}

template <typename Condition>
bool pump(Condition condition)
{
    const auto limit = Clock::now() + std::chrono::seconds(20);
    while (! condition() && Clock::now() < limit)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(0);
    return condition();
}

// The state an instance gives right after it is made: a real saved state for every restore.
std::optional<std::string> savedState(const PluginComponent& component)
{
    std::unique_ptr<juce::AudioPluginInstance> instance;
    bool done = false;
    plugins->scanner->createInstance(component, 48000.0, 512, [&](auto made, const juce::String&) {
        instance = std::move(made);
        done = true;
    });
    pump([&] { return done; });
    return instance ? PluginState::captureAudioUnitState(*instance) : std::nullopt;
}

std::map<std::string, std::optional<std::string>> states;

std::optional<std::string> stateOf(const std::string& name)
{
    if (! states.count(name))
        states[name] = savedState(named(name));
    return states[name];
}

SongConfig makeSong(const std::string& name, int offset)
{
    std::vector<ChannelConfig> channels;
    for (int i = 0; i < stripCount; ++i)
    {
        const auto& instrument = instrumentNames[static_cast<std::size_t>((i + offset) % 4)];
        const auto& [first, second] = effectPairs[static_cast<std::size_t>((i + offset) % 4)];
        std::vector<AudioPluginSlot> effects {
            AudioPluginSlot(componentIdentifier(named(first)), first, "mda", stateOf(first)),
            AudioPluginSlot(componentIdentifier(named(second)), second, "mda", stateOf(second)),
        };
        channels.emplace_back("Strip " + std::to_string(i + 1), 0.75f, 0.5f, 0.1f, false, false,
                              componentIdentifier(named(instrument)), stateOf(instrument),
                              RecordColour { 1.0f, 0.33f, 0.0f }, 0, 127, 0, true, true, false, std::move(effects), "",
                              false, 0.0, 0.0, "toggle", std::vector<VisualClipMapping> {});
    }
    return SongConfig(name, 120, "", 21, 88, std::move(channels), { 0.5f, 0.5f, 0.5f }, {}, {});
}

class NoDialogs final : public Dialogs
{
public:
    AlertAnswer runAlert(const Alert&) override { return AlertAnswer::none; }
    void runNotice(const Notice&) override {}
    std::optional<std::filesystem::path> runOpenPanel(const std::string&) override { return std::nullopt; }
    std::optional<std::filesystem::path> runOpenPanelForAny(const std::vector<std::string>&) override
    {
        return std::nullopt;
    }
    std::optional<std::filesystem::path> runSavePanel(const std::string&, const std::string&) override
    {
        return std::nullopt;
    }
};

// One application as it runs: scheduler on real time, engine rendering offline at a device's pace, state, song
// control.
struct Rig
{
    Rig()
    {
        const auto folder = plugins->root.getChildFile("state").getNonexistentChildFile("rig", "", false);
        folder.createDirectory();
        const auto file = [&](const char* name) { return folder.getChildFile(name).getFullPathName().toStdString(); };
        settings = std::make_unique<SettingsStore>(file("settings.json"));
        state = std::make_unique<AppState>(
            AppState::Dependencies { *settings, file("recent.json"), *plugins->scanner, scheduler });
        EngineGraph::Options options;
        options.rendering = EngineGraph::Options::Rendering::offline;
        options.sampleRate = 48000.0;
        options.blockSize = 256;
        engine = AudioEngine::create(scheduler, options);
        pump([&] { return engine->engine().isRunning(); });
        engine->useInstalledPlugins(*plugins->scanner, OutOfProcessOptions::inProcessOnly()); // as measured so far
        device = std::make_unique<bench::DevicePace>(*engine, options.blockSize, options.sampleRate);
        view = std::make_unique<ContentViewModel>(*state, engine, scheduler, dialogs);
        view->installEngineMidiCallbacks();
        view->installPluginResolver();
        state->songs = std::vector<SongConfig> { makeSong("A", 0), makeSong("B", 1) };
        finished = state->songSwitchInProgress.subscribe([this](bool running) {
            if (! running)
                finishedAt = Clock::now();
        });
    }

    ~Rig()
    {
        device.reset();
        view.reset();
        engine->pluginPoolQueue().drain();
        engine.reset();
        for (int i = 0; i < 50; ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(0);
    }

    // One switch; the wall time from the call to the last report, in milliseconds.
    double switchTo(int index)
    {
        const auto start = Clock::now();
        view->selectSong(index);
        if (! pump([&] { return ! state->songSwitchInProgress.get(); }))
            std::fprintf(stderr, "the switch did not finish\n");
        for (const auto& strip : engine->channels())
            if (strip->status.get() != AudioChannel::statusRunning)
                std::fprintf(stderr, "%s did not load\n", strip->name.get().c_str());
        return std::chrono::duration<double, std::milli>(finishedAt - start).count();
    }

    double elapsedMs() const { return static_cast<double>(state->songSwitchElapsedMs.get().value_or(-1)); }

    JuceMainScheduler scheduler;
    NoDialogs dialogs;
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<AppState> state;
    std::shared_ptr<AudioEngine> engine;
    std::unique_ptr<bench::DevicePace> device;
    std::unique_ptr<ContentViewModel> view;
    Subscription finished;
    Clock::time_point finishedAt;
};

void BM_SongSwitchWarmPool(benchmark::State& benchmarkState)
{
    Rig rig;
    rig.switchTo(0);
    for (int i = 0; i < 4; ++i) // the pool fills with the instruments of both songs
        rig.switchTo(1 - i % 2);
    int next = 0;
    double elapsed = 0;
    for (auto _ : benchmarkState)
    {
        const double wall = rig.switchTo(next);
        elapsed += rig.elapsedMs();
        next = 1 - next;
        benchmarkState.SetIterationTime(wall / 1000.0);
    }
    benchmarkState.counters["songSwitchElapsedMs"] = elapsed / static_cast<double>(benchmarkState.iterations());
}

// The plug-ins of one song, all instantiated at once and given their saved states (and then prepared to play at
// the engine's rate and block when `prepare`), without the engine; the wall time in milliseconds.
double directInstantiate(bool prepare)
{
    const auto song = makeSong("A", 0);
    auto everything = plugins->scanner->componentsOfType(PluginComponent::typeInstrument);
    for (const auto& effect : plugins->scanner->componentsOfType(PluginComponent::typeEffect))
        everything.push_back(effect);

    std::vector<std::pair<std::optional<std::string>, std::unique_ptr<juce::AudioPluginInstance>>> made;
    made.reserve(3 * stripCount);
    int pending = 0;
    const auto start = Clock::now();
    const auto create = [&](const std::string& path, const std::optional<std::string>& stateText) {
        const auto component = resolvePluginComponent(path, everything);
        ++pending;
        const auto index = made.size();
        made.emplace_back(stateText, nullptr);
        plugins->scanner->createInstance(*component, 48000.0, 256, [&, index, prepare](auto instance, const juce::String&) {
            made[index].second = std::move(instance);
            if (auto& plugin = made[index].second)
            {
                PluginState::restore(*plugin, made[index].first);
                plugin->reset();
                if (prepare)
                {
                    plugin->setRateAndBufferSizeDetails(48000.0, 256);
                    plugin->prepareToPlay(48000.0, 256);
                }
            }
            --pending;
        });
    };
    for (const auto& channel : song.channels)
    {
        create(channel.pluginPath, channel.pluginStateBase64);
        for (const auto& slot : channel.effectSlots)
            create(slot.pluginPath, slot.stateBase64);
    }
    pump([&] { return pending == 0; });
    const double elapsed = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    made.clear();
    return elapsed;
}

// (b) and the plug-ins' own times in the same rounds (a fresh engine's first switch, the plug-ins instantiated and
// restored, the same and prepared, and again), so the machine's load weighs on both sides alike.
void coldSwitchAgainstThePluginsOwn(int rounds)
{
    directInstantiate(true); // warm-up
    std::vector<double> cold, elapsed, own, ownPrepared, ratio, ratioPrepared;
    for (int round = 0; round < rounds; ++round)
    {
        {
            Rig rig;
            cold.push_back(rig.switchTo(0));
            elapsed.push_back(rig.elapsedMs());
        }
        own.push_back(directInstantiate(false));
        ownPrepared.push_back(directInstantiate(true));
        ratio.push_back(cold.back() / own.back());
        ratioPrepared.push_back(cold.back() / ownPrepared.back());
    }
    std::printf("  (b) pool empty: songSwitchElapsedMs %.1f, wall to last report %.2f ms (medians of %d rounds)\n",
                bench::median(elapsed), bench::median(cold), rounds);
    std::printf("  the same %d plug-ins, in process, in the same rounds: instantiated and restored %.2f ms; and "
                "prepared to play %.2f ms\n",
                3 * stripCount, bench::median(own), bench::median(ownPrepared));
    std::printf("  ratio (b) / instantiated + restored: %.2f (10th–90th percentile %.2f–%.2f)\n", bench::median(ratio),
                bench::percentile(ratio, 0.1), bench::percentile(ratio, 0.9));
    std::printf("  ratio (b) / instantiated + restored + prepared: %.2f (%.2f–%.2f) (target 1.5)\n",
                bench::median(ratioPrepared), bench::percentile(ratioPrepared, 0.1),
                bench::percentile(ratioPrepared, 0.9));
}

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const auto& run : runs)
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
            {
                times[run.run_name.function_name] = run.GetAdjustedRealTime();
                if (const auto found = run.counters.find("songSwitchElapsedMs"); found != run.counters.end())
                    elapsed[run.run_name.function_name] = found->second.value;
            }
        ConsoleReporter::ReportRuns(runs);
    }

    void printSummary() const
    {
        const auto get = [](const std::map<std::string, double>& m, const std::string& name) {
            const auto found = m.find(name);
            return found == m.end() ? 0.0 : found->second;
        };
        std::printf("\nSong switch, %d strips of an mda instrument with a saved state and two effects:\n", stripCount);
        std::printf("  (a) pool warm:  songSwitchElapsedMs %.1f, wall to last report %.2f ms (target 30 ms)\n",
                    get(elapsed, "BM_SongSwitchWarmPool"), get(times, "BM_SongSwitchWarmPool"));
    }

    std::map<std::string, double> times;
    std::map<std::string, double> elapsed;
};

} // namespace

int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    bench::BenchPlugins installed("tavo-song-switch-bench");
    plugins = &installed;

    benchmark::RegisterBenchmark("BM_SongSwitchWarmPool", BM_SongSwitchWarmPool)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(20);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printSummary();
    coldSwitchAgainstThePluginsOwn(10);
    benchmark::Shutdown();
    plugins = nullptr;
    return 0;
}
