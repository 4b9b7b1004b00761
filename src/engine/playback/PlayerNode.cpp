#include "engine/playback/PlayerNode.h"

#include "engine/graph/SampleCleaning.h"
#include "engine/playback/StreamingSegmentReader.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <thread>
#include <vector>

namespace tavo {

namespace {
constexpr int framesBufferedPerSegment = 4 * 32768; // the ring holds about 2.7 s at 48 kHz read ahead
constexpr auto noticeInterval = std::chrono::milliseconds(2);
constexpr int maxConversionRatio = 8; // staging room, in (averaged) source frames per output frame
constexpr int averagingChunk = 1024;  // source frames averaged per pass, for sources far above the graph's rate
} // namespace

// One scheduled buffer or segment. Built off the audio thread, owned by the audio thread from the schedule
// command until it is handed back through the retired FIFO, and destroyed by deliverCompletions.
struct PlayerNode::Item
{
    std::shared_ptr<const juce::AudioBuffer<float>> buffer;
    std::unique_ptr<StreamingSegmentReader> stream;
    std::int64_t startFrame = 0; // in the stream; 0 for a buffer
    std::int64_t length = 0;     // frames
    std::int64_t position = 0;   // frames played (audio thread)
    bool loops = false;
    double sampleRate = 0;
    int channels = 0;
    Completion completion;
    bool finished = false; // audio thread
    bool playedOut = false;
};

// What every player shares: the thread that fills the streaming rings, and the thread that delivers
// completion notices. Lives while some player does.
class PlayerNode::Service
{
public:
    static std::shared_ptr<Service> acquire()
    {
        static std::mutex mutex;
        static std::weak_ptr<Service> current;
        const std::lock_guard lock(mutex);
        auto service = current.lock();
        if (! service)
        {
            service = std::make_shared<Service>();
            current = service;
        }
        return service;
    }

    Service()
    {
        readers.startThread();
        notices = std::thread([this] { run(); });
    }

    ~Service()
    {
        {
            const std::lock_guard lock(mutex);
            stopping = true;
        }
        wake.notify_all();
        notices.join();
        readers.stopThread(4000);
    }

    juce::TimeSliceThread& readerThread() { return readers; }

    void add(PlayerNode* player)
    {
        const std::lock_guard lock(mutex);
        players.push_back(player);
    }

    // Waits while the notice thread is delivering, so a player leaves only between two rounds.
    void remove(PlayerNode* player)
    {
        const std::lock_guard lock(mutex);
        std::erase(players, player);
    }

private:
    void run()
    {
        std::unique_lock lock(mutex);
        while (! stopping)
        {
            for (auto* player : players)
                player->deliverCompletions();
            wake.wait_for(lock, noticeInterval, [this] { return stopping; });
        }
    }

