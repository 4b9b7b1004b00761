// Latency from AudioEngine::routeMIDI to the first sample of the note in the rendered output, with MDA Piano
// on one strip: offline (the note routed between two blocks; frames from the start of the next block) at
// several block sizes, and on the JACK device when a JACK server runs (frames from the routeMIDI call, by the
// steady clock, to the onset sample; the device's own output latency is printed beside it). Prints the
// median and the 99th percentile in frames and milliseconds.
//
// A probe effect behind the piano finds the onset: the first sample above -60 dBFS after the note was routed.
//
// Then, on the JACK device, from the MIDI input thread's hand-over of a note to its onset, with the main thread
// idle and busy, through the input thread's road to the instruments and through the message thread.

#include "BenchPlugins.h"

#include "engine/graph/InternalProcessor.h"
#include "engine/AudioEngine.h"
#include "engine/hosting/HostedPluginProcessor.h"
#include "engine/hosting/InstalledPluginScanner.h"
#include "model/VirtualScheduler.h"

#include <alsa/asoundlib.h>
#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace tavo;
using Clock = std::chrono::steady_clock;

constexpr double sampleRate = 48000.0;
constexpr float onsetLevel = 0.001f;

InstalledPluginScanner* scanner = nullptr;

// A note event as the sequencer hands it to the input thread.
snd_seq_event_t noteEvent(snd_seq_event_type_t type, unsigned key, unsigned velocity)
{
    snd_seq_event_t event {};
    event.type = type;
    event.source.client = 24;
    event.data.note.note = static_cast<unsigned char>(key);
    event.data.note.velocity = static_cast<unsigned char>(velocity);
    return event;
}

// Passes audio through; once armed, records where the first sample above the onset level appeared.
class OnsetProbe final : public InternalProcessor
{
public:
    OnsetProbe()
        : InternalProcessor(BusesProperties()
                                   .withInput("Input", juce::AudioChannelSet::stereo(), true)
                                   .withOutput("Output", juce::AudioChannelSet::stereo(), true))
    {
    }

    void arm()
    {
        found.store(false);
        armed.store(true);
    }

    std::atomic<bool> armed { false };
    std::atomic<bool> found { false };
    std::atomic<std::int64_t> onsetBlock { 0 };      // blocks processed before the onset's block
    std::atomic<int> onsetOffset { 0 };              // frames into that block
    std::atomic<std::int64_t> onsetBlockNanos { 0 }; // steady clock when that block was processed
    std::atomic<std::int64_t> blocks { 0 };
    std::atomic<float> lastPeak { 0 };

    const juce::String getName() const override { return "Onset probe"; }
    void processBlock(juce::AudioBuffer<float>& audio, juce::MidiBuffer&) override
    {
        const auto now = Clock::now().time_since_epoch().count();
        const auto* left = audio.getReadPointer(0);
        if (armed.load())
        {
            for (int i = 0; i < audio.getNumSamples(); ++i)
            {
                if (std::abs(left[i]) > onsetLevel)
                {
                    onsetBlock.store(blocks.load());
                    onsetOffset.store(i);
                    onsetBlockNanos.store(now);
                    armed.store(false);
                    found.store(true);
                    break;
                }
            }
        }
        lastPeak.store(audio.getMagnitude(0, 0, audio.getNumSamples()));
        blocks.fetch_add(1);
    }
};

template <typename Condition>
bool pump(VirtualScheduler& scheduler, Condition condition, double seconds = 10)
{
    const auto limit = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < limit)
    {
        scheduler.runDue();
        if (condition())
            return true;
        juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
    }
    return condition();
}

// An engine with MDA Piano (short release, so trials follow each other quickly) and the probe behind it.
struct Rig
{
    explicit Rig(EngineGraph::Options options)
    {
        engine = AudioEngine::create(scheduler, options);
        scheduler.runDue();
        engine->useInstalledPlugins(*scanner, OutOfProcessOptions::inProcessOnly()); // measures in-process hosting
        engine->masterChannel()->volume = 0.75f;
        strip = engine->addChannel("Piano");
        strip->volume = 0.75f;
        PluginComponent piano;
        for (const auto& c : scanner->componentsOfType(PluginComponent::typeInstrument))
            if (c.name == "MDA Piano")
                piano = c;
        std::optional<bool> loaded;
        engine->loadInstrument(strip, piano, std::nullopt, [&](bool ok) { loaded = ok; });
        pump(scheduler, [&] { return loaded.has_value(); });
        if (loaded != std::optional<bool>(true))
        {
            std::fprintf(stderr, "MDA Piano did not load\n");
            std::exit(1);
        }
        for (auto* parameter : AudioEngine::hostedPlugin(strip->instrumentNode.get().get())->plugin().getParameters())
            if (parameter->getName(64).containsIgnoreCase("release"))
                parameter->setValue(0.0f);

        probeNode = EngineNode::make<OnsetProbe>();
        probe = probeNode->processorAs<OnsetProbe>();
        PluginComponent probeComponent;
        probeComponent.componentType = PluginComponent::typeEffect;
        probeComponent.name = "Onset probe";
        engine->replaceEffectSlot(*strip, Uuid {}, probeComponent, probeNode);
    }

