#pragma once

#include "engine/graph/EarlyStartProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace tavo {

class RemotePluginInstance;

// What the engine graph holds for a hosted plug-in (an instrument or an effect): owns the plug-in instance and
// forwards to it, with three additions the audio thread needs:
//  - MIDI sent to the plug-in from the main thread waits in a lock-free FIFO of 3-byte events and is handed to
//    it at the start of its next block (the graph's priming blocks never reach it), at most
//    maxMidiEventsPerBlock a block: a burst queued while the audio thread was held up is spread over the next
//    few blocks, in order, rather than overflowing the plug-in format's event buffer;
//  - the graph's play head (the engine's tempo and transport) is passed on to the plug-in when it changes;
//  - NaN and infinite samples in the plug-in's output are replaced by 0 before they reach the chain.
// It also tells when a parameter of the plug-in was edited: changed on the message thread by its editor (or the
// plug-in itself), not by a state the engine restored (PluginState::restore) nor while it was being prepared, and
// for a plug-in in a host not by anything else Tavo asked of it.
// A plug-in that runs in a plug-in host process (RemotePluginInstance) is fed the same way; when nothing in the
// graph feeds the node, the graph starts its block early (startBlockEarly) so several hosts render at once. A
// block its host was too busy to take keeps its MIDI, which goes first, in order, with the next block.
// Thread: construction on the main thread; sendMidiEvent and discardQueuedMidi on the main or the MIDI input
// thread, one at a time (under the engine's MIDI routing lock: one producer at a time); processBlock and
// startBlockEarly on the audio thread; the instance is destroyed on the main thread (the last reference to the
// node goes there).
class HostedPluginProcessor final : public juce::AudioProcessor,
                                    public EarlyStartProcessor,
                                    private juce::AudioProcessorListener
{
public:
    static constexpr int midiQueueCapacity = 1024;
    // The events one block hands to the plug-in, the graph's own included. Plug-in formats carry a block's events
    // in a fixed buffer and drop what does not fit without a word (an LV2 host's 8 KiB sequence holds 340 MIDI
    // events), and a dropped note-off leaves a note sounding.
    static constexpr int maxMidiEventsPerBlock = 256;

    explicit HostedPluginProcessor(std::unique_ptr<juce::AudioPluginInstance> instance);
    ~HostedPluginProcessor() override;

    juce::AudioPluginInstance& plugin() const { return *instance; }

    // The plug-in when it runs in a plug-in host process, else nullptr.
    RemotePluginInstance* remotePlugin() const { return remote; }

    // A parameter was edited (see above). Message thread.
    std::function<void()> onParameterEdited;

    // Queues one MIDI message (two-byte messages give data2 = 0 and are sent as two bytes). False when the queue
    // is full; the message is then dropped.
    bool sendMidiEvent(std::uint8_t status, std::uint8_t data1, std::uint8_t data2);

    // Drops queued messages: only while the node is out of the graph (a pooled node going back into a strip).
    void discardQueuedMidi();

    int queuedMidiEvents() const { return fifo.getNumReady(); }
    // The queued messages, oldest first, left queued (tests, while nothing renders).
    std::vector<std::array<std::uint8_t, 3>> peekQueuedMidi() const;
    // How many more messages the queue takes now.
    int midiQueueRoom() const { return fifo.getFreeSpace(); }

    const juce::String getName() const override { return instance->getName(); }
    void prepareToPlay(double sampleRate, int blockSize) override;
    void releaseResources() override;
    void reset() override { instance->reset(); }
    void processBlock(juce::AudioBuffer<float>& audio, juce::MidiBuffer& midiMessages) override;
    bool canStartEarly() const noexcept override { return remote != nullptr; }
    void startBlockEarly(int numSamples, juce::AudioPlayHead* playHead) noexcept override;
    void setNonRealtime(bool nonRealtime) noexcept override { instance->setNonRealtime(nonRealtime); }
    double getTailLengthSeconds() const override { return instance->getTailLengthSeconds(); }
    bool acceptsMidi() const override { return takesMidi; }
    bool producesMidi() const override { return instance->producesMidi(); }
    bool isMidiEffect() const override { return instance->isMidiEffect(); }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override { return {}; }
    void changeProgramName(int, const juce::String&) override {}
    void getStateInformation(juce::MemoryBlock& data) override { instance->getStateInformation(data); }
    void setStateInformation(const void* data, int size) override { instance->setStateInformation(data, size); }

private:
    struct MidiEvent
    {
        std::uint8_t bytes[3];
        std::uint8_t size;
    };

    static BusesProperties busesFor(const juce::AudioProcessor& plugin);
    void parameterEdited();
    // A plug-in in this process: parameter changes on the message thread outside a restore are edits.
    void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override;
    void audioProcessorChanged(juce::AudioProcessor*, const juce::AudioProcessorListener::ChangeDetails&) override {}
    // Fills pluginMidi for a block: MIDI the host did not get with the last block (at the block's start, in its
    // order), the graph's own events, then the queued MIDI, up to the block's limit.
    void gatherMidi(const juce::MidiBuffer& graphMidi) noexcept;
    void processRemote(juce::AudioBuffer<float>& audio, juce::MidiBuffer& midiMessages) noexcept;

    std::unique_ptr<juce::AudioPluginInstance> instance;
    RemotePluginInstance* remote = nullptr; // the instance, when it runs in a plug-in host
    // Asked once: the routing asks on every strip change, and an LV2 instance looks its ports' types up each time.
    bool takesMidi = false;
    juce::AbstractFifo fifo { midiQueueCapacity };
    std::array<MidiEvent, midiQueueCapacity> events {};
    juce::MidiBuffer pluginMidi; // sized at construction; cleared, never shrunk, on the audio thread
    juce::MidiBuffer undelivered; // audio thread: where MIDI the host did not get is moved to the next block's start
    bool midiUndelivered = false; // audio thread: pluginMidi still holds MIDI the host did not get
    bool startedEarly = false;    // audio thread: this block was begun by startBlockEarly
    juce::AudioPlayHead* instancePlayHead = nullptr; // audio thread: the play head the plug-in was last given
    std::vector<float> parameterValues; // message thread: each parameter's value last reported there
};

} // namespace tavo
