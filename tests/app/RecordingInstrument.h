/*
 * Stands in for an instrument plug-in so that tests can see which MIDI messages reach it. The host
 * renders it like any other JUCE plug-in; each block's messages are copied into a log and the
 * audio is cleared. The log is shared with whoever created the instance and locks itself, so it
 * can be read during rendering and after the plug-in is gone.
 */
#pragma once

#include "model/PluginComponent.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <mutex>
#include <vector>

namespace tavo::testing {

// A plug-in instrument of the tests' own that records every MIDI message it is given while rendering, and
// keeps a small state blob, so tests can check the bytes the song control sends. Silent.
class RecordingInstrument final : public juce::AudioPluginInstance
{
public:
    // What one instance received, in order; shared with the test, which may outlive the instance.
    struct Log
    {
        // Returns a copy of the first byte of each message, so 0x90 60 100 contributes 0x90.
        // Messages must not be empty, which holds for the events of a juce::MidiBuffer.
        std::vector<std::uint8_t> statuses() const
        {
            const std::lock_guard lock(mutex);
            std::vector<std::uint8_t> result;
            for (const auto& message : messages)
                result.push_back(message.front());
            return result;
        }
        void add(const std::uint8_t* data, int size)
        {
            const std::lock_guard lock(mutex);
            // The bytes are copied because the pointer leads into the host's MIDI buffer, which is
            // valid only during the block.
            messages.emplace_back(data, data + size);
        }

    private:
        // Mutable so that the const reader can lock it too.
        mutable std::mutex mutex;
        std::vector<std::vector<std::uint8_t>> messages;
    };

    static constexpr const char* identifier = "tavo-tests:recorder";

    // Describes the recorder as the app's own component type. The identifier is the same constant
    // that fillInPluginDescription reports, so the two descriptions name the same plug-in.
    static PluginComponent component()
    {
        PluginComponent c;
        c.componentType = PluginComponent::typeInstrument;
        c.componentSubType = 0x7465737;
        c.componentManufacturer = 0x54617674;
        c.name = "Recorder";
        c.manufacturerName = "Tavo Tests";
        c.identifier = identifier;
        return c;
    }

    // Declares one stereo output, enabled, and no input bus.
    explicit RecordingInstrument(std::shared_ptr<Log> sharedLog)
        : AudioPluginInstance(BusesProperties().withOutput("Output", juce::AudioChannelSet::stereo(), true)),
          log(std::move(sharedLog))
    {
    }

    const std::shared_ptr<Log>& messages() const { return log; }

    void fillInPluginDescription(juce::PluginDescription& description) const override
    {
        description.name = "Recorder";
        description.manufacturerName = "Tavo Tests";
        description.isInstrument = true;
        description.fileOrIdentifier = identifier;
    }
    const juce::String getName() const override { return "Recorder"; }
    void prepareToPlay(double, int) override {}
    void releaseResources() override {}
    void processBlock(juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi) override
    {
        // A MidiBuffer iterates in order of sample position, so the log keeps the playing order;
        // the positions themselves are dropped.
        for (const auto metadata : midi)
            log->add(metadata.data, metadata.numBytes);
        // The buffer may arrive with old samples in it, so silence has to be written.
        audio.clear();
    }
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override { return {}; }
    void changeProgramName(int, const juce::String&) override {}
    // The 8 covers the letters of the word without the terminating null. Since setStateInformation
    // ignores its input, the blob is the same whatever was restored.
    void getStateInformation(juce::MemoryBlock& data) override { data.replaceAll("recorder", 8); }
    void setStateInformation(const void*, int) override {}

private:
    std::shared_ptr<Log> log;
};

} // namespace tavo::testing
