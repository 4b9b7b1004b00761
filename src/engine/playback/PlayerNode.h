#pragma once

#include "engine/graph/GainRamp.h"
#include "engine/graph/InternalProcessor.h"
#include "engine/graph/MixingVolume.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace tavo {

// The playback strip's source: a player that plays what it is given, in the order given. Two kinds of item can
// be scheduled: a whole buffer in memory (once, or repeating until the player stops) and a segment of an audio
// file, streamed from disk. play() starts the player (scheduled items then sound from the next block on;
// nothing scheduled sounds as silence), stop() silences it and drops everything scheduled. A player that is
// sounding fades to silence over GainRamp's few milliseconds before it drops what is scheduled, so a stop is not
// heard as a click; commands given after the stop wait for the end of its fade, so a run started right after a
// stop sounds whole from its first frame, after the old one's tail.
//
// Every scheduled item ends with one completion notice: "played out" once its last frame has been rendered, or
// "dropped" when stop() (or dropScheduledAfterCurrent()) took it away first (an item whose end is reached under
// a stop's fade is dropped too: the stop came before it was played out). Notices are delivered off the audio
// thread, in the order the items ended, by deliverCompletions(): a shared notice thread calls it every couple of
// milliseconds, and anyone else may call it too. A completion must not block.
//
// Real-time handling: control calls reach the audio thread as commands through a lock-free FIFO; items are
// built here (buffers referenced, readers opened and pre-buffered on the calling thread) and handed over whole;
// the audio thread hands finished items back through a second lock-free FIFO, and they are destroyed by
// deliverCompletions(), never on the audio thread. A segment streams through a lock-free ring
// (StreamingSegmentReader) filled by a shared reader thread; on a device the audio thread never waits for it
// (frames not yet read sound as silence, and are counted in streamUnderruns()), in offline rendering it may wait
// up to setStreamWaitMilliseconds().
// Sources at another sample rate than the graph are converted while playing (Lagrange interpolation, after
// averaging groups of frames for a source more than eight times the graph's rate), at their true speed and pitch.
// The output is stereo: a mono source feeds both sides; of more channels the first two are played.
//
// Thread: control calls (schedule..., play, stop, prepare, dropScheduledAfterCurrent, deliverCompletions) on any
// thread but the audio thread; they are serialised among themselves. processBlock on the audio thread. The
// player may be destroyed on any thread but the audio thread (once no graph renders it).
class PlayerNode final : public InternalProcessor, public MixingVolume
{
public:
    // false: the item was dropped before it was played out.
    using Completion = std::function<void(bool playedOut)>;

    PlayerNode();
    ~PlayerNode() override;

    // Schedules a buffer (its sample rate given) after what is already scheduled. With loops, it repeats
    // until the player stops and never completes by itself. Returns false (the completion is then delivered
    // at once, as dropped) when the queue is full: queueCapacity items scheduled whose completions have not been
    // delivered yet, or too many commands waiting for the audio thread. Later commands are served as ever.
    bool scheduleBuffer(std::shared_ptr<const juce::AudioBuffer<float>> buffer, double sampleRate, bool loops,
                        Completion completion);

    // Schedules frameCount frames of the reader from startFrame. The reader becomes the player's (it should be
    // a fresh one: it is read from the shared reader thread). The first frames are read before this returns.
    // A missing reader or zero frames completes at once, as dropped; so does a segment that finds the queue full.
    bool scheduleSegment(std::unique_ptr<juce::AudioFormatReader> reader, std::int64_t startFrame,
                         std::uint32_t frameCount, Completion completion);

    void play();
    void stop();
    // Frames of each segment scheduled from now on that are read ahead before scheduleSegment returns (at
    // least the reader's first block).
    void prepare(std::uint32_t frameCount);
    // Keeps the item now playing (or, when none plays yet, the first one) and drops every item after it.
    void dropScheduledAfterCurrent();

