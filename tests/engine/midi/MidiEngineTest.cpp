#include "engine/PluginHostingTestSupport.h"
#include "engine/midi/MidiInputPort.h"
#include "engine/midi/MidiTestEvents.h"

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <thread>

namespace tavo {
namespace {

using testing::HostingFixture;

class MidiEngine : public HostingFixture
{
protected:
    std::shared_ptr<AudioChannel> pianoStrip(const std::string& name = "Piano")
    {
        setMasterUnity();
        auto channel = unityChannel(name);
        EXPECT_TRUE(loadAndWait(channel, instrument("MDA Piano")));
        return channel;
    }

    // Peak of the last of the given number of blocks.
    float peakAfter(int blocks)
    {
        juce::AudioBuffer<float> buffer(2, blockSize);
        for (int i = 0; i < blocks; ++i)
            engine->engine().renderOffline(buffer);
        return buffer.getMagnitude(0, blockSize);
    }

    // The engine's MIDI input layer, fed by the test as the input thread would feed it (the thread, if a
    // sequencer is there at all, is stopped so the test is the only producer).
    MidiInputPort& inputLayer()
    {
        auto* layer = engine->midiInputLayer();
        EXPECT_NE(layer, nullptr);
        layer->stop();
        return *layer;
    }

    // The message thread at work: posted drains and retries run, and the audio thread renders a block.
    void runMessageAndAudioThreads()
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
        scheduler.advance(AudioEngine::midiDrainRetryDelay);
        juce::AudioBuffer<float> buffer(2, blockSize);
        engine->engine().renderOffline(buffer);
    }

    // What each strip's instrument has queued, then rendered away.
    std::vector<std::vector<std::array<std::uint8_t, 3>>> takeQueued(const std::vector<std::shared_ptr<AudioChannel>>& strips)
    {
        std::vector<std::vector<std::array<std::uint8_t, 3>>> queued;
        for (const auto& strip : strips)
            queued.push_back(hosted(*strip).peekQueuedMidi());
        peakAfter(1);
        return queued;
    }

    // 10 000 messages a second for 10 seconds of rendered time, splits and transposes edited throughout, each
    // message sent by `send`; `everyBlock` runs before each block. The instruments' queues stay within bounds,
    // nothing is dropped, and once every key is up the output is silent.
    void flood(const std::function<void(MidiBytes)>& send, const std::function<void()>& everyBlock)
    {
        auto low = pianoStrip("Low");
        auto high = pianoStrip("High");
        low->maxNote = 63;
        high->minNote = 48;
        high->transpose = 12;

        std::mt19937 random(3);
        std::set<std::pair<int, int>> down;
        int most = 0;
        juce::AudioBuffer<float> buffer(2, blockSize);
        const double messagesPerBlock = 10000.0 * blockSize / 48000.0;
        double due = 0;
        const auto status = [](int kind, int channel) { return static_cast<std::uint8_t>(kind | channel); };
        ::testing::internal::CaptureStdout();
        for (int block = 0; block < 10 * blocksPerSecond; ++block)
        {
            for (due += messagesPerBlock; due >= 1; due -= 1)
            {
                const int channel = static_cast<int>(random() % 2);
                const int key = 24 + static_cast<int>(random() % 80);
                const auto roll = random() % 100;
                if (roll < 3)
                {
                    auto& strip = random() % 2 ? low : high;
                    strip->transpose = static_cast<std::int8_t>(static_cast<int>(random() % 25) - 12);
                    strip->minNote = static_cast<std::uint8_t>(random() % 64);
                    strip->maxNote = static_cast<std::uint8_t>(64 + random() % 64);
                }
                else if (roll < 10)
                    send({ status(0xB0, channel), 64, static_cast<std::uint8_t>(random() % 2 ? 127 : 0) });
                else if (down.count({ channel, key }) != 0)
                {
                    send({ status(0x80, channel), static_cast<std::uint8_t>(key), 0 });
                    down.erase({ channel, key });
                }
                else
                {
                    send({ status(0x90, channel), static_cast<std::uint8_t>(key), 90 });
                    down.insert({ channel, key });
                }
            }
            most = std::max({ most, hosted(*low).queuedMidiEvents(), hosted(*high).queuedMidiEvents() });
            everyBlock();
            engine->engine().renderOffline(buffer);
        }
        for (const auto& [channel, key] : down)
            send({ status(0x80, channel), static_cast<std::uint8_t>(key), 0 });
        for (const int channel : { 0, 1 })
            send({ status(0xB0, channel), 64, 0 });
        everyBlock();
        const auto output = ::testing::internal::GetCapturedStdout();

        EXPECT_EQ(output.find("queue full"), std::string::npos) << output.substr(0, 400);
        EXPECT_LE(most, HostedPluginProcessor::midiQueueCapacity);
        EXPECT_EQ(engine->midiRouter().heldNoteCount(), 0u);
        EXPECT_LT(peakAfter(2 * blocksPerSecond), 1e-4f) << "a note was left sounding";
    }

