// Visual clip figures on a generated 1080p H.264 clip, through TavoVisualClipPlayer as the stage uses it:
// time from `show` to the first frame ready, for a prepared player (the normal case: built before the note)
// and for one made on demand by the note; and four clips playing at once, painted at 60 Hz, in frames per
// second each, at the engine's default 1280x720 bounds and at full 1920x1080.

#include "model/MainScheduler.h"
#include "visuals/TavoVisualClipPlayer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Set by makeClip() before any benchmark runs; makePlayer() reads the path and main deletes the
// folder at the end.
fs::path folder;
std::string clip1080;
// Results for the closing summary: milliseconds under "show/..." and frames per second under
// "four/<width>/<clip>". The benchmarks write the keys and main reads them, so both sides must
// spell them alike.
std::map<std::string, double> figures;

// Real time without a message loop; players here never fade, so nothing is ever scheduled.
class SteadyScheduler final : public tavo::MainScheduler
{
public:
    // The callback is dropped and an empty handle returned, so code that waits for a scheduled
    // call would wait forever here.
    Handle after(Duration, std::function<void()>) override { return {}; }
    Handle every(Duration, std::function<void()>) override { return {}; }
    // Uses the same steady clock as the measurements, so the player's time and the measured time
    // run together and a change of the system time affects neither.
    double uptimeSeconds() const override { return std::chrono::duration<double>(Clock::now().time_since_epoch()).count(); }
};

SteadyScheduler scheduler;
std::shared_ptr<tavo::MainThreadInbox> inbox = tavo::MainThreadInbox::create();

