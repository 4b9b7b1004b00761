#include "engine/graph/ReverbNode.h"

#include "engine/graph/SampleCleaning.h"

#include <algorithm>

namespace tavo {

ReverbNode::ReverbNode()
    : InternalProcessor(BusesProperties()
                               .withInput("Input", juce::AudioChannelSet::stereo(), true)
                               .withOutput("Output", juce::AudioChannelSet::stereo(), true))
{
    reverb.setParameters(largeHall());
}

juce::Reverb::Parameters ReverbNode::largeHall()
{
    juce::Reverb::Parameters p;
    p.roomSize = 0.92f;
    p.damping = 0.35f;
    p.wetLevel = 1.0f / 3.0f; // juce::Reverb scales wet by 3: the hall leaves at unity
    p.dryLevel = 0.0f;        // the dry path is blended here, so 0 percent is exactly the input
    p.width = 1.0f;
    p.freezeMode = 0.0f;
    return p;
}

void ReverbNode::prepareToPlay(double sampleRate, int blockSize)
{
    reverb.setSampleRate(sampleRate);
    reverb.reset();
    wet.setSize(2, std::max(1, blockSize), false, true, false);
    hallIdle = true;
}

void ReverbNode::processBlock(juce::AudioBuffer<float>& audio, juce::MidiBuffer&)
{
    const int n = audio.getNumSamples();
    const int channels = std::min(audio.getNumChannels(), 2);
    for (int c = 0; c < channels; ++c)
        cleanSamples(audio.getWritePointer(c), n);

    const float mix = std::clamp(wetDryPercent.load(std::memory_order_relaxed), 0.0f, 100.0f) / 100.0f;
    if (mix <= 0.0f || channels < 2 || wet.getNumSamples() == 0)
    {
        hallIdle = true;
        return;
    }
    if (hallIdle)
    {
        reverb.reset();
        hallIdle = false;
    }

    const float dryGain = 1.0f - mix;
    for (int start = 0; start < n;)
    {
        const int count = std::min(wet.getNumSamples(), n - start);
        float* left = audio.getWritePointer(0) + start;
        float* right = audio.getWritePointer(1) + start;
        float* wetL = wet.getWritePointer(0);
        float* wetR = wet.getWritePointer(1);
        juce::FloatVectorOperations::copy(wetL, left, count);
        juce::FloatVectorOperations::copy(wetR, right, count);
        reverb.processStereo(wetL, wetR, count);
        juce::FloatVectorOperations::multiply(left, dryGain, count);
        juce::FloatVectorOperations::multiply(right, dryGain, count);
        juce::FloatVectorOperations::addWithMultiply(left, wetL, mix, count);
        juce::FloatVectorOperations::addWithMultiply(right, wetR, mix, count);
        start += count;
    }
}

} // namespace tavo
