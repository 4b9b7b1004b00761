// Projection figures, under an X display (the test command's Xvfb; OpenGL is Mesa's software rasterizer there):
//  1. resident memory of 20 prepared 720p clips: as players prepare them now (the first frame, no thread) and
//     as decoders that keep decoding ahead (how every prepared clip was held before), per clip, with the ratio;
//  2. four active 1080p clips composited with screen blending into a 1920x1080 stage, every layer a new frame
//     each time: frames per second on the GPU path (OpenGL) and the software path, with the ratio; then the
//     real stage view playing the four clips on screen for a few seconds: frames drawn and clip frames shown
//     per second, and the CPU the decoding threads used meanwhile;
//  3. note to visible frame: from routeMIDI to the end of the first projection frame drawn with the clip, for a
//     prepared clip and for a clip the note itself has to open, against the display's refresh interval.

#include "app/JuceMainScheduler.h"
#include "engine/AudioEngine.h"
#include "support/XErrors.h"
#include "visuals/StageCompositor.h"
#include "visuals/StageGLRenderer.h"
#include "visuals/TavoVisualEngine.h"
#include "visuals/TavoVisualProjectionView.h"
#include "visuals/TavoVisualStageView.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_opengl/juce_opengl.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using tavo::StageLayers;

// Set once in main before a clip is made, and deleted with everything in it at the end. makeClip
// and clip both resolve bare file names against it.
fs::path folder;
// Results by slash-separated key, such as "latency/gpu/prepared/median". The measuring functions
// fill it and main prints from it once they are done; a key that was not written prints as 0.
std::map<std::string, double> figures;

// Runs ffmpeg through the shell and waits for it. Only an exit status of zero counts as made, so a
// machine without ffmpeg gives false here too. The output path is quoted, the arguments are not,
// so they are split into words by the shell.
bool makeClip(const std::string& name, const std::string& arguments)
{
    const std::string command = "ffmpeg -v error -nostdin -y " + arguments + " '" + (folder / name).string() + "'";
    return std::system(command.c_str()) == 0;
}

std::string clip(const std::string& name)
{
    return (folder / name).string();
}

double seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// Must be called on the message thread. Callbacks that JUCE or the scheduler posts there run only
// while this loop is turning, so waits that depend on them pump instead of sleeping.
void pump(int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}

template <typename Condition>
bool pumpUntil(Condition condition, double limitSeconds = 30.0)
{
    // The limit is a floating-point duration, which does not convert to the clock's integer ticks
    // by itself, hence the cast.
    const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(limitSeconds));
    while (! condition())
    {
        // The deadline is tested after the condition, so a condition that comes true during the
        // last pump still counts, and one that already holds returns without pumping at all.
        if (Clock::now() > end)
            return false;
        pump(1);
    }
    return true;
}

