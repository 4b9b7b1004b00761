// Plug-ins in tavo-plugin-host processes against the same plug-ins in process (mda-lv2, 64-frame blocks):
//  - 8 instrument strips, each with Delay and Ambience (in process, as Tavo loads effects), rendered (a) with
//    every plug-in in process, (b) with the instruments in hosts, one after another as the graph reaches
//    them, (c) with the instruments in hosts, all started at the top of each block; rounds interleaved;
//    wall time per block and the CPU time of Tavo and the hosts together;
//  - the same three at a device's pace (one block every 1.33 ms, the hosts told they render in real time, so
//    they sleep between blocks as on stage): the time each block's rendering takes, and the blocks whose
//    reply came too late;
//  - the memory each host adds (resident and proportional, from /proc);
//  - instantiate-to-ready: from asking a pre-started host for a plug-in to having the instance, against a
//    host started for the request, and against an in-process instantiation;
//  - continuity at a device's pace, for 64, 128 and 256 frames, on the machine as it is and with six busy loops
//    (child processes, killed by their ids when the case ends) beside it: the same 8 strips in process and with
//    their instruments in hosts, rendered in turns of a few seconds (so both sides see the same machine), one
//    block per period. A strip-block is silent when a host's answer came too late for it, and every strip's
//    block is when the whole block finished after its period (a device would have played a gap): the silent
//    strip-blocks per minute of each side; and the MIDI lost: refused by a full queue, or never sent to a host
//    (after each turn a few more blocks let the hosts take what waits).
//
// Options: --realtime (the rendering thread at SCHED_FIFO 10), --seconds=N (continuity: seconds per side and
// case, 60 by default; 0 leaves it out), --frames=N (continuity at one block size only), --continuity-only,
// --compare (continuity: the other ways of crossing in real time too, each in turn with the others and in process:
// as before all of this, in step, half a block from each start, the hosts' priority a notch under Tavo's or at
// it), and, to make another way the one measured: --in-step, --half-block-deadline, --hosts-below-renderer.

#include "BenchPlugins.h"

#include "engine/AudioEngine.h"
#include "engine/hosting/HostedPluginProcessor.h"
#include "engine/hosting/InstalledPluginScanner.h"
#include "engine/outofprocess/PluginHostLauncher.h"
#include "engine/outofprocess/RemotePluginInstance.h"
#include "model/VirtualScheduler.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <map>
#include <string>
#include <thread>
#include <pthread.h>
#include <sched.h>
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace tavo;
using Clock = std::chrono::steady_clock;

constexpr int blockSize = 64;
constexpr double sampleRate = 48000.0;
constexpr int stripCount = 8;
constexpr int blocksPerStrike = 375; // notes struck again every half second
constexpr int rounds = 3;

const std::vector<std::string> instrumentNames { "MDA Piano", "MDA ePiano", "MDA JX10", "MDA DX10" };
const std::vector<std::string> effectNames { "MDA Delay", "MDA Ambience" };

bench::BenchPlugins* plugins = nullptr;
InstalledPluginScanner* scanner = nullptr;
std::string hostExecutable;

PluginComponent named(const std::string& name)
{
    return plugins->named(name);
}

template <typename Condition>
void pump(VirtualScheduler* scheduler, Condition condition, double seconds = 30.0)
{
    const auto limit = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < limit)
    {
        if (scheduler != nullptr)
            scheduler->runDue();
        if (condition())
            return;
        juce::MessageManager::getInstance()->runDispatchLoopUntil(0);
    }
}

