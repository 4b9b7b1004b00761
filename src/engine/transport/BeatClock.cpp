/*
 * Works out beats on demand from an anchor (a host time and its beat) and a tempo, so nothing
 * ticks between calls, and tempo changes and restarts move the anchor that later timings count
 * from.
 */
#include "engine/transport/BeatClock.h"

#include <algorithm>
#include <cmath>

namespace tavo {

BeatClock BeatClock::startingAt(std::uint64_t hostTime)
{
    BeatClock clock;
    clock.startHostTime = hostTime;
    return clock;
}

double BeatClock::beatAt(std::uint64_t hostTime) const noexcept
{
    // The times are unsigned, so subtracting a later anchor would wrap to a huge value.
    const auto elapsedNanos = hostTime > startHostTime ? hostTime - startHostTime : 0;
    return startBeat + static_cast<double>(elapsedNanos) / static_cast<double>(nanosPerSecond) * tempoBpm / 60.0;
}

HostTiming BeatClock::timingAt(std::uint64_t hostTime, double sampleRate) const noexcept
{
    HostTiming timing;
    timing.tempoBpm = tempoBpm;
    timing.beat = beatAt(hostTime);
    timing.sampleRate = sampleRate > 0.0 ? sampleRate : fallbackSampleRate;

    // At 120 beats per minute and 48000 Hz a beat lasts 24000 samples: beat 5.25 is sample 126000,
    // with 18000 samples to beat 6 and a downbeat at 4.
    const auto samplesPerBeat = 60.0 / tempoBpm * timing.sampleRate;
    timing.samplePosition = timing.beat * samplesPerBeat;
    const auto beatsToNext = std::max(0.0, std::ceil(timing.beat) - timing.beat);
    timing.samplesToNextBeat = static_cast<std::int64_t>(std::llround(beatsToNext * samplesPerBeat));
    timing.measureDownbeat = std::floor(timing.beat / 4.0) * 4.0;
    timing.isPlaying = transportRunning;
    timing.transportStateChanged = transportChangedUntilHostTime >= hostTime;
    timing.hostTimeNanos = hostTime;
    return timing;
}

void BeatClock::setTempo(std::uint32_t bpm, std::uint64_t now) noexcept
{
    // Must come first, as beatAt still needs the old anchor and tempo: 3 seconds at 120 give beat
    // 6, from which the new tempo counts on.
    startBeat = beatAt(now);
    startHostTime = now;
    tempoBpm = std::clamp(static_cast<double>(bpm), minTempo, maxTempo);
    markTransportChanged(now, nanosPerSecond);
}

void BeatClock::restartAt(double beat, std::uint64_t now) noexcept
{
    startBeat = beat;
    startHostTime = now;
}

void BeatClock::markTransportChanged(std::uint64_t now, std::uint64_t durationNanos) noexcept
{
    transportChangedUntilHostTime = now + durationNanos;
}

} // namespace tavo
