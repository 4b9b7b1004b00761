#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace tavo {

// The answers of a processor that has no editor, programs, MIDI, tail or state of its own, so only the processing
// is left to write. Over juce::AudioProcessor it is the base of the engine's own processors (mixers, reverb, test
// sources); tests put it over juce::AudioPluginInstance to host a processor of theirs as a plug-in.
template <typename Base>
class ProcessorWithoutExtras : public Base
{
public:
    using Base::Base;

    void prepareToPlay(double, int) override {}
    void releaseResources() override {}
    double getTailLengthSeconds() const override { return 0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override { return {}; }
    void changeProgramName(int, const juce::String&) override {}
    void getStateInformation(juce::MemoryBlock&) override {}
    void setStateInformation(const void*, int) override {}
};

using InternalProcessor = ProcessorWithoutExtras<juce::AudioProcessor>;

} // namespace tavo
