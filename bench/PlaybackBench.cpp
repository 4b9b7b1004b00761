// Playback strips. Load: opening a 5-minute stereo 48 kHz file (WAV and FLAC) as a playback strip, with the
// range preloaded into memory and its waveform peaks computed, against the same load streaming from disk (open
// only). Render: one 64-frame block of the engine with 8 playback strips playing their preloaded files (a
// platform-loop run and a pass-by-pass run), against 8 strips of built-in DC sources through the same chains.
// Prints the figures and their ratios.

#include "engine/AudioEngine.h"
#include "engine/playback/PlayerNode.h"
#include "support/TestToneProcessor.h"
#include "model/VirtualScheduler.h"

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

using namespace tavo;

constexpr int blockSize = 64;
constexpr double sampleRate = 48000.0;
constexpr int fileSeconds = 300;
constexpr int strips = 8;

// The test files, written once per run and removed at exit.
struct Files
{
    Files()
    {
        // The name is one not already in use, so the recursive delete in the destructor removes
        // only what this run wrote.
        folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                     .getNonexistentChildFile("tavo-playback-bench", "", false);
        folder.createDirectory();
        wav = write("five-minutes.wav", std::make_unique<juce::WavAudioFormat>());
        flac = write("five-minutes.flac", std::make_unique<juce::FlacAudioFormat>());
    }
    ~Files() { folder.deleteRecursively(); }

    // Generates the signal one second at a time, so memory holds 48000 frames rather than the full
    // 14.4 million. The writer is destroyed when the function returns, which finishes the file
    // before anyone opens it.
    juce::File write(const std::string& name, std::unique_ptr<juce::AudioFormat> format)
    {
        const auto file = folder.getChildFile(name);
        auto* stream = new juce::FileOutputStream(file);
        // The writer takes over the raw stream pointer and deletes it, so nothing here may delete
        // it as well. Samples are stored as 16-bit stereo.
        std::unique_ptr<juce::AudioFormatWriter> writer(format->createWriterFor(stream, sampleRate, 2, 16, {}, 0));
        juce::AudioBuffer<float> chunk(2, 48000);
        // The fixed seed gives the WAV and the FLAC the same samples, and every run the same
        // files.
        juce::Random random(7);
        for (int second = 0; second < fileSeconds; ++second)
        {
            for (int i = 0; i < chunk.getNumSamples(); ++i)
            {
                // Time counts from the start of the file, not of the chunk, so the sine has no
                // jump between chunks: second 2, frame 0 gives 96000 / 48000 = 2.0 s.
                const double t = (second * 48000 + i) / sampleRate;
                const float tone = 0.3f * static_cast<float>(std::sin(2.0 * M_PI * 220.0 * t));
                // The noise stays within 0.025 either way, so the left channel peaks below 0.33
                // and cannot clip. The right channel is the inverted tone without noise, so the
                // two channels differ.
                chunk.setSample(0, i, tone + 0.05f * (random.nextFloat() - 0.5f));
                chunk.setSample(1, i, -tone);
            }
            writer->writeFromAudioSampleBuffer(chunk, 0, chunk.getNumSamples());
        }
        return file;
    }

    juce::File folder, wav, flac;
};

Files& files()
{
    // Built on the first call and destroyed after main returns, which is when the folder is
    // deleted.
    static Files instance;
    return instance;
}

struct Rig
{
    Rig()
    {
        EngineGraph::Options options;
        options.sampleRate = sampleRate;
        options.blockSize = blockSize;
        engine = AudioEngine::create(scheduler, options);
        scheduler.runDue();
    }

    // Declared before the engine, so it is destroyed after the engine that was created with it.
    VirtualScheduler scheduler;
    std::shared_ptr<AudioEngine> engine;
};

// Times repeated loads into one strip. The engine and the strip are set up outside the timed loop,
// and loads after the first also replace what the previous one left in the strip.
void load(benchmark::State& state, const juce::File& file, bool preload)
{
    Rig rig;
    auto strip = rig.engine->addChannel("Player");
    // A limit of 0 gives the streaming case; the other is 4 GiB, far above the file's 300 * 48000
    // * 2 * 4 = 115.2 million bytes as floats. The 64-bit type is needed because shifting a 32-bit
    // 1 by 32 is undefined.
    rig.engine->playbackPreloadLimitBytes = preload ? std::uint64_t { 1 } << 32 : 0;
    for (auto _ : state)
    {
        rig.engine->loadPlaybackInstrument(*strip, file.getFullPathName().toStdString(), false, 0, 0, "toggle");
        benchmark::DoNotOptimize(strip->playbackMeterPeaks.get().data());
    }
    // Without this check, a load that fell back to streaming would be reported as a very fast
    // preload.
    if (preload && strip->playbackBuffer.get() == nullptr)
        state.SkipWithError("the file was not preloaded");
}

