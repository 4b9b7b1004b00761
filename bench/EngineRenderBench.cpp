// The engine's cost of rendering a song against the plug-ins' own cost of making the same sound.
//
// A song of 8 strips of mda instruments (Piano, ePiano, JX10, DX10, twice), each restored from a saved state and
// followed by Delay and Ambience, also restored from saved states; strip meters and the master meter on; 64-frame
// blocks at 48 kHz. Rounds alternate: the engine with a 30 % reverb on every strip, the same plug-in instances
// called directly one after another, the engine with the reverb at 0, the plug-ins directly again, and so on. A
// round is half a second of audio in which every strip strikes a chord and releases it halfway. Each engine round
// is compared with the mean of the direct rounds on either side of it; the medians are printed.
//
//   ./build/bench/EngineRenderBench [rounds]

#include "BenchPlugins.h"

#include "app/JuceMainScheduler.h"
#include "engine/AudioEngine.h"
#include "engine/hosting/HostedPluginProcessor.h"
#include "engine/hosting/PluginPath.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace tavo;
using namespace tavo::bench;

constexpr int blockSize = 64;
constexpr double sampleRate = 48000.0;
constexpr int stripCount = 8;
constexpr int blocksPerRound = 375; // half a second
constexpr int releaseBlock = blocksPerRound / 2;
constexpr std::uint8_t chord[] = { 48, 55, 64 };

const std::vector<std::string> instrumentNames { "MDA Piano", "MDA ePiano", "MDA JX10", "MDA DX10" };
const std::vector<std::string> effectNames { "MDA Delay", "MDA Ambience" };

struct Song
{
    explicit Song(BenchPlugins& plugins)
    {
        engine = plugins.startEngine(scheduler, sampleRate, blockSize);
        engine->masterChannel()->volume = 0.75f;
        const auto resolver = plugins.resolverFor(effectNames);
        for (int i = 0; i < stripCount; ++i)
        {
            auto strip = engine->addChannel("Strip " + std::to_string(i + 1));
            strip->volume = 0.6f;
            const auto instrument = plugins.named(instrumentNames[static_cast<std::size_t>(i) % instrumentNames.size()]);
            bool loaded = false;
            engine->loadInstrument(strip, instrument, plugins.savedState(instrument, sampleRate, blockSize),
                                   [&](bool) { loaded = true; });
            pumpUntil([&] { return loaded; });

            std::vector<AudioPluginSlot> slots;
            for (const auto& name : effectNames)
            {
                const auto effect = plugins.named(name);
                slots.emplace_back(Uuid {}, componentIdentifier(effect), effect.name, effect.manufacturerName,
                                   plugins.savedState(effect, sampleRate, blockSize));
            }
            bool restored = false;
            engine->restoreEffectSlots(slots, strip, resolver, [&] { restored = true; });
            pumpUntil([&] { return restored; });
            if (strip->status.get() != AudioChannel::statusRunning || strip->effectNodes.get().size() != 2)
            {
                std::fprintf(stderr, "strip %d did not load\n", i + 1);
                std::exit(1);
            }
            strips.push_back(strip);
        }
    }

    ~Song()
    {
        engine->pluginPoolQueue().drain();
        engine.reset();
        pumpUntil([] { return false; }, 0.05); // instances released through the message loop go now
    }

    void setReverb(float wetPercent)
    {
        for (const auto& strip : strips)
            strip->reverb = wetPercent / 75.0f;
    }

    // The engine renders the round; notes go through the instruments' queues as routing sends them.
    double engineRound()
    {
        auto& graph = engine->engine();
        graph.start();
        juce::AudioBuffer<float> buffer(2, blockSize);
        const auto start = Clock::now();
        for (int block = 0; block < blocksPerRound; ++block)
        {
            if (block == 0 || block == releaseBlock)
                for (const auto& strip : strips)
                    for (const auto note : chord)
                        AudioEngine::hostedPlugin(strip->instrumentNode.get().get())
                            ->sendMidiEvent(block == 0 ? 0x90 : 0x80, note, block == 0 ? 90 : 0);
            graph.renderOffline(buffer);
        }
        return millisecondsSince(start) * 1000.0 / blocksPerRound;
    }

