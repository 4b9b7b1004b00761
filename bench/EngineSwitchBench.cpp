// A song switch at the engine's level against the plug-ins' own cost of making the same song. (SongSwitchBench
// times the whole switch through the song control; this one times what the engine itself costs.)
//
// The switch does what the song switch asks of the engine: the old song's strips go (8 instrument strips, each
// with Delay and Ambience), then 8 new strips are built, each loading its instrument (Piano, ePiano, JX10, DX10,
// twice) with a saved state and, once the instrument has reported, restoring Delay and Ambience with saved
// states; the master chain is restored; the switch is over when the last strip has reported. It is timed with the
// plug-in pool warm (two nodes ready for each instrument) and empty. Beside it, in the same rounds, the same 24
// plug-ins are instantiated, restored and prepared directly, one after another: the plug-ins' own time.
//
// The engine renders at a device's pace all the while (DevicePace), since the old song's sound fades out before its
// strips go.
//
// The old song's instruments are installed under paths of their own, so the nodes it hands to the pool are never
// the ones the new song takes: the empty pool stays empty during the switch.
//
//   ./build/bench/EngineSwitchBench [rounds]

#include "BenchPlugins.h"
#include "DevicePace.h"

#include "app/JuceMainScheduler.h"
#include "engine/AudioEngine.h"
#include "engine/hosting/HostedPluginProcessor.h"
#include "engine/hosting/PluginPath.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace tavo;
using namespace tavo::bench;

constexpr int blockSize = 64;
constexpr double sampleRate = 48000.0;
constexpr int stripCount = 8;

const std::vector<std::string> instrumentNames { "MDA Piano", "MDA ePiano", "MDA JX10", "MDA DX10" };
const std::vector<std::string> effectNames { "MDA Delay", "MDA Ambience" };

struct SavedStrip
{
    PluginComponent instrument;
    std::optional<std::string> state;
    std::vector<AudioPluginSlot> effects;
};

class Rig
{
public:
    explicit Rig(BenchPlugins& plugins) : plugins(plugins)
    {
        engine = plugins.startEngine(scheduler, sampleRate, blockSize);
        device = std::make_unique<DevicePace>(*engine, blockSize, sampleRate);

        for (const auto& name : instrumentNames)
            states[name] = plugins.savedState(plugins.named(name), sampleRate, blockSize);
        for (const auto& name : effectNames)
            states[name] = plugins.savedState(plugins.named(name), sampleRate, blockSize);
        for (int i = 0; i < stripCount; ++i)
        {
            SavedStrip strip;
            const auto& name = instrumentNames[static_cast<std::size_t>(i) % instrumentNames.size()];
            strip.instrument = plugins.named(name);
            strip.state = states[name];
            for (const auto& effectName : effectNames)
            {
                const auto effect = plugins.named(effectName);
                strip.effects.emplace_back(Uuid {}, componentIdentifier(effect), effect.name, effect.manufacturerName,
                                           states[effectName]);
            }
            song.push_back(strip);
        }
    }

    ~Rig()
    {
        device.reset();
        engine->pluginPoolQueue().drain();
        engine.reset();
        pumpUntil([] { return false; }, 0.1);
    }

    // The old song: 8 strips whose instruments sit under paths no load asks for, each with both effects.
    void buildOldSong()
    {
        engine->removeAllChannels();
        for (int i = 0; i < stripCount; ++i)
        {
            auto strip = engine->addChannel("Old " + std::to_string(i + 1));
            std::shared_ptr<EngineNode> node;
            engine->instantiateOutOfProcess(song[static_cast<std::size_t>(i)].instrument,
                                            [&](auto made, auto) { node = made; });
            pumpUntil([&] { return node != nullptr; });
            engine->installInstrumentNode(*strip, node, "bench:old-song", "Old", std::nullopt);
            bool restored = false;
            engine->restoreEffectSlots(song[static_cast<std::size_t>(i)].effects, strip, resolver(),
                                       [&] { restored = true; });
            pumpUntil([&] { return restored; });
        }
        settle();
    }

    // Two nodes ready in the pool for every instrument of the new song, or none at all.
    void fillPool(bool warm)
    {
        for (const auto& name : instrumentNames)
        {
            const auto component = plugins.named(name);
            const auto path = componentIdentifier(component);
            while (engine->takePooledNode(path) != nullptr) {}
            for (int i = 0; warm && i < AudioEngine::maxPooledNodesPerPath; ++i)
            {
                std::shared_ptr<EngineNode> node;
                engine->instantiateOutOfProcess(component, [&](auto made, auto) { node = made; });
                pumpUntil([&] { return node != nullptr; });
                engine->recyclePluginNode(node, path);
            }
        }
        settle();
    }