void BM_LoadWavPreloaded(benchmark::State& state) { load(state, files().wav, true); }
void BM_LoadWavStreamed(benchmark::State& state) { load(state, files().wav, false); }
void BM_LoadFlacPreloaded(benchmark::State& state) { load(state, files().flac, true); }
void BM_LoadFlacStreamed(benchmark::State& state) { load(state, files().flac, false); }

// Eight strips playing, each from its own load of the file; stopMode picks how the loop repeats.
void renderPlaying(benchmark::State& state, const std::string& stopMode)
{
    Rig rig;
    std::vector<std::shared_ptr<AudioChannel>> players;
    for (int i = 0; i < strips; ++i)
    {
        auto strip = rig.engine->addChannel("Player " + std::to_string(i));
        rig.engine->loadPlaybackInstrument(*strip, files().wav.getFullPathName().toStdString(), true, 0, 0, stopMode);
        rig.engine->triggerPlayback(strip, strip->instrumentNode.get());
        players.push_back(strip);
    }
    // Drained before timing starts, so that work queued while setting up the strips does not land
    // in the measured blocks.
    rig.engine->playbackQueue().drain();
    juce::AudioBuffer<float> buffer(2, blockSize);
    for (auto _ : state)
    {
        rig.engine->engine().renderOffline(buffer);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
        // Makes the compiler treat the samples as read, so it cannot drop the writes to the
        // buffer.
        benchmark::ClobberMemory();
    }
    // Looks at the left channel of the last block only. An error set here also keeps the run out
    // of the ratios.
    if (buffer.getMagnitude(0, 0, blockSize) == 0.0f)
        state.SkipWithError("the strips were silent");
}

void BM_RenderEightPlayersLoopOption(benchmark::State& state) { renderPlaying(state, "toggle"); }
void BM_RenderEightPlayersPassByPass(benchmark::State& state) { renderPlaying(state, "rangeEnd"); }

// The baseline for the player runs: the same number of strips, with a source that costs almost
// nothing to compute.
void BM_RenderEightToneStrips(benchmark::State& state)
{
    Rig rig;
    for (int i = 0; i < strips; ++i)
    {
        auto strip = rig.engine->addChannel("Tone " + std::to_string(i));
        auto node = EngineNode::make<TestToneProcessor>(0.1f, TestToneProcessor::Shape::dc, 2);
        // No load call does the wiring here, so the node is attached and assigned by hand, and the
        // chain is rebuilt once the strip has its new instrument.
        rig.engine->engine().attach(node);
        strip->instrumentNode = node;
        rig.engine->rebuildChannelEffectChain(*strip);
    }
    rig.engine->applyMixLevels();
    juce::AudioBuffer<float> buffer(2, blockSize);
    for (auto _ : state)
    {
        rig.engine->engine().renderOffline(buffer);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
        benchmark::ClobberMemory();
    }
}

// One player looping a one-second stereo buffer recorded at the given rate, on the 48 kHz graph: copied as it is
// at 48 kHz, interpolated at 44.1 kHz, averaged down by 16 and then interpolated at 768 kHz.
void BM_RenderPlayerAtRate(benchmark::State& state)
{
    Rig rig;
    const auto rate = static_cast<double>(state.range(0));
    auto node = EngineNode::make<PlayerNode>();
    rig.engine->engine().attach(node);
    // Goes straight to the main mixer without a strip, so the figure holds no channel chain.
    rig.engine->engine().connect(*node, rig.engine->engine().mainMixerNode());
    auto* player = node->processorAs<PlayerNode>();
    // One second of sound is as many frames as the rate, so 768 kHz needs 768000 frames. The 440
    // whole cycles in it let the loop wrap without a click.
    auto source = std::make_shared<juce::AudioBuffer<float>>(2, static_cast<int>(rate));
    for (int i = 0; i < source->getNumSamples(); ++i)
        for (int c = 0; c < 2; ++c)
            source->setSample(c, i, 0.1f * static_cast<float>(std::sin(2.0 * M_PI * 440.0 * i / rate)));
    player->scheduleBuffer(source, rate, true, {});
    player->play();
    juce::AudioBuffer<float> buffer(2, blockSize);
    for (auto _ : state)
    {
        rig.engine->engine().renderOffline(buffer);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
        benchmark::ClobberMemory();
    }
    if (buffer.getMagnitude(0, 0, blockSize) == 0.0f)
        state.SkipWithError("the player was silent");
}

