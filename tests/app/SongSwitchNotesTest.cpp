// A note struck while a song switch puts the new song in place: real mda instruments in plug-in hosts, taken from
// the pool or made afresh, the engine rendered by a thread of its own at a device's pace (as a device renders it
// during a switch: the old song's sound fades out first), the note sent at each step of the switch as the MIDI
// input thread or the on-screen keyboard sends it. Each note must sound whole: sample for sample as the same note
// struck once the song is in place, and ended by its note-off.

#include "SongControlTestSupport.h"

#include "engine/midi/MidiTestEvents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

namespace tavo::testing {
namespace {

constexpr double sampleRate = 48000.0;

int frames(double seconds)
{
    return static_cast<int>(std::lround(seconds * sampleRate));
}

// The steps of a switch from song A (an ePiano) to song B (a Piano), in the order they come.
enum class Step
{
    writeBack,         // the outgoing song's record is written back; its strips still sound
    oldStripsGo,       // the old strips are being taken out, their sound faded out
    noStrips,          // the old strips are gone, the new ones not built yet
    stripsBuilt,       // the new strips are built and their instruments on their way
    instrumentArrives, // the instrument is being installed into its strip
    instrumentInPlace, // the instrument is in its strip; the switch still loads the rest of the song
    none,
};

enum class Road
{
    midiInput,
    onScreenKeyboard,
};

// The left channel of what the engine rendered, by frame since the start: the last minute of it, written by the
// rendering thread only and read below `length`.
class Recording
{
public:
    Recording() : samples(static_cast<std::size_t>(frames(60.0))) {}

    void append(const juce::AudioBuffer<float>& block)
    {
        const int from = length();
        for (int i = 0; i < block.getNumSamples(); ++i)
            samples[static_cast<std::size_t>(from + i) % samples.size()] = block.getSample(0, i);
        written.store(from + block.getNumSamples(), std::memory_order_release);
    }

    int length() const { return written.load(std::memory_order_acquire); }
    float at(int i) const { return samples[static_cast<std::size_t>(i) % samples.size()]; }

    // The first sample from `from` on that is not silence, or -1.
    int onsetAfter(int from, int to) const
    {
        for (int i = from; i < to; ++i)
            if (std::abs(at(i)) > 1e-6f)
                return i;
        return -1;
    }

    float peak(int from, int to) const
    {
        float loudest = 0.0f;
        for (int i = std::max(from, 0); i < to; ++i)
            loudest = std::max(loudest, std::abs(at(i)));
        return loudest;
    }

private:
    std::vector<float> samples;
    std::atomic<int> written { 0 };
};

struct Strike
{
    const char* name;
    bool pooled;     // the Piano is taken from the pool, else made in a new host
    Step noteOnAt;
    Road noteOnRoad;
    Step noteOffAt;  // none: a while after the note has sounded
    Road noteOffRoad;
};

class SongSwitchNotes : public SongControlFixture
{
protected:
    OutOfProcessOptions outOfProcessOptions() const override { return pluginHosts(); }

    void SetUp() override
    {
        SongControlFixture::SetUp();
        if (HasFatalFailure())
            return;
        piano = pathOf(instrument("MDA Piano"));
        // The broken instrument's strip plays every key too: what it was sent goes with its failed load.
        setSongs({ song("A", { record("ePiano", pathOf(instrument("MDA ePiano"))) }, { slot(pathOf(effect("MDA Delay"))) }),
                   song("B", { record("Piano", piano, std::nullopt, { slot(pathOf(effect("MDA Ambience"))) }),
                               record("Broken", pathOf(TestPluginRegistry::brokenInstrument())) }) });
        setMasterUnity();
        input = engine->midiInputLayer();
        input->stop(); // the test stands in for the input thread
        device = std::thread([this] {
            juce::AudioBuffer<float> block(2, blockSize);
            const auto period = std::chrono::microseconds(1'000'000 * blockSize / static_cast<int>(sampleRate));
            auto due = std::chrono::steady_clock::now();
            while (! stopDevice.load())
            {
                std::this_thread::sleep_until(due);
                due += period;
                engine->engine().renderOffline(block);
                recording.append(block);
            }
        });
    }

