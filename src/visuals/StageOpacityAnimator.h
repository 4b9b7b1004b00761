#pragma once

#include "model/Uuid.h"

#include <map>
#include <vector>

namespace tavo {

// The opacity each stage layer shows while its clip player's opacity changes: a linear ramp of 0.16 s from
// the value shown at the change to the new value (a fade-out, or a fade-in when a fading clip is shown again).
// A layer entering the stage shows its opacity at once, without a ramp.
// Thread: whichever thread owns the stage (the message thread); times are seconds on one clock.
class StageOpacityAnimator
{
public:
    static constexpr double rampSeconds = 0.16;

    // A layer now on the stage; one already known keeps its ramp.
    void enter(const Uuid& layer, double opacity, double now);
    bool knows(const Uuid& layer) const { return ramps.count(layer) != 0; }
    // The layer shows `opacity` from now on, without a ramp.
    void jump(const Uuid& layer, double opacity, double now);
    // The layer's opacity became `opacity` at `now`: ramps there from what it shows now.
    void retarget(const Uuid& layer, double opacity, double now);
    // Forgets layers that left the stage.
    void keepOnly(const std::vector<Uuid>& layers);

    // What the layer shows at `now` (0 for an unknown layer).
    double valueAt(const Uuid& layer, double now) const;
    // Whether some ramp is still under way at `now`.
    bool isRamping(double now) const;

private:
    struct Ramp
    {
        double from = 0;
        double to = 0;
        double startedAt = 0;
    };

    static double evaluate(const Ramp& ramp, double now);

    std::map<Uuid, Ramp> ramps;
};

} // namespace tavo
