#include "visuals/StageOpacityAnimator.h"

#include <gtest/gtest.h>

namespace tavo {
namespace {

// Each case: a layer enters at time 0 with an opacity, then its opacity changes at the listed times; the
// value shown is checked at a time.
TEST(StageOpacityAnimator, RampsLinearlyOverAFixedTimeFromWhatIsShown)
{
    struct Case
    {
        const char* name;
        double entering;
        std::vector<std::pair<double, double>> changes; // time, new opacity
        double at;
        double shown;
    };
    const std::vector<Case> cases {
        { "enters at full opacity at once", 1.0, {}, 0.0, 1.0 },
        { "enters transparent", 0.0, {}, 0.0, 0.0 },
        { "fade-out starts at the change", 1.0, { { 1.0, 0.0 } }, 1.0, 1.0 },
        { "fade-out halfway", 1.0, { { 1.0, 0.0 } }, 1.08, 0.5 },
        { "fade-out a quarter in", 1.0, { { 1.0, 0.0 } }, 1.04, 0.75 },
        { "fade-out ended", 1.0, { { 1.0, 0.0 } }, 1.16, 0.0 },
        { "long after", 1.0, { { 1.0, 0.0 } }, 9.0, 0.0 },
        { "shown again halfway through a fade: back up from one half", 1.0, { { 1.0, 0.0 }, { 1.08, 1.0 } }, 1.16, 0.75 },
        { "shown again: full after a whole ramp", 1.0, { { 1.0, 0.0 }, { 1.08, 1.0 } }, 1.24, 1.0 },
    };
    const Uuid layer;
    for (const auto& c : cases)
    {
        StageOpacityAnimator animator;
        animator.enter(layer, c.entering, 0.0);
        for (const auto& [time, opacity] : c.changes)
            animator.retarget(layer, opacity, time);
        EXPECT_NEAR(animator.valueAt(layer, c.at), c.shown, 1e-9) << c.name;
    }
}

TEST(StageOpacityAnimator, KnownLayersKeepTheirRampAndGoneLayersAreForgotten)
{
    StageOpacityAnimator animator;
    const Uuid a;
    const Uuid b;
    animator.enter(a, 1.0, 0.0);
    animator.retarget(a, 0.0, 1.0);
    animator.enter(a, 1.0, 1.04); // the list changed around it: the layer goes on ramping
    EXPECT_NEAR(animator.valueAt(a, 1.08), 0.5, 1e-9);
    EXPECT_TRUE(animator.isRamping(1.08));
    EXPECT_FALSE(animator.isRamping(1.2));
    animator.enter(b, 1.0, 1.1);
    animator.keepOnly({ b });
    EXPECT_EQ(animator.valueAt(a, 1.08), 0.0);
    EXPECT_EQ(animator.valueAt(b, 1.2), 1.0);
}

} // namespace
} // namespace tavo
