#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace tavo {

// Control over when a juce::AudioProcessorGraph builds its render sequence.
//
// JUCE 7.0.5 rebuilds the render sequence after every node or connection change, unless the change is made with
// UpdateKind::async, which leaves a rebuild waiting for the message loop. It has no public way to build the
// waiting sequence at a moment of our choosing, nor to drop it: so a batch of asynchronous changes would still
// be rebuilt later, at a moment nobody prepared the audio thread for (JUCE's first block on a new sequence
// allocates, and the build itself writes to the graph's input and output processors, which the audio thread's
// sequence is processing meanwhile). This layer reaches the graph's own pending update (the graph's
// implementation is its AsyncUpdater) to take it out of the message loop's hands after each change, and to build
// it now, once, or to drop it until a later build takes the changes along.
//
// Tied to JUCE 7.0.5's layout of AudioProcessorGraph, which the build requires exactly.
// Thread: main (the graph's message thread).
class RenderSequenceUpdates
{
public:
    explicit RenderSequenceUpdates(juce::AudioProcessorGraph& graph);

    // Takes the build a change made with UpdateKind::async left waiting for the message loop into our keeping:
    // the loop never runs it, buildNow does. Call after every such change.
    void keep();
    // Whether changes wait for a render sequence (kept, or still left to the message loop).
    bool pending() const;
    // Whether the graph still leaves a build to its message loop (never after keep()).
    bool waitingForTheMessageLoop() const;
    // Builds the render sequence now when changes wait for it (JUCE prepares new nodes and hands the sequence
    // to the audio thread's next block). Nothing otherwise.
    void buildNow();
    // Leaves the waiting changes for the next build.
    void drop();

private:
    juce::AsyncUpdater& updater;
    bool kept = false;
};

} // namespace tavo