    ~Rig()
    {
        engine->engine().stop();
        engine->pluginPoolQueue().drain();
        engine.reset();
        pump(scheduler, [] { return false; }, 0.05);
    }

    VirtualScheduler scheduler;
    std::shared_ptr<AudioEngine> engine;
    std::shared_ptr<AudioChannel> strip;
    std::shared_ptr<EngineNode> probeNode;
    OnsetProbe* probe = nullptr;
};

struct Figures
{
    double medianFrames = 0;
    double p99Frames = 0;
};

Figures figuresOf(std::vector<double> frames)
{
    std::sort(frames.begin(), frames.end());
    if (frames.empty())
        return {};
    const auto at = [&](double q) { return frames[std::min(frames.size() - 1, static_cast<std::size_t>(q * frames.size()))]; };
    return { at(0.5), at(0.99) };
}

void report(benchmark::State& state, const std::vector<double>& frames, double rate, const char* label)
{
    const auto f = figuresOf(frames);
    state.counters["median_frames"] = f.medianFrames;
    state.counters["p99_frames"] = f.p99Frames;
    state.counters["median_ms"] = f.medianFrames * 1000.0 / rate;
    state.counters["p99_ms"] = f.p99Frames * 1000.0 / rate;
    std::printf("%s: median %.0f frames (%.3f ms), 99th percentile %.0f frames (%.3f ms), %zu notes\n", label,
                f.medianFrames, f.medianFrames * 1000.0 / rate, f.p99Frames, f.p99Frames * 1000.0 / rate,
                frames.size());
}

void BM_MidiLatencyOffline(benchmark::State& state)
{
    const int blockSize = static_cast<int>(state.range(0));
    EngineGraph::Options options;
    options.sampleRate = sampleRate;
    options.blockSize = blockSize;
    Rig rig(options);
    juce::AudioBuffer<float> buffer(2, blockSize);
    std::vector<double> frames;
    int key = 48;
    for (auto _ : state)
    {
        // Silence first: the previous note released and faded.
        rig.engine->routeMIDI(0x80, static_cast<std::uint8_t>(key), 0);
        for (int i = 0; i < 20000 && (i < 8 || rig.probe->lastPeak.load() > 1e-5f); ++i)
            rig.engine->engine().renderOffline(buffer);

        key = 48 + (key - 47) % 24;
        rig.probe->arm();
        const auto routedAtBlock = rig.probe->blocks.load();
        rig.engine->routeMIDI(0x90, static_cast<std::uint8_t>(key), 100);
        for (int i = 0; i < 100 && ! rig.probe->found.load(); ++i)
            rig.engine->engine().renderOffline(buffer);
        if (rig.probe->found.load())
            frames.push_back(static_cast<double>((rig.probe->onsetBlock.load() - routedAtBlock) * blockSize
                                                 + rig.probe->onsetOffset.load()));
    }
    report(state, frames, sampleRate, ("offline, " + std::to_string(blockSize) + "-frame blocks").c_str());
}

bool jackServerReachable()
{
    juce::AudioDeviceManager probe;
    for (auto* type : probe.getAvailableDeviceTypes())
        if (type->getTypeName() == "JACK")
        {
            type->scanForDevices();
            return ! type->getDeviceNames(false).isEmpty();
        }
    return false;
}

void skip(benchmark::State& state, const char* why)
{
    state.SkipWithError(why);
    for (auto _ : state)
    {
    }
}

// The rig on the JACK device at 128-frame periods; none (the benchmark skipped) without a server.
std::unique_ptr<Rig> jackRig(benchmark::State& state)
{
    if (! jackServerReachable())
    {
        skip(state, "no JACK server (start one with: jackd -d dummy -r 48000 -p 128)");
        return nullptr;
    }
    EngineGraph::Options options;
    options.rendering = EngineGraph::Options::Rendering::device;
    options.deviceType = "JACK";
    options.blockSize = 128;
    auto rig = std::make_unique<Rig>(options);
    if (rig->engine->engine().currentDevice() == nullptr || rig->engine->midiInputLayer() == nullptr)
    {
        skip(state, "the JACK device or the MIDI input layer did not open");
        return nullptr;
    }
    return rig;
}

