#pragma once

#include <array>
#include <cstddef>
#include <vector>

namespace tavo {

// The strips' large hall: a stereo Schroeder–Moorer reverb of eight damped comb filters in parallel and four
// all-pass filters in series per side (the right side's delays 23 samples longer), fed with the sum of both
// input sides. Tuned as a large hall: room 0.92 (comb feedback 0.9576), damping 0.35 (0.14), full width.
//
// Vectorised: the eight combs of a side run side by side in the lanes of one vector, taking four samples of each
// delay line at a time and transposing them, so the only serial step (each comb's damping filter) runs for eight
// combs at once and the two sides' chains overlap; an all-pass never reaches around its line within a piece, so
// each runs over a whole piece in vectors. Where the processor has AVX2 the vectors are eight floats wide, else
// two halves of four; the arithmetic, and so every sample, is the same either way.
//
// Thread: prepare() and reset() off the audio thread (or on it, for reset(), with the block's cost); process()
// on the audio thread: no allocation, no lock.
class HallReverb
{
public:
    static constexpr int combsPerSide = 8;
    static constexpr int allPassesPerSide = 4;

    // Sizes the delay lines for the sample rate and the longest block process() will be given; clears them.
    void prepare(double sampleRate, int maximumBlockSize);
    // Silence in every delay line.
    void reset() noexcept;
    bool isPrepared() const noexcept { return maximumBlock > 0; }

    // Writes the hall's response to the stereo input (the hall alone, no dry signal); the outputs may be the
    // inputs. Any frame count; blocks longer than the prepared maximum are taken in pieces.
    void process(const float* inputLeft, const float* inputRight, float* wetLeft, float* wetRight,
                 int frames) noexcept;

    // The delay-line lengths at a sample rate.
    static int combLength(double sampleRate, int side, int comb) noexcept;
    static int allPassLength(double sampleRate, int side, int stage) noexcept;
    // The longest time, in frames, a sound can circulate before it reaches the output: the longest comb plus
    // every all-pass of the slower side.
    static int longestPath(double sampleRate) noexcept;

    struct DelayLine
    {
        float* samples = nullptr;
        int length = 0;
        int position = 0;
    };

    // One side's combs, and each comb's damping filter state.
    struct CombBank
    {
        std::array<DelayLine, combsPerSide> lines;
        std::array<float, combsPerSide> damped {};
    };

private:
    void processPiece(const float* inputLeft, const float* inputRight, float* wetLeft, float* wetRight,
                      int frames) noexcept;

    std::vector<float> storage; // every delay line, one allocation
    std::array<CombBank, 2> combs {};
    std::array<std::array<DelayLine, allPassesPerSide>, 2> allPasses {};
    std::vector<float> feed; // the summed, scaled input of one block
    int maximumBlock = 0;
};

} // namespace tavo
