// The strip reverb's cost for one 64-frame block at 48 kHz: the reverb node (vectorised hall, wet/dry blend) at
// 30 % against juce::Reverb with the same hall settings and the same blend, on a ringing signal; and the node on
// a silent strip, where the hall rests. Rounds alternate; the medians and their ratio are printed.
//
//   ./build/bench/ReverbBench

#include "BenchPlugins.h"

#include "engine/graph/ReverbNode.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

using namespace tavo;
using namespace tavo::bench;

// One block is 64 / 48000 s, about 1.33 ms of sound, so a round of 2000 blocks covers about 2.7 s.
constexpr int blockSize = 64;
constexpr double sampleRate = 48000.0;
constexpr int blocksPerRound = 2000;

// The phase counts samples from the start of the round, so the sine runs on without a jump between
// blocks. At 48 kHz the left channel is about 76 Hz and the right twice that.
void fillSignal(juce::AudioBuffer<float>& block, int blockIndex, bool silent)
{
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < blockSize; ++i)
            block.setSample(c, i,
                            silent ? 0.0f
                                   : 0.3f * std::sin(0.01f * static_cast<float>(blockIndex * blockSize + i) * (c + 1)));
}

// The node overwrites its block, so each one is filled afresh, outside the timed part. The sum is
// in milliseconds: 20 ms over 2000 blocks gives 10 microseconds per block.
double nodeRound(ReverbNode& node, bool silent)
{
    juce::AudioBuffer<float> block(2, blockSize);
    juce::MidiBuffer midi;
    double total = 0;
    for (int b = 0; b < blocksPerRound; ++b)
    {
        fillSignal(block, b, silent);
        const auto start = Clock::now();
        node.processBlock(block, midi);
        total += millisecondsSince(start);
    }
    return total * 1000.0 / blocksPerRound;
}

// processStereo works in place, so the dry signal is kept by copying it to a second buffer first.
// The copy and the blend, 0.7 dry plus 0.3 wet at a mix of 0.3, are timed with the reverb because
// the node's own time includes its blend.
double referenceRound(juce::Reverb& reverb, float mix)
{
    juce::AudioBuffer<float> block(2, blockSize), wet(2, blockSize);
    double total = 0;
    for (int b = 0; b < blocksPerRound; ++b)
    {
        fillSignal(block, b, false);
        const auto start = Clock::now();
        for (int c = 0; c < 2; ++c)
            wet.copyFrom(c, 0, block, c, 0, blockSize);
        reverb.processStereo(wet.getWritePointer(0), wet.getWritePointer(1), blockSize);
        for (int c = 0; c < 2; ++c)
        {
            block.applyGain(c, 0, blockSize, 1.0f - mix);
            block.addFrom(c, 0, wet, c, 0, blockSize, mix);
        }
        total += millisecondsSince(start);
    }
    return total * 1000.0 / blocksPerRound;
}

} // namespace

int main()
{
    ReverbNode node;
    node.prepareToPlay(sampleRate, blockSize);
    node.setWetDryMix(30.0f);

    juce::Reverb reference;
    juce::Reverb::Parameters hall;
    hall.roomSize = 0.92f;
    hall.damping = 0.35f;
    // juce::Reverb multiplies the wet level by 3 internally, so a third gives a wet signal at
    // unity. The dry level is zero because referenceRound does the blending.
    hall.wetLevel = 1.0f / 3.0f;
    hall.dryLevel = 0.0f;
    hall.width = 1.0f;
    reference.setParameters(hall);
    reference.setSampleRate(sampleRate);

    // A node of its own, which never receives the signal, so no tail from the other rounds keeps
    // its hall ringing.
    ReverbNode silentNode;
    silentNode.prepareToPlay(sampleRate, blockSize);
    silentNode.setWetDryMix(30.0f);

    std::vector<double> ours, theirs, resting, ratios;
    for (int round = 0; round < 20; ++round)
    {
        ours.push_back(nodeRound(node, false));
        theirs.push_back(referenceRound(reference, 0.3f));
        resting.push_back(nodeRound(silentNode, true));
        // The ratio is taken within each round, where both sides ran one after the other under
        // similar load; the printed figure is the median of these, not the ratio of the two
        // medians.
        ratios.push_back(ours.back() / theirs.back());
    }
    std::printf("Strip reverb at 30 %%, one %d-frame block at %.0f kHz:\n", blockSize, sampleRate / 1000.0);
    std::printf("  reverb node (vectorised hall)   %6.2f us\n", median(ours));
    std::printf("  juce::Reverb, same hall, blend  %6.2f us\n", median(theirs));
    std::printf("  ratio                           %6.2f\n", median(ratios));
    std::printf("  reverb node on a silent strip   %6.2f us (the hall rests)\n", median(resting));
    return 0;
}
