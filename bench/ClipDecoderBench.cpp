// Clip decoding figures on a generated 1080p H.264 clip: decoding throughput with one and with several codec
// threads, at full size and bounded to 960x540; time from construction to the first frame; and how long a
// restart after rewind would stall without the kept head (time from rewind until the first frame beyond the
// head is decoded), against the head's own length on screen.

#include "visuals/ClipDecoder.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

fs::path folder;
std::string clip1080;
double frameRate = 30.0;
std::map<std::string, double> figures;

bool makeClip()
{
    folder = fs::temp_directory_path() / ("tavo-clip-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    clip1080 = (folder / "dense-1080p.mp4").string();
    // testsrc2 with some noise on top, at 12 Mbit/s, keeps every frame busy like filmed material.
    const std::string command = "ffmpeg -v error -nostdin -y -f lavfi -i testsrc2=size=1920x1080:rate=30 -t 4 "
                                "-vf noise=alls=6:allf=t -c:v libx264 -preset veryfast -b:v 12M -maxrate 12M -bufsize 24M "
                                "-pix_fmt yuv420p '"
                                + clip1080 + "'";
    return std::system(command.c_str()) == 0;
}

tavo::ClipDecoder::FramePtr frameOnceDecoded(tavo::ClipDecoder& decoder, double time)
{
    while (decoder.queuedUntil() <= time)
    {
        decoder.frameAt(time);
        std::this_thread::yield();
    }
    return decoder.frameAt(time);
}

tavo::ClipDecoder::Options optionsFor(int threads, int maxWidth)
{
    tavo::ClipDecoder::Options options;
    options.decoderThreads = threads;
    options.maxWidth = maxWidth;
    return options;
}

// Frames per second through the whole pipeline (decode, convert to BGRA, queue, take), two loops of the clip.
void DecodeThroughput(benchmark::State& state)
{
    const int threads = static_cast<int>(state.range(0));
    const int maxWidth = static_cast<int>(state.range(1));
    constexpr int frames = 240;
    double best = 0;
    for (auto _ : state)
    {
        tavo::ClipDecoder decoder(clip1080, optionsFor(threads, maxWidth));
        if (!decoder.waitUntilOpened())
        {
            state.SkipWithError("clip did not open");
            return;
        }
        const auto start = Clock::now();
        for (int k = 0; k < frames; ++k)
            benchmark::DoNotOptimize(frameOnceDecoded(decoder, (k + 0.5) / frameRate));
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        best = std::max(best, frames / seconds);
    }
    state.counters["frames_per_s"] = best;
    figures["throughput/" + std::to_string(threads) + "/" + std::to_string(maxWidth)] = best;
}
BENCHMARK(DecodeThroughput)
    ->ArgNames({ "threads", "maxWidth" })
    ->Args({ 1, 0 })
    ->Args({ 2, 0 })
    ->Args({ 4, 0 })
    ->Args({ 2, 960 })
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// From construction (thread start, open, probe, first decode and conversion) to the first frame.
void TimeToFirstFrame(benchmark::State& state)
{
    const int threads = static_cast<int>(state.range(0));
    double total = 0;
    int runs = 0;
    for (auto _ : state)
    {
        const auto start = Clock::now();
        tavo::ClipDecoder decoder(clip1080, optionsFor(threads, 0));
        decoder.waitUntilOpened();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        total += seconds;
        ++runs;
    }
    figures["first/" + std::to_string(threads)] = total / runs * 1000.0;
}
BENCHMARK(TimeToFirstFrame)->ArgName("threads")->Arg(1)->Arg(2)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// After a rewind the head is on screen at once; this is how long the decoder needs, seeking back and
// decoding through the head, to have the next frame ready: the stall a restart would have without the head.
void RestartBehindTheHead(benchmark::State& state)
{
    tavo::ClipDecoder decoder(clip1080, optionsFor(2, 0));
    decoder.waitUntilOpened();
    frameOnceDecoded(decoder, 2.0); // well past the head
    const int headFrames = decoder.headLength();
    const double headEnd = (headFrames - 0.5) / frameRate;
    double total = 0;
    int runs = 0;
    for (auto _ : state)
    {
        const auto start = Clock::now();
        decoder.rewind();
        while (decoder.queuedUntil() <= headEnd)
            std::this_thread::yield();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        total += seconds;
        ++runs;
        frameOnceDecoded(decoder, 1.0);
    }
    figures["restart"] = total / runs * 1000.0;
    figures["head"] = headFrames / frameRate * 1000.0;
    figures["headFrames"] = headFrames;
}
BENCHMARK(RestartBehindTheHead)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (!makeClip())
    {
        std::printf("ffmpeg could not make the benchmark clip\n");
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::remove_all(folder);

    auto figure = [](const std::string& key) { return figures.count(key) ? figures[key] : 0.0; };
    std::printf("\n1080p H.264, frames/s: 1 codec thread %.0f, 2 threads %.0f, 4 threads %.0f (2 vs 1: %.2fx); "
                "bounded to 960 wide with 2 threads %.0f\n",
                figure("throughput/1/0"), figure("throughput/2/0"), figure("throughput/4/0"),
                figure("throughput/1/0") > 0 ? figure("throughput/2/0") / figure("throughput/1/0") : 0.0,
                figure("throughput/2/960"));
    std::printf("time to first frame: %.1f ms with 1 codec thread, %.1f ms with 2\n", figure("first/1"),
                figure("first/2"));
    std::printf("after a rewind the next decoded frame is ready in %.1f ms; the kept head (%.0f frames) covers "
                "%.1f ms (%.1fx)\n",
                figure("restart"), figure("headFrames"), figure("head"),
                figure("restart") > 0 ? figure("head") / figure("restart") : 0.0);
    return 0;
}
