/*
 * Changes go to a working copy of the clock that is then published whole, while timingNow reads
 * just the published copy, so a setter that skipped publish() would have no effect on plug-ins.
 */
#include "engine/transport/HostTransport.h"

namespace tavo {

HostTransport::HostTransport(const HostClock& hostClock)
    : clock(hostClock), current(BeatClock::startingAt(hostClock.nowNanos())), published(current)
{
}

void HostTransport::setTempo(std::uint32_t bpm)
{
    current.setTempo(bpm, clock.nowNanos());
    publish();
}

void HostTransport::setRunning(bool running)
{
    current.transportRunning = running;
    publish();
}

void HostTransport::restartBeat(double beat)
{
    current.restartAt(beat, clock.nowNanos());
    publish();
}

void HostTransport::markChanged(std::uint64_t durationNanos)
{
    current.markTransportChanged(clock.nowNanos(), durationNanos);
    publish();
}

void HostTransport::setBeatClock(const BeatClock& beatClock)
{
    // The anchor and changed window are taken as they are, so they must be times of this
    // transport's host clock.
    current = beatClock;
    publish();
}

HostTiming HostTransport::timingNow() const noexcept
{
    return published.get().timingAt(clock.nowNanos(), sampleRate());
}

void HostTransport::publish()
{
    published.set(current);
}

} // namespace tavo
