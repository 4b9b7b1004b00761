/*
 * Checks which display a window belongs to and where it goes when the displays change, as plain
 * rectangle arithmetic on made-up displays, so no screen is needed. Both tests share the constants
 * below, in which the projector stands to the right of the laptop, its left edge at x 1440.
 */
#include "visuals/ProjectionPlacement.h"

#include <gtest/gtest.h>

namespace tavo {
namespace {

using Display = ProjectionPlacement::Display;

const Display laptop { { 0, 0, 1440, 900 }, { 0, 25, 1440, 875 }, true };
const Display projector { { 1440, 0, 1920, 1080 }, { 1440, 0, 1920, 1080 }, false };
// Has the same origin as projector, so a window sized for the smaller one still lies wholly inside
// it and only a full screen window has to change.
const Display largerProjector { { 1440, 0, 2560, 1440 }, { 1440, 0, 2560, 1440 }, false };

TEST(ProjectionPlacement, AWindowWhoseDisplayWentAwayMovesToTheMainDisplay)
{
    struct Case
    {
        const char* name;
        juce::Rectangle<int> window;
        bool fullScreen;
        std::vector<Display> displays;
        // No value means that the window stays where it is.
        std::optional<juce::Rectangle<int>> target;
    };
    const std::vector<Case> cases {
        { "on the projector, still there", projector.userArea, false, { laptop, projector }, std::nullopt },
        { "full screen on the projector, still there", projector.totalArea, true, { laptop, projector }, std::nullopt },
        { "projector unplugged", projector.userArea, false, { laptop }, laptop.userArea },
        { "projector unplugged, full screen: full screen on the main display", projector.totalArea, true, { laptop },
          laptop.totalArea },
        { "partly on the main display: stays", { 1000, 100, 800, 600 }, false, { laptop }, std::nullopt },
        { "projector changed its size, full screen follows", projector.totalArea, true, { laptop, largerProjector },
          largerProjector.totalArea },
        { "projector changed its size, a window stays", projector.userArea, false, { laptop, largerProjector },
          std::nullopt },
        { "no display at all: stays", projector.userArea, false, {}, std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProjectionPlacement::rehome(c.window, c.fullScreen, c.displays), c.target) << c.name;
}

TEST(ProjectionPlacement, TheDisplayUnderAWindowIsTheOneItOverlapsMost)
{
    // Of the 400 pixels of width, 140 lie on the laptop and 260 on the projector.
    EXPECT_EQ(ProjectionPlacement::displayUnder({ 1300, 0, 400, 300 }, { laptop, projector })->totalArea,
              projector.totalArea);
    // Here 440 pixels lie on the laptop and 60 on the projector.
    EXPECT_EQ(ProjectionPlacement::displayUnder({ 1000, 0, 500, 300 }, { laptop, projector })->totalArea,
              laptop.totalArea);
    EXPECT_FALSE(ProjectionPlacement::displayUnder({ 5000, 0, 500, 300 }, { laptop, projector }).has_value());
    EXPECT_EQ(ProjectionPlacement::mainDisplay({ projector, laptop })->totalArea, laptop.totalArea);
    // With no display marked as the main one, the one that is there serves.
    EXPECT_EQ(ProjectionPlacement::mainDisplay({ projector })->totalArea, projector.totalArea);
    EXPECT_FALSE(ProjectionPlacement::mainDisplay({}).has_value());
}

} // namespace
} // namespace tavo