// CPU seconds of a process from /proc (user + system).
double processCpuSeconds(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    if (close == std::string::npos)
        return 0.0;
    std::istringstream fields(text.substr(close + 2));
    std::string skip;
    for (int i = 0; i < 11; ++i)
        fields >> skip; // state ... cmajflt
    double user = 0, system = 0;
    fields >> user >> system;
    return (user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double selfCpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec * 1e-6 + usage.ru_stime.tv_sec + usage.ru_stime.tv_usec * 1e-6;
}

// Eight instrument strips with Delay and Ambience, three notes held on each, in one engine.
struct Rig
{
    explicit Rig(bool outOfProcess, int frames = blockSize) : frames(frames), buffer(2, frames)
    {
        EngineGraph::Options options;
        options.sampleRate = sampleRate;
        options.blockSize = frames;
        engine = AudioEngine::create(scheduler, options);
        scheduler.runDue();
        OutOfProcessOptions hosts;
        hosts.enabled = outOfProcess;
        hosts.hostExecutable = hostExecutable;
        engine->useInstalledPlugins(*scanner, hosts);
        engine->masterChannel()->volume = 0.75f;
        int done = 0;
        for (int i = 0; i < stripCount; ++i)
        {
            auto strip = engine->addChannel("Strip " + std::to_string(i + 1));
            strip->volume = 0.6f;
            strips.push_back(strip);
            engine->loadInstrument(strip, named(instrumentNames[static_cast<std::size_t>(i) % instrumentNames.size()]),
                                   std::nullopt, [&done](bool) { ++done; });
        }
        pump(&scheduler, [&] { return done == stripCount; });
        for (const auto& strip : strips)
            for (const auto& effect : effectNames)
            {
                bool loaded = false;
                engine->loadEffect(strip, Uuid {}, named(effect), [&](bool) { loaded = true; });
                pump(&scheduler, [&] { return loaded; });
            }
        for (const auto& strip : strips)
            if (strip->status.get() != AudioChannel::statusRunning)
            {
                std::fprintf(stderr, "a load failed\n");
                std::exit(1);
            }
    }

    ~Rig()
    {
        engine->pluginPoolQueue().drain();
        engine.reset();
        for (int i = 0; i < 20; ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(0);
    }

    // The instruments in hosts (a host lost meanwhile takes its strip's instrument away).
    std::vector<RemotePluginInstance*> remotes() const
    {
        std::vector<RemotePluginInstance*> found;
        for (const auto& strip : strips)
            if (auto* hosted = AudioEngine::hostedPlugin(strip->instrumentNode.get().get()))
                if (auto* remote = hosted->remotePlugin())
                    found.push_back(remote);
        return found;
    }

    std::vector<pid_t> hostPids() const
    {
        std::vector<pid_t> pids;
        for (auto* remote : remotes())
            pids.push_back(remote->hostProcess().processId());
        return pids;
    }

    void holdNotes()
    {
        for (const auto& strip : strips)
            for (const int note : { 48, 55, 64 })
                if (auto* hosted = AudioEngine::hostedPlugin(strip->instrumentNode.get().get()))
                    (hosted->sendMidiEvent(0x90, note, 90) ? midiQueued : midiRefused) += 1;
    }

    // MIDI events the hosts have been sent (with a block's request) so far.
    std::uint64_t midiDelivered() const
    {
        std::uint64_t delivered = 0;
        for (auto* remote : remotes())
            delivered += remote->deliveredMidiEvents();
        return delivered;
    }

    // The notes are struck again every half second.
    int strikeEvery() const { return static_cast<int>(0.5 * sampleRate / frames); }

    int frames;
    VirtualScheduler scheduler;
    std::shared_ptr<AudioEngine> engine;
    std::vector<std::shared_ptr<AudioChannel>> strips;
    juce::AudioBuffer<float> buffer;
    int block = 0;
    std::uint64_t midiQueued = 0;  // events the strips' queues took
    std::uint64_t midiRefused = 0; // events a full queue refused (lost before any crossing)
};

// Whether the rendering thread renders at SCHED_FIFO 10 (--realtime), as under a real-time JACK server.
bool renderingInRealTime = false;

// The calling thread at SCHED_FIFO 10, or back to ordinary scheduling; only while it renders, so that the
// threads the engine starts, and the hosts (with every thread of theirs), do not inherit the priority: on stage
// only the audio thread has it, and the hosts' rendering threads follow it. Whether that was allowed.
bool renderAtRealTimePriority(bool realTime)
{
    sched_param parameters {};
    parameters.sched_priority = realTime ? 10 : 0;
    return pthread_setschedparam(pthread_self(), realTime ? SCHED_FIFO : SCHED_OTHER, &parameters) == 0;
}

std::unique_ptr<Rig> inProcess;
std::unique_ptr<Rig> outOfProcess;

struct CpuTally
{
    double seconds = 0;
    std::int64_t blocks = 0;
};
std::map<std::string, CpuTally> cpu;

void BM_Render(benchmark::State& state, std::string mode)
{
    auto& rig = mode == "a_in_process" ? *inProcess : *outOfProcess;
    if (&rig == outOfProcess.get())
        rig.engine->engine().setParallelRendering(mode == "c_parallel");
    const auto pids = rig.hostPids();
    const auto cpuNow = [&] {
        double total = selfCpuSeconds();
        for (const auto pid : pids)
            total += processCpuSeconds(pid);
        return total;
    };
    const double cpuBefore = cpuNow();
    std::int64_t blocks = 0;
    for (auto _ : state)
    {
        if (rig.block++ % blocksPerStrike == 0)
            rig.holdNotes();
        rig.engine->engine().renderOffline(rig.buffer);
        benchmark::DoNotOptimize(rig.buffer.getReadPointer(0));
        ++blocks;
    }
    auto& tally = cpu[mode];
    tally.seconds += cpuNow() - cpuBefore;
    tally.blocks += blocks;
}

// Tells the hosts whether Tavo renders ahead of real time (as offline) or at a device's pace.
void setHostsRealTime(Rig& rig, bool realTime)
{
    for (auto* remote : rig.remotes())
    {
        remote->setNonRealtime(! realTime);
        remote->prepareToPlay(sampleRate, rig.frames);
    }
}

std::uint64_t missedBlocks(const Rig& rig)
{
    std::uint64_t missed = 0;
    for (auto* remote : rig.remotes())
        missed += remote->missedBlocks();
    return missed;
}

std::map<std::string, std::uint64_t> pacedMisses;

// One block per period, as a device asks for them; the time of each block's rendering only.
void BM_RenderPaced(benchmark::State& state, std::string mode)
{
    auto& rig = mode == "a_in_process" ? *inProcess : *outOfProcess;
    const bool remote = &rig == outOfProcess.get();
    if (remote)
    {
        rig.engine->engine().setParallelRendering(mode == "c_parallel");
        setHostsRealTime(rig, true);
    }
    const auto missedBefore = missedBlocks(rig);
    const auto periodNanos = static_cast<long>(1e9 * blockSize / sampleRate);
    timespec next {};
    clock_gettime(CLOCK_MONOTONIC, &next);
    for (auto _ : state)
    {
        next.tv_nsec += periodNanos;
        if (next.tv_nsec >= 1'000'000'000)
        {
            next.tv_nsec -= 1'000'000'000;
            ++next.tv_sec;
        }
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
        if (rig.block++ % blocksPerStrike == 0)
            rig.holdNotes();
        const auto before = Clock::now();
        rig.engine->engine().renderOffline(rig.buffer);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - before).count());
        benchmark::DoNotOptimize(rig.buffer.getReadPointer(0));
    }
    pacedMisses[mode] += missedBlocks(rig) - missedBefore;
    if (remote)
        setHostsRealTime(rig, false);
}

// Asks a host for an mda Piano and waits for the instance: from a pre-started host, or one started for it.
void BM_InstantiateToReady(benchmark::State& state)
{
    const bool prestarted = state.range(0) != 0;
    PluginHostLauncher::Options options;
    options.host.executable = hostExecutable;
    options.host.lv2Folders = scanner->searchPaths().lv2();
    options.idleHosts = prestarted ? 1 : 0;
    PluginHostLauncher launcher(options);
    const auto description = scanner->descriptionFor(named("MDA Piano"));
    for (auto _ : state)
    {
        state.PauseTiming();
        if (prestarted)
        {
            launcher.prestart();
            pump(nullptr, [&] { return launcher.idleCount() == 1; });
            auto waiting = launcher.take();
            pump(nullptr, [&] { return waiting.value()->isReady(); }); // started and ready, as a pool keeps them
            launcher.prestart(); // the refill (started in the background) is not part of this request
            state.ResumeTiming();
            std::unique_ptr<RemotePluginInstance> instance;
            RemotePluginInstance::instantiate(waiting.value(), *description, sampleRate, blockSize,
                                              [&](auto made, const juce::String&) { instance = std::move(made); });
            pump(nullptr, [&] { return instance != nullptr; });
            state.PauseTiming();
            if (instance == nullptr)
                state.SkipWithError("instantiation failed");
            instance.reset();
            pump(nullptr, [&] { return launcher.idleCount() == 1; });
        }
        else
        {
            state.ResumeTiming();
            auto host = PluginHostProcess::start(options.host);
            std::unique_ptr<RemotePluginInstance> instance;
            RemotePluginInstance::instantiate(host.value(), *description, sampleRate, blockSize,
                                              [&](auto made, const juce::String&) { instance = std::move(made); });
            pump(nullptr, [&] { return instance != nullptr; });
            state.PauseTiming();
            if (instance == nullptr)
                state.SkipWithError("instantiation failed");
            instance.reset();
        }
        state.ResumeTiming();
    }
}

void BM_InstantiateInProcess(benchmark::State& state)
{
    const auto piano = named("MDA Piano");
    for (auto _ : state)
    {
        std::unique_ptr<juce::AudioPluginInstance> instance;
        scanner->createInstance(piano, sampleRate, blockSize,
                                [&](std::unique_ptr<juce::AudioPluginInstance> made, const juce::String&) {
                                    instance = std::move(made);
                                });
        pump(nullptr, [&] { return instance != nullptr; });
        state.PauseTiming();
        instance.reset();
        state.ResumeTiming();
    }
}

// One mda Piano block, processed directly: in process, and in a host (one crossing there and back).
void BM_OnePianoBlock(benchmark::State& state)
{
    const bool remote = state.range(0) != 0;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    std::shared_ptr<PluginHostProcess> host;
    if (remote)
    {
        PluginHostProcess::Options options;
        options.executable = hostExecutable;
        options.lv2Folders = scanner->searchPaths().lv2();
        host = PluginHostProcess::start(options).value();
        RemotePluginInstance::instantiate(host, *scanner->descriptionFor(named("MDA Piano")), sampleRate, blockSize,
                                          [&](auto made, const juce::String&) { instance = std::move(made); });
    }
    else
        scanner->createInstance(named("MDA Piano"), sampleRate, blockSize,
                                [&](std::unique_ptr<juce::AudioPluginInstance> made, const juce::String&) {
                                    instance = std::move(made);
                                });
    pump(nullptr, [&] { return instance != nullptr; });
    instance->setNonRealtime(true);
    instance->prepareToPlay(sampleRate, blockSize);
    juce::AudioBuffer<float> buffer(2, blockSize);
    juce::MidiBuffer midi;
    int block = 0;
    for (auto _ : state)
    {
        midi.clear();
        if (block++ % blocksPerStrike == 0)
            for (const int note : { 48, 55, 64 })
                midi.addEvent(juce::MidiMessage::noteOn(1, note, static_cast<juce::uint8>(90)), 0);
        instance->processBlock(buffer, midi);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }
    instance.reset();
}

class Reporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const auto& run : runs)
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                times[run.benchmark_name()].push_back(run.GetAdjustedRealTime());
        ConsoleReporter::ReportRuns(runs);
    }

    double median(const std::string& prefix) const
    {
        std::vector<double> values;
        for (const auto& [name, list] : times)
            if (name.rfind(prefix, 0) == 0)
                values.insert(values.end(), list.begin(), list.end());
        if (values.empty())
            return 0;
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    }

