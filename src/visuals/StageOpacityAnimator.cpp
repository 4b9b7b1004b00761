/*
 * Keeps one linear opacity ramp per layer and computes its value from the time passed in, so no
 * timer or per-frame update is needed. Callers must use one clock, in seconds, throughout.
 */
#include "visuals/StageOpacityAnimator.h"

#include <algorithm>

namespace tavo {

double StageOpacityAnimator::evaluate(const Ramp& ramp, double now)
{
    const double progress = std::clamp((now - ramp.startedAt) / rampSeconds, 0.0, 1.0);
    return ramp.from + (ramp.to - ramp.from) * progress;
}

void StageOpacityAnimator::enter(const Uuid& layer, double opacity, double now)
{
    // A layer already known keeps its ramp, even one under way; jump is the call that overwrites
    // it.
    if (ramps.find(layer) == ramps.end())
        ramps[layer] = { opacity, opacity, now };
}

void StageOpacityAnimator::jump(const Uuid& layer, double opacity, double now)
{
    ramps[layer] = { opacity, opacity, now };
}

void StageOpacityAnimator::retarget(const Uuid& layer, double opacity, double now)
{
    const auto found = ramps.find(layer);
    if (found == ramps.end())
    {
        enter(layer, opacity, now);
        return;
    }
    // Starts from the value shown now, so reversing a 0 to 1 ramp halfway runs from 0.5 to 0
    // without a step, again over the full rampSeconds.
    found->second = { evaluate(found->second, now), opacity, now };
}

void StageOpacityAnimator::keepOnly(const std::vector<Uuid>& layers)
{
    std::erase_if(ramps, [&layers](const auto& entry) {
        return std::find(layers.begin(), layers.end(), entry.first) == layers.end();
    });
}

double StageOpacityAnimator::valueAt(const Uuid& layer, double now) const
{
    const auto found = ramps.find(layer);
    return found == ramps.end() ? 0.0 : evaluate(found->second, now);
}

bool StageOpacityAnimator::isRamping(double now) const
{
    return std::any_of(ramps.begin(), ramps.end(), [now](const auto& entry) {
        return entry.second.from != entry.second.to && now - entry.second.startedAt < rampSeconds;
    });
}

} // namespace tavo