    void TearDown() override
    {
        stopDevice = true;
        if (device.joinable())
            device.join();
        SongControlFixture::TearDown();
    }

    void send(Road road, bool noteOn)
    {
        if (road == Road::midiInput)
            input->handle(noteEvent(noteOn ? SND_SEQ_EVENT_NOTEON : SND_SEQ_EVENT_NOTEOFF, 0, key, noteOn ? 100 : 0));
        else
            engine->routeMIDI(noteOn ? 0x90 : 0x80, key, noteOn ? 100 : 0);
    }

    // Runs the message loop until the rendering thread has rendered `length` frames in all.
    bool renderedTo(int length)
    {
        pump([&] { return recording.length() >= length; });
        return recording.length() >= length;
    }

    void switchTo(int index)
    {
        view->selectSong(index);
        ASSERT_TRUE(finishSwitch());
    }

    // Song B's Piano waiting in the pool, or none there, for the next switch.
    void poolThePiano(bool pooled)
    {
        pump([&] { return ! engine->isPrewarming(piano) && (! pooled || engine->pooledNodeCount(piano) > 0); });
        ASSERT_FALSE(engine->isPrewarming(piano));
        if (! pooled)
            while (engine->takePooledNode(piano) != nullptr)
                continue; // let go here, on the message thread
        ASSERT_EQ(engine->pooledNodeCount(piano) > 0, pooled);
    }

    // The note struck and held on song B in place, from silence (the reference); then song A in place; then the
    // switch to B with the note struck (and maybe released) at the strike's steps, held as long once B is in,
    // unless released already, and left to end.
    void strikeDuringASwitch(const Strike& strike)
    {
        ASSERT_NO_FATAL_FAILURE(switchTo(1));
        ASSERT_TRUE(renderedTo(recording.length() + frames(0.05))); // the song in place a while
        const int reference = recording.length();
        send(Road::midiInput, true);
        ASSERT_TRUE(renderedTo(reference + held));
        send(Road::midiInput, false);
        const int referenceEnd = recording.length();
        ASSERT_NO_FATAL_FAILURE(switchTo(0));
        ASSERT_NO_FATAL_FAILURE(poolThePiano(strike.pooled));

        const auto at = [&](Step step) {
            if (step == strike.noteOnAt)
                send(strike.noteOnRoad, true);
            if (step == strike.noteOffAt)
                send(strike.noteOffRoad, false);
        };
        const auto old = engine->channels().front();
        const auto writeBack = state->songs.subscribe([&](const auto&) { at(Step::writeBack); });
        const auto oldStripGoes = old->meterNode.subscribe([&](const auto& meter) {
            if (meter == nullptr)
                at(Step::oldStripsGo);
        });
        const auto masterEmptied = engine->masterChannel()->effectSlots.subscribe([&](const auto& slots) {
            if (slots.empty())
                at(Step::noStrips);
        });

        const int start = recording.length();
        view->selectSong(1);
        at(Step::stripsBuilt);
        const auto strip = engine->channels().front();
        const auto arrives = strip->instrumentNode.subscribe([&](const auto& node) {
            if (node != nullptr)
                at(Step::instrumentArrives);
        });
        const auto inPlace = strip->status.subscribe([&](const auto& status) {
            if (status == AudioChannel::statusRunning)
                at(Step::instrumentInPlace);
        });
        ASSERT_TRUE(finishSwitch());
        ASSERT_EQ(strip->status.get(), AudioChannel::statusRunning);
        ASSERT_EQ(engine->channels().back()->status.get(), AudioChannel::statusLoadFailed);
        ASSERT_TRUE(renderedTo(recording.length() + held));
        if (strike.noteOffAt == Step::none)
            send(strike.noteOffRoad, false);
        ASSERT_TRUE(renderedTo(recording.length() + tail));
        const int end = recording.length();

        const int expected = recording.onsetAfter(reference, referenceEnd);
        ASSERT_GE(expected, 0) << "the note sounds with the song in place";
        const float loudest = recording.peak(expected, expected + compared);
        const int heard = recording.onsetAfter(start, end);
        ASSERT_GE(heard, 0) << "the note struck during the switch is never heard";
        if (strike.noteOffAt != Step::none)
        {
            // Struck and released before the instrument could play it: it plays, then ends.
            EXPECT_GT(recording.peak(heard, heard + compared), 0.5f * loudest) << "the note hardly sounds";
        }
        else
        {
            float largestDifference = 0.0f;
            for (int i = 0; i < compared; ++i)
                largestDifference =
                    std::max(largestDifference, std::abs(recording.at(heard + i) - recording.at(expected + i)));
            EXPECT_LE(largestDifference, 1e-4f * loudest)
                << "the note does not sound whole: its first " << compared << " samples differ by up to "
                << largestDifference << " from the note struck with the song in place (its peak " << loudest << ")";
        }
        // Released, the Piano dies away within the tail; a note left hanging would still sound loud.
        EXPECT_LT(recording.peak(end - frames(0.1), end), 0.02f * loudest) << "the note does not end";
        EXPECT_EQ(engine->midiRouter().heldNoteCount(), 0u);
    }

