// What the player hears when a level changes under a held note: mute, solo, master mute, the faders, gain and
// reverb, and the end of a song's sound when its strips are removed. Each change reaches its new level through a
// short ramp, so the largest step from one sample to the next around it stays near the note's own largest step;
// a cut from one sample to the next is many times larger (a note's steps are a small part of its level).
#include "engine/PluginHostingTestSupport.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <thread>
#include <vector>

namespace tavo::testing {
namespace {

constexpr double sampleRate = 48000.0;

int frames(double seconds)
{
    return static_cast<int>(std::lround(seconds * sampleRate));
}

// Both sides of what the engine put out, one sample after another.
struct Recording
{
    std::vector<float> left, right;

    void append(const juce::AudioBuffer<float>& block)
    {
        left.insert(left.end(), block.getReadPointer(0), block.getReadPointer(0) + block.getNumSamples());
        right.insert(right.end(), block.getReadPointer(1), block.getReadPointer(1) + block.getNumSamples());
    }

    int length() const { return static_cast<int>(left.size()); }

    // The largest step from one sample to the next among samples from..to (either side).
    float largestStep(int from, int to) const
    {
        float largest = 0.0f;
        for (int i = std::max(from, 1); i < std::min(to, length()); ++i)
            for (const auto* side : { &left, &right })
                largest = std::max(largest, std::abs((*side)[static_cast<std::size_t>(i)]
                                                     - (*side)[static_cast<std::size_t>(i - 1)]));
        return largest;
    }

    float peak(int from, int to) const
    {
        float largest = 0.0f;
        for (int i = std::max(from, 0); i < std::min(to, length()); ++i)
            largest = std::max({ largest, std::abs(left[static_cast<std::size_t>(i)]),
                                 std::abs(right[static_cast<std::size_t>(i)]) });
        return largest;
    }
};

// The ramp's time and some blocks more: by then a change has been heard whole.
const int glide = frames(0.015);
// How much of the note on either side of a change is taken as the note's own.
const int heldWindow = frames(0.04);

class LevelRamps : public HostingFixture
{
protected:
    // A strip of the instrument at unity, the master at unity.
    std::shared_ptr<AudioChannel> stripOf(const std::string& instrumentName)
    {
        auto strip = unityChannel(instrumentName);
        EXPECT_TRUE(loadAndWait(strip, instrument(instrumentName))) << instrumentName;
        setMasterUnity();
        return strip;
    }

