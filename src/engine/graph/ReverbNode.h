#pragma once

#include "engine/graph/InternalProcessor.h"
#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace tavo {

// A strip's reverb: a stereo large hall (juce::Reverb with fixed settings) blended with the dry signal by a
// wet/dry percentage: out = dry × (1 − p/100) + hall × p/100. At 0 percent the signal passes unchanged and the
// hall is not computed; it restarts from silence when the mix rises again. The input is cleaned of NaN and
// infinite samples first, so a faulty effect before it cannot fill its feedback lines with NaN.
// Thread: setWetDryMix on the main thread; processBlock on the audio thread (atomics only).
class ReverbNode final : public InternalProcessor
{
public:
    ReverbNode();

    static juce::Reverb::Parameters largeHall();

    void setWetDryMix(float percent) noexcept { wetDryPercent.store(percent, std::memory_order_relaxed); }
    float getWetDryMix() const noexcept { return wetDryPercent.load(std::memory_order_relaxed); }

    const juce::String getName() const override { return "Reverb"; }
    void prepareToPlay(double sampleRate, int blockSize) override;
    void processBlock(juce::AudioBuffer<float>& audio, juce::MidiBuffer&) override;
    double getTailLengthSeconds() const override { return 4.0; }

private:
    std::atomic<float> wetDryPercent { 0.0f };
    juce::Reverb reverb;
    juce::AudioBuffer<float> wet; // sized in prepareToPlay
    bool hallIdle = true;         // audio thread
};

} // namespace tavo
