/*
 * Mixes a reverb into a stereo block in place and spares its cost when it wouldn't be heard. A
 * block takes one of three paths: with the mix settled at zero it passes unchanged, after a long
 * enough silence only the dry signal is scaled, and otherwise the hall runs and is blended in. The
 * state that chooses the path carries over between blocks, and prepareToPlay resets it.
 */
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
    mix.prepare(sampleRate);
    // The hall's lines have just been cleared, so the restart in the next audible block finds
    // nothing to reset.
    restartHall = true;
    hallHoldsSound = false;
    silentFrames = 0;
    silenceHoldFrames = HallReverb::longestPath(sampleRate);
    resting.store(true, std::memory_order_relaxed);
}

// out = dry × (1 − mix) + wet × mix for a piece of the block that starts `offset` frames in, the mix following its
// ramp. Without wet samples the hall is silent.
void ReverbNode::blend(float* samples, const float* wetSamples, int frames, int offset) const noexcept
{
    if (! mix.isMoving())
    {
        const float m = mix.current();
        juce::FloatVectorOperations::multiply(samples, 1.0f - m, frames);
        if (wetSamples != nullptr)
            juce::FloatVectorOperations::addWithMultiply(samples, wetSamples, m, frames);
        return;
    }
    for (int i = 0; i < frames; ++i)
    {
        const float m = mix.valueAt(offset + i);
        samples[i] = samples[i] * (1.0f - m) + (wetSamples != nullptr ? wetSamples[i] * m : 0.0f);
    }
}

void ReverbNode::processBlock(juce::AudioBuffer<float>& audio, juce::MidiBuffer&)
{
    const int frames = audio.getNumSamples();
    mix.aimAt(std::clamp(getWetDryMix(), 0.0f, 100.0f) / 100.0f);

    if (audio.getNumChannels() < 2 || wet.getNumSamples() == 0 || (! mix.isMoving() && mix.current() <= 0.0f))
    {
        // Unity, and a hall that starts from silence when the mix rises again.
        restartHall = true;
        resting.store(true, std::memory_order_relaxed);
        return;
    }
    if (restartHall)
    {
        // Clearing every delay line is skipped when the hall hasn't run since it was last cleared.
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
    // The count comes from earlier blocks: with a hold of 5000 frames and silent blocks of 512, it
    // reaches its cap in the tenth block and the eleventh rests. A block with sound runs the hall
    // at once.
    const bool rest = inputSilent && silentFrames >= silenceHoldFrames;
    resting.store(rest, std::memory_order_relaxed);

    float tailPeak = 0.0f;
    for (int start = 0; start < frames;)
    {
        // With 256 wet frames, a block of 600 is taken as 256, 256 and 88.
        const int count = std::min(wet.getNumSamples(), frames - start);
        const float* wetLeft = nullptr;
        const float* wetRight = nullptr;
        if (! rest)
        {
            // Must run before both blends, which overwrite the input the hall reads.
            hall.process(left + start, right + start, wet.getWritePointer(0), wet.getWritePointer(1), count);
            hallHoldsSound = true;
            wetLeft = wet.getReadPointer(0);
            wetRight = wet.getReadPointer(1);
            tailPeak = std::max({ tailPeak, peakOf(wetLeft, count), peakOf(wetRight, count) });
        }
        blend(left + start, wetLeft, count, start);
        blend(right + start, wetRight, count, start);
        start += count;
    }
    mix.advance(frames);
    // The tail must be quiet as well as the input, since sound still circulating can surface
    // later. While resting the count stays at its cap, so further silent blocks rest too.
    if (! rest)
        silentFrames = inputSilent && tailPeak < silenceLevel ? std::min(silentFrames + frames, silenceHoldFrames)
                                                              : 0;
}

} // namespace tavo