    static constexpr int blocksPerSecond = 48000 / blockSize;
};

using testing::controlEvent;
using testing::exitAnnounce;
using testing::noteEvent;
using testing::unsubscribedNotice;

TEST_F(MidiEngine, CallbacksComeFirstInOrderAndTheInstrumentGetsTheTransposedNote)
{
    auto piano = pianoStrip();
    piano->minNote = 48;
    piano->maxNote = 72;
    piano->transpose = 12;
    std::vector<std::string> calls;
    engine->onMidiNoteActivity = [&](std::uint8_t note, bool on) {
        calls.push_back("activity " + std::to_string(note) + (on ? " on" : " off"));
        EXPECT_EQ(hosted(*piano).queuedMidiEvents(), 0) << "callbacks run before any strip is offered the message";
    };
    engine->onMidiControlMessage = [&](std::uint8_t s, std::uint8_t d1, std::uint8_t d2) {
        calls.push_back("control " + std::to_string(s) + " " + std::to_string(d1) + " " + std::to_string(d2));
    };
    engine->onMidiPerformanceControlMessage = [&](std::uint8_t s, std::uint8_t d1, std::uint8_t d2) {
        calls.push_back("performance " + std::to_string(s) + " " + std::to_string(d1) + " " + std::to_string(d2));
    };

    engine->routeMIDI(0x93, 60, 90);
    engine->routeMIDI(0xB0, 64, 0);
    engine->routeMIDI(0xA0, 60, 10);
    engine->routeMIDI(0xC0, 3, 0);
    EXPECT_EQ(calls, (std::vector<std::string> { "activity 60 on", "control 147 60 90", "control 176 64 0",
                                                 "performance 176 64 0" }));
    EXPECT_EQ(hosted(*piano).queuedMidiEvents(), 3) << "note-on, sustain and poly pressure; no program change";
    EXPECT_GT(renderPeak(20), 0.01f);
}

TEST_F(MidiEngine, WhileTheGraphIsStoppedNothingIsRoutedReportedOrPanicked)
{
    auto piano = pianoStrip();
    int callbacks = 0;
    engine->onMidiNoteActivity = [&](std::uint8_t, bool) { ++callbacks; };
    engine->onMidiControlMessage = [&](std::uint8_t, std::uint8_t, std::uint8_t) { ++callbacks; };
    engine->onMidiPerformanceControlMessage = [&](std::uint8_t, std::uint8_t, std::uint8_t) { ++callbacks; };

    engine->engine().stop();
    engine->routeMIDI(0x90, 60, 100);
    engine->routeMIDI(0xB0, 1, 100);
    engine->sendPerformanceControl(0xB0, 64, 127);
    engine->panic();
    EXPECT_EQ(callbacks, 0);
    EXPECT_EQ(hosted(*piano).queuedMidiEvents(), 0);
    EXPECT_EQ(engine->midiRouter().heldNoteCount(), 0u);
    EXPECT_FALSE(engine->engine().isRunning()) << "routing never starts a stopped graph";

    ASSERT_FALSE(engine->engine().start().has_value());
    engine->routeMIDI(0x90, 60, 100);
    engine->sendPerformanceControl(0xB0, 64, 127);
    EXPECT_EQ(callbacks, 2);
    EXPECT_EQ(hosted(*piano).queuedMidiEvents(), 2);
}

TEST_F(MidiEngine, PanicSilencesHeldAndSustainedNotes)
{
    auto first = pianoStrip("Piano 1");
    auto second = pianoStrip("Piano 2");
    second->transpose = -12;
    engine->routeMIDI(0xB0, 64, 127); // sustain pedal down
    for (const std::uint8_t key : { 60, 64, 67, 72 })
        engine->routeMIDI(0x90, key, 110);
    for (const std::uint8_t key : { 60, 64 })
        engine->routeMIDI(0x80, key, 0); // released under the pedal
    EXPECT_GT(peakAfter(blocksPerSecond / 2), 0.01f) << "sustained notes still sound half a second later";

    engine->panic();
    EXPECT_EQ(hosted(*first).queuedMidiEvents(), 64 + 128);
    EXPECT_EQ(hosted(*second).queuedMidiEvents(), 64 + 128);
    EXPECT_EQ(engine->midiRouter().heldNoteCount(), 0u);
    EXPECT_LT(peakAfter(3 * blocksPerSecond / 2), 1e-4f) << "silence once the piano's release has passed";
}

// A strip whose instrument is still on its way keeps what it is sent and plays it once the instrument is there;
// a panic struck meanwhile leaves nothing of it to sound.
TEST_F(MidiEngine, ANoteForAStripWhoseInstrumentLoadsSoundsOnceItIsThereUnlessAPanicCameBetween)
{
    setMasterUnity();
    for (const bool panicBetween : { false, true })
    {
        SCOPED_TRACE(panicBetween ? "a panic between" : "no panic");
        auto strip = unityChannel("Loading");
        std::optional<bool> loaded;
        engine->loadInstrument(strip, instrument("MDA Piano"), std::nullopt, [&](bool ok) { loaded = ok; });
        ASSERT_EQ(strip->status.get(), AudioChannel::statusLoading);
        engine->routeMIDI(0x90, 60, 110);
        if (panicBetween)
            engine->panic();
        pump([&] { return loaded.has_value(); });
        ASSERT_EQ(loaded, std::optional(true));
        EXPECT_EQ(peakAfter(blocksPerSecond / 4) > 0.01f, ! panicBetween);
        engine->routeMIDI(0x80, 60, 0);
        EXPECT_LT(peakAfter(2 * blocksPerSecond), 1e-4f) << "the note ends";
        engine->removeChannel(strip->id);
    }
}

// Keys held while the split and transpose are edited in live mode are released where they were played.
TEST_F(MidiEngine, NoteHeldAcrossASplitAndTransposeChangeStopsAtItsNoteOff)
{
    auto piano = pianoStrip();
    piano->minNote = 48;
    piano->maxNote = 72;
    piano->transpose = 12;
    engine->routeMIDI(0x90, 60, 110); // sounds as 72
    engine->routeMIDI(0x91, 50, 110); // sounds as 62, on MIDI channel 2
    EXPECT_GT(peakAfter(blocksPerSecond / 4), 0.01f);

    piano->minNote = 0;
    piano->maxNote = 40; // both keys are now outside the split
    piano->transpose = -5;
    engine->routeMIDI(0x80, 60, 0);
    engine->routeMIDI(0x91, 50, 0);
    EXPECT_LT(peakAfter(blocksPerSecond), 1e-4f) << "both notes stopped";
    EXPECT_EQ(engine->midiRouter().heldNoteCount(), 0u);
}

// 10 000 messages a second for 10 seconds, splits and transposes edited throughout, through routeMIDI alone;
// then through the input thread's road and the on-screen keyboard at random, the input drained every block.
TEST_F(MidiEngine, FloodThroughRouteMidiLeavesNoNoteStuckAndNoQueueGrowing)
{
    flood([this](MidiBytes m) { engine->routeMIDI(m.status, m.data1, m.data2); }, [] {});
}

TEST_F(MidiEngine, FloodThroughBothRoadsLeavesNoNoteStuck)
{
    auto& layer = inputLayer();
    std::mt19937 random(11);
    flood(
        [&](MidiBytes m) {
            if (random() % 4 == 0)
                engine->routeMIDI(m.status, m.data1, m.data2);
            else if (m.kind() == 0xB0)
                layer.handle(testing::controlEvent(SND_SEQ_EVENT_CONTROLLER, m.channel(), m.data1, m.data2));
            else
                layer.handle(testing::noteEvent(m.kind() == 0x90 ? SND_SEQ_EVENT_NOTEON : SND_SEQ_EVENT_NOTEOFF,
                                                m.channel(), m.data1, m.data2));
        },
        [this] { engine->drainMidiInput(); });
}

// An input thread of its own floods the keyboard (10 000 messages a second for two seconds) while the message
// thread edits splits and transposes, plays the on-screen keyboard and drains, and the audio thread renders.
TEST_F(MidiEngine, AFloodFromTheInputThreadWhileTheMessageThreadEditsLeavesNoNoteStuck)
{
    auto low = pianoStrip("Low");
    auto high = pianoStrip("High");
    high->minNote = 48;
    auto& layer = inputLayer();
    std::atomic<bool> done { false };
    std::thread input([&] {
        std::mt19937 random(5);
        std::set<unsigned> down;
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < 20000; ++i)
        {
            const unsigned key = 24 + static_cast<unsigned>(random() % 80);
            if (random() % 10 == 0)
                layer.handle(controlEvent(SND_SEQ_EVENT_CONTROLLER, 0, 64, random() % 2 ? 127 : 0));
            else if (down.erase(key) != 0)
                layer.handle(noteEvent(SND_SEQ_EVENT_NOTEOFF, 0, key, 0));
            else
            {
                layer.handle(noteEvent(SND_SEQ_EVENT_NOTEON, 0, key, 90));
                down.insert(key);
            }
            std::this_thread::sleep_until(start + std::chrono::microseconds(100 * i));
        }
        for (const auto key : down)
            layer.handle(noteEvent(SND_SEQ_EVENT_NOTEOFF, 0, key, 0));
        layer.handle(controlEvent(SND_SEQ_EVENT_CONTROLLER, 0, 64, 0));
        done.store(true);
    });

