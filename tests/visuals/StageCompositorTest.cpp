#include "visuals/StageCompositor.h"

#include <gtest/gtest.h>

namespace tavo {
namespace {

TEST(StageCompositor, FitsAPictureCentredKeepingItsProportions)
{
    struct Case
    {
        int pictureWidth, pictureHeight, stageWidth, stageHeight;
        juce::Rectangle<int> fit;
    };
    const std::vector<Case> cases {
        { 32, 18, 64, 36, { 0, 0, 64, 36 } },       // same proportions, scaled up
        { 24, 18, 64, 36, { 8, 0, 48, 36 } },       // 4:3 on 16:9: bars left and right
        { 64, 36, 48, 36, { 0, 4, 48, 27 } },       // 16:9 on 4:3: bars above and below
        { 1920, 1080, 1920, 1080, { 0, 0, 1920, 1080 } },
        { 1280, 720, 1920, 1080, { 0, 0, 1920, 1080 } },
        { 10, 1000, 100, 50, { 49, 0, 1, 50 } },    // never narrower than a pixel
        { 0, 10, 100, 50, {} },                     // nothing to fit
    };
    for (const auto& c : cases)
        EXPECT_EQ(StageCompositor::fitRect(c.pictureWidth, c.pictureHeight, c.stageWidth, c.stageHeight), c.fit)
            << c.pictureWidth << "x" << c.pictureHeight << " on " << c.stageWidth << "x" << c.stageHeight;
}

// One channel: below, layer, opacity (0 to 255) and the result of each rule.
TEST(StageCompositor, BlendsOneChannelByTheFormulas)
{
    struct Case
    {
        VisualBlendMode mode;
        bool first;
        int below, layer, opacity, result;
    };
    const auto multiply = VisualBlendMode::multiply;
    const auto screen = VisualBlendMode::screen;
    const auto add = VisualBlendMode::plusLighter;
    const auto normal = VisualBlendMode::normal;
    const std::vector<Case> cases {
        { screen, true, 200, 100, 255, 100 }, // the first layer is normal over black, whatever the mode
        { screen, true, 200, 100, 128, 50 },
        { normal, false, 200, 100, 255, 100 },
        { normal, false, 200, 100, 0, 200 },
        { normal, false, 200, 100, 128, 150 },
        { multiply, false, 200, 100, 255, 78 },
        { multiply, false, 200, 255, 255, 200 }, // white changes nothing
        { multiply, false, 200, 0, 255, 0 },     // black gives black
        { multiply, false, 200, 100, 128, 139 },
        { screen, false, 200, 100, 255, 222 },
        { screen, false, 200, 0, 255, 200 },     // black changes nothing
        { screen, false, 200, 255, 255, 255 },   // white gives white
        { screen, false, 200, 100, 128, 211 },
        { add, false, 200, 100, 255, 255 },      // clamped
        { add, false, 100, 50, 255, 150 },
        { add, false, 100, 50, 128, 125 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(StageCompositor::blend(c.mode, c.first, static_cast<std::uint8_t>(c.below),
                                         static_cast<std::uint8_t>(c.layer), static_cast<std::uint8_t>(c.opacity)),
                  c.result)
            << toText(c.mode) << (c.first ? " first" : "") << " " << c.below << " " << c.layer << " " << c.opacity;

    EXPECT_EQ(StageCompositor::opacityStep(0.5f), 128);
    EXPECT_EQ(StageCompositor::opacityStep(1.5f), 255);
    EXPECT_EQ(StageCompositor::opacityStep(-1.0f), 0);
    EXPECT_EQ(StageCompositor::opacityStep(std::numeric_limits<float>::quiet_NaN()), 0);
}

} // namespace
} // namespace tavo
