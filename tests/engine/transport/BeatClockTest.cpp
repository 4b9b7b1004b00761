/*
 * Checks the arithmetic that turns a moment in nanoseconds into a beat, a measure and a sample
 * position, and the layers built on it. The first tests call the clock value directly with chosen
 * moments. The later ones move a manual clock and ask the transport, or the play head that plugins
 * see, for the position at that time. The last test hammers the transport from two threads to show
 * that a published clock is read as a unit.
 */
#include "engine/transport/BeatClock.h"
#include "engine/transport/HostPlayHead.h"
#include "engine/transport/HostTransport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace tavo {
namespace {

constexpr std::uint64_t second = BeatClock::nanosPerSecond;
// Well above zero, so that a moment before the anchor can be expressed without wrapping the
// unsigned nanoseconds.
constexpr std::uint64_t anchor = 1000 * second;

// A host clock the test moves by hand.
class ManualClock final : public HostClock
{
public:
    std::uint64_t nowNanos() const noexcept override { return now.load(); }
    // Atomic because the transport may read it on another thread, as the reader in the last test
    // does.
    std::atomic<std::uint64_t> now { anchor };
};

TEST(BeatClock, TimingAtTableOfMoments)
{
    struct Case
    {
        double tempo;
        double startBeat;
        std::int64_t elapsedNanos; // negative: before the anchor
        double rate;
        double beat;
        // 0 when the moment falls exactly on a beat, as at beat 5.0, not a whole beat's worth of
        // samples.
        std::int64_t samplesToNextBeat;
        // The beat on which the current four-beat measure began: 4 for beat 7.9, 0 for beat 3.5.
        double downbeat;
        // Counted from beat 0 at the current tempo, not from the anchor: beat 3.5 at 120 bpm and
        // 48 kHz is 3.5 * 24000 = 84000 although no time has passed.
        double samplePosition;
    };
    const Case cases[] = {
        // 1.25 beats at 120 bpm, 48 kHz: 0.75 beat of 24000 samples to go
        { 120, 0, static_cast<std::int64_t>(second * 5 / 8), 48000, 1.25, 18000, 0, 30000 },
        { 120, 0, static_cast<std::int64_t>(second * 5 / 2), 48000, 5.0, 0, 4, 120000 },
        { 120, 0, 0, 48000, 0.0, 0, 0, 0 },
        { 120, 0, -static_cast<std::int64_t>(second), 48000, 0.0, 0, 0, 0 }, // before the anchor: the anchor
        { 120, 3.5, 0, 48000, 3.5, 12000, 0, 84000 },
        { 60, 7.9, 0, 44100, 7.9, 4410, 4, 348390 },
        { 120, 0, static_cast<std::int64_t>(second / 4), 0, 0.5, 11025, 0, 11025 },   // rate 0: 44100
        { 120, 0, static_cast<std::int64_t>(second / 4), -1, 0.5, 11025, 0, 11025 },  // negative rate: 44100
        { 90, 0, static_cast<std::int64_t>(second), 44100, 1.5, 14700, 0, 44100 },
        { 120, 0, 1, 48000, 0.000000002, 24000, 0, 0.000048 }, // rounds to the nearest sample
    };
    for (const auto& c : cases)
    {
        BeatClock clock = BeatClock::startingAt(anchor);
        clock.tempoBpm = c.tempo;
        clock.startBeat = c.startBeat;
        // The sum is done in signed arithmetic because elapsedNanos may be negative.
        const auto moment = static_cast<std::uint64_t>(static_cast<std::int64_t>(anchor) + c.elapsedNanos);
        const auto timing = clock.timingAt(moment, c.rate);
        SCOPED_TRACE(testing::Message() << "tempo " << c.tempo << " elapsed " << c.elapsedNanos);
        // Tight enough to tell the last row from zero: one nanosecond at 120 bpm is 0.000000002
        // beat, twice this tolerance.
        EXPECT_NEAR(timing.beat, c.beat, 1e-9);
        EXPECT_EQ(timing.samplesToNextBeat, c.samplesToNextBeat);
        EXPECT_DOUBLE_EQ(timing.measureDownbeat, c.downbeat);
        EXPECT_NEAR(timing.samplePosition, c.samplePosition, 1e-6);
        EXPECT_EQ(timing.timeSignatureNumerator, 4.0);
        EXPECT_EQ(timing.timeSignatureDenominator, 4u);
    }
}

// Tempos are held to 20 to 300 bpm. A change takes effect from the given moment, so the beat
// reached by then stays and later beats run at the new speed.
TEST(BeatClock, SetTempoClampsAndKeepsTheBeatContinuous)
{
    struct Case
    {
        std::uint32_t bpm;
        double tempo;
    };
    // The largest 32-bit value must clamp to the top; taken as a signed number it would be -1 and
    // end up at 20.
    for (const auto& c : { Case { 10, 20 }, Case { 20, 20 }, Case { 0, 20 }, Case { 140, 140 }, Case { 300, 300 },
                           Case { 500, 300 }, Case { 4294967295u, 300 } })
    {
        BeatClock clock = BeatClock::startingAt(anchor);
        const auto now = anchor + 3 * second; // beat 6 at 120
        clock.setTempo(c.bpm, now);
        EXPECT_EQ(clock.tempoBpm, c.tempo) << c.bpm;
        EXPECT_DOUBLE_EQ(clock.beatAt(now), 6.0) << c.bpm;
        // One second at 300 bpm adds 5 beats, giving 11; at 20 bpm it adds a third of a beat.
        EXPECT_DOUBLE_EQ(clock.beatAt(now + second), 6.0 + c.tempo / 60.0) << c.bpm;
    }
}

TEST(BeatClock, DoublingTheTempoKeepsTheBeatAndHalvesTheSamplePosition)
{
    BeatClock clock = BeatClock::startingAt(anchor);
    const auto now = anchor + 2 * second;
    // Two seconds at 120 bpm is beat 4, or 96000 samples. At 240 bpm a beat lasts 12000 samples,
    // so the same beat 4 lies at 48000.
    const auto before = clock.timingAt(now, 48000);
    clock.setTempo(240, now);
    const auto after = clock.timingAt(now, 48000);
    EXPECT_DOUBLE_EQ(after.beat, before.beat);
    EXPECT_DOUBLE_EQ(after.samplePosition, before.samplePosition / 2);
}

TEST(BeatClock, ChangedWindowOpensForOneSecondAtATempoChangeAndClosesByItself)
{
    BeatClock clock = BeatClock::startingAt(anchor);
    EXPECT_FALSE(clock.timingAt(anchor, 48000).transportStateChanged);

    // The window runs from anchor + 1 s to anchor + 2 s, both ends included; one nanosecond later
    // it is closed without a further call.
    clock.setTempo(100, anchor + second);
    EXPECT_TRUE(clock.timingAt(anchor + second, 48000).transportStateChanged);
    EXPECT_TRUE(clock.timingAt(anchor + 2 * second, 48000).transportStateChanged); // the last moment counts
    EXPECT_FALSE(clock.timingAt(anchor + 2 * second + 1, 48000).transportStateChanged);
    EXPECT_TRUE(clock.transportRunning);
}

TEST(HostTransport, StoppedTransportStillAdvancesTheBeatAndRestartResetsIt)
{
    ManualClock clock;
    HostTransport transport(clock);
    transport.setSampleRate(48000);
    // Stopping changes what isPlaying reports, not the beat: one second at 120 bpm still gives
    // beat 2.
    transport.setRunning(false);
    clock.now = anchor + second;
    auto timing = transport.timingNow();
    EXPECT_FALSE(timing.isPlaying);
    EXPECT_DOUBLE_EQ(timing.beat, 2.0);

    // A song switch: beat 0 now, running, changed for two seconds.
    transport.restartBeat(0.0);
    transport.setRunning(true);
    transport.markChanged(HostTransport::songSwitchChangedWindowNanos);
    // One second after the restart, so beat 2 again; without the restart it would be beat 4.
    clock.now = anchor + 2 * second;
    timing = transport.timingNow();
    EXPECT_TRUE(timing.isPlaying);
    EXPECT_DOUBLE_EQ(timing.beat, 2.0);
    EXPECT_TRUE(timing.transportStateChanged);
    // The window was opened at anchor + 1 s and lasts two seconds, so this is the first nanosecond
    // outside it.
    clock.now = anchor + 3 * second + 1;
    EXPECT_FALSE(transport.timingNow().transportStateChanged);
}

TEST(HostPlayHead, ReportsTheTransportsPositionToPlugins)
{
    ManualClock clock;
    HostTransport transport(clock);
    transport.setSampleRate(48000);
    HostPlayHead playHead(transport);
    // 2.625 seconds at two beats a second; the same 2.625 gives 2.625 * 48000 = 126000 samples
    // below.
    clock.now = anchor + 5 * second / 2 + second / 8; // beat 5.25

    const auto position = playHead.getPosition();
    ASSERT_TRUE(position.hasValue());
    EXPECT_EQ(*position->getBpm(), 120.0);
    EXPECT_NEAR(*position->getPpqPosition(), 5.25, 1e-9);
    EXPECT_EQ(*position->getPpqPositionOfLastBarStart(), 4.0);
    // Bars count from 0: beat 5.25 is in the second bar, which began at beat 4.
    EXPECT_EQ(*position->getBarCount(), 1);
    EXPECT_EQ(position->getTimeSignature()->numerator, 4);
    EXPECT_EQ(position->getTimeSignature()->denominator, 4);
    EXPECT_EQ(*position->getTimeInSamples(), 126000);
    EXPECT_NEAR(*position->getTimeInSeconds(), 2.625, 1e-9);
    // The host time is the clock's own reading, anchor included, unlike the time in seconds above.
    EXPECT_EQ(*position->getHostTimeNs(), clock.now.load());
    EXPECT_TRUE(position->getIsPlaying());
    EXPECT_FALSE(position->getIsRecording());
    EXPECT_FALSE(position->getIsLooping());

    transport.setRunning(false);
    EXPECT_FALSE(playHead.getPosition()->getIsPlaying());
}

// Readers on another thread see each published clock whole, never parts of two.
TEST(HostTransport, ReaderNeverSeesAHalfWrittenClock)
{
    ManualClock clock;
    HostTransport transport(clock);
    std::atomic<bool> done { false };
    std::atomic<int> torn { 0 };
    BeatClock first = BeatClock::startingAt(anchor);
    // The relation must hold before the reader starts: 120 bpm with start beat 0 would be counted
    // as torn, since 0 is not 100.
    first.startBeat = first.tempoBpm - 20.0;
    transport.setBeatClock(first);

    std::thread reader([&] {
        while (!done)
        {
            // Each write below makes tempo, start beat and changed-until agree.
            const auto timing = transport.timingNow();
            const auto published = timing.beat; // no time passes on the manual clock: beat == start beat
            if (published != timing.tempoBpm - 20.0)
                ++torn;
        }
    });
    for (int i = 0; i < 200000; ++i)
    {
        BeatClock next = BeatClock::startingAt(anchor);
        // Tempos cycle through the whole numbers 20 to 299 and start beats through 0 to 279, so
        // the reader can compare exactly.
        next.tempoBpm = 20.0 + (i % 280);
        next.startBeat = next.tempoBpm - 20.0;
        transport.setBeatClock(next);
    }
    done = true;
    reader.join();
    EXPECT_EQ(torn.load(), 0);
}

} // namespace
} // namespace tavo
