#pragma once

#include "engine/graph/InternalProcessor.h"
#include "engine/AudioEngine.h"
#include "engine/graph/EngineGraph.h"
#include "engine/graph/GainRamp.h"
#include "engine/graph/MixerNode.h"
#include "engine/graph/ReverbNode.h"
#include "engine/hosting/HostedPluginProcessor.h"
#include "support/TestToneProcessor.h"
#include "model/VirtualScheduler.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <limits>
#include <memory>

namespace tavo::testing {

// A stereo effect that makes its order in a chain visible: out = in × multiply + add. With poison set it
// writes NaN, infinities and absurd finite samples at the start of every block, as a faulty plug-in might.
class OffsetProcessor final : public InternalProcessor
{
public:
    OffsetProcessor(float multiply, float add, bool poison = false)
        : InternalProcessor(BusesProperties()
                                   .withInput("Input", juce::AudioChannelSet::stereo(), true)
                                   .withOutput("Output", juce::AudioChannelSet::stereo(), true)),
          multiply(multiply), add(add), poison(poison)
    {
    }

    const juce::String getName() const override { return "Offset"; }
    void processBlock(juce::AudioBuffer<float>& audio, juce::MidiBuffer&) override
    {
        for (int c = 0; c < audio.getNumChannels(); ++c)
        {
            auto* samples = audio.getWritePointer(c);
            for (int i = 0; i < audio.getNumSamples(); ++i)
                samples[i] = samples[i] * multiply + add;
            if (poison && audio.getNumSamples() > 5)
            {
                samples[0] = std::numeric_limits<float>::quiet_NaN();
                samples[1] = std::numeric_limits<float>::infinity();
                samples[2] = -std::numeric_limits<float>::infinity();
                samples[3] = 3e38f; // finite, yet the first sum or feedback line overflows with it
                samples[4] = -std::numeric_limits<float>::max();
                samples[5] = 1e6f;
            }
        }
    }

private:
    const float multiply;
    const float add;
    const bool poison;
};

// OffsetProcessor as a plug-in instance, hosted the way the engine hosts a loaded plug-in, for what the engine
// does only where a plug-in hands its samples back.
class OffsetPlugin final : public ProcessorWithoutExtras<juce::AudioPluginInstance>
{
public:
    OffsetPlugin(float multiply, float add, bool poison)
        : ProcessorWithoutExtras(BusesProperties()
                                     .withInput("Input", juce::AudioChannelSet::stereo(), true)
                                     .withOutput("Output", juce::AudioChannelSet::stereo(), true)),
          offset(multiply, add, poison)
    {
    }

    static std::shared_ptr<EngineNode> hosted(float multiply, float add, bool poison = false)
    {
        return EngineNode::make<HostedPluginProcessor>(std::make_unique<OffsetPlugin>(multiply, add, poison));
    }

    void fillInPluginDescription(juce::PluginDescription& description) const override { description.name = "Offset"; }
    const juce::String getName() const override { return "Offset"; }
    void processBlock(juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi) override { offset.processBlock(audio, midi); }

private:
    OffsetProcessor offset;
};

inline EngineGraph::Options offlineOptions(int blockSize = 64)
{
    EngineGraph::Options options;
    options.rendering = EngineGraph::Options::Rendering::offline;
    options.sampleRate = 48000.0;
    options.blockSize = blockSize;
    return options;
}

inline PluginComponent effectComponent(const std::string& name)
{
    PluginComponent component;
    component.componentType = PluginComponent::typeEffect;
    component.componentSubType = 1;
    component.componentManufacturer = 2;
    component.name = name;
    component.manufacturerName = "Tavo Tests";
    return component;
}

// An engine rendering offline, started as the app starts it (the scheduled first start), with helpers to give
// strips a test source and to render blocks.
class EngineFixture : public ::testing::Test
{
protected:
    static constexpr int blockSize = 64;

    void SetUp() override
    {
        engine = AudioEngine::create(scheduler, offlineOptions(blockSize));
        scheduler.runDue(); // the first start, reason "initialization"
        ASSERT_TRUE(engine->engine().isRunning());
    }

    // Makes a DC (or sine) source the strip's instrument and wires its chain, as an instrument load does.
    std::shared_ptr<EngineNode> installSource(AudioChannel& channel, float level, int outputChannels = 2,
                                              const std::string& path = "test:source")
    {
        auto node = EngineNode::make<TestToneProcessor>(level, TestToneProcessor::Shape::dc, outputChannels);
        engine->engine().attach(node);
        channel.instrumentNode = node;
        channel.pluginPath = path;
        channel.status = AudioChannel::statusRunning;
        engine->rebuildChannelEffectChain(channel);
        engine->applyMixLevels();
        return node;
    }

    // A channel at unity: fader 0.75 (0 dB), gain 0.5 (0 dB).
    std::shared_ptr<AudioChannel> unityChannel(const std::string& name = "Strip")
    {
        auto channel = engine->addChannel(name);
        channel->volume = 0.75f;
        return channel;
    }

    // An effect in a new slot; a poisoning one is a hosted plug-in, as only a plug-in can hand back such samples.
    std::shared_ptr<EngineNode> addEffect(AudioChannel& channel, float multiply, float add, bool poison = false)
    {
        auto node = poison ? OffsetPlugin::hosted(multiply, add, true) : EngineNode::make<OffsetProcessor>(multiply, add);
        engine->replaceEffectSlot(channel, Uuid {}, effectComponent("Offset"), node);
        return node;
    }

    // Blocks within which a change of level is heard whole: a level glides to a new value over the mixers' ramp.
    static inline const int settleBlocks = GainRamp::framesAt(48000.0) / blockSize + 2;

    // Renders the given number of blocks; returns the last.
    juce::AudioBuffer<float> render(int blocks = settleBlocks)
    {
        juce::AudioBuffer<float> buffer(2, blockSize);
        for (int i = 0; i < blocks; ++i)
            engine->engine().renderOffline(buffer);
        return buffer;
    }

    // The last sample of each side of a rendered block, once a change of level has been heard whole (DC sources
    // settle at once).
    std::pair<float, float> renderedLevel(int blocks = settleBlocks)
    {
        const auto buffer = render(blocks);
        return { buffer.getSample(0, blockSize - 1), buffer.getSample(1, blockSize - 1) };
    }

    void setMasterUnity() { engine->masterChannel()->volume = 0.75f; }

    VirtualScheduler scheduler;
    std::shared_ptr<AudioEngine> engine;
};

} // namespace tavo::testing
