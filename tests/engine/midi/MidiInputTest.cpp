#include "engine/EngineTestSupport.h"

#include "engine/midi/MidiInputPort.h"
#include "engine/midi/MidiInputQueue.h"

#include <alsa/asoundlib.h>

#include <array>
#include <atomic>
#include <map>
#include <thread>
#include <random>
#include <poll.h>
#include <unistd.h>

namespace tavo::testing {
namespace {

TEST(MidiInput, QueueKeepsOrderWakesOncePerDrainAndRunsOneReconnect)
{
    MidiInputQueue queue;
    EXPECT_TRUE(queue.push({ 0x90, 60, 100 })) << "the first message wakes the main thread";
    EXPECT_FALSE(queue.push({ 0xB0, 7, 10 })) << "a wake-up is already on its way";
    EXPECT_FALSE(queue.requestReconnect());
    EXPECT_FALSE(queue.requestReconnect());

    std::vector<MidiBytes> delivered;
    int reconnects = 0;
    queue.drain([&](MidiBytes m) { delivered.push_back(m); }, [&] { ++reconnects; });
    EXPECT_EQ(delivered, (std::vector<MidiBytes> { { 0x90, 60, 100 }, { 0xB0, 7, 10 } }));
    EXPECT_EQ(reconnects, 1);
    EXPECT_TRUE(queue.push({ 0x80, 60, 0 })) << "after a drain the next message wakes again";
}

// A burst far larger than the queue, drained now and then: the queue never grows, notes and controllers may
// be dropped (counted), but every note-off arrives and none overtakes its note-on.
TEST(MidiInput, FloodIsBoundedAndNeverLosesANoteOff)
{
    MidiInputQueue queue;
    std::mt19937 random(11);
    std::map<std::pair<int, int>, bool> played; // as sent by the keyboard: (channel, key) → down
    std::map<std::pair<int, int>, bool> heard;  // as delivered to the main thread
    auto deliver = [&](MidiBytes m) {
        if (m.isNoteOn())
            heard[{ m.channel(), m.data1 }] = true;
        else if (m.isNoteOff())
            heard[{ m.channel(), m.data1 }] = false;
    };

    std::size_t most = 0;
    for (int i = 0; i < 100000; ++i)
    {
        const int channel = static_cast<int>(random() % 4);
        const int key = static_cast<int>(random() % 128);
        const bool down = played[{ channel, key }];
        MidiBytes message;
        if (random() % 4 == 0)
            message = { static_cast<std::uint8_t>(0xB0 | channel), 1, static_cast<std::uint8_t>(random() % 128) };
        else if (down)
            message = { static_cast<std::uint8_t>((random() % 2 ? 0x80 : 0x90) | channel),
                        static_cast<std::uint8_t>(key), 0 };
        else
            message = { static_cast<std::uint8_t>(0x90 | channel), static_cast<std::uint8_t>(key), 100 };
        if (message.isNoteOn())
            played[{ channel, key }] = true;
        if (message.isNoteOff())
            played[{ channel, key }] = false;
        queue.push(message);
        most = std::max(most, queue.queuedCount());
        if (i % 3000 == 2999)
        {
            ::testing::internal::CaptureStdout();
            queue.drain(deliver, {});
            ::testing::internal::GetCapturedStdout();
        }
    }
    for (auto& [where, down] : played)
        if (down)
            queue.push({ static_cast<std::uint8_t>(0x80 | where.first), static_cast<std::uint8_t>(where.second), 0 });
    queue.drain(deliver, {});

    EXPECT_LE(most, MidiInputQueue::capacity);
    EXPECT_GT(queue.droppedCount(), 0u) << "the bursts were larger than the queue";
    for (const auto& [where, down] : heard)
        EXPECT_FALSE(down) << "channel " << where.first << " key " << where.second << " left sounding";
}

// Whether `part` is `whole` with some elements left out, order kept.
template <typename T>
bool isSubsequence(const std::vector<T>& part, const std::vector<T>& whole)
{
    std::size_t next = 0;
    for (const auto& element : whole)
        if (next < part.size() && part[next] == element)
            ++next;
    return next == part.size();
}

// A real input thread floods notes, controllers and pitch bend while the main thread drains, once far behind and
// sometimes pausing mid-drain as it does when the instruments are full. Per key and per controller, what arrives is what was sent
// with some messages left out, in the same order, and it ends on the value last sent: no note stays on, no
// pedal stays down, no wheel stays bent.
TEST(MidiInput, FloodFromTheInputThreadKeepsOrderAndEndsOnTheLastValues)
{
    MidiInputQueue queue;
    using Key = std::pair<int, int>; // (status kind | channel, note or controller)
    std::map<Key, std::vector<int>> sent;
    std::atomic<bool> done { false };
    std::thread input([&] {
        std::mt19937 random(5);
        std::array<bool, 2 * 128> down {};
        const auto send = [&](MidiBytes m) {
            const bool note = m.kind() == 0x80 || m.kind() == 0x90;
            const Key key { note ? m.channel() : m.status, m.kind() == 0xE0 ? 0 : m.data1 };
            sent[key].push_back(note ? int(m.isNoteOn()) : m.kind() == 0xE0 ? m.data1 | m.data2 << 7 : m.data2);
            queue.push(m);
        };
        for (int i = 0; i < 200000; ++i)
        {
            const int channel = static_cast<int>(random() % 2);
            const auto roll = random() % 10;
            if (roll < 2)
                send({ static_cast<std::uint8_t>(0xB0 | channel), static_cast<std::uint8_t>(roll == 0 ? 64 : 1),
                       static_cast<std::uint8_t>(random() % 128) });
            else if (roll == 2)
                send({ static_cast<std::uint8_t>(0xE0 | channel), static_cast<std::uint8_t>(random() % 128),
                       static_cast<std::uint8_t>(random() % 128) });
            else
            {
                const int key = static_cast<int>(random() % 128);
                auto& isDown = down[static_cast<std::size_t>(channel * 128 + key)];
                send({ static_cast<std::uint8_t>((isDown ? 0x80 : 0x90) | channel), static_cast<std::uint8_t>(key),
                       static_cast<std::uint8_t>(isDown ? 0 : 100) });
                isDown = ! isDown;
            }
        }
        for (int channel = 0; channel < 2; ++channel)
        {
            for (int key = 0; key < 128; ++key)
                if (down[static_cast<std::size_t>(channel * 128 + key)])
                    send({ static_cast<std::uint8_t>(0x80 | channel), static_cast<std::uint8_t>(key), 0 });
            send({ static_cast<std::uint8_t>(0xB0 | channel), 64, 0 });
            send({ static_cast<std::uint8_t>(0xE0 | channel), 0, 64 });
        }
        done = true;
    });

    std::map<Key, std::vector<int>> heard;
    const auto deliver = [&](MidiBytes m) {
        const bool note = m.kind() == 0x80 || m.kind() == 0x90;
        const Key key { note ? m.channel() : m.status, m.kind() == 0xE0 ? 0 : m.data1 };
        heard[key].push_back(note ? int(m.isNoteOn()) : m.kind() == 0xE0 ? m.data1 | m.data2 << 7 : m.data2);
    };
    std::mt19937 pauses(9);
    ::testing::internal::CaptureStdout();
    // The main thread falls behind once, as when the message loop is held up: a machine that drains as fast as
    // the flood comes would otherwise never fill the ring.
    while (queue.droppedCount() == 0 && ! done.load())
        std::this_thread::yield();
    while (! done.load())
        queue.drain(deliver, {}, [&] { return pauses() % 200 != 0; });
    input.join();
    while (! queue.drain(deliver, {}, [&] { return pauses() % 200 != 0; }))
    {
    }
    ::testing::internal::GetCapturedStdout();

    EXPECT_EQ(queue.queuedCount(), 0u);
    EXPECT_GT(queue.droppedCount(), 0u) << "the main thread could not keep up all the time";
    for (const auto& [key, values] : sent)
    {
        const auto& got = heard[key];
        EXPECT_TRUE(isSubsequence(got, values)) << "status " << key.first << " number " << key.second;
        ASSERT_FALSE(got.empty()) << "status " << key.first << " number " << key.second;
        EXPECT_EQ(got.back(), values.back()) << "status " << key.first << " number " << key.second;
    }
}

// The message thread stalls while the player keeps going: the ring fills, and after it the pedal goes up, the
// wheel comes back, a key is released and all notes are turned off. Those arrive after the ring, in the order
// they were last sent; notes and other messages meanwhile are dropped and counted.
TEST(MidiInput, WhenTheRingIsFullTheLastValuesArriveAfterItInOrder)
{
    MidiInputQueue queue;
    std::vector<MidiBytes> ringful;
    for (std::size_t i = 0; i < MidiInputQueue::capacity; ++i)
        ringful.push_back({ 0xB0, 1, static_cast<std::uint8_t>(i % 128) });
    for (const auto m : ringful)
        queue.push(m);

    const std::vector<MidiBytes> meanwhile = {
        { 0xB0, 64, 127 }, // pedal down
        { 0x90, 72, 100 }, // dropped: a note-on
        { 0xE0, 0, 100 },  // wheel up
        { 0xB0, 64, 0 },   // pedal up
        { 0x90, 60, 0 },   // key 60 released (velocity 0)
        { 0xD1, 50, 0 },   // channel pressure on channel 2
        { 0xA0, 60, 10 },  // dropped: key pressure
        { 0xE0, 0, 64 },   // wheel back at centre
        { 0xC0, 5, 0 },    // dropped: program change
        { 0xB0, 123, 0 },  // all notes off
    };
    for (const auto m : meanwhile)
        queue.push(m);
    EXPECT_EQ(queue.queuedCount(), MidiInputQueue::capacity);

    std::vector<MidiBytes> delivered;
    ::testing::internal::CaptureStdout();
    EXPECT_TRUE(queue.drain([&](MidiBytes m) { delivered.push_back(m); }, {}));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "MIDI input queue full: dropped 5 messages\n")
        << "3 dropped, 2 values replaced by later ones";

