#pragma once

#include "engine/transport/BeatClock.h"
#include "engine/transport/HostClock.h"
#include "engine/transport/HostTiming.h"
#include "engine/concurrency/SeqLockValue.h"

#include <atomic>
#include <cstdint>

namespace tavo {

// The engine's tempo and transport as hosted plug-ins see them: the beat clock (beat 0 at creation,
// 120 beats per minute, transport running), the tempo operation and the changed windows. The main thread
// changes it; every change is published whole, so the audio thread reads a consistent clock without a lock.
// Thread: the setters and clock() on the main thread; sampleRate() on any thread; timingNow() on one reading
// thread at a time (the audio thread; no lock, no allocation, no waiting).
class HostTransport
{
public:
    static constexpr std::uint64_t tempoChangedWindowNanos = BeatClock::nanosPerSecond;
    static constexpr std::uint64_t restoredStateChangedWindowNanos = BeatClock::nanosPerSecond;
    static constexpr std::uint64_t songSwitchChangedWindowNanos = 2 * BeatClock::nanosPerSecond;

    explicit HostTransport(const HostClock& clock = HostClock::steady());

    const HostClock& hostClock() const { return clock; }

    // The clock as the main thread last set it.
    const BeatClock& beatClock() const { return current; }
    double tempo() const { return current.tempoBpm; }
    bool isRunning() const { return current.transportRunning; }

    // Tempo in beats per minute, clamped to 20...300; the beat stays continuous and the transport is
    // reported as changed for one second.
    void setTempo(std::uint32_t bpm);

    // Whether plug-ins are told that the transport moves. The beat keeps advancing either way.
    void setRunning(bool running);

    // Restarts the beat from the given beat now (a song switch restarts at 0).
    void restartBeat(double beat = 0.0);

    // Reports the transport as changed from now for the given time.
    void markChanged(std::uint64_t durationNanos);

    // Replaces the whole clock (a song switch sets several fields at once).
    void setBeatClock(const BeatClock& clock);

    // The output's sample rate; 0 or less means unknown, and 44100 is served.
    void setSampleRate(double rate) noexcept { outputRate.store(rate, std::memory_order_relaxed); }
    double sampleRate() const noexcept { return outputRate.load(std::memory_order_relaxed); }

    // What plug-ins are told at this moment.
    HostTiming timingNow() const noexcept;

private:
    void publish();

    const HostClock& clock;
    BeatClock current;
    SeqLockValue<BeatClock> published;
    std::atomic<double> outputRate { 0.0 };
};

} // namespace tavo
