#include "engine/graph/HallReverb.h"

#include "engine/graph/SampleLanes.h"

#include <algorithm>
#include <cstring>

// Two builds of the processing: AVX2 where the processor has it, chosen once when the program loads, and the
// baseline otherwise. Neither has fused multiply-adds (AVX2 alone does not bring them), so both round alike and
// give the same samples. ThreadSanitizer builds keep the baseline only: GCC instruments the loader's chooser,
// which then runs before the sanitizer's runtime is ready and crashes the program as it loads.
#if defined(__x86_64__) && defined(__GNUC__) && ! defined(__clang__) && ! defined(__SANITIZE_THREAD__)
#define TAVO_HALL_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define TAVO_HALL_CLONES
#endif
#define TAVO_HALL_INLINE inline __attribute__((always_inline))

// Eight-float vectors pass between the helpers below, which are always inlined: no call ever passes one, so the
// note that such calls would pass them differently with and without AVX does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace tavo {

namespace {

using Lanes = SampleLanes;                                 // four floats
using Wide = float __attribute__((vector_size(32)));       // eight floats: a side's eight combs

constexpr int combTunings[HallReverb::combsPerSide] = { 1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617 }; // 44.1 kHz
constexpr int allPassTunings[HallReverb::allPassesPerSide] = { 556, 441, 341, 225 };
constexpr int stereoSpread = 23;

// The hall's settings: room 0.92 and damping 0.35 on the classic scales, input gain 0.015.
constexpr float inputGain = 0.015f;
constexpr float feedback = 0.92f * 0.28f + 0.7f;
constexpr float damping = 0.35f * 0.4f;
constexpr float undamped = 1.0f - damping;
constexpr float allPassFeedback = 0.5f;

int scaledLength(double sampleRate, int tuning)
{
    return std::max(1, (static_cast<int>(sampleRate) * tuning) / 44100);
}

// Four samples from each of two places, side by side.
TAVO_HALL_INLINE Wide pairOf(const float* low, const float* high) noexcept
{
    return __builtin_shufflevector(loadLanes(low), loadLanes(high), 0, 1, 2, 3, 4, 5, 6, 7);
}

TAVO_HALL_INLINE void storePair(float* low, float* high, Wide v) noexcept
{
    storeLanes(low, __builtin_shufflevector(v, v, 0, 1, 2, 3));
    storeLanes(high, __builtin_shufflevector(v, v, 4, 5, 6, 7));
}

// Within each half, rows become columns: out[s][k] = in[k][s].
TAVO_HALL_INLINE void transposeHalves(Wide& a, Wide& b, Wide& c, Wide& d) noexcept
{
    const Wide ab0 = __builtin_shufflevector(a, b, 0, 8, 1, 9, 4, 12, 5, 13);
    const Wide ab1 = __builtin_shufflevector(a, b, 2, 10, 3, 11, 6, 14, 7, 15);
    const Wide cd0 = __builtin_shufflevector(c, d, 0, 8, 1, 9, 4, 12, 5, 13);
    const Wide cd1 = __builtin_shufflevector(c, d, 2, 10, 3, 11, 6, 14, 7, 15);
    a = __builtin_shufflevector(ab0, cd0, 0, 1, 8, 9, 4, 5, 12, 13);
    b = __builtin_shufflevector(ab0, cd0, 2, 3, 10, 11, 6, 7, 14, 15);
    c = __builtin_shufflevector(ab1, cd1, 0, 1, 8, 9, 4, 5, 12, 13);
    d = __builtin_shufflevector(ab1, cd1, 2, 3, 10, 11, 6, 7, 14, 15);
}

TAVO_HALL_INLINE Lanes sumOfHalves(Wide v) noexcept
{
    const Lanes low = __builtin_shufflevector(v, v, 0, 1, 2, 3);
    const Lanes high = __builtin_shufflevector(v, v, 4, 5, 6, 7);
    return low + high;
}

TAVO_HALL_INLINE void advance(HallReverb::DelayLine& line, int frames) noexcept
{
    line.position += frames;
    if (line.position == line.length)
        line.position = 0;
}

// Asks for the stretch of the line the next block of this length reads and writes, so that it is in the cache
// when that block comes: the lines are long, a line comes back to the same stretch only every twenty-odd blocks,
// and a block touches too few cache lines of each for the processor to foresee them by itself.
TAVO_HALL_INLINE void prefetch(const HallReverb::DelayLine& line, int frames) noexcept
{
    // A prefetch never faults, so the stretch may run past the line's end (where it wraps, it is rare enough to
    // leave to the processor).
    constexpr int floatsPerCacheLine = 16;
    const float* start = line.samples + line.position;
    for (int i = 0; i <= frames; i += floatsPerCacheLine)
        __builtin_prefetch(start + i, 1);
}

// Both sides' combs over the block, the eight of a side side by side, the two sides' damping chains overlapping;
// each side's comb outputs are added into its sum. Each comb reads its delayed sample, passes it through its
// damping filter, and writes the input plus the damped sample times the feedback back.
TAVO_HALL_INLINE void runCombs(std::array<HallReverb::CombBank, 2>& banks, const float* feed, float* sumLeft,
                               float* sumRight, int frames) noexcept
{
    constexpr int combs = HallReverb::combsPerSide;
    constexpr int half = combs / 2;
    for (int done = 0; done < frames;)
    {
        // A piece in which no line wraps around.
        int piece = frames - done;
        for (const auto& bank : banks)
            for (const auto& line : bank.lines)
                piece = std::min(piece, line.length - line.position);

        float* at[2][combs];
        Wide damped[2];
        float* sum[2] = { sumLeft + done, sumRight + done };
        for (int side = 0; side < 2; ++side)
        {
            auto& bank = banks[static_cast<std::size_t>(side)];
            for (int k = 0; k < combs; ++k)
                at[side][k] = bank.lines[static_cast<std::size_t>(k)].samples + bank.lines[static_cast<std::size_t>(k)].position;
            damped[side] = pairOf(bank.damped.data(), bank.damped.data() + half);
        }

        int t = 0;
        for (; t + half <= piece; t += half)
        {
            const Wide input = pairOf(feed + done + t, feed + done + t);
            for (int side = 0; side < 2; ++side)
            {
                float* const* line = at[side];
                // Four samples of combs k and k + 4 in each vector, then turned so that each vector holds one
                // moment of all eight combs.
                Wide c0 = pairOf(line[0] + t, line[4] + t);
                Wide c1 = pairOf(line[1] + t, line[5] + t);
                Wide c2 = pairOf(line[2] + t, line[6] + t);
                Wide c3 = pairOf(line[3] + t, line[7] + t);
                storeLanes(sum[side] + t, loadLanes(sum[side] + t) + sumOfHalves((c0 + c1) + (c2 + c3)));
                transposeHalves(c0, c1, c2, c3);

                Wide& d = damped[side];
                d = c0 * undamped + d * damping;
                Wide w0 = d * feedback;
                d = c1 * undamped + d * damping;
                Wide w1 = d * feedback;
                d = c2 * undamped + d * damping;
                Wide w2 = d * feedback;
                d = c3 * undamped + d * damping;
                Wide w3 = d * feedback;

                // Back to four samples of each comb, where the input of those four moments adds in one go.
                transposeHalves(w0, w1, w2, w3);
                storePair(line[0] + t, line[4] + t, input + w0);
                storePair(line[1] + t, line[5] + t, input + w1);
                storePair(line[2] + t, line[6] + t, input + w2);
                storePair(line[3] + t, line[7] + t, input + w3);
            }
        }

        for (int side = 0; side < 2; ++side)
        {
            auto& bank = banks[static_cast<std::size_t>(side)];
            storePair(bank.damped.data(), bank.damped.data() + half, damped[side]);
            for (int u = t; u < piece; ++u) // the last few samples of the piece, one moment at a time
            {
                float out[combs];
                for (int k = 0; k < combs; ++k)
                {
                    float& state = bank.damped[static_cast<std::size_t>(k)];
                    out[k] = at[side][k][u];
                    state = out[k] * undamped + state * damping;
                    at[side][k][u] = feed[done + u] + state * feedback;
                }
                // Summed in the vectors' order, so where the pieces fall never changes a bit of the result.
                sum[side][u] += ((out[0] + out[1]) + (out[2] + out[3])) + ((out[4] + out[5]) + (out[6] + out[7]));
            }
            for (auto& line : bank.lines)
                advance(line, piece);
        }
        done += piece;
    }
}

// One all-pass stage, in place. A piece never reaches around its delay line, so no sample of a piece depends on
// another one of the same piece and the loop runs in vectors.
TAVO_HALL_INLINE void runAllPass(HallReverb::DelayLine& line, float* samples, int frames) noexcept
{
    for (int done = 0; done < frames;)
    {
        const int piece = std::min(frames - done, line.length - line.position);
        float* __restrict delayed = line.samples + line.position;
        float* __restrict io = samples + done;
        for (int i = 0; i < piece; ++i)
        {
            const float buffered = delayed[i];
            const float input = io[i];
            delayed[i] = input + buffered * allPassFeedback;
            io[i] = buffered - input;
        }
        advance(line, piece);
        done += piece;
    }
}

} // namespace