    std::mt19937 random(6);
    juce::AudioBuffer<float> buffer(2, blockSize);
    ::testing::internal::CaptureStdout();
    for (int block = 0; ! done.load(); ++block)
    {
        if (block % 8 == 0)
        {
            auto& strip = random() % 2 ? low : high;
            strip->transpose = static_cast<std::int8_t>(static_cast<int>(random() % 25) - 12);
            strip->maxNote = static_cast<std::uint8_t>(64 + random() % 64);
        }
        if (block % 16 == 0)
            engine->routeMIDI(0x91, static_cast<std::uint8_t>(40 + block / 16 % 40), 80);
        if (block % 16 == 8)
            engine->routeMIDI(0x81, static_cast<std::uint8_t>(40 + block / 16 % 40), 0);
        engine->drainMidiInput();
        engine->engine().renderOffline(buffer);
    }
    input.join();
    for (int key = 40; key < 80; ++key)
        engine->routeMIDI(0x81, static_cast<std::uint8_t>(key), 0);
    engine->drainMidiInput();
    const auto output = ::testing::internal::GetCapturedStdout();

    EXPECT_EQ(output.find("Instrument MIDI queue full"), std::string::npos) << output.substr(0, 400);
    EXPECT_EQ(engine->midiRouter().heldNoteCount(), 0u);
    // The lowest notes the transposes reach ring for over two seconds after their release when they were struck
    // just before it (a slow build renders few blocks while the flood lasts).
    EXPECT_LT(peakAfter(3 * blocksPerSecond), 1e-4f) << "a note was left sounding";
}

