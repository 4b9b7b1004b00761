#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

namespace tavo {

// A level that reaches each new target in a straight line over a fixed time (rampSeconds), so no change of level
// is heard as a jump from one sample to the next: a mute, a solo or a fader move sounds at once, without the click
// of a cut. A new target met halfway restarts the line from where the level stands. The first target after the
// ramp is made is taken at once (a node that has rendered nothing has nothing to glide from).
// Blocks are worked in two steps: applyTo (or valueAt) for each channel of a block from where the ramp stands, then
// advance once by the block's frames.
// Thread: the audio thread; prepare while the owner does not render.
class GainRamp
{
public:
    // Long enough that a change of level under a pure tone as low as 30 Hz leaves its steepest step from one sample
    // to the next less than 1.5 times what it was (a richer sound, or a higher one, far less), short enough to be
    // heard as immediate.
    static constexpr double rampSeconds = 0.005;

    static int framesAt(double sampleRate) noexcept
    {
        return std::max(1, static_cast<int>(std::lround(sampleRate * rampSeconds)));
    }

    // The ramp's length at this rate; the level and a ramp under way are kept.
    void prepare(double sampleRate) noexcept { length = framesAt(sampleRate); }

    void aimAt(float target) noexcept
    {
        if (! started)
        {
            started = true;
            level = goal = target;
            return;
        }
        if (target == goal)
            return;
        goal = target;
        left = length;
        step = (goal - level) / static_cast<float>(length);
    }

    // Stands at the value at once (no ramp).
    void jumpTo(float value) noexcept
    {
        started = true;
        level = goal = value;
        left = 0;
    }

    // The level that sample i of the block from here on is multiplied by.
    float valueAt(int i) const noexcept { return i < left ? level + step * static_cast<float>(i + 1) : goal; }

    // Multiplies the samples by the ramp from where it stands, without moving it.
    void applyTo(float* samples, int count) const noexcept
    {
        const int ramped = std::min(left, count);
        for (int i = 0; i < ramped; ++i)
            samples[i] *= valueAt(i);
        if (ramped < count && goal != 1.0f)
            juce::FloatVectorOperations::multiply(samples + ramped, goal, count - ramped);
    }

    void advance(int count) noexcept
    {
        if (count >= left)
        {
            level = goal;
            left = 0;
            return;
        }
        level += step * static_cast<float>(count);
        left -= count;
    }

    bool isMoving() const noexcept { return left > 0; }
    // Where the level stands: at the end of the last block advanced over.
    float current() const noexcept { return level; }
    float target() const noexcept { return goal; }

private:
    float level = 1.0f;
    float goal = 1.0f;
    float step = 0.0f;
    int left = 0; // frames still to go to the goal
    int length = framesAt(48000.0);
    bool started = false;
};

} // namespace tavo
