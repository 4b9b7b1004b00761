/*
 * Produces a test signal, the same on each output channel, as either a constant level or a sine.
 * prepareToPlay turns the frequency into a phase step per sample, and processBlock carries the
 * phase over from block to block so the sine has no jumps.
 */
#include "support/TestToneProcessor.h"

#include <cmath>

namespace tavo {

TestToneProcessor::TestToneProcessor(float initialLevel, Shape toneShape, int outputChannels, double toneFrequency)
    : InternalProcessor(BusesProperties().withOutput(
          "Output", outputChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo(), true)),
      level(initialLevel), shape(toneShape), frequency(toneFrequency)
{
}

void TestToneProcessor::prepareToPlay(double sampleRate, int)
{
    phase = 0;
    // At 48000 Hz a 440 Hz tone moves about 0.0576 radians per sample. A rate of zero gives step
    // 0, so the sine stays silent.
    phaseStep = sampleRate > 0 ? juce::MathConstants<double>::twoPi * frequency / sampleRate : 0;
}

void TestToneProcessor::processBlock(juce::AudioBuffer<float>& audio, juce::MidiBuffer&)
{
    const int n = audio.getNumSamples();
    const float value = level.load(std::memory_order_relaxed);
    if (shape == Shape::dc)
    {
        for (int c = 0; c < audio.getNumChannels(); ++c)
            juce::FloatVectorOperations::fill(audio.getWritePointer(c), value, n);
        return;
    }
    float* first = audio.getWritePointer(0);
    for (int i = 0; i < n; ++i)
    {
        first[i] = value * static_cast<float>(std::sin(phase));
        phase += phaseStep;
        if (phase >= juce::MathConstants<double>::twoPi)
            phase -= juce::MathConstants<double>::twoPi;
    }
    for (int c = 1; c < audio.getNumChannels(); ++c)
        juce::FloatVectorOperations::copy(audio.getWritePointer(c), first, n);
}

} // namespace tavo