// The input thread puts notes in the instruments' queues itself: the message thread may be busy. The callbacks
// get every message, in order, when it drains; each instrument receives the same bytes from either road, under
// the strip's range, transpose and pedal rules as they stand, and a note-off finds its note-on across roads.
TEST_F(MidiEngine, TheInputThreadReachesTheInstrumentsWithoutTheMessageThreadAndAsRouteMidiWould)
{
    auto first = pianoStrip("Piano 1");
    auto second = pianoStrip("Piano 2");
    first->maxNote = 59;
    second->minNote = 60;
    second->transpose = -12;
    second->sustainControlsRotor = true;
    second->sendExpression = false;
    auto& layer = inputLayer();
    std::vector<int> activity;
    engine->onMidiNoteActivity = [&](std::uint8_t note, bool on) { activity.push_back(on ? note : -note); };

    layer.handle(noteEvent(SND_SEQ_EVENT_NOTEON, 0, 64, 100));
    EXPECT_EQ(hosted(*second).queuedMidiEvents(), 1) << "queued before the message thread drained anything";
    EXPECT_TRUE(activity.empty());
    EXPECT_GT(peakAfter(blocksPerSecond / 8), 0.01f);
    layer.handle(noteEvent(SND_SEQ_EVENT_NOTEOFF, 0, 64, 0));
    engine->drainMidiInput();
    EXPECT_EQ(activity, (std::vector<int> { 64, -64 }));
    peakAfter(1); // the note-off taken

    struct Step
    {
        MidiBytes message;
        snd_seq_event_t event;
        std::function<void()> editBefore;
    };
    const std::vector<Step> steps = {
        { { 0x90, 50, 90 }, noteEvent(SND_SEQ_EVENT_NOTEON, 0, 50, 90), {} },
        { { 0x91, 70, 80 }, noteEvent(SND_SEQ_EVENT_NOTEON, 1, 70, 80), {} },
        { { 0xB0, 64, 127 }, controlEvent(SND_SEQ_EVENT_CONTROLLER, 0, 64, 127), {} },
        { { 0xB0, 11, 90 }, controlEvent(SND_SEQ_EVENT_CONTROLLER, 0, 11, 90), {} },
        { { 0xB0, 0, 3 }, controlEvent(SND_SEQ_EVENT_CONTROLLER, 0, 0, 3), {} },
        { { 0xC0, 5, 0 }, controlEvent(SND_SEQ_EVENT_PGMCHANGE, 0, 0, 5), {} },
        { { 0xE0, 0, 80 }, controlEvent(SND_SEQ_EVENT_PITCHBEND, 0, 0, (80 << 7) - 8192), {} },
        { { 0x90, 60, 90 }, noteEvent(SND_SEQ_EVENT_NOTEON, 0, 60, 90), [&] { second->transpose = 7; } },
        { { 0x80, 50, 0 }, noteEvent(SND_SEQ_EVENT_NOTEOFF, 0, 50, 0), [&] { first->maxNote = 40; } },
        { { 0x81, 70, 0 }, noteEvent(SND_SEQ_EVENT_NOTEOFF, 1, 70, 0), [&] { second->transpose = 0; } },
        { { 0x80, 60, 0 }, noteEvent(SND_SEQ_EVENT_NOTEOFF, 0, 60, 0), {} },
    };
    const std::vector<std::shared_ptr<AudioChannel>> strips { first, second };
    const auto routeAll = [&](bool fromInput) {
        first->maxNote = 59;
        second->transpose = -12;
        std::vector<std::vector<std::vector<std::array<std::uint8_t, 3>>>> received;
        for (const auto& step : steps)
        {
            if (step.editBefore)
                step.editBefore();
            if (fromInput)
                layer.handle(step.event);
            else
                engine->routeMIDI(step.message.status, step.message.data1, step.message.data2);
            received.push_back(takeQueued(strips));
        }
        engine->drainMidiInput();
        EXPECT_EQ(engine->midiRouter().heldNoteCount(), 0u);
        return received;
    };
    const auto fromInput = routeAll(true);
    EXPECT_EQ(fromInput, routeAll(false));
    EXPECT_EQ(fromInput[7][1], (std::vector<std::array<std::uint8_t, 3>> { { 0x90, 67, 90 } }));
    EXPECT_EQ(fromInput[9][1], (std::vector<std::array<std::uint8_t, 3>> { { 0x81, 58, 0 } }))
        << "the note-off goes to the key its note-on sounded";

    // Across roads: struck on the on-screen keyboard, released on the keyboard.
    second->transpose = -12;
    engine->routeMIDI(0x90, 62, 100);
    second->transpose = 5;
    layer.handle(noteEvent(SND_SEQ_EVENT_NOTEOFF, 0, 62, 0));
    EXPECT_EQ(takeQueued(strips)[1], (std::vector<std::array<std::uint8_t, 3>> { { 0x90, 50, 100 }, { 0x80, 50, 0 } }));
    EXPECT_EQ(engine->midiRouter().heldNoteCount(), 0u);
}

