#include "engine/graph/MixerNode.h"

#include "engine/graph/SampleCleaning.h"

#include <algorithm>

namespace tavo {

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
    if (std::find(keptPeaks.begin(), keptPeaks.end(), peaks) == keptPeaks.end())
        keptPeaks.push_back(peaks);
    tap.store(peaks.get(), std::memory_order_release);
}

void MixerNode::removeTap() noexcept
{
    tap.store(nullptr, std::memory_order_release);
}

void MixerNode::processBlock(juce::AudioBuffer<float>& audio, juce::MidiBuffer&)
{
    const int n = audio.getNumSamples();
    const int channels = std::min(audio.getNumChannels(), 2);
    float peak[2] = { 0.0f, 0.0f };
    for (int c = 0; c < channels; ++c)
    {
        float* samples = audio.getWritePointer(c);
        cleanSamples(samples, n);
        const auto range = juce::FloatVectorOperations::findMinAndMax(samples, n);
        peak[c] = std::max(std::abs(range.getStart()), std::abs(range.getEnd()));
    }
    if (channels == 1)
        peak[1] = peak[0];

    const float volume = outputVolume.load(std::memory_order_relaxed);

    if (auto* peaks = tap.load(std::memory_order_acquire))
    {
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
        pendingL = pendingR = 0.0f;
    }

    if (volume != 1.0f)
        for (int c = 0; c < channels; ++c)
            juce::FloatVectorOperations::multiply(audio.getWritePointer(c), volume, n);
}

} // namespace tavo