    auto expected = ringful;
    for (const MidiBytes m : std::vector<MidiBytes> { { 0xB0, 64, 0 }, { 0x80, 60, 0 }, { 0xD1, 50, 0 },
                                                      { 0xE0, 0, 64 }, { 0xB0, 123, 0 } })
        expected.push_back(m);
    EXPECT_EQ(delivered, expected);

    delivered.clear();
    queue.push({ 0x90, 72, 100 });
    queue.drain([&](MidiBytes m) { delivered.push_back(m); }, {});
    EXPECT_EQ(delivered, (std::vector<MidiBytes> { { 0x90, 72, 100 } })) << "back to the ring once all was taken";
}

// A drain paused halfway (the instruments are full) keeps the rest in order; until everything kept has been
// taken, newer values still go to their slots, so no newer message can arrive before an older kept one.
TEST(MidiInput, APausedDrainKeepsEverythingInOrder)
{
    MidiInputQueue queue;
    for (std::size_t i = 0; i < MidiInputQueue::capacity; ++i)
        queue.push({ 0xB0, 7, static_cast<std::uint8_t>(i % 100) });
    queue.push({ 0xB0, 64, 127 }); // kept

    std::vector<MidiBytes> delivered;
    const auto deliver = [&](MidiBytes m) { delivered.push_back(m); };
    int allowed = 10;
    EXPECT_FALSE(queue.drain(deliver, {}, [&] { return allowed-- > 0; }));
    EXPECT_EQ(delivered.size(), 10u);

    queue.push({ 0xB0, 7, 120 });  // the ring has room now, but must not overtake the kept pedal
    queue.push({ 0x90, 60, 100 }); // dropped for the same reason
    queue.push({ 0xB0, 64, 0 });   // replaces the kept pedal

    ::testing::internal::CaptureStdout();
    allowed = 2000;
    EXPECT_TRUE(queue.drain(deliver, {}, [&] { return allowed-- > 0; }));
    ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(delivered.size(), MidiInputQueue::capacity + 2);
    EXPECT_EQ(delivered[MidiInputQueue::capacity - 1], (MidiBytes { 0xB0, 7, 1023 % 100 }));
    EXPECT_EQ(delivered[MidiInputQueue::capacity], (MidiBytes { 0xB0, 7, 120 }));
    EXPECT_EQ(delivered.back(), (MidiBytes { 0xB0, 64, 0 }));
}

// After poll(): read only when there is input; a broken descriptor ends the thread instead of spinning on it.
TEST(MidiInput, PollEventsDecideBetweenReadingWaitingAndStopping)
{
    using Outcome = MidiInputPort::PollOutcome;
    const std::vector<std::pair<unsigned short, Outcome>> cases = {
        { 0, Outcome::idle },
        { POLLIN, Outcome::read },
        { POLLOUT, Outcome::idle },
        { POLLERR, Outcome::failed },
        { POLLHUP, Outcome::failed },
        { POLLNVAL, Outcome::failed },
        { POLLIN | POLLERR, Outcome::failed },
    };
    for (const auto& [revents, outcome] : cases)
        EXPECT_EQ(MidiInputPort::pollOutcome(revents), outcome) << revents;

    MidiInputQueue queue;
    EXPECT_TRUE(queue.noteInputFailure());
    ::testing::internal::CaptureStdout();
    queue.drain([](MidiBytes) {}, {});
    queue.drain([](MidiBytes) {}, {});
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "MIDI input stopped: the sequencer's descriptor failed\n")
        << "said once";
}