    void renderInto(Recording& recording, int length)
    {
        juce::AudioBuffer<float> block(2, blockSize);
        for (int done = 0; done < length; done += blockSize)
        {
            engine->engine().renderOffline(block);
            recording.append(block);
        }
    }
};

// The largest step at the change against the note's own largest step while it holds, before the change (a level
// going down) and after the change has been heard whole (a level going up).
struct Measure
{
    float atChange = 0.0f;
    float notesOwn = 0.0f;
};

Measure measureAround(const Recording& recording, int change)
{
    Measure m;
    m.atChange = recording.largestStep(change - 1, change + glide);
    m.notesOwn = std::max(recording.largestStep(change - heldWindow, change),
                          recording.largestStep(change + glide, change + glide + heldWindow));
    return m;
}

TEST_F(LevelRamps, MuteSoloMasterMuteFaderGainAndReverbGlideToTheirNewLevelUnderAHeldNote)
{
    struct Case
    {
        std::string name;
        std::string instrument;
        std::uint8_t note;
        std::function<void(AudioChannel& playing, AudioChannel& other)> before, change;
    };
    auto& master = *engine->masterChannel();
    const auto nothing = [](AudioChannel&, AudioChannel&) {};
    const std::vector<Case> cases {
        { "strip mute", "MDA DX10", 36, nothing, [](AudioChannel& s, AudioChannel&) { s.mute = true; } },
        { "strip unmuted", "MDA DX10", 36, [](AudioChannel& s, AudioChannel&) { s.mute = true; },
          [](AudioChannel& s, AudioChannel&) { s.mute = false; } },
        { "another strip soloed", "MDA ePiano", 40, nothing, [](AudioChannel&, AudioChannel& o) { o.solo = true; } },
        { "the solo cleared", "MDA ePiano", 40, [](AudioChannel&, AudioChannel& o) { o.solo = true; },
          [](AudioChannel&, AudioChannel& o) { o.solo = false; } },
        { "master mute", "MDA ePiano", 36, nothing, [&master](AudioChannel&, AudioChannel&) { master.mute = true; } },
        { "master fader down", "MDA ePiano", 36, nothing,
          [&master](AudioChannel&, AudioChannel&) { master.volume = 0.2f; } },
        { "fader down", "MDA DX10", 36, nothing, [](AudioChannel& s, AudioChannel&) { s.volume = 0.1f; } },
        { "fader up", "MDA DX10", 36, [](AudioChannel& s, AudioChannel&) { s.volume = 0.1f; },
          [](AudioChannel& s, AudioChannel&) { s.volume = 0.75f; } },
        { "gain down", "MDA DX10", 36, nothing, [](AudioChannel& s, AudioChannel&) { s.gain = 0.0f; } },
        { "reverb up", "MDA ePiano", 36, nothing, [](AudioChannel& s, AudioChannel&) { s.reverb = 1.0f; } },
        { "reverb down", "MDA ePiano", 36, [](AudioChannel& s, AudioChannel&) { s.reverb = 1.0f; },
          [](AudioChannel& s, AudioChannel&) { s.reverb = 0.0f; } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name + ", " + c.instrument + " note " + std::to_string(c.note));
        engine->removeAllChannels();
        master.mute = false;
        auto playing = stripOf(c.instrument);
        auto other = unityChannel("Other"); // no source: only its solo counts
        c.before(*playing, *other);

        Recording recording;
        engine->routeMIDI(0x90, c.note, 100);
        renderInto(recording, frames(0.3)); // past the attack: the note holds
        const int change = recording.length();
        c.change(*playing, *other);
        renderInto(recording, glide + heldWindow);
        engine->routeMIDI(0x80, c.note, 0);

        const auto m = measureAround(recording, change);
        ASSERT_GT(recording.peak(change - heldWindow, change + glide + heldWindow), 0.01f) << "the note sounds";
        EXPECT_LE(m.atChange, 1.5f * m.notesOwn)
            << "largest step " << m.atChange << " at the change, the note's own " << m.notesOwn;
    }
}

// The old song's sound ends in a short fade before its strips are removed, as a device renders it: here a thread
// renders at the pace of one (each block is due a block's time after the last), and the removal waits for it.
TEST_F(LevelRamps, RemovingEveryStripFadesTheirSoundOutBeforeTheyGo)
{
    auto epiano = stripOf("MDA ePiano");
    auto dx10 = stripOf("MDA DX10");
    epiano->maxNote = 47; // the low note to the ePiano, the high one to the DX10
    dx10->minNote = 48;
    engine->routeMIDI(0x90, 36, 100);
    engine->routeMIDI(0x90, 55, 100);

    Recording recording;
    recording.left.reserve(static_cast<std::size_t>(frames(30.0)));
    recording.right.reserve(static_cast<std::size_t>(frames(30.0)));
    std::atomic<int> rendered { 0 };
    std::atomic<bool> stop { false };
    std::thread device([&] {
        juce::AudioBuffer<float> block(2, blockSize);
        const auto period = std::chrono::microseconds(1'000'000 * blockSize / static_cast<int>(sampleRate));
        auto due = std::chrono::steady_clock::now();
        while (! stop.load() && recording.length() + blockSize <= frames(30.0))
        {
            std::this_thread::sleep_until(due);
            due += period;
            engine->engine().renderOffline(block);
            recording.append(block);
            rendered.store(recording.length());
        }
    });
    const auto renderedAtLeast = [&](int length) {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20); // a hang guard
        while (rendered.load() < length && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return rendered.load() >= length;
    };

    const bool held = renderedAtLeast(frames(0.3)); // past the attack: the notes hold
    const int removalAsked = rendered.load();
    engine->removeAllChannels();
    const int removed = rendered.load();
    const bool after = renderedAtLeast(removed + glide + heldWindow);
    stop = true;
    device.join();
    ASSERT_TRUE(held && after) << "the rendering thread stalled";

    const float notesOwn = recording.largestStep(removalAsked - heldWindow, removalAsked);
    ASSERT_GT(recording.peak(removalAsked - heldWindow, removalAsked), 0.01f) << "the notes sound";
    EXPECT_LE(recording.largestStep(removalAsked - 1, recording.length()), 1.5f * notesOwn)
        << "the notes' own largest step " << notesOwn;
    EXPECT_EQ(recording.peak(removed + glide, recording.length()), 0.0f) << "their sound has ended";
}

} // namespace
} // namespace tavo::testing
