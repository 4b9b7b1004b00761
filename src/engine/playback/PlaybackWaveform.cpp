/*
 * Reduces an audio buffer to a bounded list of left and right peak pairs for drawing a waveform.
 * The frames are split into equal buckets, and each pair holds the largest magnitudes within one
 * bucket.
 */
#include "engine/playback/PlaybackWaveform.h"

#include <algorithm>
#include <cmath>

namespace tavo {

namespace {
float largestMagnitude(const float* samples, int from, int to)
{
    // Starting from zero makes a span with only NaN samples count as silence.
    float peak = 0.0f;
    for (int i = from; i < to; ++i)
    {
        const float magnitude = std::fabs(samples[i]);
        if (magnitude > peak) // false for NaN
            peak = magnitude;
    }
    return peak;
}
} // namespace

std::vector<std::pair<float, float>> PlaybackWaveform::peaks(const juce::AudioBuffer<float>* buffer)
{
    std::vector<std::pair<float, float>> result;
    if (buffer == nullptr || buffer->getNumChannels() == 0 || buffer->getNumSamples() <= 0)
        return result;

    const int frames = buffer->getNumSamples();
    // A short buffer still gets one bucket; the plain division would give 0 and the step below
    // would divide by it.
    const int buckets = frames < framesPerBucket
                            ? 1
                            : static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(frames / framesPerBucket),
                                                                     maxBuckets));
    // Rounded down: 10 frames in 3 buckets would give spans of 3, starting at 0, 3 and 6.
    const int step = frames / buckets;
    const float* left = buffer->getReadPointer(0);
    const float* right = buffer->getNumChannels() > 1 ? buffer->getReadPointer(1) : nullptr;

    result.reserve(static_cast<std::size_t>(buckets));
    for (int i = 0; i < buckets; ++i)
    {
        const int from = i * step;
        const int to = std::min((i + 1) * step, frames);
        const float l = largestMagnitude(left, from, to);
        // Mono repeats its one peak on both sides.
        const float r = right != nullptr ? largestMagnitude(right, from, to) : l;
        result.emplace_back(l, r);
    }
    return result;
}

} // namespace tavo