void BM_MidiLatencyJack(benchmark::State& state)
{
    const auto owned = jackRig(state);
    if (owned == nullptr)
        return;
    auto& rig = *owned;
    auto* device = rig.engine->engine().currentDevice();
    const double rate = device->getCurrentSampleRate();
    std::vector<double> frames;
    int key = 48;
    for (auto _ : state)
    {
        rig.engine->routeMIDI(0x80, static_cast<std::uint8_t>(key), 0);
        pump(rig.scheduler, [&] { return rig.probe->lastPeak.load() < 1e-5f; }, 5);
        // A random point within the device's period, as a player's key strikes fall.
        std::this_thread::sleep_for(std::chrono::microseconds(std::rand() % 2667));

        key = 48 + (key - 47) % 24;
        rig.probe->arm();
        const auto routedAt = Clock::now().time_since_epoch().count();
        rig.engine->routeMIDI(0x90, static_cast<std::uint8_t>(key), 100);
        pump(rig.scheduler, [&] { return rig.probe->found.load(); }, 2);
        if (rig.probe->found.load())
        {
            const double seconds = static_cast<double>(rig.probe->onsetBlockNanos.load() - routedAt) * 1e-9;
            frames.push_back(std::max(0.0, seconds * rate) + rig.probe->onsetOffset.load());
        }
    }
    report(state, frames, rate,
           ("JACK " + juce::String(device->getCurrentBufferSizeSamples()).toStdString() + "-frame periods at "
            + std::to_string(static_cast<int>(rate)) + " Hz (device output latency "
            + std::to_string(device->getOutputLatencyInSamples()) + " frames, not included)")
               .c_str());
}

// Latency from the MIDI input thread's hand-over (MidiInputPort::handle, what that thread does with each event it
// reads) to the first sample above -60 dBFS on the JACK device, 300 notes, with the main thread idle or busy
// 8 ms in every 60 Hz frame (a window being drawn), and the input thread's own road to the instruments on or off
// (off: every note waits for the message thread, the way before that road).
void BM_MidiInputLatencyJack(benchmark::State& state)
{
    const bool busy = state.range(0) != 0;
    const bool inputRoad = state.range(1) != 0;
    const auto owned = jackRig(state);
    if (owned == nullptr)
        return;
    auto& rig = *owned;
    auto* device = rig.engine->engine().currentDevice();
    auto* layer = rig.engine->midiInputLayer();
    layer->stop(); // the stand-in below is the only input thread
    rig.engine->sharedMidiRouting().setFastPath(inputRoad);
    const double rate = device->getCurrentSampleRate();
    const double period = device->getCurrentBufferSizeSamples() / rate;

    for (auto _ : state)
    {
        std::vector<double> frames;
        std::atomic<bool> done { false };
        std::thread input([&] {
            std::mt19937 random(7);
            int key = 48;
            const auto waitFor = [](auto condition, double seconds) {
                const auto limit = Clock::now() + std::chrono::duration<double>(seconds);
                while (! condition() && Clock::now() < limit)
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
            };
            for (int note = 0; note < 300; ++note)
            {
                layer->handle(noteEvent(SND_SEQ_EVENT_NOTEOFF, static_cast<unsigned>(key), 0));
                waitFor([&] { return rig.probe->lastPeak.load() < 1e-5f; }, 5);
                // A random point within the device's period, as a player's key strikes fall.
                std::this_thread::sleep_for(std::chrono::duration<double>(period * (random() % 1000) / 1000.0));

                key = 48 + (key - 47) % 24;
                rig.probe->arm();
                const auto handedOverAt = Clock::now().time_since_epoch().count();
                layer->handle(noteEvent(SND_SEQ_EVENT_NOTEON, static_cast<unsigned>(key), 100));
                waitFor([&] { return rig.probe->found.load(); }, 2);
                if (rig.probe->found.load())
                {
                    const double seconds = static_cast<double>(rig.probe->onsetBlockNanos.load() - handedOverAt) * 1e-9;
                    frames.push_back(std::max(0.0, seconds * rate) + rig.probe->onsetOffset.load());
                }
            }
            layer->handle(noteEvent(SND_SEQ_EVENT_NOTEOFF, static_cast<unsigned>(key), 0));
            done.store(true);
        });

        // The message thread: its loop, and when busy, 8 ms of work at the start of every 60 Hz frame.
        auto nextFrame = Clock::now();
        while (! done.load())
        {
            rig.scheduler.runDue();
            if (busy && Clock::now() >= nextFrame)
            {
                const auto until = Clock::now() + std::chrono::milliseconds(8);
                while (Clock::now() < until)
                {
                }
                nextFrame += std::chrono::microseconds(16667);
            }
            juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
        }
        input.join();
        report(state, frames, rate,
               (std::string("input thread hand-over, JACK ") + std::to_string(device->getCurrentBufferSizeSamples())
                + "-frame periods, main thread " + (busy ? "busy 8 ms at 60 Hz" : "idle") + ", "
                + (inputRoad ? "input thread's road" : "through the message thread"))
                   .c_str());
    }
}

} // namespace

int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    {
        bench::BenchPlugins installed("tavo-midi-latency-bench");
        scanner = installed.scanner.get();

        benchmark::RegisterBenchmark("BM_MidiLatencyOffline", BM_MidiLatencyOffline)
            ->Arg(64)
            ->Arg(128)
            ->Arg(256)
            ->Iterations(200)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_MidiLatencyJack", BM_MidiLatencyJack)
            ->Iterations(100)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_MidiInputLatencyJack", BM_MidiInputLatencyJack)
            ->ArgNames({ "busy", "inputRoad" })
            ->Args({ 0, 0 })
            ->Args({ 0, 1 })
            ->Args({ 1, 0 })
            ->Args({ 1, 1 })
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    return 0;
}