// A keyboard unplugged, or a program quit, while keys and the pedal are held: the system removes its port and
// client and sends no note-off. What that source held is released through the normal road; what another
// source holds keeps sounding until it goes too.
TEST_F(MidiEngine, NotesAndPedalHeldByASourceThatGoesAwayAreReleased)
{
    auto piano = pianoStrip();
    auto& layer = inputLayer();
    std::vector<MidiBytes> controls;
    engine->onMidiPerformanceControlMessage = [&](std::uint8_t s, std::uint8_t d1, std::uint8_t d2) {
        controls.push_back({ s, d1, d2 });
    };

    // The USB keyboard (24:0): pedal down, a chord, two of its keys let go under the pedal.
    layer.handle(controlEvent(SND_SEQ_EVENT_CONTROLLER, 0, 64, 127));
    for (const unsigned key : { 48, 52, 55 })
        layer.handle(noteEvent(SND_SEQ_EVENT_NOTEON, 0, key, 100));
    for (const unsigned key : { 52, 55 })
        layer.handle(noteEvent(SND_SEQ_EVENT_NOTEOFF, 0, key, 0));
    // A program (130:1) holds a key on MIDI channel 2.
    layer.handle(noteEvent(SND_SEQ_EVENT_NOTEON, 1, 72, 100, 130, 1));
    engine->drainMidiInput();
    EXPECT_EQ(engine->midiRouter().heldNoteCount(), 2u);
    EXPECT_GT(peakAfter(blocksPerSecond / 4), 0.01f);

    ::testing::internal::CaptureStdout();
    layer.handle(exitAnnounce(SND_SEQ_EVENT_PORT_EXIT, 24, 0));
    layer.handle(exitAnnounce(SND_SEQ_EVENT_CLIENT_EXIT, 24));
    engine->drainMidiInput();
    EXPECT_EQ(engine->midiRouter().heldNoteCount(), 1u) << "the keyboard's key is released, the program's is not";
    ASSERT_FALSE(controls.empty());
    EXPECT_EQ(controls.back(), (MidiBytes { 0xB0, 64, 0 })) << "the keyboard's pedal is released";
    EXPECT_GT(peakAfter(blocksPerSecond / 2), 0.01f) << "the program's key still sounds";

    layer.handle(exitAnnounce(SND_SEQ_EVENT_CLIENT_EXIT, 130));
    engine->drainMidiInput();
    const auto output = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(output.find("Connected MIDI port: "), std::string::npos) << "each exit runs a connection pass";
    EXPECT_EQ(engine->midiRouter().heldNoteCount(), 0u);
    EXPECT_EQ(layer.sourceHolds().sourceCount(), 0u);
    EXPECT_LT(peakAfter(3 * blocksPerSecond / 2), 1e-4f) << "silence once the piano's release has passed";
}

