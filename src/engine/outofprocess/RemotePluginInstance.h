#pragma once

#include "engine/outofprocess/HostNotices.h"
#include "engine/outofprocess/PluginHostProcess.h"
#include "engine/outofprocess/RenderClient.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavo {

// A plug-in running in a plug-in host process, as a plug-in instance Tavo's graph can hold like any other
// (wrapped in a HostedPluginProcessor): each block crosses the render block (RenderClient), either in one go
// from processBlock or in two halves, begun at the top of the block (startBlock) and ended when the graph
// reaches the node (finishBlock), so the hosts of several strips render at once. In real time an instrument
// renders one block ahead (its host has a whole period for each block, at one block of latency), an effect in
// step with its input; every wait ends at the deadline of the block the graph renders (BlockBudget). Offline
// (rendering ahead of real time) every block is waited for, in step. State, reset, preparation and parameters
// go over the control socket; the editor opens as a window of the host program.
//
// The host reports parameter and latency changes and the plug-in's state whenever it changed; they reach the
// message thread coalesced (HostNotices), and a host that floods Tavo with notices is killed as misbehaving.
// When the host is lost (it died, was killed, stopped answering), every later block is silent at once, the
// latest state the host gave (reported, saved or restored) stays available (getStateInformation gives it), and
// the lost handler runs once on the message thread.
// Thread: message thread for everything but the rendering calls (processBlock, startBlock, finishBlock: one
// rendering thread at a time) and the counters. The blocking calls (prepareToPlay, state, reset) wait at most
// their deadline for the host.
class RemotePluginInstance final : public juce::AudioPluginInstance
{
public:
    static constexpr int controlTimeoutMs = 10000;
    static constexpr int instantiateTimeoutMs = 30000;
    static constexpr std::int64_t offlineReplyNanos = 4'000'000'000; // rendering ahead of real time

    // How blocks cross in real time. The defaults are Tavo's; the others are there to measure them against
    // (the out-of-process benchmark). Set while nothing renders.
    struct RealTimeRendering
    {
        bool instrumentsOneBlockAhead = true; // else in step, like effects
        bool blockDeadline = true;            // else each node waits half a block from its own start
        bool hostsBelowRenderer = false;      // the hosts' rendering threads a notch under Tavo's priority
    };
    static void setRealTimeRendering(const RealTimeRendering& rendering);
    static RealTimeRendering realTimeRendering();

    using Callback = std::function<void(std::unique_ptr<RemotePluginInstance> instance, const juce::String& error)>;

    // Asks the host to load the plug-in; the callback runs later on the message thread, with the instance or
    // an error. hostUnavailable tells a host that never got going from a plug-in that failed to load.
    static void instantiate(std::shared_ptr<PluginHostProcess> host, const juce::PluginDescription& description,
                            double sampleRate, int blockSize, Callback callback);

    ~RemotePluginInstance() override; // the host is asked to exit

    // --- Rendering in two halves (rendering thread) ---
    void startBlock(const float* const* inputs, int inputChannels, int numFrames, const juce::MidiBuffer& midi,
                    juce::AudioPlayHead* playHead) noexcept;
    void finishBlock(juce::AudioBuffer<float>& audio) noexcept;
    bool blockStarted() const noexcept;
    // Whether the block last finished reached the host with its MIDI (else its MIDI is for the next block).
    bool blockDelivered() const noexcept;

    // --- The host and its health ---
    PluginHostProcess& hostProcess() const;
    bool isHostLost() const;
    std::string hostLostReason() const;
    std::uint64_t missedBlocks() const;
    std::uint64_t renderedBlocks() const;
    // MIDI events the host has been sent with its blocks.
    std::uint64_t deliveredMidiEvents() const;
    // Runs once on the message thread when the host is lost (at once when it already is).
    void setHostLostHandler(std::function<void(const std::string& reason)> handler);
    // The plug-in's latest state Tavo holds: reported by the host, saved from or restored into the plug-in.
    std::optional<juce::MemoryBlock> lastKnownState() const;
    // Runs on the message thread when the host reports parameters changed by the plug-in's editor (or the plug-in
    // itself), not by a state or value Tavo set.
    void setParameterEditHandler(std::function<void()> handler) { editHandler = std::move(handler); }

    // --- The editor, a window of the host program ---
    // Opens it where it covers the least of the other editors' frames (screen coordinates).
    void openEditor(const std::string& title, const std::vector<juce::Rectangle<int>>& otherEditors = {});
    void closeEditor();
    bool isEditorOpen() const;
    bool isEditorGeneric() const;
    // The editor window's frame on the screen as the host last reported it; none before it did.
    std::optional<juce::Rectangle<int>> editorFrame() const;
    // Whether the host has answered the last open request (tests).
    bool editorAnswered() const;
    // Runs on the message thread for each key pressed in the editor that it had no use for, as the host passes
    // them on (once per press), while the editor is open. The host's keys are checked first: a key code, keyboard
    // modifiers and a character as JUCE makes them.
    void setEditorKeyHandler(std::function<void(const juce::KeyPress&)> handler) { keyHandler = std::move(handler); }
    // Runs on the message thread when the editor came to the front (it took the keyboard, or the player clicked it),
    // while it is open.
    void setEditorActivationHandler(std::function<void()> handler) { activationHandler = std::move(handler); }
    // A key as a host passed it on: a character or one of JUCE's codes for the keys without one, keyboard modifiers
    // alone and the character typed (or none); none when it is anything else.
    static std::optional<juce::KeyPress> keyFromHost(const HostNotices::Key& key);

    // --- juce::AudioPluginInstance ---
    void fillInPluginDescription(juce::PluginDescription& description) const override;
    const juce::String getName() const override { return name; }
    void prepareToPlay(double sampleRate, int blockSize) override;
    void releaseResources() override {}
    void processBlock(juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi) override;
    void setNonRealtime(bool nonRealtime) noexcept override;
    double getTailLengthSeconds() const override { return tail; }
    bool acceptsMidi() const override { return midiIn; }
    bool producesMidi() const override { return midiOut; }
    bool isMidiEffect() const override { return midiEffect; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override { return {}; }
    void changeProgramName(int, const juce::String&) override {}
    void getStateInformation(juce::MemoryBlock& data) override;
    void setStateInformation(const void* data, int size) override;
    void reset() override;

private:
    struct Shared;
    struct Info;

    RemotePluginInstance(std::shared_ptr<Shared> shared, const Info& info, const juce::PluginDescription& description);
    void applyNotices();
    void hostLost(const std::string& reason);
    RenderClient::Timing timing() const noexcept;
    RenderClient::Pace pace() const noexcept;
    std::int64_t deadline(int numFrames) const noexcept;
    static BusesProperties busesFor(int inputs, int outputs);
    static std::optional<Info> readInfo(const ControlMessage& reply, juce::String& error);

    std::shared_ptr<Shared> shared;
    juce::PluginDescription description;
    juce::String name;
    bool midiIn = false;
    bool midiOut = false;
    bool midiEffect = false;
    double tail = 0.0;
    double preparedRate = 0.0;
    int preparedBlock = 0;
    bool prepared = false;
    std::atomic<bool> nonRealtime { false };
    std::atomic<double> rate { 48000.0 };
    std::int64_t blockStartedAt = 0; // rendering thread
    std::function<void(const std::string&)> lostHandler;
    bool lostHandled = false;
    std::function<void()> editHandler;
    std::function<void(const juce::KeyPress&)> keyHandler;
    std::function<void()> activationHandler;
};

} // namespace tavo
