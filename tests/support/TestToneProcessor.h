#pragma once

#include "engine/graph/InternalProcessor.h"
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace tavo {

// A built-in signal source for tests, benchmarks and the device check: a constant (DC) level or a sine, on one
// or two output channels. No input.
// Thread: setters on any thread (atomics); processBlock on the audio thread.
class TestToneProcessor final : public InternalProcessor
{
public:
    enum class Shape
    {
        dc,
        sine,
    };

    explicit TestToneProcessor(float level = 0.5f, Shape shape = Shape::dc, int outputChannels = 2,
                               double frequency = 440.0);

    void setLevel(float newLevel) noexcept { level.store(newLevel, std::memory_order_relaxed); }
    float getLevel() const noexcept { return level.load(std::memory_order_relaxed); }

    const juce::String getName() const override { return "Test Tone"; }
    void prepareToPlay(double sampleRate, int) override;
    void processBlock(juce::AudioBuffer<float>& audio, juce::MidiBuffer&) override;
    bool acceptsMidi() const override { return true; }

private:
    std::atomic<float> level;
    const Shape shape;
    const double frequency;
    double phase = 0;
    double phaseStep = 0;
};

} // namespace tavo
