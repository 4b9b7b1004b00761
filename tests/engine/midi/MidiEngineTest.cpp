#include "engine/PluginHostingTestSupport.h"
#include "engine/midi/MidiInputPort.h"
#include "engine/midi/MidiTestEvents.h"

#include <random>
#include <string>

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

    static constexpr int blocksPerSecond = 48000 / blockSize;
};

using testing::controlEvent;
using testing::exitAnnounce;
using testing::noteEvent;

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

// 10 000 messages a second for 10 seconds of rendered time, splits and transposes edited throughout: the
// instrument's queue stays within bounds, nothing is dropped, and once every key is up the output is silent.
TEST_F(MidiEngine, FloodThroughRouteMidiLeavesNoNoteStuckAndNoQueueGrowing)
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
                engine->routeMIDI(static_cast<std::uint8_t>(0xB0 | channel), 64, random() % 2 ? 127 : 0);
            else if (down.count({ channel, key }) != 0)
            {
                engine->routeMIDI(static_cast<std::uint8_t>(0x80 | channel), static_cast<std::uint8_t>(key), 0);
                down.erase({ channel, key });
            }
            else
            {
                engine->routeMIDI(static_cast<std::uint8_t>(0x90 | channel), static_cast<std::uint8_t>(key), 90);
                down.insert({ channel, key });
            }
        }
        most = std::max({ most, hosted(*low).queuedMidiEvents(), hosted(*high).queuedMidiEvents() });
        engine->engine().renderOffline(buffer);
    }
    for (const auto& [channel, key] : down)
        engine->routeMIDI(static_cast<std::uint8_t>(0x80 | channel), static_cast<std::uint8_t>(key), 0);
    for (const int channel : { 0, 1 })
        engine->routeMIDI(static_cast<std::uint8_t>(0xB0 | channel), 64, 0);
    const auto output = ::testing::internal::GetCapturedStdout();

    EXPECT_EQ(output.find("queue full"), std::string::npos) << output.substr(0, 400);
    EXPECT_LE(most, HostedPluginProcessor::midiQueueCapacity);
    EXPECT_EQ(engine->midiRouter().heldNoteCount(), 0u);
    EXPECT_LT(peakAfter(2 * blocksPerSecond), 1e-4f) << "a note was left sounding";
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
// modulation wheel, more than the input ring holds; then lets go of the pedal and the wheel. When the message
// thread is back, the pedal and the wheel arrive at their final values, and the instrument gets them too: the
// backlog is handed over no faster than the instrument takes it.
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

    for (int i = 0; i < 1500; ++i)
        layer.handle(controlEvent(SND_SEQ_EVENT_CONTROLLER, 0, 1, i % 128));
    layer.handle(controlEvent(SND_SEQ_EVENT_CONTROLLER, 0, 64, 0));
    layer.handle(controlEvent(SND_SEQ_EVENT_PITCHBEND, 0, 0, 0));
    EXPECT_EQ(layer.queue().queuedCount(), MidiInputQueue::capacity) << "the ring is full";
    EXPECT_EQ(pedal, 127);

    ::testing::internal::CaptureStdout();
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
