#include "app/DesktopWorkArea.h"

#include <gtest/gtest.h>

namespace tavo::testing {
namespace {

// The current desktop's work area out of a window manager's list, whatever state the list and the desktop
// number are in.
TEST(DesktopWorkArea, TakesTheCurrentDesktopsAreaOutOfTheList)
{
    using Area = std::optional<juce::Rectangle<int>>;
    const std::vector<unsigned long> twoDesktops { 0, 0, 1920, 1050, 0, 30, 1920, 1020 };
    struct Case
    {
        const char* what;
        std::vector<unsigned long> areas;
        std::optional<unsigned long> current;
        Area expected;
    };
    const std::vector<Case> cases {
        { "the current desktop's own", twoDesktops, 1, juce::Rectangle<int>(0, 30, 1920, 1020) },
        { "the first desktop's without a current one", twoDesktops, std::nullopt, juce::Rectangle<int>(0, 0, 1920, 1050) },
        { "the first desktop's for a desktop past the list", twoDesktops, 2, juce::Rectangle<int>(0, 0, 1920, 1050) },
        { "none from an empty list", {}, 0, std::nullopt },
        { "none from a list short of a rectangle", { 0, 0, 1920 }, 0, std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ(DesktopWorkArea::currentDesktopArea(c.areas, c.current), c.expected) << c.what;
}

} // namespace
} // namespace tavo::testing