// A patchbay disconnects the keyboard from Tavo's port (`aconnect -d`) while a key and the pedal are held: the
// system tells our port PORT_UNSUBSCRIBED and the keyboard's note-offs will never reach us. What it held is
// released; a disconnection elsewhere, or of a source from another port, releases nothing.
TEST_F(MidiEngine, NotesAndPedalHeldByASourceAPatchbayDisconnectsAreReleased)
{
    auto piano = pianoStrip();
    auto& layer = inputLayer();
    layer.standInForInputPort({ 128, 0 }); // no sequencer here: the address our port would have
    std::vector<MidiBytes> controls;
    engine->onMidiPerformanceControlMessage = [&](std::uint8_t s, std::uint8_t d1, std::uint8_t d2) {
        controls.push_back({ s, d1, d2 });
    };

    // The keyboard (24:0): pedal down, a key; a program (130:1) holds a key of its own.
    layer.handle(controlEvent(SND_SEQ_EVENT_CONTROLLER, 0, 64, 127));
    layer.handle(noteEvent(SND_SEQ_EVENT_NOTEON, 0, 48, 100));
    layer.handle(noteEvent(SND_SEQ_EVENT_NOTEON, 1, 72, 100, 130, 1));
    engine->drainMidiInput();
    ASSERT_EQ(engine->midiRouter().heldNoteCount(), 2u);

    struct Case
    {
        const char* name;
        snd_seq_event_t event;
        std::size_t heldAfter;
    };
    auto forged = unsubscribedNotice(24, 0, 128, 0);
    forged.source.client = 24; // only the system tells of subscriptions
    const Case cases[] = {
        { "the keyboard disconnected from another program's port", unsubscribedNotice(24, 0, 129, 0), 2u },
        { "the program disconnected from another port of ours", unsubscribedNotice(130, 1, 128, 1), 2u },
        { "a notice that does not come from the system", forged, 2u },
        { "the keyboard disconnected from our port", unsubscribedNotice(24, 0, 128, 0), 1u },
    };
    for (const auto& c : cases)
    {
        layer.handle(c.event);
        engine->drainMidiInput();
        EXPECT_EQ(engine->midiRouter().heldNoteCount(), c.heldAfter) << c.name;
    }
    ASSERT_FALSE(controls.empty());
    EXPECT_EQ(controls.back(), (MidiBytes { 0xB0, 64, 0 })) << "the keyboard's pedal is released";
    EXPECT_GT(peakAfter(blocksPerSecond / 2), 0.01f) << "the program's key still sounds";
}

