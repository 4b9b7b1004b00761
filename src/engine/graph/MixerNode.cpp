/*
 * Scales an audio block in place by a ramped volume and reports its level to a meter. Each block
 * picks up the latest volume and tap from atomics, measures and scales up to two channels,
 * advances the ramp, then tries to raise the tapped peaks. A raise that finds the lock busy is
 * carried into the next block.
 */
#include "engine/graph/MixerNode.h"

#include "engine/graph/SampleLanes.h"

#include <algorithm>

namespace tavo {

namespace {

// The largest absolute sample, and every sample multiplied by the gain, in one pass over the samples.
float peakAndScale(float* samples, int count, float gain) noexcept
{
    SampleLanes largest {};
    int i = 0;
    for (; i + sampleLaneCount <= count; i += sampleLaneCount)
    {
        const SampleLanes lanes = loadLanes(samples + i);
        largest = maxLanes(absoluteLanes(lanes), largest);
        storeLanes(samples + i, lanes * gain);
    }
    float peak = largestLane(largest);
    for (; i < count; ++i)
    {
        const float magnitude = samples[i] < 0.0f ? -samples[i] : samples[i];
        peak = magnitude > peak ? magnitude : peak;
        samples[i] *= gain;
    }
    return peak;
}

float peakOf(const float* samples, int count) noexcept
{
    const auto range = juce::FloatVectorOperations::findMinAndMax(samples, count);
    return std::max(-range.getStart(), range.getEnd());
}

} // namespace

MixerNode::MixerNode(juce::String nodeName)
    : InternalProcessor(BusesProperties()
                               .withInput("Input", juce::AudioChannelSet::stereo(), true)
                               .withOutput("Output", juce::AudioChannelSet::stereo(), true)),
      name(std::move(nodeName))
{
}

void MixerNode::installTap(std::shared_ptr<MeterPeaks> peaks)
{
    if (peaks == nullptr)
        return;
    // The peaks are kept before their pointer is published, so the audio thread can't load one
    // without an owner; reinstalling the same peaks adds no second entry.
    if (std::find(keptPeaks.begin(), keptPeaks.end(), peaks) == keptPeaks.end())
        keptPeaks.push_back(peaks);
    tap.store(peaks.get(), std::memory_order_release);
}

void MixerNode::removeTap() noexcept
{
    tap.store(nullptr, std::memory_order_release);
}

void MixerNode::prepareToPlay(double sampleRate, int)
{
    volumeRamp.prepare(sampleRate);
}

void MixerNode::processBlock(juce::AudioBuffer<float>& audio, juce::MidiBuffer&)
{
    const int n = audio.getNumSamples();
    const int channels = std::min(audio.getNumChannels(), 2);
    const float volume = outputVolume.load(std::memory_order_relaxed);
    volumeRamp.aimAt(volume);
    // The peak as the tap sees it (before the volume), measured while the volume is applied.
    float peak[2] = { 0.0f, 0.0f };
    for (int c = 0; c < channels; ++c)
    {
        float* samples = audio.getWritePointer(c);
        if (volumeRamp.isMoving())
        {
            peak[c] = peakOf(samples, n);
            volumeRamp.applyTo(samples, n);
        }
        else
        {
            peak[c] = peakAndScale(samples, n, volumeRamp.current());
        }
    }
    // Advanced once, after the channel loop, so left and right are scaled from the same ramp
    // position.
    volumeRamp.advance(n);
    if (channels == 1)
        peak[1] = peak[0];

    if (auto* peaks = tap.load(std::memory_order_acquire))
    {
        // Uses the target volume, not the ramp's position: a peak of 0.8 at volume 0.5 meters as
        // 0.4 even while the ramp is moving. A larger peak still pending from an earlier block
        // wins.
        const float left = std::max(pendingL, peak[0] * volume);
        const float right = std::max(pendingR, peak[1] * volume);
        if (peaks->tryRaise(left, right))
            pendingL = pendingR = 0.0f;
        else
        {
            pendingL = left;
            pendingR = right;
        }
    }
    else
    {
        // Without a tap a held peak is dropped, so a tap installed later doesn't start with an old
        // level.
        pendingL = pendingR = 0.0f;
    }
}

} // namespace tavo