// Makes a four-second clip, 120 frames at 30 a second. The process id in the folder name keeps
// runs at the same time apart. True is returned only if the command ends with status 0, so a
// missing ffmpeg counts as failure too.
bool makeClip()
{
    folder = fs::temp_directory_path() / ("tavo-visual-clips-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    clip1080 = (folder / "dense-1080p.mp4").string();
    const std::string command = "ffmpeg -v error -nostdin -y -f lavfi -i testsrc2=size=1920x1080:rate=30 -t 4 "
                                "-vf noise=alls=6:allf=t -c:v libx264 -preset veryfast -b:v 12M -maxrate 12M -bufsize 24M "
                                "-pix_fmt yuv420p '"
                                + clip1080 + "'";
    return std::system(command.c_str()) == 0;
}

tavo::TavoVisualClipPlayer::Context context(int maxWidth, int maxHeight)
{
    tavo::ClipDecoder::Options options;
    options.maxWidth = maxWidth;
    options.maxHeight = maxHeight;
    return { scheduler, inbox, options };
}

std::shared_ptr<tavo::TavoVisualClipPlayer> makePlayer(int maxWidth, int maxHeight)
{
    return tavo::TavoVisualClipPlayer::make(
        tavo::VisualClipMapping(60, clip1080, tavo::VisualTriggerMode::hold), context(maxWidth, maxHeight));
}

// Blocks until the player reports that it is ready. No message loop runs here, so the loop empties
// the inbox itself. The callback writes to a local variable, which is why the function must not
// return before it has been called; there is no time limit.
void preloaded(tavo::TavoVisualClipPlayer& player)
{
    bool done = false;
    player.preload([&] { done = true; });
    while (! done)
    {
        inbox->runPending();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

// Call it after show(). It yields instead of sleeping, as a sleep would be added to a result that
// may be well under a millisecond. The caller chooses the start, so making the player can be
// counted in.
double secondsUntilFirstFrame(tavo::TavoVisualClipPlayer& player, Clock::time_point start)
{
    while (player.frameForNow() == nullptr)
        std::this_thread::yield();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// arg 0: prepared player (opened before the note); 1: made by the note itself.
void ShowToFirstFrame(benchmark::State& state)
{
    const bool onDemand = state.range(0) == 1;
    double total = 0;
    int runs = 0;
    for (auto _ : state)
    {
        std::shared_ptr<tavo::TavoVisualClipPlayer> player;
        if (! onDemand)
        {
            player = makePlayer(1280, 720);
            preloaded(*player);
            player->show();
            // Starts the clip and lets it run for 300 ms, about nine frames at 30 a second, so the
            // measured show() below has to go back to the beginning.
            player->frameForNow();
            std::this_thread::sleep_for(std::chrono::milliseconds(300)); // played on, as before a later note
        }
        // Taken before the player is made, so the on-demand case includes construction and
        // opening, while the prepared case times show() alone.
        const auto start = Clock::now();
        if (onDemand)
            player = makePlayer(1280, 720);
        player->show();
        const double seconds = secondsUntilFirstFrame(*player, start);
        // With manual time only this value counts; the preparation and the 300 ms wait above are
        // left out.
        state.SetIterationTime(seconds);
        total += seconds;
        ++runs;
        if (player->frameForNow()->index != 0)
            state.SkipWithError("show did not start at the first frame");
    }
    // Mean over the runs, from seconds to milliseconds: 0.02 s in total over 10 runs gives 2 ms.
    figures[onDemand ? "show/onDemand" : "show/prepared"] = total / runs * 1000.0;
}
BENCHMARK(ShowToFirstFrame)->ArgName("onDemand")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(10);

// Four players shown together and painted at 60 Hz for four seconds (one loop and a bit); counts the new
// frames each one gave.
void FourClipsAtOnce(benchmark::State& state)
{
    const int maxWidth = static_cast<int>(state.range(0));
    // Integer arithmetic that is exact for both widths used: 1280 gives 720 and 1920 gives 1080.
    const int maxHeight = maxWidth * 9 / 16;
    constexpr int clips = 4;
    constexpr double playSeconds = 4.0;
    std::vector<double> fps(clips, 0.0);
    for (auto _ : state)
    {
        std::vector<std::shared_ptr<tavo::TavoVisualClipPlayer>> players;
        for (int i = 0; i < clips; ++i)
        {
            players.push_back(makePlayer(maxWidth, maxHeight));
            // Each player is fully opened before the next is made and before any is shown, so
            // opening does not take time from the measured seconds.
            preloaded(*players.back());
        }
        std::vector<int> newFrames(clips, 0);
        std::vector<const tavo::ClipFrame*> last(clips, nullptr);
        for (auto& player : players)
            player->show();
        const auto start = Clock::now();
        auto nextPaint = start;
        while (std::chrono::duration<double>(Clock::now() - start).count() < playSeconds)
        {
            for (int i = 0; i < clips; ++i)
            {
                const auto frame = players[i]->frameForNow();
                if (frame != nullptr && frame.get() != last[i])
                {
                    ++newFrames[i];
                    last[i] = frame.get();
                }
            }
            // The next paint is set from the previous due time, not from now, so a late paint
            // shortens the following wait and the rate does not drift below 60 Hz.
            nextPaint += std::chrono::microseconds(16667);
            std::this_thread::sleep_until(nextPaint);
        }
        // The real duration is used because the last wait can end a little after the four seconds.
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        for (int i = 0; i < clips; ++i)
        {
            // The clip has 30 frames a second, so about 120 new frames in four seconds means that
            // the player kept up.
            fps[i] = newFrames[i] / seconds;
            state.counters["fps_clip" + std::to_string(i)] = fps[i];
        }
    }
    for (int i = 0; i < clips; ++i)
        figures["four/" + std::to_string(maxWidth) + "/" + std::to_string(i)] = fps[i];
}
BENCHMARK(FourClipsAtOnce)->ArgName("maxWidth")->Arg(1280)->Arg(1920)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (! makeClip())
    {
        std::printf("ffmpeg could not make the benchmark clip\n");
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::remove_all(folder);

    // A benchmark that was filtered out gives 0.0; the count check keeps the lookup from adding an
    // empty entry.
    auto figure = [](const std::string& key) { return figures.count(key) ? figures[key] : 0.0; };
    std::printf("\nshow to first frame ready: prepared player %.3f ms, player made by the note %.1f ms (%.0fx)\n",
                figure("show/prepared"), figure("show/onDemand"),
                figure("show/prepared") > 0 ? figure("show/onDemand") / figure("show/prepared") : 0.0);
    // These widths must match the arguments FourClipsAtOnce is registered with, or the line shows
    // zeros.
    for (const int width : { 1280, 1920 })
    {
        const auto key = [width](int i) { return "four/" + std::to_string(width) + "/" + std::to_string(i); };
        std::printf("four 1080p30 clips at once, bounded to %d wide, frames/s each: %.1f %.1f %.1f %.1f\n", width,
                    figure(key(0)), figure(key(1)), figure(key(2)), figure(key(3)));
    }
    return 0;
}