// The system's input buffer overran: events were lost, note-offs among them. Everything any source held is
// released, and one line says what happened.
TEST_F(MidiEngine, AnInputOverrunReleasesWhatEverySourceHeld)
{
    auto piano = pianoStrip();
    auto& layer = inputLayer();
    layer.handle(controlEvent(SND_SEQ_EVENT_CONTROLLER, 0, 64, 127));
    layer.handle(noteEvent(SND_SEQ_EVENT_NOTEON, 0, 60, 100));
    layer.handle(noteEvent(SND_SEQ_EVENT_NOTEON, 0, 67, 100, 130, 0));
    engine->drainMidiInput();
    EXPECT_GT(peakAfter(blocksPerSecond / 4), 0.01f);

    layer.handleOverrun(); // their note-offs and the pedal going up were in what the system dropped
    ::testing::internal::CaptureStdout();
    engine->drainMidiInput();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "MIDI input overrun: the system dropped incoming events, held notes released (1 overruns in all)\n");
    EXPECT_EQ(engine->midiRouter().heldNoteCount(), 0u);
    EXPECT_LT(peakAfter(3 * blocksPerSecond / 2), 1e-4f);
}

// The message thread stalls (a heavy instrument loading in a song change) while the player works the
// modulation wheel, more than the input ring holds; then lets go of the pedal and the wheel. The instrument gets
// every message meanwhile from the input thread; when the message thread is back, the pedal and the wheel reach
// the callbacks at their final values.
TEST_F(MidiEngine, AfterAStallTheReleasedPedalAndCentredWheelReachTheInstrument)
{
    auto piano = pianoStrip();
    auto& layer = inputLayer();
    int pedal = -1;
    int bend = -1;
    engine->onMidiPerformanceControlMessage = [&](std::uint8_t s, std::uint8_t d1, std::uint8_t d2) {
        if (s == 0xB0 && d1 == 64)
            pedal = d2;
        if (s == 0xE0)
            bend = d1 | d2 << 7;
    };

    layer.handle(controlEvent(SND_SEQ_EVENT_CONTROLLER, 0, 64, 127));
    for (const unsigned key : { 60, 64, 67 })
        layer.handle(noteEvent(SND_SEQ_EVENT_NOTEON, 0, key, 100));
    for (const unsigned key : { 60, 64, 67 })
        layer.handle(noteEvent(SND_SEQ_EVENT_NOTEOFF, 0, key, 0));
    layer.handle(controlEvent(SND_SEQ_EVENT_PITCHBEND, 0, 0, 4000));
    engine->drainMidiInput();
    EXPECT_GT(peakAfter(blocksPerSecond / 4), 0.01f);

    ::testing::internal::CaptureStdout();
    for (int i = 0; i < 1500; ++i)
    {
        layer.handle(controlEvent(SND_SEQ_EVENT_CONTROLLER, 0, 1, i % 128));
        if (i % 16 == 15)
            peakAfter(1); // the audio thread runs on
    }
    layer.handle(controlEvent(SND_SEQ_EVENT_CONTROLLER, 0, 64, 0));
    layer.handle(controlEvent(SND_SEQ_EVENT_PITCHBEND, 0, 0, 0));
    EXPECT_EQ(layer.queue().queuedCount(), MidiInputQueue::capacity) << "the ring is full";
    EXPECT_EQ(pedal, 127);
    EXPECT_LT(peakAfter(3 * blocksPerSecond / 2), 1e-4f) << "the pedal went up at the instrument already";

    for (int round = 0; round < 2000 && (layer.queue().queuedCount() > 0 || pedal != 0 || bend != 8192); ++round)
        runMessageAndAudioThreads();
    const auto output = ::testing::internal::GetCapturedStdout();

    EXPECT_EQ(pedal, 0);
    EXPECT_EQ(bend, 8192);
    EXPECT_NE(output.find("MIDI input queue full: dropped"), std::string::npos) << output;
    EXPECT_EQ(output.find("Instrument MIDI queue full"), std::string::npos) << output;
    EXPECT_LT(peakAfter(3 * blocksPerSecond / 2), 1e-4f) << "the pedal went up at the instrument";
}

} // namespace
} // namespace tavo