    static constexpr std::uint8_t key = 60;
    const int held = frames(0.25);    // how long a note is held once it sounds
    const int compared = frames(0.2); // how much of a note is compared, from its first sample
    const int tail = frames(0.6);     // long enough for the Piano's release to die away
    std::string piano;
    MidiInputPort* input = nullptr;
    Recording recording;
    std::atomic<bool> stopDevice { false };
    std::thread device;
};


TEST_F(SongSwitchNotes, ANoteStruckAtAnyStepOfASwitchSoundsWholeOnTheNewSong)
{
    const std::vector<Strike> strikes = {
        { "as the old song is written back", true, Step::writeBack, Road::midiInput, Step::none, Road::midiInput },
        { "as the old strips go", true, Step::oldStripsGo, Road::midiInput, Step::none, Road::midiInput },
        { "between the old strips and the new", true, Step::noStrips, Road::midiInput, Step::none, Road::midiInput },
        { "before a pooled instrument is installed", true, Step::stripsBuilt, Road::midiInput, Step::none,
          Road::midiInput },
        { "on screen, before a pooled instrument is installed", true, Step::stripsBuilt, Road::onScreenKeyboard,
          Step::none, Road::onScreenKeyboard },
        { "as a pooled instrument is installed", true, Step::instrumentArrives, Road::midiInput, Step::none,
          Road::midiInput },
        { "once a pooled instrument is in place", true, Step::instrumentInPlace, Road::midiInput, Step::none,
          Road::midiInput },
        { "as the old strips go, released on screen before the instrument is there", true, Step::oldStripsGo,
          Road::midiInput, Step::stripsBuilt, Road::onScreenKeyboard },
        { "while a new instance loads", false, Step::stripsBuilt, Road::midiInput, Step::none, Road::midiInput },
        { "as a new instance is installed", false, Step::instrumentArrives, Road::midiInput, Step::none,
          Road::midiInput },
        { "once a new instance is in place", false, Step::instrumentInPlace, Road::midiInput, Step::none,
          Road::midiInput },
        { "while a new instance loads, released as it is installed", false, Step::stripsBuilt, Road::midiInput,
          Step::instrumentArrives, Road::midiInput },
    };
    for (const auto& strike : strikes)
    {
        SCOPED_TRACE(strike.name);
        strikeDuringASwitch(strike);
    }
}

} // namespace
} // namespace tavo::testing