private:
    std::map<std::string, std::vector<double>> times;
};

void printMemory()
{
    // Each host of the out-of-process rig holds one mda instrument; an idle host holds none.
    std::uint64_t rss = 0, pss = 0;
    std::size_t count = 0;
    for (auto* remote : outOfProcess->remotes())
    {
        const auto [r, p] = remote->hostProcess().memoryUse();
        rss += r;
        pss += p;
        ++count;
    }
    PluginHostProcess::Options options;
    options.executable = hostExecutable;
    options.lv2Folders = scanner->searchPaths().lv2();
    auto idle = PluginHostProcess::start(options);
    pump(nullptr, [&] { return idle.value()->isReady(); });
    const auto [idleRss, idlePss] = idle.value()->memoryUse();
    idle.value()->terminate();
    std::printf("Memory per host process, %zu hosts each holding one mda instrument: resident %.1f MB, "
                "proportional (shared pages split between the processes using them) %.1f MB; "
                "an idle pre-started host: resident %.1f MB, proportional %.1f MB\n",
                count, rss / 1e6 / static_cast<double>(count), pss / 1e6 / static_cast<double>(count), idleRss / 1e6,
                idlePss / 1e6);
}


// --- Continuity at a device's pace ---

// Processes that keep cores busy at ordinary priority, as other programs on the machine would: each a child
// spinning until it is killed, by its process id, when the case ends.
class BusyLoops
{
public:
    explicit BusyLoops(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            const pid_t pid = fork();
            if (pid == 0)
            {
                sched_param ordinary {};
                sched_setscheduler(0, SCHED_OTHER, &ordinary); // not the benchmark's real-time priority
                for (;;)
                    asm volatile("" ::: "memory");
            }
            if (pid > 0)
                pids.push_back(pid);
        }
    }
    ~BusyLoops()
    {
        for (const auto pid : pids)
            kill(pid, SIGKILL);
        for (const auto pid : pids)
            waitpid(pid, nullptr, 0);
    }
    BusyLoops(const BusyLoops&) = delete;
    BusyLoops& operator=(const BusyLoops&) = delete;

