#pragma once

#include "engine/graph/GainRamp.h"
#include "engine/graph/InternalProcessor.h"
#include "engine/graph/MeterPeaks.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>

namespace tavo {

// A stereo mixer: sums its inputs (the graph does the summing), measures the peak of each side before the
// volume, as a tap on the mixer's output sees it, and applies its output volume, in one pass. A new volume is
// reached through a short ramp (GainRamp), so a mute, a solo or a fader move never clicks. Its inputs are already
// clean of NaN and infinity (see cleanSamples). The tap raises the peaks of the channel it meters by the measured
// peak × the output volume, which is the level the mix law gave the strip.
// Thread: setOutputVolume, installTap and removeTap on the main thread; processBlock on the audio thread
// (atomics only, and the meter lock of the tapped channel).
class MixerNode final : public InternalProcessor
{
public:
    explicit MixerNode(juce::String name = "Mixer");

    void setOutputVolume(float volume) noexcept { outputVolume.store(volume, std::memory_order_relaxed); }
    float getOutputVolume() const noexcept { return outputVolume.load(std::memory_order_relaxed); }

    // Meters into the given peaks from the next block on. The peaks are kept alive for the node's whole life,
    // so the audio thread never writes into freed memory whatever the main thread does meanwhile.
    void installTap(std::shared_ptr<MeterPeaks> peaks);
    void removeTap() noexcept;
    bool hasTap() const noexcept { return tap.load(std::memory_order_relaxed) != nullptr; }

    const juce::String getName() const override { return name; }
    void prepareToPlay(double sampleRate, int blockSize) override;
    void processBlock(juce::AudioBuffer<float>& audio, juce::MidiBuffer&) override;

private:
    juce::String name;
    std::atomic<float> outputVolume { 1.0f };
    std::atomic<MeterPeaks*> tap { nullptr };
    std::vector<std::shared_ptr<MeterPeaks>> keptPeaks; // main thread; every peaks object ever tapped into

    GainRamp volumeRamp; // audio thread

    // Audio thread only: a peak the meter lock was too busy to take, handed over with the next block.
    float pendingL = 0.0f;
    float pendingR = 0.0f;
};

} // namespace tavo
