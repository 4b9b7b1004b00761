#include "engine/EngineTestSupport.h"

#include "engine/midi/MidiInputPort.h"
#include "engine/midi/MidiInputQueue.h"

#include <alsa/asoundlib.h>

#include <array>
#include <atomic>
#include <map>
#include <thread>
#include <random>
#include <unistd.h>

namespace tavo::testing {
namespace {

snd_seq_event_t event(snd_seq_event_type_t type)
{
    snd_seq_event_t e {};
    e.type = type;
    e.source.client = 20;
    return e;
}

snd_seq_event_t noteEvent(snd_seq_event_type_t type, unsigned channel, unsigned note, unsigned velocity)
{
    auto e = event(type);
    e.data.note.channel = static_cast<unsigned char>(channel);
    e.data.note.note = static_cast<unsigned char>(note);
    e.data.note.velocity = static_cast<unsigned char>(velocity);
    return e;
}

snd_seq_event_t controlEvent(snd_seq_event_type_t type, unsigned channel, unsigned param, int value)
{
    auto e = event(type);
    e.data.control.channel = static_cast<unsigned char>(channel);
    e.data.control.param = param;
    e.data.control.value = value;
    return e;
}

TEST(MidiInput, SequencerEventsBecomeStatusAndTwoDataBytes)
{
    struct Case
    {
        const char* name;
        snd_seq_event_t event;
        std::optional<MidiBytes> bytes;
    };
    const std::vector<Case> cases = {
        { "note-on", noteEvent(SND_SEQ_EVENT_NOTEON, 3, 60, 90), MidiBytes { 0x93, 60, 90 } },
        { "note-on velocity 0 stays a note-on", noteEvent(SND_SEQ_EVENT_NOTEON, 0, 61, 0), MidiBytes { 0x90, 61, 0 } },
        { "note-off", noteEvent(SND_SEQ_EVENT_NOTEOFF, 15, 62, 40), MidiBytes { 0x8F, 62, 40 } },
        { "poly pressure", noteEvent(SND_SEQ_EVENT_KEYPRESS, 1, 63, 20), MidiBytes { 0xA1, 63, 20 } },
        { "controller", controlEvent(SND_SEQ_EVENT_CONTROLLER, 2, 64, 127), MidiBytes { 0xB2, 64, 127 } },
        { "program change is two bytes", controlEvent(SND_SEQ_EVENT_PGMCHANGE, 0, 0, 5), MidiBytes { 0xC0, 5, 0 } },
        { "channel pressure is two bytes", controlEvent(SND_SEQ_EVENT_CHANPRESS, 4, 0, 99),
          MidiBytes { 0xD4, 99, 0 } },
        { "pitch bend centre", controlEvent(SND_SEQ_EVENT_PITCHBEND, 0, 0, 0), MidiBytes { 0xE0, 0, 64 } },
        { "pitch bend lowest", controlEvent(SND_SEQ_EVENT_PITCHBEND, 0, 0, -8192), MidiBytes { 0xE0, 0, 0 } },
        { "pitch bend highest", controlEvent(SND_SEQ_EVENT_PITCHBEND, 0, 0, 8191), MidiBytes { 0xE0, 127, 127 } },
        { "out-of-range values are clamped", controlEvent(SND_SEQ_EVENT_CONTROLLER, 0, 300, 1000),
          MidiBytes { 0xB0, 127, 127 } },
        { "song position", controlEvent(SND_SEQ_EVENT_SONGPOS, 0, 0, 200), MidiBytes { 0xF2, 72, 1 } },
        { "timing clock (one byte) is skipped", event(SND_SEQ_EVENT_CLOCK), std::nullopt },
        { "start is skipped", event(SND_SEQ_EVENT_START), std::nullopt },
        { "SysEx is skipped", event(SND_SEQ_EVENT_SYSEX), std::nullopt },
        { "a subscription notice is skipped", event(SND_SEQ_EVENT_PORT_SUBSCRIBED), std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ(MidiInputPort::bytesFromEvent(c.event), c.bytes) << c.name;

    auto announce = event(SND_SEQ_EVENT_PORT_START);
    EXPECT_FALSE(MidiInputPort::isSourceListChange(announce)) << "only the system client announces";
    announce.source.client = SND_SEQ_CLIENT_SYSTEM;
    EXPECT_TRUE(MidiInputPort::isSourceListChange(announce));
    announce.type = SND_SEQ_EVENT_CLIENT_EXIT;
    EXPECT_TRUE(MidiInputPort::isSourceListChange(announce));
    announce.type = SND_SEQ_EVENT_NOTEON;
    EXPECT_FALSE(MidiInputPort::isSourceListChange(announce));
}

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

// The same with a real input thread racing the main thread's drains.
TEST(MidiInput, FloodFromTheInputThreadWhileTheMainThreadDrains)
{
    MidiInputQueue queue;
    std::atomic<bool> done { false };
    std::thread input([&] {
        std::mt19937 random(5);
        std::array<bool, 2 * 128> down {};
        for (int i = 0; i < 200000; ++i)
        {
            const int channel = static_cast<int>(random() % 2);
            const int key = static_cast<int>(random() % 128);
            auto& isDown = down[static_cast<std::size_t>(channel * 128 + key)];
            queue.push({ static_cast<std::uint8_t>((isDown ? 0x80 : 0x90) | channel), static_cast<std::uint8_t>(key),
                         static_cast<std::uint8_t>(isDown ? 0 : 100) });
            isDown = ! isDown;
        }
        for (int channel = 0; channel < 2; ++channel)
            for (int key = 0; key < 128; ++key)
                if (down[static_cast<std::size_t>(channel * 128 + key)])
                    queue.push({ static_cast<std::uint8_t>(0x80 | channel), static_cast<std::uint8_t>(key), 0 });
        done = true;
    });

    std::array<bool, 2 * 128> heard {};
    const auto deliver = [&](MidiBytes m) {
        if (m.isNoteOn() || m.isNoteOff())
            heard[static_cast<std::size_t>(m.channel() * 128 + m.data1)] = m.isNoteOn();
    };
    ::testing::internal::CaptureStdout();
    while (! done.load())
        queue.drain(deliver, {});
    input.join();
    queue.drain(deliver, {});
    ::testing::internal::GetCapturedStdout();

    EXPECT_EQ(queue.queuedCount(), 0u);
    for (std::size_t i = 0; i < heard.size(); ++i)
        EXPECT_FALSE(heard[i]) << "channel " << i / 128 << " key " << i % 128 << " left sounding";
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
