#include "engine/graph/HallReverb.h"

#include "engine/graph/SampleLanes.h"

#include <algorithm>

namespace tavo {

namespace {

using Lanes = SampleLanes;

constexpr int combTunings[HallReverb::combsPerSide] = { 1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617 }; // at 44.1 kHz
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

// Rows become columns: out[s][k] = in[k][s].
void transpose(Lanes& a, Lanes& b, Lanes& c, Lanes& d) noexcept
{
    const Lanes ab0 = __builtin_shufflevector(a, b, 0, 4, 1, 5);
    const Lanes ab1 = __builtin_shufflevector(a, b, 2, 6, 3, 7);
    const Lanes cd0 = __builtin_shufflevector(c, d, 0, 4, 1, 5);
    const Lanes cd1 = __builtin_shufflevector(c, d, 2, 6, 3, 7);
    a = __builtin_shufflevector(ab0, cd0, 0, 1, 4, 5);
    b = __builtin_shufflevector(ab0, cd0, 2, 3, 6, 7);
    c = __builtin_shufflevector(ab1, cd1, 0, 1, 4, 5);
    d = __builtin_shufflevector(ab1, cd1, 2, 3, 6, 7);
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
    for (int side = 0; side < 2; ++side)
    {
        for (int comb = 0; comb < combsPerSide; ++comb)
            take(combs[static_cast<std::size_t>(side * 2 + comb / lanes)].lines[static_cast<std::size_t>(comb % lanes)],
                 combLength(sampleRate, side, comb));
        for (int stage = 0; stage < allPassesPerSide; ++stage)
            take(allPasses[static_cast<std::size_t>(side)][static_cast<std::size_t>(stage)],
                 allPassLength(sampleRate, side, stage));
    }

    maximumBlock = std::max(1, maximumBlockSize);
    feed.assign(static_cast<std::size_t>(maximumBlock), 0.0f);
    reset();
}

void HallReverb::reset() noexcept
{
    std::fill(storage.begin(), storage.end(), 0.0f);
    for (auto& group : combs)
    {
        group.damped.fill(0.0f);
        for (auto& line : group.lines)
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

// Asks for the stretch of every delay line the next block of this length reads and writes, so that it is in the
// cache when that block comes: the lines are long, a line comes back to the same stretch only every twenty-odd
// blocks, and a block touches too few cache lines of each for the processor to foresee them by itself.
void HallReverb::prefetch(int frames) const noexcept
{
    constexpr int floatsPerCacheLine = 16;
    const auto ask = [frames](const DelayLine& line) {
        const int end = std::min(line.length, line.position + frames);
        for (int i = line.position; i < end + floatsPerCacheLine; i += floatsPerCacheLine)
            __builtin_prefetch(line.samples + std::min(i, line.length - 1), 1);
        for (int i = 0; i < line.position + frames - line.length; i += floatsPerCacheLine) // wrapped around
            __builtin_prefetch(line.samples + i, 1);
    };
    for (const auto& group : combs)
        for (const auto& line : group.lines)
            ask(line);
    for (const auto& side : allPasses)
        for (const auto& line : side)
            ask(line);
}

void HallReverb::processPiece(const float* inputLeft, const float* inputRight, float* wetLeft, float* wetRight,
                              int frames) noexcept
{
    float* feedSamples = feed.data();
    for (int i = 0; i < frames; ++i)
        feedSamples[i] = (inputLeft[i] + inputRight[i]) * inputGain;

    // The outputs may be the inputs: they are written only from here on.
    std::fill(wetLeft, wetLeft + frames, 0.0f);
    std::fill(wetRight, wetRight + frames, 0.0f);
    runCombs(feedSamples, wetLeft, wetRight, frames);

    for (std::size_t stage = 0; stage < allPassesPerSide; ++stage)
    {
        runAllPass(allPasses[0][stage], wetLeft, frames);
        runAllPass(allPasses[1][stage], wetRight, frames);
    }
    prefetch(frames); // the next block's stretch, by the time it comes
}

// The sixteen combs over the block, four side by side in each group, every group on its own damping chain so the
// processor overlaps them; their outputs are added into the side's sum. Each comb reads its delayed sample, passes
// it through its damping filter, and writes the input plus the damped sample times the feedback back.
void HallReverb::runCombs(const float* feed, float* sumLeft, float* sumRight, int frames) noexcept
{
    for (int done = 0; done < frames;)
    {
        // A piece in which no line wraps around.
        int piece = frames - done;
        for (const auto& group : combs)
            for (const auto& line : group.lines)
                piece = std::min(piece, line.length - line.position);

        float* at[groups][lanes];
        Lanes damped[groups];
        float* sum[groups];
        for (int g = 0; g < groups; ++g)
        {
            auto& group = combs[static_cast<std::size_t>(g)];
            for (int k = 0; k < lanes; ++k)
                at[g][k] = group.lines[static_cast<std::size_t>(k)].samples +
                           group.lines[static_cast<std::size_t>(k)].position;
            damped[g] = loadLanes(group.damped.data());
            sum[g] = (g < groups / 2 ? sumLeft : sumRight) + done;
        }

        int t = 0;
        for (; t + lanes <= piece; t += lanes)
        {
            const float* in = feed + done + t;
            for (int g = 0; g < groups; ++g)
            {
                // Four samples of each comb, turned so that each vector holds one moment of the four combs.
                Lanes c0 = loadLanes(at[g][0] + t);
                Lanes c1 = loadLanes(at[g][1] + t);
                Lanes c2 = loadLanes(at[g][2] + t);
                Lanes c3 = loadLanes(at[g][3] + t);
                storeLanes(sum[g] + t, loadLanes(sum[g] + t) + ((c0 + c1) + (c2 + c3)));
                transpose(c0, c1, c2, c3);

                Lanes& d = damped[g];
                d = c0 * undamped + d * damping;
                Lanes w0 = d * feedback;
                d = c1 * undamped + d * damping;
                Lanes w1 = d * feedback;
                d = c2 * undamped + d * damping;
                Lanes w2 = d * feedback;
                d = c3 * undamped + d * damping;
                Lanes w3 = d * feedback;

                // Back to four samples of each comb, where the input of those four moments adds in one go.
                transpose(w0, w1, w2, w3);
                const Lanes input = loadLanes(in);
                storeLanes(at[g][0] + t, input + w0);
                storeLanes(at[g][1] + t, input + w1);
                storeLanes(at[g][2] + t, input + w2);
                storeLanes(at[g][3] + t, input + w3);
            }
        }

        for (int g = 0; g < groups; ++g)
        {
            auto& group = combs[static_cast<std::size_t>(g)];
            storeLanes(group.damped.data(), damped[g]);
            for (int u = t; u < piece; ++u) // the last few samples of the piece, one moment at a time
            {
                float out[lanes];
                for (int k = 0; k < lanes; ++k)
                {
                    float& state = group.damped[static_cast<std::size_t>(k)];
                    out[k] = at[g][k][u];
                    state = out[k] * undamped + state * damping;
                    at[g][k][u] = feed[done + u] + state * feedback;
                }
                // Summed in the vectors' order, so where the pieces fall never changes a bit of the result.
                sum[g][u] += (out[0] + out[1]) + (out[2] + out[3]);
            }
            for (auto& line : group.lines)
            {
                line.position += piece;
                if (line.position == line.length)
                    line.position = 0;
            }
        }
        done += piece;
    }
}

// One all-pass stage, in place. A piece never reaches around its delay line, so no sample of a piece depends on
// another one of the same piece and the loop runs in vectors.
void HallReverb::runAllPass(DelayLine& line, float* samples, int frames) noexcept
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
        line.position += piece;
        if (line.position == line.length)
            line.position = 0;
        done += piece;
    }
}

} // namespace tavo