int HallReverb::combLength(double sampleRate, int side, int comb) noexcept
{
    return scaledLength(sampleRate, combTunings[comb] + (side == 0 ? 0 : stereoSpread));
}

int HallReverb::allPassLength(double sampleRate, int side, int stage) noexcept
{
    return scaledLength(sampleRate, allPassTunings[stage] + (side == 0 ? 0 : stereoSpread));
}

int HallReverb::longestPath(double sampleRate) noexcept
{
    int allPass = 0;
    for (int stage = 0; stage < allPassesPerSide; ++stage)
        allPass += allPassLength(sampleRate, 1, stage);
    return combLength(sampleRate, 1, combsPerSide - 1) + allPass;
}

void HallReverb::prepare(double sampleRate, int maximumBlockSize)
{
    std::size_t total = 0;
    for (int side = 0; side < 2; ++side)
    {
        for (int comb = 0; comb < combsPerSide; ++comb)
            total += static_cast<std::size_t>(combLength(sampleRate, side, comb));
        for (int stage = 0; stage < allPassesPerSide; ++stage)
            total += static_cast<std::size_t>(allPassLength(sampleRate, side, stage));
    }
    storage.assign(total, 0.0f);

    float* next = storage.data();
    const auto take = [&next](DelayLine& line, int length) {
        line.samples = next;
        line.length = length;
        line.position = 0;
        next += length;
    };
    for (std::size_t side = 0; side < 2; ++side)
    {
        for (int comb = 0; comb < combsPerSide; ++comb)
            take(combs[side].lines[static_cast<std::size_t>(comb)], combLength(sampleRate, static_cast<int>(side), comb));
        for (int stage = 0; stage < allPassesPerSide; ++stage)
            take(allPasses[side][static_cast<std::size_t>(stage)],
                 allPassLength(sampleRate, static_cast<int>(side), stage));
    }

    maximumBlock = std::max(1, maximumBlockSize);
    feed.assign(static_cast<std::size_t>(maximumBlock), 0.0f);
    reset();
}

