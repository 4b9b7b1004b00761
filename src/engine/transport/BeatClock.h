#pragma once

#include "engine/transport/HostTiming.h"

#include <cstdint>

namespace tavo {

// The running beat clock served to hosted plug-ins: a beat position anchored at a host time, a tempo, the
// transport-running flag and the host time until which the transport is reported as changed. Host times are
// nanoseconds of a steady clock. A plain value: the engine keeps one and publishes copies to the audio thread.
// Thread: any; every member is pure and allocation-free (the audio thread computes timings from a copy).
struct BeatClock
{
    static constexpr double minTempo = 20.0;
    static constexpr double maxTempo = 300.0;
    static constexpr double fallbackSampleRate = 44100.0;
    static constexpr std::uint64_t nanosPerSecond = 1'000'000'000ULL;

    double tempoBpm = 120.0;
    std::uint64_t startHostTime = 0; // the anchor
    double startBeat = 0.0;          // the beat at the anchor
    bool transportRunning = true;
    std::uint64_t transportChangedUntilHostTime = 0;

    // The clock as it starts: beat 0 at the given host time, 120 beats per minute, transport running.
    static BeatClock startingAt(std::uint64_t hostTime);

    // The beat at a host time; a host time before the anchor counts as the anchor.
    double beatAt(std::uint64_t hostTime) const noexcept;

    // Everything plug-ins are told at a host time, for an output running at sampleRate (44100 when that is
    // not above 0).
    HostTiming timingAt(std::uint64_t hostTime, double sampleRate) const noexcept;

    // Folds the beats elapsed at the old tempo into the anchor, moves the anchor to now, takes the tempo
    // clamped to 20...300 and opens a one-second changed window. The beat stays continuous; the transport
    // flag is untouched.
    void setTempo(std::uint32_t bpm, std::uint64_t now) noexcept;

    // Restarts the beat from a given beat at now (a song switch restarts at 0).
    void restartAt(double beat, std::uint64_t now) noexcept;

    // Reports the transport as changed until now + duration.
    void markTransportChanged(std::uint64_t now, std::uint64_t durationNanos) noexcept;
};

} // namespace tavo
