#pragma once

#include <array>
#include <cstddef>
#include <vector>

namespace tavo {

// The strips' large hall: a stereo Schroeder–Moorer reverb of eight damped comb filters in parallel and four
// all-pass filters in series per side (the right side's delays 23 samples longer), fed with the sum of both
// input sides. Tuned as a large hall: room 0.92 (comb feedback 0.9576), damping 0.35 (0.14), full width.
//
// Vectorised: the combs run four side by side in the lanes of one vector, taking four samples of each delay line
// at a time and transposing them, so the only serial step (each comb's damping filter) runs for four combs at
// once, and the four groups' chains overlap; an all-pass never reaches around its line within a piece, so each
// runs over a whole piece in vectors.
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

    // Writes the hall's response to the stereo input (the hall alone, no dry signal). Any frame count; blocks
    // longer than the prepared maximum are taken in pieces.
    void process(const float* inputLeft, const float* inputRight, float* wetLeft, float* wetRight,
                 int frames) noexcept;

    // The delay-line lengths at a sample rate (tests, and the silence rule of the reverb node).
    static int combLength(double sampleRate, int side, int comb) noexcept;
    static int allPassLength(double sampleRate, int side, int stage) noexcept;
    // The longest time, in frames, a sound can circulate before it reaches the output: the longest comb plus
    // every all-pass of the slower side.
    static int longestPath(double sampleRate) noexcept;

private:
    static constexpr int lanes = 4; // combs side by side: one vector register
    static constexpr int groups = 2 * combsPerSide / lanes; // left 0–3, left 4–7, right 0–3, right 4–7

    struct DelayLine
    {
        float* samples = nullptr;
        int length = 0;
        int position = 0;
    };

    struct CombGroup
    {
        std::array<DelayLine, lanes> lines;
        std::array<float, lanes> damped {}; // each comb's damping filter state
    };

    void processPiece(const float* inputLeft, const float* inputRight, float* wetLeft, float* wetRight,
                      int frames) noexcept;
    void prefetch(int frames) const noexcept;
    void runCombs(const float* feed, float* sumLeft, float* sumRight, int frames) noexcept;
    static void runAllPass(DelayLine& line, float* samples, int frames) noexcept;

    std::vector<float> storage; // every delay line, one allocation
    std::array<CombGroup, groups> combs {};
    std::array<std::array<DelayLine, allPassesPerSide>, 2> allPasses {};
    std::vector<float> feed; // the summed, scaled input of one block
    int maximumBlock = 0;
};

} // namespace tavo
