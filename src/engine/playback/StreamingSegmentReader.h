#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <cstdint>
#include <memory>

namespace tavo {

// Streams a segment of an audio file to the audio thread without a lock: a reader thread (a shared
// juce::TimeSliceThread) reads the segment, in order, into a ring of stereo frames allocated up front, and the
// audio thread takes frames from it in order. The ring is single-producer, single-consumer (juce::AbstractFifo):
// the reader thread only writes, the audio thread only reads, and nothing else touches it once streaming started.
//
// The audio thread never waits unless told to (offline rendering): frames not read yet sound as silence and are
// skipped when they arrive, so the segment keeps its timing. A mono source feeds both sides; of more channels the
// first two are read.
//
// Thread: construction and destruction on any thread but the audio thread (destruction waits for a read in
// progress); read() on the audio thread only; the reader thread calls useTimeSlice. The thread must outlive the
// reader.
class StreamingSegmentReader final : private juce::TimeSliceClient
{
public:
    // Takes the source and reads frames [startFrame, startFrame + length) of it through a ring of up to
    // bufferFrames frames. The first primeFrames (at least one, at most what the ring holds) are read on the
    // calling thread before this returns; the rest are read on the thread.
    StreamingSegmentReader(std::unique_ptr<juce::AudioFormatReader> source, std::int64_t startFrame,
                           std::int64_t length, int bufferFrames, int primeFrames, juce::TimeSliceThread& thread);
    ~StreamingSegmentReader() override;

    StreamingSegmentReader(const StreamingSegmentReader&) = delete;
    StreamingSegmentReader& operator=(const StreamingSegmentReader&) = delete;

    // Audio thread: writes the next `frames` frames of the segment to left and right. Frames the thread has not
    // read yet are zeros; with waitMilliseconds > 0 (offline rendering only) it first waits up to that long for
    // them. Returns how many of the frames came from the file.
    int read(float* left, float* right, int frames, int waitMilliseconds) noexcept;

    // Frames of the segment held by the ring now.
    int framesReady() const noexcept { return fifo.getNumReady(); }

private:
    int useTimeSlice() override;
    // Reader side: reads up to maxFrames of the segment into the ring's free space.
    void fill(int maxFrames) noexcept;

    std::unique_ptr<juce::AudioFormatReader> source;
    juce::TimeSliceThread& thread;
    const std::int64_t startFrame;
    const std::int64_t length;
    const int chunkFrames;

    juce::AudioBuffer<float> ring; // two channels, one slot more than the ring holds (as AbstractFifo keeps free)
    juce::AbstractFifo fifo;

    std::int64_t written = 0;             // reader side: segment frames put into the ring
    std::atomic<bool> allWritten { false }; // set after the last frame is in the ring (or reading failed)

    std::int64_t taken = 0;  // audio thread: segment frames taken out of the ring
    std::int64_t played = 0; // audio thread: segment frames handed out, silence included
};

} // namespace tavo
