#pragma once

#include "engine/graph/GainRamp.h"
#include "engine/graph/HallReverb.h"
#include "engine/graph/InternalProcessor.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace tavo {

// A strip's reverb: the large hall blended with the dry signal by a wet/dry percentage:
// out = dry × (1 − p/100) + hall × p/100. A change of the percentage glides there in a straight line over the
// mixers' ramp time (GainRamp), whatever the block length, so moving the knob never clicks. At 0 percent the
// signal passes unchanged and the hall is not computed; it restarts from silence when the mix rises again.
//
// The hall also rests while the strip is silent: once the input and the hall's own tail have stayed below
// −120 dB for as long as a sound can circulate in it, it is not computed until the input comes back, and it then
// goes on from where it rested (everything left in it lies below −120 dB, so nothing clicks).
//
// The input is taken as it comes: whatever feeds the reverb has already been cleaned of NaN and infinity where a
// plug-in or a player handed its samples back.
// Thread: setWetDryMix on the main thread; processBlock on the audio thread (atomics only).
class ReverbNode final : public InternalProcessor
{
public:
    // Below this level (−120 dB) input and tail count as silence.
    static constexpr float silenceLevel = 1.0e-6f;

    ReverbNode();

    void setWetDryMix(float percent) noexcept { wetDryPercent.store(percent, std::memory_order_relaxed); }
    float getWetDryMix() const noexcept { return wetDryPercent.load(std::memory_order_relaxed); }

    // Whether the last block was rendered without computing the hall (mix at 0, or strip silent).
    bool isHallResting() const noexcept { return resting.load(std::memory_order_relaxed); }

    const juce::String getName() const override { return "Reverb"; }
    void prepareToPlay(double sampleRate, int blockSize) override;
    void processBlock(juce::AudioBuffer<float>& audio, juce::MidiBuffer&) override;
    double getTailLengthSeconds() const override { return 4.0; }

private:
    void blend(float* samples, const float* wetSamples, int frames, int offset) const noexcept;

    std::atomic<float> wetDryPercent { 0.0f };
    std::atomic<bool> resting { true };
    HallReverb hall;
    juce::AudioBuffer<float> wet; // sized in prepareToPlay

    // Audio thread.
    GainRamp mix;             // the wet share, 0 to 1
    bool restartHall = true;     // the mix was at 0: the hall starts again from silence
    bool hallHoldsSound = false; // the hall has been computed since it was last cleared
    int silentFrames = 0;     // how long input and tail have been silent together
    int silenceHoldFrames = 0;
};

} // namespace tavo
