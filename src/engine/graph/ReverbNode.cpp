#include "engine/graph/ReverbNode.h"

#include <algorithm>
#include <cmath>

namespace tavo {

namespace {

float peakOf(const float* samples, int count) noexcept
{
    const auto range = juce::FloatVectorOperations::findMinAndMax(samples, count);
    return std::max(-range.getStart(), range.getEnd());
}

} // namespace

ReverbNode::ReverbNode()
    : InternalProcessor(BusesProperties()
                               .withInput("Input", juce::AudioChannelSet::stereo(), true)
                               .withOutput("Output", juce::AudioChannelSet::stereo(), true))
{
}

void ReverbNode::prepareToPlay(double sampleRate, int blockSize)
{
    const int block = std::max(1, blockSize);
    hall.prepare(sampleRate, block);
    wet.setSize(2, block, false, true, false);
    appliedMix = 0.0f;
    restartHall = true;
    hallHoldsSound = false;
    silentFrames = 0;
    silenceHoldFrames = HallReverb::longestPath(sampleRate);
    resting.store(true, std::memory_order_relaxed);
}

// out = dry × (1 − mix) + wet × mix, the mix moving in a straight line from fromMix to toMix over `total` frames
// of which this piece starts `offset` frames in. Without wet samples the hall is silent.
void ReverbNode::blend(float* samples, const float* wetSamples, int frames, int offset, int total, float fromMix,
                       float toMix) const noexcept
{
    if (fromMix == toMix)
    {
        juce::FloatVectorOperations::multiply(samples, 1.0f - toMix, frames);
        if (wetSamples != nullptr)
            juce::FloatVectorOperations::addWithMultiply(samples, wetSamples, toMix, frames);
        return;
    }
    const float step = (toMix - fromMix) / static_cast<float>(total);
    for (int i = 0; i < frames; ++i)
    {
        const float mix = fromMix + step * static_cast<float>(offset + i + 1);
        samples[i] = samples[i] * (1.0f - mix) + (wetSamples != nullptr ? wetSamples[i] * mix : 0.0f);
    }
}

void ReverbNode::processBlock(juce::AudioBuffer<float>& audio, juce::MidiBuffer&)
{
    const int frames = audio.getNumSamples();
    const float fromMix = appliedMix;
    const float toMix = std::clamp(getWetDryMix(), 0.0f, 100.0f) / 100.0f;
    appliedMix = toMix;

    if (audio.getNumChannels() < 2 || wet.getNumSamples() == 0 || (fromMix <= 0.0f && toMix <= 0.0f))
    {
        // Unity, and a hall that starts from silence when the mix rises again.
        restartHall = true;
        resting.store(true, std::memory_order_relaxed);
        return;
    }
    if (restartHall)
    {
        if (hallHoldsSound)
            hall.reset();
        hallHoldsSound = false;
        restartHall = false;
        silentFrames = 0;
    }

    const juce::ScopedNoDenormals noDenormals;
    float* left = audio.getWritePointer(0);
    float* right = audio.getWritePointer(1);
    const bool inputSilent = std::max(peakOf(left, frames), peakOf(right, frames)) < silenceLevel;
    const bool rest = inputSilent && silentFrames >= silenceHoldFrames;
    resting.store(rest, std::memory_order_relaxed);

    float tailPeak = 0.0f;
    for (int start = 0; start < frames;)
    {
        const int count = std::min(wet.getNumSamples(), frames - start);
        const float* wetLeft = nullptr;
        const float* wetRight = nullptr;
        if (! rest)
        {
            hall.process(left + start, right + start, wet.getWritePointer(0), wet.getWritePointer(1), count);
            hallHoldsSound = true;
            wetLeft = wet.getReadPointer(0);
            wetRight = wet.getReadPointer(1);
            tailPeak = std::max({ tailPeak, peakOf(wetLeft, count), peakOf(wetRight, count) });
        }
        blend(left + start, wetLeft, count, start, frames, fromMix, toMix);
        blend(right + start, wetRight, count, start, frames, fromMix, toMix);
        start += count;
    }
    if (! rest)
        silentFrames = inputSilent && tailPeak < silenceLevel ? std::min(silentFrames + frames, silenceHoldFrames)
                                                              : 0;
}

} // namespace tavo