// Loads run a fixed five times instead of until a minimum time is reached. This adds a suffix to
// the reported name, which printRatios allows for by matching prefixes.
BENCHMARK(BM_LoadWavPreloaded)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_LoadWavStreamed)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_LoadFlacPreloaded)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_LoadFlacStreamed)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_RenderEightPlayersLoopOption);
BENCHMARK(BM_RenderEightPlayersPassByPass);
BENCHMARK(BM_RenderEightToneStrips);
// Each argument becomes part of the name, as in BM_RenderPlayerAtRate/44100, and printRatios looks
// the runs up by exactly that text.
BENCHMARK(BM_RenderPlayerAtRate)->Arg(48000)->Arg(44100)->Arg(768000);

// Prints the usual console table and also keeps each run's time per iteration, from which
// printRatios works out the comparisons once all benchmarks are done.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        // Aggregate rows and failed runs are left out, so a failed benchmark has no entry and its
        // ratio is not printed.
        for (const auto& run : runs)
            if (run.run_type == Run::RT_Iteration && run.iterations > 0 && ! run.error_occurred)
            {
                // The adjusted times come in the run's own unit and are stored as nanoseconds: 250
                // ms becomes 2.5e8. Only the milliseconds and nanoseconds registered above are
                // handled; a benchmark in another unit needs its own factor.
                const double unit = run.time_unit == benchmark::kMillisecond ? 1e6 : 1.0;
                nanos[run.benchmark_name()] = run.GetAdjustedRealTime() * unit;
                cpuNanos[run.benchmark_name()] = run.GetAdjustedCPUTime() * unit;
            }
        ConsoleReporter::ReportRuns(runs);
    }

    void printRatios() const
    {
        // Returns the first entry whose name starts with the prefix, or 0 if there is none, for
        // instance when a filter left the benchmark out. Callers print a ratio only when both
        // values are above 0.
        const auto get = [&](const std::string& prefix) {
            for (const auto& [name, value] : nanos)
                if (name.rfind(prefix, 0) == 0)
                    return value;
            return 0.0;
        };
        std::printf("\nLoad of a %d-second stereo 48 kHz file (open, preload, peaks):\n", fileSeconds);
        for (const char* format : { "Wav", "Flac" })
        {
            const double preloaded = get(std::string("BM_Load") + format + "Preloaded");
            const double streamed = get(std::string("BM_Load") + format + "Streamed");
            if (preloaded > 0 && streamed > 0)
                std::printf("  %-4s preloaded %8.1f ms, streamed (open only) %8.3f ms, ratio %.0f\n", format,
                            preloaded / 1e6, streamed / 1e6, preloaded / streamed);
        }
        const double tones = get("BM_RenderEightToneStrips");
        // 64 frames at 48 kHz last about 1333 us, the time within which a block must be rendered
        // to keep up with playback.
        std::printf("\nOne %d-frame block with %d strips (%.0f us of audio):\n", blockSize, strips,
                    1e6 * blockSize / sampleRate);
        for (const char* name : { "BM_RenderEightPlayersLoopOption", "BM_RenderEightPlayersPassByPass" })
            if (const double players = get(name); players > 0 && tones > 0)
                std::printf("  %-32s %8.0f ns, DC-source strips %8.0f ns, ratio %.2f\n", name, players, tones,
                            players / tones);
        // CPU time: wall time on a busy machine mostly measures the other processes.
        const auto cpu = [&](const std::string& name) {
            const auto found = cpuNanos.find(name);
            return found == cpuNanos.end() ? 0.0 : found->second;
        };
        // Every line below is relative to this run, so without it none of them is printed.
        const double sameRate = cpu("BM_RenderPlayerAtRate/48000");
        std::printf("\nCPU time of one %d-frame block of one player on the 48 kHz graph, by the source's rate:\n",
                    blockSize);
        for (const char* rate : { "48000", "44100", "768000" })
            if (const double ns = cpu(std::string("BM_RenderPlayerAtRate/") + rate); ns > 0 && sameRate > 0)
                std::printf("  %7s Hz %8.0f ns, ratio to 48000 Hz %.2f\n", rate, ns, ns / sameRate);
    }

private:
    std::map<std::string, double> nanos;
    std::map<std::string, double> cpuNanos;
};

} // namespace

int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize(&argc, argv);
    // Writes both files before any benchmark starts; later calls return the same instance.
    files();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Must follow the run, since the reporter's maps are filled while the benchmarks report.
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