double residentMegabytes()
{
    // Gives freed heap pages back to the kernel first; otherwise memory released by an earlier
    // stage would still be counted as resident.
    malloc_trim(0);
    std::ifstream statm("/proc/self/statm");
    long size = 0;
    long resident = 0;
    // Both numbers are in pages, and the total size is read only to reach the second one. With
    // 4096-byte pages, 25600 resident pages come to 100 MB.
    statm >> size >> resident;
    return resident * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

int threadCount()
{
    int count = 0;
    // Linux keeps one directory here per live thread of the process.
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/task"))
        ++count;
    return count;
}

// CPU seconds of the threads whose name begins with the prefix (decoding threads are "tavo.clip"; the codec's
// own threads inherit the name).
double threadCpuSeconds(const std::string& prefix)
{
    double total = 0;
    const double ticks = static_cast<double>(::sysconf(_SC_CLK_TCK));
    for (const auto& entry : fs::directory_iterator("/proc/self/task"))
    {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        // The thread name stands in parentheses and may itself hold spaces or parentheses, so it
        // is bounded by the first opening and the last closing one rather than by splitting the
        // line at spaces.
        const auto open = line.find('(');
        const auto close = line.rfind(')');
        // A thread can end between the directory listing and the read; its line is then empty and
        // it is passed over.
        if (open == std::string::npos || close == std::string::npos)
            continue;
        if (line.compare(open + 1, prefix.size(), prefix) != 0)
            continue;
        // Skips the closing parenthesis and the space, so fields[0] is field 3 of the line and
        // fields[i] is field i + 3: indices 11 and 12 are fields 14 and 15.
        std::istringstream rest(line.substr(close + 2));
        std::string field;
        std::vector<std::string> fields;
        while (rest >> field)
            fields.push_back(field);
        if (fields.size() > 12) // utime and stime are fields 14 and 15 of the line
            total += (std::stod(fields[11]) + std::stod(fields[12])) / ticks;
    }
    return total;
}

// --- 1. Memory of prepared clips ---

void preparedClipMemory()
{
    // Both passes use the same clip, count and size bounds, so the difference between them comes
    // from how the clips are held.
    constexpr int clips = 20;
    tavo::JuceMainScheduler scheduler;
    auto inbox = tavo::MainThreadInbox::create();
    tavo::ClipDecoder::Options bounds;
    bounds.maxWidth = 1280;
    bounds.maxHeight = 720;
    const int threadsBefore = threadCount();

    // Now: players as the visual engine prepares them.
    double before = residentMegabytes();
    {
        // The inner scope destroys the players before the second pass takes its own starting
        // figure.
        std::vector<std::shared_ptr<tavo::TavoVisualClipPlayer>> players;
        for (int i = 0; i < clips; ++i)
            players.push_back(tavo::TavoVisualClipPlayer::make(
                tavo::VisualClipMapping(60, clip("clip-720p.mp4"), tavo::VisualTriggerMode::hold), { scheduler, inbox, bounds }));
        // A player counts as prepared here once its decoder no longer decodes. Reading the memory
        // earlier would include decoders still at work.
        pumpUntil([&] {
            return std::all_of(players.begin(), players.end(),
                               [](const auto& p) { return ! p->clipDecoder().isDecoding(); });
        });
        pump(500);
        // Growth since the start, shared over the clips: from 100 MB to 300 MB with 20 clips is 10
        // MB each.
        figures["memory/prepared"] = (residentMegabytes() - before) / clips;
        // Unlike the memory, this is stored as the total for all clips; main divides it by 20 when
        // printing.
        figures["threads/prepared"] = threadCount() - threadsBefore;
    }

    // Before: every prepared clip kept decoding ahead (its head and queue filled, its thread waiting).
    before = residentMegabytes();
    {
        // Bare decoders, not players, so that nothing stops them from decoding ahead.
        std::vector<std::unique_ptr<tavo::ClipDecoder>> decoders;
        for (int i = 0; i < clips; ++i)
            decoders.push_back(std::make_unique<tavo::ClipDecoder>(clip("clip-720p.mp4"), bounds));
        for (auto& decoder : decoders)
            decoder->waitUntilOpened();
        std::this_thread::sleep_for(std::chrono::seconds(3)); // heads and queues fill, then the threads wait
        figures["memory/decoding"] = (residentMegabytes() - before) / clips;
        figures["threads/decoding"] = threadCount() - threadsBefore;
    }
}

// --- 2. Compositing four 1080p layers ---

// Distinct 1080p frames of the four clips, decoded once, so every composited frame shows four new pictures.
std::vector<std::vector<std::shared_ptr<const tavo::ClipFrame>>> frameSets;

// Must run before the compositing benchmarks, since layersOf takes an index modulo the number of
// sets and needs at least one. It decodes clip by clip and then regroups the frames by moment.
void decodeFrameSets()
{
    tavo::ClipDecoder::Options full;
    full.maxWidth = 1920;
    full.maxHeight = 1080;
    std::vector<std::vector<std::shared_ptr<const tavo::ClipFrame>>> perClip;
    for (int c = 0; c < 4; ++c)
    {
        tavo::ClipDecoder decoder(clip("clip-1080p-" + std::to_string(c) + ".mp4"), full);
        decoder.waitUntilOpened();
        std::vector<std::shared_ptr<const tavo::ClipFrame>> frames;
        for (int k = 0; k < 24; ++k)
        {
            // The middle of frame k at 30 frames per second, so rounding cannot select a
            // neighbour. Frame 3 lasts from 0.100 s to 0.133 s and is asked for at 0.117 s.
            const double time = (k + 0.5) / 30.0;
            // The frame is dereferenced below without a null check, so the queue has to reach past
            // its time first. The last time asked for is about 0.78 s, well inside the 4 s clips.
            while (decoder.queuedUntil() <= time)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            auto frame = decoder.frameAt(time);
            // Copying the struct alone would not be enough: a copied juce::Image refers to the
            // same pixels, and createCopy gives this frame its own.
            auto copy = std::make_shared<tavo::ClipFrame>(*frame);
            copy->image = frame->image.createCopy(); // the decoder reuses its frames
            frames.push_back(copy);
        }
        perClip.push_back(std::move(frames));
    }
    // Turns perClip[clip][k] into frameSets[k][clip]: four lists of 24 frames become 24 sets of
    // four.
    for (std::size_t k = 0; k < perClip[0].size(); ++k)
    {
        std::vector<std::shared_ptr<const tavo::ClipFrame>> set;
        for (const auto& frames : perClip)
            set.push_back(frames[k]);
        frameSets.push_back(std::move(set));
    }
}

// The index may grow without limit, as it wraps around the sets: with 24 of them, index 25 gives
// set 1 again. Two calls in a row therefore hand out different frames for all four layers.
StageLayers layersOf(std::size_t index)
{
    StageLayers stage;
    stage.blendMode = tavo::VisualBlendMode::screen;
    for (const auto& frame : frameSets[index % frameSets.size()])
        stage.layers.push_back({ frame, 1.0f });
    return stage;
}

// Times itself and hands the result to the benchmark, because the frame rate in figures needs the
// summed seconds as well.
void SoftwareComposite(benchmark::State& state)
{
    // The software image type keeps the pixels in ordinary memory, whatever image type the
    // platform would choose by default.
    juce::Image target(juce::Image::ARGB, 1920, 1080, false, juce::SoftwareImageType());
    std::size_t index = 0;
    double spent = 0;
    for (auto _ : state)
    {
        // Building the layers is inside the timed part, as it is in renderOpenGL, so both paths
        // carry the same overhead.
        const auto start = Clock::now();
        tavo::StageCompositor::composite(layersOf(index++), target);
        // Reading one pixel of the result keeps the compiler from treating the composited picture
        // as unused.
        benchmark::DoNotOptimize(target.getPixelAt(960, 540));
        const double elapsed = seconds(Clock::now() - start);
        state.SetIterationTime(elapsed);
        spent += elapsed;
    }
    // Frames over summed seconds: 60 frames in 3 s would be 20 per second.
    figures["fps/software"] = static_cast<double>(state.iterations()) / spent;
}

// Draws the four layers with OpenGL as fast as the context allows, each draw with four new pictures.
class GpuCompositeRun final : public juce::Component, private juce::OpenGLRenderer
{
public:
    // The renderer has to be set before the context is attached, since attaching starts the
    // rendering. Continuous repainting then keeps the draws coming without repaint calls, which
    // GpuComposite relies on while it waits.
    GpuCompositeRun()
    {
        setSize(1920, 1080);
        context.setRenderer(this);
        context.setContinuousRepainting(true);
        context.setSwapInterval(0);
        context.attachTo(*this);
    }
    // Members are destroyed in reverse order, the renderer before the context. Detaching here ends
    // the rendering and runs openGLContextClosing while both still exist.
    ~GpuCompositeRun() override { context.detach(); }

    // These three are shared by two threads: the OpenGL thread counts and times the draws, and the
    // message thread reads them and switches the drawing on and off.
    std::atomic<int> drawn { 0 };
    std::atomic<double> drawSeconds { 0 };
    std::atomic<bool> running { false };

private:
    // The renderer is created and released in the context callbacks because the OpenGL context is
    // current there.
    void newOpenGLContextCreated() override
    {
        juce::String failure;
        renderer.create(failure);
    }
    void renderOpenGL() override
    {
        // Until the benchmark switches it on, the callback draws nothing and leaves both counters
        // alone.
        if (! running.load())
            return;
        const auto start = Clock::now();
        renderer.render(layersOf(index++), 1920, 1080);
        // OpenGL only queues commands; waiting for them to finish makes the time cover the drawing
        // itself.
        juce::gl::glFinish();
        // The separate load and store lose nothing because this thread is the only writer. The
        // time is added before the count goes up, so whoever sees the new count also sees that
        // draw's time.
        drawSeconds = drawSeconds.load() + seconds(Clock::now() - start);
        ++drawn;
    }
    void openGLContextClosing() override { renderer.release(); }

    juce::OpenGLContext context;
    tavo::StageGLRenderer renderer;
    std::size_t index = 0;
};

// The drawing runs by itself on the OpenGL thread; each iteration waits for the count to rise and
// reports the drawing time added meanwhile.
void GpuComposite(benchmark::State& state)
{
    GpuCompositeRun run;
    run.setTopLeftPosition(0, 0);
    run.addToDesktop(juce::ComponentPeer::windowIsTemporary);
    run.setVisible(true);
    pump(500);
    run.running = true;
    // At least three draws go by before the starting values are taken, which keeps the one-off
    // cost of the first ones out of the rate.
    pumpUntil([&] { return run.drawn.load() > 2; });
    const double spentAtStart = run.drawSeconds.load();
    const int drawnAtStart = run.drawn.load();
    for (auto _ : state)
    {
        const int start = run.drawn.load();
        const double spentBefore = run.drawSeconds.load();
        pumpUntil([&] { return run.drawn.load() > start; });
        // The lower bound keeps the reported time above zero if the wait ran out without a draw.
        state.SetIterationTime(std::max(1e-9, run.drawSeconds.load() - spentBefore));
    }
    // Several draws can fall within one iteration, so the rate counts draws, not iterations: 130
    // draws in 2.6 s are 50 per second even though the loop ran 120 times.
    figures["fps/gpu"] = (run.drawn.load() - drawnAtStart) / std::max(1e-9, run.drawSeconds.load() - spentAtStart);
    // Drawing is switched off and a callback in progress gets time to end before the window goes.
    run.running = false;
    pump(100);
    run.removeFromDesktop();
}

// The stage view itself on screen, the four clips playing, for a few seconds.
void stageOnScreen()
{
    tavo::JuceMainScheduler scheduler;
    auto inbox = tavo::MainThreadInbox::create();
    tavo::ClipDecoder::Options full;
    full.maxWidth = 1920;
    full.maxHeight = 1080;
    std::vector<std::shared_ptr<tavo::TavoVisualClipPlayer>> players;
    for (int c = 0; c < 4; ++c)
        players.push_back(tavo::TavoVisualClipPlayer::make(
            tavo::VisualClipMapping(60, clip("clip-1080p-" + std::to_string(c) + ".mp4"), tavo::VisualTriggerMode::hold),
            { scheduler, inbox, full }));
    // The same four players serve all three render paths, so the opening of the clips is waited
    // for once, outside the measurements.
    pumpUntil([&] {
        return std::all_of(players.begin(), players.end(),
                           [](const auto& p) { return p->status() == tavo::ClipDecoder::Status::ready; });
    });
    using Path = tavo::StageSurface::RenderPath;
    // Each pass builds a new stage and window for its path, and pauses the players at the end so
    // that the next pass can show them again.
    for (auto& path : { Path::automatic, Path::gpu, Path::software })
    {
        const std::string name = path == Path::gpu ? "gpu" : path == Path::software ? "software" : "automatic";
        tavo::TavoVisualStageView stage(scheduler, path);
        stage.setBlendMode(tavo::VisualBlendMode::screen);
        stage.setSize(1920, 1080);
        stage.setTopLeftPosition(0, 0);
        stage.addToDesktop(juce::ComponentPeer::windowIsTemporary);
        stage.setVisible(true);
        pump(500);
        for (auto& player : players)
            player->show();
        stage.setPlayers(players);
        // The start of playback is left out: the counters are read only after this.
        pump(300);
        const double cpuBefore = threadCpuSeconds("tavo.clip");
        const auto drawnBefore = stage.drawnFrames();
        // The pointers are only compared, never followed. A clip frame counts as shown when the
        // player's current frame is another object than at the last look.
        std::vector<const tavo::ClipFrame*> last(players.size(), nullptr);
        std::vector<int> shown(players.size(), 0);
        const auto start = Clock::now();
        while (seconds(Clock::now() - start) < 4.0)
        {
            // A frame of a 30 per second clip lasts about 33 ms, so looking every 2 ms or so sees
            // each one unless the message loop itself is held up.
            pump(2);
            for (std::size_t i = 0; i < players.size(); ++i)
                if (const auto frame = players[i]->currentFrame(); frame != nullptr && frame.get() != last[i])
                {
                    ++shown[i];
                    last[i] = frame.get();
                }
        }
        // The last pump can run past the 4 seconds, so the rates divide by the time really taken.
        const double elapsed = seconds(Clock::now() - start);
        figures["stage/" + name + "/drawn"] = static_cast<double>(stage.drawnFrames() - drawnBefore) / elapsed;
        double clipFrames = 0;
        for (const int count : shown)
            clipFrames += count;
        // The average per clip: 480 changes over four clips in 4 s are 30 per second each.
        figures["stage/" + name + "/clipFrames"] = clipFrames / players.size() / elapsed;
        // Percent of one core: 2 CPU seconds in 4 s are 50. Several decoding threads together can
        // exceed 100.
        figures["stage/" + name + "/decodeCpu"] = (threadCpuSeconds("tavo.clip") - cpuBefore) / elapsed * 100.0;
        // The stage lets go of the players before they are paused and its window closes.
        stage.setPlayers({});
        for (auto& player : players)
            player->pause();
        stage.removeFromDesktop();
        // The path the stage reports using, kept apart from the one asked for, so that the summary
        // can name how the automatic choice ended up drawing.
        figures["stage/" + name + "/drewOnGpu"] = stage.renderPath() == Path::gpu ? 1.0 : 0.0;
    }
}

// --- 3. Note to visible frame ---

void noteToVisibleFrame(tavo::StageSurface::RenderPath path, const std::string& pathName)
{
    tavo::JuceMainScheduler scheduler;
    tavo::EngineGraph::Options options;
    // Offline rendering needs no audio device, so the figures do not depend on one.
    options.rendering = tavo::EngineGraph::Options::Rendering::offline;
    auto engine = tavo::AudioEngine::create(scheduler, options);
    pumpUntil([&] { return engine->engine().isRunning(); });
    auto strip = engine->addChannel("Visuals");
    engine->loadVisualInstrument(strip, { tavo::VisualClipMapping(60, clip("clip-720p.mp4"), tavo::VisualTriggerMode::hold) }, {});
    auto& visuals = engine->visualEngine();
    const auto key = tavo::TavoVisualEngine::playerKey(strip->id.toString(), 60);
    // The engine makes the player in its own time. Without this wait the first prepared run would
    // measure the opening of the clip as well.
    pumpUntil([&] {
        const auto found = visuals.playersByChannelAndNote.find(key);
        return found != visuals.playersByChannelAndNote.end() && found->second->status() == tavo::ClipDecoder::Status::ready;
    });

    tavo::TavoVisualProjectionView view(visuals, tavo::Language::english, tavo::VisualBlendMode::screen, std::nullopt,
                                        path);
    view.setSize(1920, 1080);
    view.setTopLeftPosition(0, 0);
    view.addToDesktop(juce::ComponentPeer::windowIsTemporary);
    view.setVisible(true);
    // One frame has to be on screen before the runs start, or the first latency would include
    // setting up the window and its renderer.
    pumpUntil([&] { return view.drawnFrames() > 0; });

    // Used only when JUCE reports no primary display. The interval is 1000 / refresh, so 100 Hz
    // gives 10 ms.
    double refresh = 60.0;
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        refresh = display->verticalFrequencyHz.value_or(100.0); // JUCE paces at 100 Hz when none is given
    figures["latency/refreshMs"] = 1000.0 / refresh;

    // The prepared runs come first, because the others throw the prepared player away.
    for (const bool prepared : { true, false })
    {
        std::vector<double> latencies;
        for (int run = 0; run < 15; ++run)
        {
            if (! prepared)
                visuals.playersByChannelAndNote.erase(key); // the note has to make and open the player
            // Comes after the erase, so giving up the old player stays outside the timed part.
            pump(50);
            // A frame prepared before the note cannot contain its clip, so the earliest one that
            // counts is the next.
            const auto afterTheNote = view.preparedSerial() + 1;
            const auto start = Clock::now();
            // A note-on for the mapped note 60 at velocity 100; the matching note-off below ends
            // the run.
            engine->routeMIDI(0x90, 60, 100);
            // The clip's picture is in the first frame prepared once the player has it (at once for a prepared
            // clip, after opening for the other); the frame counts once it is drawn.
            const auto player = visuals.playersByChannelAndNote[key];
            pumpUntil([&] { return player->currentFrame() != nullptr; }, 5.0);
            // With serial 40 before the note, a prepared clip waits for frame 41. If opening the
            // clip takes until serial 48, frames 41 to 47 may lack the picture and the target
            // becomes 48.
            const auto target = std::max(afterTheNote, view.preparedSerial());
            // The wait looks about once per millisecond, which is also the resolution of the
            // latencies.
            pumpUntil([&] { return view.lastDrawnSerial() >= target; }, 5.0);
            latencies.push_back(seconds(Clock::now() - start) * 1000.0);
            engine->routeMIDI(0x80, 60, 0);
            // The clip has to be gone from the active players before the next note, so that each
            // run starts from an idle stage.
            pumpUntil([&] { return visuals.activePlayers.get().empty(); }, 5.0);
        }
        std::sort(latencies.begin(), latencies.end());
        const std::string name = pathName + (prepared ? "/prepared" : "/onDemand");
        // With 15 sorted runs, index 7 is the true median.
        figures["latency/" + name + "/median"] = latencies[latencies.size() / 2];
        figures["latency/" + name + "/max"] = latencies.back();
    }
    figures["latency/" + pathName + "/drewOnGpu"] = view.renderPath() == tavo::StageSurface::RenderPath::gpu ? 1.0 : 0.0;
    view.removeFromDesktop();
}

} // namespace