    // The same instances called directly, chain by chain, and summed: the plug-ins' own cost. They get the
    // engine's play head, as in the graph, so the tempo and transport they read are no part of the difference.
    double directRound()
    {
        auto& graph = engine->engine();
        graph.stop(); // the graph leaves the instances alone meanwhile
        std::vector<std::vector<juce::AudioPluginInstance*>> chains;
        for (const auto& strip : strips)
        {
            std::vector<juce::AudioPluginInstance*> chain {
                &AudioEngine::hostedPlugin(strip->instrumentNode.get().get())->plugin()
            };
            for (const auto& slot : strip->effectSlots.get())
                chain.push_back(&AudioEngine::hostedPlugin(strip->effectNodes.get().at(slot.id).get())->plugin());
            for (auto* plugin : chain)
                plugin->setPlayHead(graph.processorGraph().getPlayHead());
            chains.push_back(std::move(chain));
        }

        juce::AudioBuffer<float> work(2, blockSize), mix(2, blockSize);
        juce::MidiBuffer midi;
        midi.ensureSize(1024);
        const auto start = Clock::now();
        for (int block = 0; block < blocksPerRound; ++block)
        {
            mix.clear();
            for (auto& chain : chains)
            {
                work.clear();
                midi.clear();
                if (block == 0 || block == releaseBlock)
                    for (const auto note : chord)
                        midi.addEvent(block == 0 ? juce::MidiMessage::noteOn(1, note, static_cast<juce::uint8>(90))
                                                 : juce::MidiMessage::noteOff(1, note),
                                      0);
                chain[0]->processBlock(work, midi);
                for (std::size_t i = 1; i < chain.size(); ++i)
                {
                    midi.clear();
                    chain[i]->processBlock(work, midi);
                }
                for (int c = 0; c < 2; ++c)
                    mix.addFrom(c, 0, work, c, 0, blockSize);
            }
        }
        const double micros = millisecondsSince(start) * 1000.0 / blocksPerRound;
        graph.start();
        return micros;
    }

    JuceMainScheduler scheduler;
    std::shared_ptr<AudioEngine> engine;
    std::vector<std::shared_ptr<AudioChannel>> strips;
};

void printFigures(const char* label, const std::vector<double>& engine, const std::vector<double>& ratios)
{
    std::printf("  %-24s %8.1f us a block, ratio to the plug-ins %.2f (10th–90th percentile %.2f–%.2f)\n", label,
                median(engine), median(ratios), percentile(ratios, 0.1), percentile(ratios, 0.9));
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = roundsArgument(argc, argv, 24);
    juce::ScopedJuceInitialiser_GUI juce;
    {
        BenchPlugins plugins("tavo-engine-render-bench");
        Song song(plugins);

        // Warm-up: every plug-in has made sound and every buffer has been touched.
        song.setReverb(30.0f);
        song.engineRound();
        song.directRound();

        std::vector<double> direct, withReverb, withoutReverb, withReverbRatio, withoutReverbRatio;
        direct.push_back(song.directRound());
        for (int round = 0; round < rounds; ++round)
        {
            const bool reverb = round % 2 == 0;
            song.setReverb(reverb ? 30.0f : 0.0f);
            const double engine = song.engineRound();
            direct.push_back(song.directRound());
            const double plugins = 0.5 * (direct[direct.size() - 2] + direct.back());
            (reverb ? withReverb : withoutReverb).push_back(engine);
            (reverb ? withReverbRatio : withoutReverbRatio).push_back(engine / plugins);
        }

        std::printf("\n%d strips of mda instruments with Delay and Ambience, saved states, meters; %d-frame blocks "
                    "at %.0f kHz (%.0f us of audio); %d rounds of %d blocks\n",
                    stripCount, blockSize, sampleRate / 1000.0, 1e6 * blockSize / sampleRate, rounds, blocksPerRound);
        std::printf("  %-24s %8.1f us a block\n", "plug-ins directly", median(direct));
        printFigures("engine, reverb 30 %", withReverb, withReverbRatio);
        printFigures("engine, reverb 0", withoutReverb, withoutReverbRatio);
    }
    return 0;
}