void HallReverb::reset() noexcept
{
    std::fill(storage.begin(), storage.end(), 0.0f);
    for (auto& bank : combs)
    {
        bank.damped.fill(0.0f);
        for (auto& line : bank.lines)
            line.position = 0;
    }
    for (auto& side : allPasses)
        for (auto& line : side)
            line.position = 0;
}

void HallReverb::process(const float* inputLeft, const float* inputRight, float* wetLeft, float* wetRight,
                         int frames) noexcept
{
    if (maximumBlock <= 0)
    {
        std::fill(wetLeft, wetLeft + frames, 0.0f);
        std::fill(wetRight, wetRight + frames, 0.0f);
        return;
    }
    for (int done = 0; done < frames;)
    {
        const int piece = std::min(maximumBlock, frames - done);
        processPiece(inputLeft + done, inputRight + done, wetLeft + done, wetRight + done, piece);
        done += piece;
    }
}

TAVO_HALL_CLONES
void HallReverb::processPiece(const float* inputLeft, const float* inputRight, float* wetLeft, float* wetRight,
                              int frames) noexcept
{
    float* feedSamples = feed.data();
    for (int i = 0; i < frames; ++i)
        feedSamples[i] = (inputLeft[i] + inputRight[i]) * inputGain;

    // The outputs may be the inputs: they are written only from here on.
    std::fill(wetLeft, wetLeft + frames, 0.0f);
    std::fill(wetRight, wetRight + frames, 0.0f);
    runCombs(combs, feedSamples, wetLeft, wetRight, frames);
    for (std::size_t stage = 0; stage < allPassesPerSide; ++stage)
    {
        runAllPass(allPasses[0][stage], wetLeft, frames);
        runAllPass(allPasses[1][stage], wetRight, frames);
    }

    for (const auto& bank : combs)
        for (const auto& line : bank.lines)
            prefetch(line, frames); // the next block's stretch, by the time it comes
    for (const auto& side : allPasses)
        for (const auto& line : side)
            prefetch(line, frames);
}

} // namespace tavo
