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

void RenderSequenceUpdates::keep()
{
    if (! updater.isUpdatePending())
        return;
    updater.cancelPendingUpdate(); // the message JUCE posted finds nothing to deliver
    kept = true;
}

bool RenderSequenceUpdates::pending() const
{
    return kept || updater.isUpdatePending();
}

bool RenderSequenceUpdates::waitingForTheMessageLoop() const
{
    return updater.isUpdatePending();
}

void RenderSequenceUpdates::buildNow()
{
    if (! pending())
        return;
    drop();
    updater.handleAsyncUpdate(); // the build itself, which the message loop would have run
}

void RenderSequenceUpdates::drop()
{
    updater.cancelPendingUpdate();
    kept = false;
}

} // namespace tavo