// Manual time makes the benchmark report what SetIterationTime was given, not the loop's own wall
// time, which for the GPU run includes the waiting. The iteration counts are fixed, so the work is
// the same on every machine.
BENCHMARK(SoftwareComposite)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(60);
BENCHMARK(GpuComposite)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(120);

int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI gui;
    tavo::testing::reportXErrorsInsteadOfExiting();
    benchmark::Initialize(&argc, argv);
    // The process id keeps two runs at the same time from sharing, and deleting, one folder.
    folder = fs::temp_directory_path() / ("tavo-projection-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    bool made = makeClip("clip-720p.mp4", "-f lavfi -i testsrc2=size=1280x720:rate=30 -t 4 -c:v libx264 -preset veryfast "
                                          "-b:v 6M -pix_fmt yuv420p");
    // Stops at the first clip that fails. The hue turns by 0, 90, 180 and 270 degrees, so the four
    // layers differ in colour.
    for (int c = 0; c < 4 && made; ++c)
        made = makeClip("clip-1080p-" + std::to_string(c) + ".mp4",
                        "-f lavfi -i testsrc2=size=1920x1080:rate=30 -t 4 -vf hue=h=" + std::to_string(c * 90)
                            + " -c:v libx264 -preset veryfast -b:v 12M -pix_fmt yuv420p");
    if (! made)
    {
        std::printf("ffmpeg could not make the benchmark clips\n");
        return 1;
    }
    const bool display = std::getenv("DISPLAY") != nullptr;

    // Memory is measured before decodeFrameSets leaves 96 uncompressed 1080p pictures allocated
    // for the rest of the run.
    preparedClipMemory();
    decodeFrameSets();
    if (! display)
        std::printf("no X display: the OpenGL and on-screen figures are left out\n");
    else
        benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (display)
    {
        // The clips are opened from the folder again in these runs, so it is removed only after
        // them.
        stageOnScreen();
        noteToVisibleFrame(tavo::StageSurface::RenderPath::automatic, "automatic");
        noteToVisibleFrame(tavo::StageSurface::RenderPath::gpu, "gpu");
    }
    fs::remove_all(folder);

    // Looks before reading, as operator[] would insert a missing key. A benchmark left out by a
    // command-line filter thus prints as 0, and the ratios below test their divisor for that case.
    auto figure = [](const std::string& key) { return figures.count(key) ? figures[key] : 0.0; };
    std::printf("\n20 prepared 720p clips: %.1f MB and %.0f threads while decoding ahead, %.1f MB and %.0f threads "
                "prepared now, per clip (%.1fx less)\n",
                figure("memory/decoding"), figure("threads/decoding") / 20.0, figure("memory/prepared"),
                figure("threads/prepared") / 20.0,
                figure("memory/prepared") > 0 ? figure("memory/decoding") / figure("memory/prepared") : 0.0);
    if (! display)
        return 0;
    std::printf("four 1080p layers, screen blending, new pictures every frame: gpu %.1f frames/s, software %.1f "
                "frames/s (%.1fx)\n",
                figure("fps/gpu"), figure("fps/software"),
                figure("fps/software") > 0 ? figure("fps/gpu") / figure("fps/software") : 0.0);
    for (const char* name : { "automatic", "gpu", "software" })
    {
        const std::string path = name;
        std::printf("stage on screen, four 1080p30 clips, screen, %s path (drawn %s): %.1f frames drawn/s, %.1f clip "
                    "frames/s each, decoding %.0f%% of a core\n",
                    name, figure("stage/" + path + "/drewOnGpu") > 0 ? "with OpenGL" : "in software",
                    figure("stage/" + path + "/drawn"), figure("stage/" + path + "/clipFrames"),
                    figure("stage/" + path + "/decodeCpu"));
    }
    // The software path has no line here because main measures the note latency for these two
    // only.
    for (const char* name : { "automatic", "gpu" })
    {
        const std::string path = name;
        std::printf("note to first frame on screen, %s path (drawn %s; display refresh %.1f ms): prepared clip median "
                    "%.1f ms, max %.1f ms; clip opened by the note median %.1f ms, max %.1f ms (%.1fx)\n",
                    name, figure("latency/" + path + "/drewOnGpu") > 0 ? "with OpenGL" : "in software",
                    figure("latency/refreshMs"), figure("latency/" + path + "/prepared/median"),
                    figure("latency/" + path + "/prepared/max"), figure("latency/" + path + "/onDemand/median"),
                    figure("latency/" + path + "/onDemand/max"),
                    figure("latency/" + path + "/prepared/median") > 0
                        ? figure("latency/" + path + "/onDemand/median") / figure("latency/" + path + "/prepared/median")
                        : 0.0);
    }
    return 0;
}
