#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace tavo {

class EngineGraph;

// One node of the engine graph: an audio processor that can be attached to the graph, detached and attached
// again (the plug-in pool keeps detached nodes). Shared: the channel that uses it, the graph while it is
// attached, and the graph's current render sequence each hold it, so a node the audio thread may still be
// rendering is never destroyed there: the last reference always goes on the main thread.
// Thread: main (creation, attachment); the processor itself runs on the audio thread while attached.
class EngineNode
{
public:
    explicit EngineNode(std::unique_ptr<juce::AudioProcessor> processor);
    ~EngineNode();

    EngineNode(const EngineNode&) = delete;
    EngineNode& operator=(const EngineNode&) = delete;

    template <typename Processor, typename... Args>
    static std::shared_ptr<EngineNode> make(Args&&... args)
    {
        return std::make_shared<EngineNode>(std::make_unique<Processor>(std::forward<Args>(args)...));
    }

    juce::AudioProcessor& processor() const { return *proc; }
    const std::shared_ptr<juce::AudioProcessor>& sharedProcessor() const { return proc; }

    // The processor as a given type, or nullptr.
    template <typename Processor>
    Processor* processorAs() const
    {
        return dynamic_cast<Processor*>(proc.get());
    }

    bool isAttached() const { return graph != nullptr; }

private:
    friend class EngineGraph;

    std::shared_ptr<juce::AudioProcessor> proc;
    EngineGraph* graph = nullptr;
    juce::AudioProcessorGraph::NodeID nodeId {};
};

} // namespace tavo