TEST(MidiInput, WithoutASequencerTheEngineSaysSoAndStillRoutesTheOnScreenKeyboard)
{
    const bool hasSequencer = ::access("/dev/snd/seq", R_OK | W_OK) == 0;
    VirtualScheduler scheduler;
    ::testing::internal::CaptureStdout();
    auto engine = AudioEngine::create(scheduler, offlineOptions());
    const auto output = ::testing::internal::GetCapturedStdout();
    scheduler.runDue();

    if (hasSequencer)
    {
        EXPECT_NE(output.find("Connected MIDI port: "), std::string::npos) << output;
        EXPECT_NE(engine->midiClient, 0u);
        EXPECT_NE(engine->midiInputPort, 0u);
    }
    else
    {
        EXPECT_NE(output.find("Error creating MIDI client: -"), std::string::npos) << output;
        EXPECT_EQ(output.find("Connected MIDI port: "), std::string::npos) << output;
        EXPECT_EQ(engine->midiClient, 0u);
        EXPECT_EQ(engine->midiInputPort, 0u);
        EXPECT_EQ(engine->currentMidiPortName, "Disconnected");
        // A connection pass without a client finds nothing and says so.
        std::vector<std::string> names;
        engine->onMidiPortNameChanged = [&](const std::string& name) { names.push_back(name); };
        ::testing::internal::CaptureStdout();
        engine->connectAllMIDISources();
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Connected MIDI port: Disconnected\n");
        EXPECT_EQ(names, std::vector<std::string> { "Disconnected" });
    }

    ASSERT_TRUE(engine->engine().isRunning()) << engine->lastEngineStartError().value_or("");
    std::vector<std::pair<int, bool>> activity;
    engine->onMidiNoteActivity = [&](std::uint8_t note, bool on) { activity.emplace_back(note, on); };
    engine->routeMIDI(0x90, 60, 100);
    engine->routeMIDI(0x80, 60, 0);
    EXPECT_EQ(activity, (std::vector<std::pair<int, bool>> { { 60, true }, { 60, false } }));
}

} // namespace
} // namespace tavo::testing
