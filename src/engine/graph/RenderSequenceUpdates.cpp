#include "engine/graph/RenderSequenceUpdates.h"

static_assert(JUCE_MAJOR_VERSION == 7 && JUCE_MINOR_VERSION == 0 && JUCE_BUILDNUMBER == 5,
              "RenderSequenceUpdates relies on the layout of JUCE 7.0.5's AudioProcessorGraph");

namespace tavo {

namespace {

// The graph's private implementation, named through an explicit instantiation (where access checking does not
// apply). In JUCE 7.0.5 it is `class AudioProcessorGraph::Pimpl : public AsyncUpdater`, its only base, so the
// object begins with its AsyncUpdater.
template <auto implementation>
struct GraphImplementation
{
    friend void* implementationOf(juce::AudioProcessorGraph& graph) { return (graph.*implementation).get(); }
};
template struct GraphImplementation<&juce::AudioProcessorGraph::pimpl>;
void* implementationOf(juce::AudioProcessorGraph& graph);

} // namespace

RenderSequenceUpdates::RenderSequenceUpdates(juce::AudioProcessorGraph& graph)
    : updater(*static_cast<juce::AsyncUpdater*>(implementationOf(graph)))
{
}

bool RenderSequenceUpdates::pending() const
{
    return updater.isUpdatePending();
}

void RenderSequenceUpdates::buildNow()
{
    updater.handleUpdateNowIfNeeded();
}

void RenderSequenceUpdates::drop()
{
    updater.cancelPendingUpdate();
}

} // namespace tavo
