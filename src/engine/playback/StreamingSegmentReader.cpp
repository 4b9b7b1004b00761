#include "engine/playback/StreamingSegmentReader.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace tavo {

namespace {
constexpr int maxChunkFrames = 16384;   // one disk read at most; the thread reads once this much room is free
constexpr int refillCheckMs = 2;        // how soon the thread looks again at a ring without room
constexpr int idleMs = 500;             // a segment read to its end
constexpr auto offlinePoll = std::chrono::microseconds(100);

// Frames the ring holds: the whole segment when it is short, else bufferFrames (at least one).
int ringFrames(std::int64_t length, int bufferFrames)
{
    return static_cast<int>(std::max<std::int64_t>(1, std::min<std::int64_t>(length, bufferFrames)));
}
} // namespace

StreamingSegmentReader::StreamingSegmentReader(std::unique_ptr<juce::AudioFormatReader> sourceToUse,
                                               std::int64_t start, std::int64_t frames, int bufferFrames,
                                               int primeFrames, juce::TimeSliceThread& readerThread)
    : source(std::move(sourceToUse)),
      thread(readerThread),
      startFrame(std::max<std::int64_t>(0, start)),
      length(std::max<std::int64_t>(0, frames)),
      chunkFrames(std::min(ringFrames(length, bufferFrames), maxChunkFrames)),
      ring(2, ringFrames(length, bufferFrames) + 1),
      fifo(ring.getNumSamples())
{
    ring.clear();
    if (source == nullptr || length == 0)
    {
        allWritten.store(true, std::memory_order_release);
        return;
    }
    // Nothing else reads the source yet: the start is read here, so a run begins with its first frame.
    fill(std::clamp(primeFrames, 1, fifo.getTotalSize() - 1));
    if (! allWritten.load(std::memory_order_acquire))
        thread.addTimeSliceClient(this);
}

StreamingSegmentReader::~StreamingSegmentReader()
{
    thread.removeTimeSliceClient(this);
}

// --- Reader side ---

void StreamingSegmentReader::fill(int maxFrames) noexcept
{
    const auto wanted = static_cast<int>(
        std::min<std::int64_t>({ length - written, std::int64_t { fifo.getFreeSpace() }, std::int64_t { maxFrames } }));
    if (wanted <= 0)
        return;
    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    fifo.prepareToWrite(wanted, start1, size1, start2, size2);
    bool failed = false;
    try
    {
        for (const auto& [start, size] : { std::pair { start1, size1 }, std::pair { start2, size2 } })
        {
            if (size <= 0)
                continue;
            if (! source->read(&ring, start, size, startFrame + written, true, true))
            {
                ring.clear(start, size); // what could not be read sounds as silence
                failed = true;
            }
            written += size;
        }
    }
    catch (...)
    {
        failed = true;
    }
    if (failed)
    {
        // A source that failed once is read no further: the rest of the segment is silence.
        ring.clear(start1, size1);
        ring.clear(start2, size2);
        written = length;
    }
    fifo.finishedWrite(size1 + size2);
    if (written >= length)
        allWritten.store(true, std::memory_order_release);
}

int StreamingSegmentReader::useTimeSlice()
{
    if (allWritten.load(std::memory_order_acquire))
        return idleMs;
    // Read in whole chunks (or the rest of the segment), not in the crumbs the audio thread frees.
    const auto due = static_cast<int>(std::min<std::int64_t>(length - written, chunkFrames));
    if (fifo.getFreeSpace() < due)
        return refillCheckMs;
    fill(chunkFrames);
    return 0;
}

// --- Audio thread ---

int StreamingSegmentReader::read(float* left, float* right, int frames, int waitMilliseconds) noexcept
{
    if (frames <= 0)
        return 0;
    const auto end = played + frames; // the segment frames this call covers end here

    // Offline rendering: wait (bounded) until the thread has read as far as this call needs.
    if (waitMilliseconds > 0 && taken + fifo.getNumReady() < end && ! allWritten.load(std::memory_order_acquire))
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMilliseconds);
        while (taken + fifo.getNumReady() < end && ! allWritten.load(std::memory_order_acquire)
               && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(offlinePoll);
    }

    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    // Frames an earlier call played as silence are out of date: drop them.
    if (const auto late = played - taken; late > 0)
    {
        fifo.prepareToRead(static_cast<int>(std::min<std::int64_t>(late, fifo.getTotalSize())), start1, size1,
                           start2, size2);
        fifo.finishedRead(size1 + size2);
        taken += size1 + size2;
    }

    int got = 0;
    if (taken == played)
    {
        fifo.prepareToRead(frames, start1, size1, start2, size2);
        for (const auto& [start, size] : { std::pair { start1, size1 }, std::pair { start2, size2 } })
        {
            if (size <= 0)
                continue;
            juce::FloatVectorOperations::copy(left + got, ring.getReadPointer(0, start), size);
            juce::FloatVectorOperations::copy(right + got, ring.getReadPointer(1, start), size);
            got += size;
        }
        fifo.finishedRead(got);
        taken += got;
    }
    if (got < frames)
    {
        juce::FloatVectorOperations::clear(left + got, frames - got);
        juce::FloatVectorOperations::clear(right + got, frames - got);
    }
    played = end;
    return got;
}

} // namespace tavo