    // As last commanded by play() and stop().
    bool isPlaying() const noexcept { return playingCommanded.load(std::memory_order_acquire); }
    // Items scheduled whose completion has not been delivered yet.
    std::size_t scheduledCount() const noexcept { return outstanding.load(std::memory_order_acquire); }

    // Delivers the completions of the items the audio thread has finished, and frees them.
    void deliverCompletions();

    // Offline rendering only: how long the audio thread may wait for streamed frames (0: never waits).
    void setStreamWaitMilliseconds(int milliseconds) noexcept { streamWaitMs.store(milliseconds); }
    // How often a streamed segment's frames were due before they were read (they sounded as silence; counted at
    // most once per segment and block), since the player was made.
    std::uint64_t streamUnderruns() const noexcept { return underruns.load(std::memory_order_relaxed); }

    // MixingVolume: the strip level when the strip has no meter mixer of its own (1 otherwise).
    void setMixingVolume(float volume) noexcept override { mixingVolume.store(volume, std::memory_order_relaxed); }
    float getMixingVolume() const noexcept override { return mixingVolume.load(std::memory_order_relaxed); }

    // juce::AudioProcessor
    const juce::String getName() const override { return "Tavo Player"; }
    void prepareToPlay(double sampleRate, int maximumBlockSize) override;
    void processBlock(juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi) override;

    static constexpr int commandCapacity = 256;
    static constexpr int queueCapacity = 64;
    static constexpr int retiredCapacity = 512;

private:
    struct Item;
    struct Command
    {
        enum class Type
        {
            schedule,
            play,
            stop,
            dropAfterCurrent,
        };
        Type type = Type::play;
        Item* item = nullptr;
    };
    class Service;

    bool push(Command command);
    bool pushLocked(Command command);
    bool enqueue(std::unique_ptr<Item> item);
    bool pushWaiting(Command command);
    void finishAtOnce(std::unique_ptr<Item> item);

    // Audio thread.
    void takeCommands() noexcept;
    bool hasItemToPlay() const noexcept;
    void fadeOut(float* left, float* right, int frames) noexcept;
    void finishStop() noexcept;
    void dropQueued(int fromIndex) noexcept;
    void retireFinished() noexcept;
    int pullSource(float* left, float* right, int frames) noexcept;
    void renderDirect(float* left, float* right, int frames) noexcept;
    void renderResampled(float* left, float* right, int frames, double sourceRatio) noexcept;
    void pullAveraged(float* left, float* right, int frames, int factor) noexcept;
    double headSampleRate() const noexcept;
    void resetConversion() noexcept;

    std::shared_ptr<Service> service;

    // Control side.
    std::mutex controlMutex; // serialises producers of commands
    std::mutex deliverMutex; // serialises consumers of retired items
    std::atomic<bool> playingCommanded { false };
    std::atomic<std::size_t> outstanding { 0 };
    std::atomic<std::uint32_t> prepareFrames { 0 };
    std::atomic<int> streamWaitMs { 0 };
    std::atomic<std::uint64_t> underruns { 0 };
    std::atomic<float> mixingVolume { 1.0f };

    // Control → audio.
    juce::AbstractFifo commandFifo { commandCapacity };
    std::array<Command, commandCapacity> commands {};

    // Audio → control.
    juce::AbstractFifo retiredFifo { retiredCapacity };
    std::array<Item*, retiredCapacity> retired {};

    // Audio thread state.
    std::array<Item*, queueCapacity> queue {}; // in play order; the finished ones at the front
    int queueCount = 0;
    bool playing = false;
    bool stopping = false; // a stop's fade is under way; the commands after it wait
    bool soundedSinceStop = false; // frames of an item have been played since the last stop
    GainRamp stopFade;
    double graphRate = 48000.0;
    double sourceRate = 0; // of the item last played
    juce::AudioBuffer<float> staging;          // source frames waiting for the rate converter
    juce::AudioBuffer<float> averaging;        // source frames being averaged down (sources far above the rate)
    int stagedFrames = 0;
    std::array<juce::LagrangeInterpolator, 2> interpolators;
};

} // namespace tavo
