#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <utility>
#include <vector>

namespace tavo {

// The waveform peaks of a playback range, which the playback meter reads while the range plays: at most 240
// (left, right) pairs in time order, each the largest absolute sample of one bucket of consecutive frames
// (linear; values above 1 kept; a NaN never counts). Below 512 frames one bucket covers all of them; otherwise
// there are min(frames / 512, 240) buckets of frames / buckets frames, and the frames after the last bucket are
// not examined. A mono buffer gives equal sides; of more channels only the first two are read.
// Pure; any thread.
struct PlaybackWaveform
{
    static constexpr std::size_t maxBuckets = 240;
    static constexpr int framesPerBucket = 512;

    static std::vector<std::pair<float, float>> peaks(const juce::AudioBuffer<float>* buffer);
};

} // namespace tavo