private:
    std::vector<pid_t> pids;
};

struct Continuity
{
    std::int64_t blocks = 0;
    std::int64_t late = 0;   // blocks whose rendering ended after their period
    std::int64_t wokeLate = 0;    // ...of which the rendering thread woke more than half a period late
    std::int64_t renderedLong = 0; // ...of which the rendering took more than half a period
    std::uint64_t missed = 0; // strip-blocks silent because a host answered too late
    std::uint64_t midiSent = 0;
    std::uint64_t midiLost = 0; // refused by a full queue, or never handed to a host
    std::size_t hostsLost = 0;  // hosts lost (killed as hung, or dead) by the end
    double seconds = 0;

    double silentPerMinute() const
    {
        return seconds > 0 ? 60.0 * (static_cast<double>(missed) + static_cast<double>(late) * stripCount) / seconds
                           : 0.0;
    }
};

timespec plus(timespec time, long nanos)
{
    time.tv_nsec += nanos;
    while (time.tv_nsec >= 1'000'000'000)
    {
        time.tv_nsec -= 1'000'000'000;
        ++time.tv_sec;
    }
    return time;
}

std::int64_t nanosOf(const timespec& time)
{
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

// Renders one block per period for the given time, as a device asks for them. A block that ends after its
// period is late (a device would have played a gap); the device then starts again from now.
void renderAtADevicesPace(Rig& rig, double seconds, Continuity& tally)
{
    const auto period = static_cast<long>(1e9 * rig.frames / sampleRate);
    const auto missedBefore = missedBlocks(rig);
    const auto queuedBefore = rig.midiQueued;
    const auto refusedBefore = rig.midiRefused;
    const auto deliveredBefore = rig.midiDelivered();
    const auto blocks = static_cast<std::int64_t>(seconds * sampleRate / rig.frames);
    timespec next {};
    clock_gettime(CLOCK_MONOTONIC, &next);
    for (std::int64_t i = 0; i < blocks; ++i)
    {
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
        timespec woke {};
        clock_gettime(CLOCK_MONOTONIC, &woke);
        if (rig.block++ % rig.strikeEvery() == 0)
            rig.holdNotes();
        rig.engine->engine().renderOffline(rig.buffer);
        timespec now {};
        clock_gettime(CLOCK_MONOTONIC, &now);
        const auto wokeAfter = nanosOf(woke) - nanosOf(next);
        next = plus(next, period);
        if (nanosOf(now) > nanosOf(next))
        {
            ++tally.late;
            tally.wokeLate += wokeAfter > period / 2 ? 1 : 0;
            tally.renderedLong += nanosOf(now) - nanosOf(woke) > period / 2 ? 1 : 0;
            next = now;
        }
    }
    tally.blocks += blocks;
    tally.seconds += static_cast<double>(blocks) * rig.frames / sampleRate;
    tally.missed += missedBlocks(rig) - missedBefore;

    // MIDI a busy host could not take yet goes with a later block: a few more blocks (not counted above) let the
    // hosts catch up, and what they were never sent is lost.
    const auto queued = rig.midiQueued - queuedBefore;
    if (! rig.remotes().empty())
        for (int i = 0; i < 1000 && rig.midiDelivered() - deliveredBefore < queued; ++i)
            rig.engine->engine().renderOffline(rig.buffer);
    const auto delivered = rig.remotes().empty() ? queued : rig.midiDelivered() - deliveredBefore;
    const auto refused = rig.midiRefused - refusedBefore;
    tally.midiSent += queued + refused;
    tally.midiLost += refused + (queued > delivered ? queued - delivered : 0);
    const auto remotes = rig.remotes();
    tally.hostsLost = static_cast<std::size_t>(
        std::count_if(remotes.begin(), remotes.end(), [](auto* remote) { return remote->isHostLost(); }));
}

std::string loadAverage()
{
    double load[3] {};
    if (getloadavg(load, 3) != 3)
        return "?";
    char text[64];
    std::snprintf(text, sizeof text, "%.1f", load[0]);
    return text;
}

// A way of crossing to the hosts in real time, as the benchmark compares them.
struct Way
{
    std::string name;
    RemotePluginInstance::RealTimeRendering rendering;
};

std::vector<Way> waysToCompare(const RemotePluginInstance::RealTimeRendering& chosen, bool compare)
{
    std::vector<Way> ways { { "out of process", chosen } };
    if (! compare)
        return ways;
    using R = RemotePluginInstance::RealTimeRendering;
    ways.push_back({ "as before (in step, half a block from each start, hosts at Tavo's priority)",
                     R { false, false, false } });
    R inStep = chosen;
    inStep.instrumentsOneBlockAhead = false;
    ways.push_back({ "in step", inStep });
    R halfBlock = chosen;
    halfBlock.blockDeadline = false;
    ways.push_back({ "half a block from each start", halfBlock });
    R priority = chosen;
    priority.hostsBelowRenderer = ! chosen.hostsBelowRenderer;
    ways.push_back({ priority.hostsBelowRenderer ? "hosts a notch under Tavo's priority" : "hosts at Tavo's priority",
                     priority });
    return ways;
}

std::string describe(const RemotePluginInstance::RealTimeRendering& rendering)
{
    return std::string(rendering.instrumentsOneBlockAhead ? "instruments one block ahead" : "in step") + ", waits " +
           (rendering.blockDeadline ? "until the block's deadline" : "half a block from each start") + ", hosts " +
           (rendering.hostsBelowRenderer ? "a notch under Tavo's priority" : "at Tavo's priority");
}

void measureContinuity(double secondsPerSide, const std::vector<int>& frameSizes, bool compare)
{
    const auto chosen = RemotePluginInstance::realTimeRendering();
    const auto ways = waysToCompare(chosen, compare);
    std::printf("\nContinuity at a device's pace (48 kHz, %d strips; out of process: %s); %.0f s per side and case, "
                "in turns of 5 s:\n",
                stripCount, describe(chosen).c_str(), secondsPerSide);
    std::printf("| frames | beside it | load average | side | silent strip-blocks/min | late blocks (woke late, "
                "rendered long) | strip-blocks lost to late hosts | MIDI lost (hosts lost) |\n|---|---|---|---|---|---|---|---|\n");
    for (const int frames : frameSizes)
    {
        Rig local(false, frames);
        Rig hosted(true, frames);
        setHostsRealTime(hosted, true);
        renderAtRealTimePriority(renderingInRealTime);
        for (const int busy : { 0, 6 })
        {
            const auto loadBefore = loadAverage();
            Continuity in;
            std::vector<Continuity> out(ways.size());
            {
                BusyLoops loops(busy);
                constexpr double turn = 5.0;
                for (double done = 0; done < secondsPerSide; done += turn)
                {
                    const double length = std::min(turn, secondsPerSide - done);
                    renderAtADevicesPace(local, length, in);
                    for (std::size_t w = 0; w < ways.size(); ++w)
                    {
                        RemotePluginInstance::setRealTimeRendering(ways[w].rendering);
                        renderAtADevicesPace(hosted, length, out[w]);
                    }
                }
            }
            RemotePluginInstance::setRealTimeRendering(chosen);
            const auto load = loadBefore + " to " + loadAverage();
            const auto row = [&](const std::string& side, const Continuity& c) {
                std::printf("| %d | %s | %s | %s | %.1f | %lld of %lld (%lld, %lld) | %llu | %llu of %llu (%zu) |\n", frames,
                            busy == 0 ? "nothing" : "6 busy loops", load.c_str(), side.c_str(), c.silentPerMinute(),
                            static_cast<long long>(c.late), static_cast<long long>(c.blocks),
                            static_cast<long long>(c.wokeLate), static_cast<long long>(c.renderedLong),
                            static_cast<unsigned long long>(c.missed), static_cast<unsigned long long>(c.midiLost),
                            static_cast<unsigned long long>(c.midiSent), c.hostsLost);
            };
            row("in process", in);
            for (std::size_t w = 0; w < ways.size(); ++w)
                row(ways[w].name, out[w]);
            std::fflush(stdout);
        }
        renderAtRealTimePriority(false);
        setHostsRealTime(hosted, false);
    }
}

} // namespace

int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;

    hostExecutable = bench::BenchPlugins::hostExecutable();
    {
        bench::BenchPlugins installed("tavo-out-of-process-bench");
        plugins = &installed;
        scanner = installed.scanner.get();

        for (int round = 1; round <= rounds; ++round)
            for (const auto* mode : { "a_in_process", "b_serial", "c_parallel" })
                benchmark::RegisterBenchmark(("BM_Render/" + std::string(mode) + "/round" + std::to_string(round)).c_str(),
                                             BM_Render, std::string(mode))
                    ->MinTime(0.5);
        for (int round = 1; round <= rounds; ++round)
            for (const auto* mode : { "a_in_process", "b_serial", "c_parallel" })
                benchmark::RegisterBenchmark(("BM_RenderPaced/" + std::string(mode) + "/round" + std::to_string(round)).c_str(),
                                             BM_RenderPaced, std::string(mode))
                    ->Iterations(3000)
                    ->UseManualTime();
        benchmark::RegisterBenchmark("BM_OnePianoBlock/in_process", BM_OnePianoBlock)->Arg(0)->MinTime(0.5);
        benchmark::RegisterBenchmark("BM_OnePianoBlock/in_a_host", BM_OnePianoBlock)->Arg(1)->MinTime(0.5);
        benchmark::RegisterBenchmark("BM_InstantiateToReady/prestarted", BM_InstantiateToReady)
            ->Arg(1)
            ->Iterations(20)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_InstantiateToReady/started_for_it", BM_InstantiateToReady)
            ->Arg(0)
            ->Iterations(10)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_InstantiateInProcess", BM_InstantiateInProcess)->Unit(benchmark::kMillisecond);

        // As on stage: the rendering thread (Tavo's audio thread) at a real-time priority above the hosts'.
        bool realtime = false;
        bool continuityOnly = false;
        std::vector<int> continuityFrames { 64, 128, 256 };
        bool compareWays = false;
        double continuitySeconds = 60.0;
        auto rendering = RemotePluginInstance::realTimeRendering();
        std::vector<char*> rest { argv[0] };
        for (int i = 1; i < argc; ++i)
        {
            const std::string argument = argv[i];
            if (argument == "--realtime")
                realtime = true;
            else if (argument == "--continuity-only")
                continuityOnly = true;
            else if (argument.rfind("--frames=", 0) == 0)
                continuityFrames = std::vector<int> { std::atoi(argument.c_str() + 9) };
            else if (argument.rfind("--seconds=", 0) == 0)
                continuitySeconds = std::max(0.0, std::atof(argument.c_str() + 10));
            else if (argument == "--compare")
                compareWays = true;
            else if (argument == "--in-step")
                rendering.instrumentsOneBlockAhead = false;
            else if (argument == "--half-block-deadline")
                rendering.blockDeadline = false;
            else if (argument == "--hosts-below-renderer")
                rendering.hostsBelowRenderer = true;
            else
                rest.push_back(argv[i]);
        }
        RemotePluginInstance::setRealTimeRendering(rendering);
        argc = static_cast<int>(rest.size());
        argv = rest.data();
        if (realtime)
        {
            realtime = renderAtRealTimePriority(true);
            renderAtRealTimePriority(false);
            renderingInRealTime = realtime;
        }
        std::printf("Rendering thread (followed by the hosts' rendering threads): %s\n",
                    realtime ? "SCHED_FIFO 10" : "ordinary scheduling");

        benchmark::Initialize(&argc, argv);
        if (continuityOnly)
        {
            if (continuitySeconds > 0)
                measureContinuity(continuitySeconds, continuityFrames, compareWays);
            benchmark::Shutdown();
            scanner = nullptr;
            plugins = nullptr;
            return 0;
        }
        inProcess = std::make_unique<Rig>(false);
        outOfProcess = std::make_unique<Rig>(true);
        Reporter reporter;
        renderAtRealTimePriority(renderingInRealTime);
        benchmark::RunSpecifiedBenchmarks(&reporter);
        renderAtRealTimePriority(false);

        const double a = reporter.median("BM_Render/a_in_process");
        const double b = reporter.median("BM_Render/b_serial");
        const double c = reporter.median("BM_Render/c_parallel");
        const auto cpuPerBlock = [](const std::string& mode) {
            const auto& tally = cpu[mode];
            return tally.blocks > 0 ? 1e9 * tally.seconds / static_cast<double>(tally.blocks) : 0.0;
        };
        std::printf("\nPer 64-frame block (%.0f us of audio), %d mda instruments with Delay and Ambience each "
                    "(median of %d interleaved rounds):\n",
                    1e6 * blockSize / sampleRate, stripCount, rounds);
        std::printf("  (a) all in process              %8.0f ns wall, %8.0f ns CPU (Tavo)\n", a,
                    cpuPerBlock("a_in_process"));
        std::printf("  (b) instruments in hosts, serial %8.0f ns wall, %8.0f ns CPU (Tavo + hosts)\n", b,
                    cpuPerBlock("b_serial"));
        std::printf("  (c) instruments in hosts, parallel %6.0f ns wall, %8.0f ns CPU (Tavo + hosts)\n", c,
                    cpuPerBlock("c_parallel"));
        std::printf("  ratios: (b)/(a) = %.2f, (c)/(a) = %.2f\n", a > 0 ? b / a : 0.0, a > 0 ? c / a : 0.0);
        const double pa = reporter.median("BM_RenderPaced/a_in_process");
        const double pb = reporter.median("BM_RenderPaced/b_serial");
        const double pc = reporter.median("BM_RenderPaced/c_parallel");
        std::printf("At a device's pace (a block every %.0f us, hosts in real time), rendering time per block:\n",
                    1e6 * blockSize / sampleRate);
        std::printf("  (a) %8.0f ns   (b) %8.0f ns   (c) %8.0f ns   late replies: (b) %llu, (c) %llu of %d blocks\n",
                    pa, pb, pc, static_cast<unsigned long long>(pacedMisses["b_serial"]),
                    static_cast<unsigned long long>(pacedMisses["c_parallel"]), 3000 * rounds);
        std::printf("  ratios: (b)/(a) = %.2f, (c)/(a) = %.2f\n", pa > 0 ? pb / pa : 0.0, pa > 0 ? pc / pa : 0.0);
        double load[3] {};
        if (getloadavg(load, 3) == 3)
            std::printf("Load average at the end: %.1f %.1f %.1f on %ld cores\n", load[0], load[1], load[2],
                        sysconf(_SC_NPROCESSORS_ONLN));
        std::printf("Instantiate-to-ready of an mda Piano: pre-started host %.1f ms (median), host started for it "
                    "%.1f ms, in process %.2f ms\n",
                    reporter.median("BM_InstantiateToReady/prestarted"),
                    reporter.median("BM_InstantiateToReady/started_for_it"), reporter.median("BM_InstantiateInProcess"));
        printMemory();
        if (continuitySeconds > 0)
        {
            outOfProcess.reset(); // their hosts would only compete for the cores
            inProcess.reset();
            measureContinuity(continuitySeconds, continuityFrames, compareWays);
        }

        benchmark::Shutdown();
        outOfProcess.reset();
        inProcess.reset();
        scanner = nullptr;
        plugins = nullptr;
    }
    return 0;
}
