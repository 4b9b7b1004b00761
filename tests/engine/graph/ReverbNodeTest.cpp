#include "engine/graph/GainRamp.h"
#include "engine/graph/ReverbNode.h"

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace tavo::testing {
namespace {

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 64;

// The hall as the reverb first made it: juce::Reverb with the large-hall settings, wet only.
void makeReferenceHall(juce::Reverb& reverb)
{
    juce::Reverb::Parameters hall;
    hall.roomSize = 0.92f;
    hall.damping = 0.35f;
    hall.wetLevel = 1.0f / 3.0f; // juce::Reverb scales wet by 3: the hall leaves at unity
    hall.dryLevel = 0.0f;
    hall.width = 1.0f;
    hall.freezeMode = 0.0f;
    reverb.setParameters(hall);
    reverb.setSampleRate(sampleRate); // also ends the parameter glide
    reverb.reset();
}

// A stereo test signal: decaying tones and noise bursts, then `silentBlocks` of silence, then a tone again.
struct Signal
{
    std::vector<float> left, right;

    static Signal make(int soundBlocks, int silentBlocks, int laterBlocks)
    {
        Signal signal;
        juce::Random random(12);
        const int total = (soundBlocks + silentBlocks + laterBlocks) * blockSize;
        for (int i = 0; i < total; ++i)
        {
            const int block = i / blockSize;
            float l = 0.0f, r = 0.0f;
            if (block < soundBlocks)
            {
                const float envelope = std::exp(-3.0f * static_cast<float>(i) / static_cast<float>(soundBlocks * blockSize));
                l = envelope * (0.5f * std::sin(0.031f * static_cast<float>(i)) + 0.2f * (random.nextFloat() - 0.5f));
                r = envelope * (0.4f * std::sin(0.047f * static_cast<float>(i)) + 0.2f * (random.nextFloat() - 0.5f));
            }
            else if (block >= soundBlocks + silentBlocks)
            {
                l = r = 0.3f * std::sin(0.02f * static_cast<float>(i));
            }
            signal.left.push_back(l);
            signal.right.push_back(r);
        }
        return signal;
    }

    int blocks() const { return static_cast<int>(left.size()) / blockSize; }
};

// Renders the signal through a reverb node at a fixed mix; every block's output in order.
struct Rendered
{
    std::vector<float> left, right;
    std::vector<bool> resting; // per block
};

Rendered renderNode(const Signal& signal, float wetPercent)
{
    ReverbNode node;
    node.prepareToPlay(sampleRate, blockSize);
    node.setWetDryMix(wetPercent);
    Rendered out;
    juce::AudioBuffer<float> block(2, blockSize);
    juce::MidiBuffer midi;
    for (int b = 0; b < signal.blocks(); ++b)
    {
        block.copyFrom(0, 0, signal.left.data() + b * blockSize, blockSize);
        block.copyFrom(1, 0, signal.right.data() + b * blockSize, blockSize);
        node.processBlock(block, midi);
        out.left.insert(out.left.end(), block.getReadPointer(0), block.getReadPointer(0) + blockSize);
        out.right.insert(out.right.end(), block.getReadPointer(1), block.getReadPointer(1) + blockSize);
        out.resting.push_back(node.isHallResting());
    }
    return out;
}

// The reference: dry × (1 − p) + reference hall × p, the hall fed without a break.
Rendered renderReference(const Signal& signal, float wetPercent)
{
    juce::Reverb hall;
    makeReferenceHall(hall);
    Rendered out { signal.left, signal.right, {} };
    std::vector<float> wetLeft = signal.left, wetRight = signal.right;
    for (int b = 0; b < signal.blocks(); ++b)
        hall.processStereo(wetLeft.data() + b * blockSize, wetRight.data() + b * blockSize, blockSize);
    const float mix = wetPercent / 100.0f;
    for (std::size_t i = 0; i < out.left.size(); ++i)
    {
        out.left[i] = out.left[i] * (1.0f - mix) + wetLeft[i] * mix;
        out.right[i] = out.right[i] * (1.0f - mix) + wetRight[i] * mix;
    }
    return out;
}

// The largest difference from the first block after `fromBlock` on (the first block glides from a mix of 0).
float largestDifference(const Rendered& a, const Rendered& b, int fromBlock = 1)
{
    float largest = 0.0f;
    for (std::size_t i = static_cast<std::size_t>(fromBlock * blockSize); i < a.left.size(); ++i)
        largest = std::max({ largest, std::abs(a.left[i] - b.left[i]), std::abs(a.right[i] - b.right[i]) });
    return largest;
}

TEST(ReverbNode, SoundsLikeTheReferenceHallAtEveryMix)
{
    const auto signal = Signal::make(400, 200, 100); // several seconds: tones, their tail, a tone again
    for (const float percent : { 100.0f, 30.0f, 75.0f })
    {
        const auto node = renderNode(signal, percent);
        const auto reference = renderReference(signal, percent);
        EXPECT_LT(largestDifference(node, reference), 5.0e-6f) << percent << " %"; // below -100 dB
    }
}

TEST(ReverbNode, RestsWhileInputAndTailAreSilentAndResumesAsIfItHadNot)
{
    // Long enough a silence (about 11 s) for the tail to fall below -120 dB and the hall to rest.
    const auto signal = Signal::make(40, 8000, 100);
    const auto node = renderNode(signal, 50.0f);
    const auto reference = renderReference(signal, 50.0f);

    const auto restingBlocks = std::count(node.resting.begin(), node.resting.end(), true);
    EXPECT_GT(restingBlocks, 500) << "the hall never rested";
    EXPECT_FALSE(node.resting.back()) << "the hall did not wake up when the input came back";
    EXPECT_FALSE(node.resting[40]) << "the hall rested while its tail still rang";
    // Resting changes nothing that can be heard: the output stays within -100 dB of the uninterrupted hall,
    // on the way into the rest, during it and after the input comes back.
    EXPECT_LT(largestDifference(node, reference), 1.0e-5f);
}

// The glide takes the same time at any block length (a block of 16 frames at 48 kHz is a third of a millisecond):
// the mixers' ramp time, GainRamp::rampSeconds.
TEST(ReverbNode, AMixChangeGlidesOverTheRampTimeAtAnyBlockLengthAndZeroIsExactUnity)
{
    const int ramp = GainRamp::framesAt(sampleRate);
    for (const int length : { 16, 64, 512 })
    {
        SCOPED_TRACE("blocks of " + std::to_string(length));
        ReverbNode node;
        node.prepareToPlay(sampleRate, length);
        juce::AudioBuffer<float> block(2, length);
        juce::MidiBuffer midi;
        std::vector<float> out;
        const auto renderDc = [&] {
            for (int c = 0; c < 2; ++c)
                juce::FloatVectorOperations::fill(block.getWritePointer(c), 0.5f, length);
            node.processBlock(block, midi);
            out.insert(out.end(), block.getReadPointer(0), block.getReadPointer(0) + length);
        };

        renderDc();
        for (const float sample : out)
            ASSERT_EQ(sample, 0.5f);
        EXPECT_TRUE(node.isHallResting());

        // From 0 to 60 %: the hall starts from silence (its shortest comb is far longer than the ramp), so the
        // dry signal fades in a straight line from unity to 40 %, and stays there.
        out.clear();
        node.setWetDryMix(60.0f);
        while (static_cast<int>(out.size()) < ramp + 64)
            renderDc();
        for (int i = 0; i < ramp + 64; ++i)
            ASSERT_NEAR(out[static_cast<std::size_t>(i)],
                        0.5f * (1.0f - 0.6f * static_cast<float>(std::min(i + 1, ramp)) / static_cast<float>(ramp)),
                        1e-6f)
                << i;
    }
}

} // namespace
} // namespace tavo::testing