    juce::TimeSliceThread readers { "tavo player reader" };
    std::mutex mutex;
    std::condition_variable wake;
    std::vector<PlayerNode*> players;
    bool stopping = false;
    std::thread notices;
};

PlayerNode::PlayerNode()
    : InternalProcessor(BusesProperties().withOutput("Output", juce::AudioChannelSet::stereo(), true)),
      service(Service::acquire())
{
    service->add(this);
}

PlayerNode::~PlayerNode()
{
    service->remove(this);
    // Nothing renders this player any more: free whatever is still in flight, without notices.
    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    commandFifo.prepareToRead(commandFifo.getNumReady(), start1, size1, start2, size2);
    for (int i = 0; i < size1; ++i)
        delete commands[static_cast<std::size_t>(start1 + i)].item;
    for (int i = 0; i < size2; ++i)
        delete commands[static_cast<std::size_t>(start2 + i)].item;
    commandFifo.finishedRead(size1 + size2);
    for (int i = 0; i < queueCount; ++i)
        delete queue[static_cast<std::size_t>(i)];
    queueCount = 0;
    retiredFifo.prepareToRead(retiredFifo.getNumReady(), start1, size1, start2, size2);
    for (int i = 0; i < size1; ++i)
        delete retired[static_cast<std::size_t>(start1 + i)];
    for (int i = 0; i < size2; ++i)
        delete retired[static_cast<std::size_t>(start2 + i)];
    retiredFifo.finishedRead(size1 + size2);
}

// --- Control side ---

bool PlayerNode::push(Command command)
{
    const std::lock_guard lock(controlMutex);
    return pushLocked(command);
}

bool PlayerNode::pushLocked(Command command)
{
    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    commandFifo.prepareToWrite(1, start1, size1, start2, size2);
    if (size1 + size2 < 1)
        return false;
    commands[static_cast<std::size_t>(size1 > 0 ? start1 : start2)] = command;
    commandFifo.finishedWrite(1);
    return true;
}

void PlayerNode::finishAtOnce(std::unique_ptr<Item> item)
{
    if (item && item->completion)
        item->completion(false);
}

bool PlayerNode::scheduleBuffer(std::shared_ptr<const juce::AudioBuffer<float>> buffer, double sampleRate,
                                bool loops, Completion completion)
{
    auto item = std::make_unique<Item>();
    item->length = buffer ? buffer->getNumSamples() : 0;
    item->channels = buffer ? buffer->getNumChannels() : 0;
    item->buffer = std::move(buffer);
    item->loops = loops;
    item->sampleRate = sampleRate;
    item->completion = std::move(completion);
    if (item->channels <= 0)
        item->length = 0;

    return enqueue(std::move(item));
}

bool PlayerNode::enqueue(std::unique_ptr<Item> item)
{
    {
        // Items only leave the count off this lock (as their completions are delivered), so the check holds.
        const std::lock_guard lock(controlMutex);
        if (outstanding.load(std::memory_order_acquire) < static_cast<std::size_t>(queueCapacity))
        {
            outstanding.fetch_add(1, std::memory_order_acq_rel);
            if (pushLocked({ Command::Type::schedule, item.get() }))
            {
                item.release(); // the audio thread's now
                return true;
            }
            outstanding.fetch_sub(1, std::memory_order_acq_rel);
        }
    }
    finishAtOnce(std::move(item));
    return false;
}

bool PlayerNode::scheduleSegment(std::unique_ptr<juce::AudioFormatReader> reader, std::int64_t startFrame,
                                 std::uint32_t frameCount, Completion completion)
{
    auto item = std::make_unique<Item>();
    item->completion = std::move(completion);
    if (reader == nullptr || frameCount == 0 || reader->numChannels == 0)
    {
        finishAtOnce(std::move(item));
        return false;
    }
    item->sampleRate = reader->sampleRate;
    item->channels = static_cast<int>(reader->numChannels);
    item->startFrame = std::max<std::int64_t>(0, startFrame);
    item->length = frameCount;

    // The ring (a short segment's holds just its frames) is allocated here, and the start is read before the
    // audio thread needs it, so a run begins with its first frame.
    const auto ahead = static_cast<int>(std::clamp<std::int64_t>(prepareFrames.load(), 1,
                                                                 std::min<std::int64_t>(frameCount,
                                                                                        framesBufferedPerSegment)));
    item->stream = std::make_unique<StreamingSegmentReader>(std::move(reader), item->startFrame, item->length,
                                                            framesBufferedPerSegment, ahead,
                                                            service->readerThread());

    return enqueue(std::move(item));
}

void PlayerNode::play()
{
    playingCommanded.store(true, std::memory_order_release);
    pushWaiting({ Command::Type::play, nullptr });
}

void PlayerNode::stop()
{
    playingCommanded.store(false, std::memory_order_release);
    pushWaiting({ Command::Type::stop, nullptr });
}

// Only a player that is not being rendered (graph stopped, node detached) leaves the FIFO full: wait a little
// for room, then give up rather than hang the caller.
bool PlayerNode::pushWaiting(Command command)
{
    for (int attempt = 0; attempt < 20; ++attempt)
    {
        if (push(command))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

void PlayerNode::prepare(std::uint32_t frameCount)
{
    prepareFrames.store(frameCount);
}

void PlayerNode::dropScheduledAfterCurrent()
{
    pushWaiting({ Command::Type::dropAfterCurrent, nullptr });
}

void PlayerNode::deliverCompletions()
{
    const std::lock_guard lock(deliverMutex);
    std::vector<std::unique_ptr<Item>> done;
    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    retiredFifo.prepareToRead(retiredFifo.getNumReady(), start1, size1, start2, size2);
    done.reserve(static_cast<std::size_t>(size1 + size2));
    for (int i = 0; i < size1; ++i)
        done.emplace_back(retired[static_cast<std::size_t>(start1 + i)]);
    for (int i = 0; i < size2; ++i)
        done.emplace_back(retired[static_cast<std::size_t>(start2 + i)]);
    retiredFifo.finishedRead(size1 + size2);

    for (auto& item : done)
    {
        outstanding.fetch_sub(1, std::memory_order_acq_rel);
        if (item->completion)
            item->completion(item->playedOut);
    }
}

// --- Audio thread ---

void PlayerNode::prepareToPlay(double sampleRate, int maximumBlockSize)
{
    // Called again by graph changes: a player keeps its place unless the rate or the block size changed.
    const double rate = sampleRate > 0 ? sampleRate : 48000.0;
    stopFade.prepare(rate);
    const int capacity = std::max(1, maximumBlockSize) * maxConversionRatio + 16;
    if (rate == graphRate && staging.getNumSamples() == capacity)
        return;
    graphRate = rate;
    staging.setSize(2, capacity, false, true, false);
    averaging.setSize(2, averagingChunk, false, true, false);
    resetConversion();
}

void PlayerNode::resetConversion() noexcept
{
    stagedFrames = 0;
    for (auto& interpolator : interpolators)
        interpolator.reset();
}

void PlayerNode::takeCommands() noexcept
{
    while (! stopping)
    {
        int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
        commandFifo.prepareToRead(1, start1, size1, start2, size2);
        if (size1 + size2 < 1)
            return;
        const auto& command = commands[static_cast<std::size_t>(size1 > 0 ? start1 : start2)];
        switch (command.type)
        {
            case Command::Type::schedule:
                // Always room: enqueue() admits no more items than the queue holds until their completions.
                queue[static_cast<std::size_t>(queueCount++)] = command.item;
                break;
            case Command::Type::play:
                playing = true;
                break;
            case Command::Type::stop:
                // A player that sounds fades out first; the commands after the stop wait until it is silent. One
                // that has not played a frame since it was last stopped has nothing to fade.
                if (playing && soundedSinceStop && hasItemToPlay())
                {
                    stopping = true;
                    stopFade.jumpTo(1.0f);
                    stopFade.aimAt(0.0f);
                }
                else
                {
                    finishStop();
                }
                break;
            case Command::Type::dropAfterCurrent:
            {
                int current = 0;
                while (current < queueCount && queue[static_cast<std::size_t>(current)]->finished)
                    ++current;
                dropQueued(current + 1);
                break;
            }
        }
        commandFifo.finishedRead(1);
    }
}

bool PlayerNode::hasItemToPlay() const noexcept
{
    for (int i = 0; i < queueCount; ++i)
        if (! queue[static_cast<std::size_t>(i)]->finished)
            return true;
    return false;
}

// Carries a stop's fade over the block; once it reaches silence, the stop is done.
void PlayerNode::fadeOut(float* left, float* right, int frames) noexcept
{
    stopFade.applyTo(left, frames);
    stopFade.applyTo(right, frames);
    stopFade.advance(frames);
    if (! stopFade.isMoving())
        finishStop();
}

void PlayerNode::finishStop() noexcept
{
    stopping = false;
    playing = false;
    soundedSinceStop = false;
    dropQueued(0);
    resetConversion();
}

void PlayerNode::dropQueued(int fromIndex) noexcept
{
    for (int i = std::max(0, fromIndex); i < queueCount; ++i)
    {
        auto* item = queue[static_cast<std::size_t>(i)];
        if (! item->finished)
        {
            item->finished = true;
            item->playedOut = false;
        }
    }
    // Dropped items behind the current one leave in order once it finishes; move them to the front now so
    // the retire step (which hands back finished items from the front) can release them.
    int write = 0;
    std::array<Item*, queueCapacity> kept {};
    int keptCount = 0;
    for (int i = 0; i < queueCount; ++i)
    {
        auto* item = queue[static_cast<std::size_t>(i)];
        if (item->finished)
            queue[static_cast<std::size_t>(write++)] = item;
        else
            kept[static_cast<std::size_t>(keptCount++)] = item;
    }
    for (int i = 0; i < keptCount; ++i)
        queue[static_cast<std::size_t>(write++)] = kept[static_cast<std::size_t>(i)];
}

void PlayerNode::retireFinished() noexcept
{
    int count = 0;
    while (count < queueCount && queue[static_cast<std::size_t>(count)]->finished)
    {
        int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
        retiredFifo.prepareToWrite(1, start1, size1, start2, size2);
        if (size1 + size2 < 1)
            break; // handed back with a later block
        retired[static_cast<std::size_t>(size1 > 0 ? start1 : start2)] = queue[static_cast<std::size_t>(count)];
        retiredFifo.finishedWrite(1);
        ++count;
    }
    if (count == 0)
        return;
    for (int i = count; i < queueCount; ++i)
        queue[static_cast<std::size_t>(i - count)] = queue[static_cast<std::size_t>(i)];
    queueCount -= count;
}

double PlayerNode::headSampleRate() const noexcept
{
    for (int i = 0; i < queueCount; ++i)
        if (const auto* item = queue[static_cast<std::size_t>(i)]; ! item->finished && item->sampleRate > 0)
            return item->sampleRate;
    return 0;
}

// Copies up to `frames` source frames from the scheduled items in order into left and right (zeros once
// nothing is left); finishes items as their last frame is copied. Returns the frames taken from items.
int PlayerNode::pullSource(float* left, float* right, int frames) noexcept
{
    int filled = 0;
    int index = 0;
    while (filled < frames)
    {
        while (index < queueCount && queue[static_cast<std::size_t>(index)]->finished)
            ++index;
        if (index >= queueCount)
            break;
        auto& item = *queue[static_cast<std::size_t>(index)];
        if (item.length <= 0)
        {
            item.finished = true;
            item.playedOut = ! stopping;
            continue;
        }
        const auto n = static_cast<int>(std::min<std::int64_t>(frames - filled, item.length - item.position));
        if (item.buffer)
        {
            const auto* source0 = item.buffer->getReadPointer(0, static_cast<int>(item.position));
            const auto* source1 = item.channels > 1 ? item.buffer->getReadPointer(1, static_cast<int>(item.position))
                                                    : source0;
            juce::FloatVectorOperations::copy(left + filled, source0, n);
            juce::FloatVectorOperations::copy(right + filled, source1, n);
        }
        else
        {
            if (item.stream->read(left + filled, right + filled, n, streamWaitMs.load(std::memory_order_relaxed)) < n)
                underruns.fetch_add(1, std::memory_order_relaxed);
        }
        item.position += n;
        filled += n;
        soundedSinceStop = true;
        if (item.position >= item.length)
        {
            if (item.loops)
            {
                item.position = 0;
            }
            else
            {
                item.finished = true;
                item.playedOut = ! stopping;
            }
        }
    }
    if (filled < frames)
    {
        juce::FloatVectorOperations::clear(left + filled, frames - filled);
        juce::FloatVectorOperations::clear(right + filled, frames - filled);
    }
    return filled;
}

void PlayerNode::renderDirect(float* left, float* right, int frames) noexcept
{
    pullSource(left, right, frames);
}

// Fills `frames` frames, each the mean of `factor` consecutive source frames: a plain low-pass that brings a
// source far above the graph's rate within the interpolator's reach, whatever its rate.
void PlayerNode::pullAveraged(float* left, float* right, int frames, int factor) noexcept
{
    float* sourceL = averaging.getWritePointer(0);
    float* sourceR = averaging.getWritePointer(1);
    const int room = averaging.getNumSamples();
    const float scale = 1.0f / static_cast<float>(factor);
    for (int done = 0; done < frames;)
    {
        // As many whole groups as the scratch holds, or one group in pieces when a group is larger than it.
        const int groups = std::min(frames - done, std::max(1, room / factor));
        juce::FloatVectorOperations::clear(left + done, groups);
        juce::FloatVectorOperations::clear(right + done, groups);
        const int total = groups * factor;
        for (int taken = 0; taken < total;)
        {
            const int n = std::min(room, total - taken);
            pullSource(sourceL, sourceR, n);
            for (int i = 0; i < n; ++i)
            {
                const int group = done + (taken + i) / factor;
                left[group] += sourceL[i];
                right[group] += sourceR[i];
            }
            taken += n;
        }
        juce::FloatVectorOperations::multiply(left + done, scale, groups);
        juce::FloatVectorOperations::multiply(right + done, scale, groups);
        done += groups;
    }
}

void PlayerNode::renderResampled(float* left, float* right, int frames, double sourceRatio) noexcept
{
    // Sources more than maxConversionRatio times the graph's rate are averaged down by a whole factor first.
    const int factor = std::max(1, static_cast<int>(std::ceil(sourceRatio / maxConversionRatio - 1e-9)));
    const double ratio = sourceRatio / factor;
    const int capacity = staging.getNumSamples();
    const double fitting = static_cast<double>(capacity - 4) / ratio - 1.0; // output frames the staging feeds
    const int chunkLimit = fitting >= frames ? frames : std::max(1, static_cast<int>(fitting));
    for (int done = 0; done < frames;)
    {
        const int chunk = std::min(frames - done, chunkLimit);
        const int needed = std::min(capacity, static_cast<int>(std::ceil(chunk * ratio)) + 2);
        if (stagedFrames < needed)
        {
            float* stagingL = staging.getWritePointer(0, stagedFrames);
            float* stagingR = staging.getWritePointer(1, stagedFrames);
            if (factor == 1)
                pullSource(stagingL, stagingR, needed - stagedFrames);
            else
                pullAveraged(stagingL, stagingR, needed - stagedFrames, factor);
            stagedFrames = needed;
        }
        float* outputs[2] = { left + done, right + done };
        int used = 0;
        for (int c = 0; c < 2; ++c)
            used = interpolators[static_cast<std::size_t>(c)].process(ratio, staging.getReadPointer(c), outputs[c],
                                                                       chunk, stagedFrames, 0);
        used = std::min(used, stagedFrames);
        for (int c = 0; c < 2; ++c)
        {
            auto* samples = staging.getWritePointer(c);
            std::memmove(samples, samples + used, sizeof(float) * static_cast<std::size_t>(stagedFrames - used));
        }
        stagedFrames -= used;
        done += chunk;
    }
}

void PlayerNode::processBlock(juce::AudioBuffer<float>& audio, juce::MidiBuffer&)
{
    const int frames = audio.getNumSamples();
    if (audio.getNumChannels() == 0)
    {
        audio.clear();
        return;
    }

    takeCommands();

    if (! playing || audio.getNumChannels() < 2)
    {
        audio.clear();
        if (stopping)
            finishStop(); // nothing to fade
    }
    else
    {
        float* left = audio.getWritePointer(0);
        float* right = audio.getWritePointer(1);
        if (const double rate = headSampleRate(); rate > 0)
            sourceRate = rate;
        const double ratio = sourceRate > 0 ? sourceRate / graphRate : 1.0;
        if (std::abs(ratio - 1.0) < 1e-9 && stagedFrames == 0)
            renderDirect(left, right, frames);
        else
            renderResampled(left, right, frames, ratio);
        // A float file may hold NaN or infinity: nothing after the player cleans again.
        cleanSamples(left, frames);
        cleanSamples(right, frames);

        const float volume = mixingVolume.load(std::memory_order_relaxed);
        if (volume != 1.0f)
        {
            juce::FloatVectorOperations::multiply(left, volume, frames);
            juce::FloatVectorOperations::multiply(right, volume, frames);
        }
        for (int c = 2; c < audio.getNumChannels(); ++c)
            audio.clear(c, 0, frames);
        if (stopping)
            fadeOut(left, right, frames);
    }

    retireFinished();
}

} // namespace tavo