    // The timed switch, in milliseconds from its first step to the last strip's report.
    double switchSong()
    {
        const auto start = Clock::now();
        for (const auto& strip : engine->channels()) // MIDI Stop to the outgoing instruments
            if (auto* hosted = AudioEngine::hostedPlugin(strip->instrumentNode.get().get()))
                hosted->sendMidiEvent(0xFC, 0, 0);
        engine->hostTransport().setRunning(false);
        engine->removeAllChannels();

        int reported = 0;
        for (std::size_t i = 0; i < song.size(); ++i)
        {
            const auto& saved = song[i];
            auto strip = engine->addChannel("Strip " + std::to_string(i + 1));
            strip->volume = 0.6f;
            strip->reverb = 0.4f;
            strip->effectSlots = saved.effects;
            engine->loadInstrument(strip, saved.instrument, saved.state, [this, strip, &saved, &reported](bool) {
                engine->restoreEffectSlots(saved.effects, strip, resolver(), [&reported] { ++reported; });
            });
        }
        bool masterDone = false;
        engine->restoreEffectSlots({}, engine->masterChannel(), resolver(),
                                   engine->rebuildMasterEffectChainAsync([&masterDone] { masterDone = true; }));
        pumpUntil([&] { return masterDone && reported == stripCount; });
        const double elapsed = millisecondsSince(start);
        engine->hostTransport().setRunning(true);

        for (const auto& strip : engine->channels())
            if (strip->status.get() != AudioChannel::statusRunning || strip->effectNodes.get().size() != 2)
            {
                std::fprintf(stderr, "a strip did not load\n");
                std::exit(1);
            }
        settle();
        return elapsed;
    }

    // The same 24 plug-ins instantiated, restored and prepared directly, one after another.
    double pluginsOwnTime()
    {
        std::vector<std::unique_ptr<juce::AudioPluginInstance>> made;
        const auto start = Clock::now();
        const auto makeOne = [&](const PluginComponent& component, const std::optional<std::string>& state) {
            auto instance = plugins.createNow(component, sampleRate, blockSize);
            if (instance == nullptr || ! PluginState::restore(*instance, state))
            {
                std::fprintf(stderr, "%s did not load\n", component.name.c_str());
                std::exit(1);
            }
            instance->prepareToPlay(sampleRate, blockSize);
            made.push_back(std::move(instance));
        };
        for (const auto& strip : song)
        {
            makeOne(strip.instrument, strip.state);
            for (const auto& slot : strip.effects)
                makeOne(plugins.named(slot.pluginName), slot.stateBase64);
        }
        const double elapsed = millisecondsSince(start);
        made.clear();
        return elapsed;
    }

private:
    AudioEngine::ComponentResolver resolver() const { return plugins.resolverFor(effectNames); }

    // Lets late work (pool hand-overs, instances released through the message loop) finish untimed.
    void settle()
    {
        engine->pluginPoolQueue().drain();
        pumpUntil([] { return false; }, 0.05);
        while (engine->takePooledNode("bench:old-song") != nullptr) {}
        pumpUntil([] { return false; }, 0.02);
    }

    BenchPlugins& plugins;
    JuceMainScheduler scheduler;
    std::shared_ptr<AudioEngine> engine;
    std::unique_ptr<DevicePace> device; // renders while the switch runs, as a device would
    std::map<std::string, std::optional<std::string>> states;
    std::vector<SavedStrip> song;
};

void print(const char* label, const std::vector<double>& times, const std::vector<double>& own)
{
    std::vector<double> ratios;
    for (std::size_t i = 0; i < times.size() && i < own.size(); ++i)
        ratios.push_back(times[i] / own[i]);
    std::printf("  %-34s %7.1f ms (10th–90th percentile %.1f–%.1f), ratio to the plug-ins' own %.2f\n", label,
                median(times), percentile(times, 0.1), percentile(times, 0.9), median(ratios));
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = roundsArgument(argc, argv, 12);
    juce::ScopedJuceInitialiser_GUI juce;
    {
        BenchPlugins plugins("tavo-engine-switch-bench");
        Rig rig(plugins);
        rig.pluginsOwnTime(); // warm-up: libraries loaded, caches filled

        std::vector<double> own, ownBesideWarm, ownBesideCold, warm, cold;
        for (int round = 0; round < rounds; ++round)
        {
            for (const bool pooled : { true, false })
            {
                own.push_back(rig.pluginsOwnTime());
                (pooled ? ownBesideWarm : ownBesideCold).push_back(own.back());
                rig.buildOldSong();
                rig.fillPool(pooled);
                (pooled ? warm : cold).push_back(rig.switchSong());
            }
        }

        std::printf("\nSong switch of %d strips (instrument with state, Delay and Ambience with states), %d-frame "
                    "blocks at %.0f kHz, %d rounds\n",
                    stripCount, blockSize, sampleRate / 1000.0, rounds);
        std::printf("  %-34s %7.1f ms (10th–90th percentile %.1f–%.1f)\n",
                    "plug-ins' own instantiate+restore+prepare", median(own), percentile(own, 0.1),
                    percentile(own, 0.9));
        print("switch, pool warm", warm, ownBesideWarm);
        print("switch, pool empty", cold, ownBesideCold);
    }
    return 0;
}
