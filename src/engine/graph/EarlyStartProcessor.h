#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace tavo {

// A processor whose work for a block can begin before the graph reaches it, because the work runs elsewhere
// (a plug-in host process): the graph starts every such node that nothing in the graph feeds at the top of
// each block, then carries on with its own nodes while they render, and each node's processBlock collects its
// result. A node that was not started early renders in processBlock as any other.
// Thread: the rendering thread.
class EarlyStartProcessor
{
public:
    virtual ~EarlyStartProcessor() = default;

    // Whether this node's work runs elsewhere at all (decided when it is made).
    virtual bool canStartEarly() const noexcept = 0;

    // Starts the block of numSamples with silent input; its processBlock follows in the same block.
    virtual void startBlockEarly(int numSamples, juce::AudioPlayHead* playHead) noexcept = 0;
};

} // namespace tavo
