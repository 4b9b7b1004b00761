/*
 * Checks how plug-in paths are written and read back. The current form holds three numeric codes
 * and the older one a manufacturer and a name, and both are resolved against a list of components
 * given by the caller. A small fixed list stands in for the installed plug-ins, and its
 * identifiers tell which entry was found. The last test looks at path form alone, which decides
 * whether a path belongs in the pool.
 */
#include "engine/hosting/PluginPath.h"

#include <gtest/gtest.h>

namespace tavo {
namespace {

// The arguments take the manufacturer before the name, as the older path form does, while the
// struct is filled with the name first. Both are strings, so swapping them would compile and only
// show as failed lookups.
PluginComponent component(std::uint32_t type, std::uint32_t subType, std::uint32_t manufacturer,
                          std::string manufacturerName, std::string name, std::string identifier = {})
{
    return { type, subType, manufacturer, std::move(name), std::move(manufacturerName), std::move(identifier) };
}

// The first two entries share all three codes and differ in name, which makes list order decide a
// lookup by code. The other entries cover codes of zero and the largest 32-bit value.
const std::vector<PluginComponent> installed = {
    component(PluginComponent::typeInstrument, 1, 2, "Acme", "Piano", "first"),
    component(PluginComponent::typeInstrument, 1, 2, "Acme", "Piano copy", "second"),
    component(PluginComponent::typeEffect, 0, 0, "Acme", "Delay", "delay"),
    component(PluginComponent::typeEffect, 4294967295u, 0, "Acme", "Max", "max"),
    component(PluginComponent::typeEffect, 7, 9, "Zeta", "Echo", "echo"),
};

TEST(PluginPath, WriterGivesTheThreeCodesInUnsignedDecimal)
{
    EXPECT_EQ(componentIdentifier(component(PluginComponent::typeEffect, 0, 0, "", "")), "aucd:1635083896:0:0");
    // The largest 32-bit code must come out as 4294967295; a signed conversion would print -1,
    // which the reader rejects.
    EXPECT_EQ(componentIdentifier(component(PluginComponent::typeInstrument, 4294967295u, 16, "", "")),
              "aucd:1635085685:4294967295:16");
    EXPECT_EQ(PluginComponent::typeGenerator, 1635084142u);
    EXPECT_EQ(PluginComponent::typeMusicEffect, 1635085670u);
}

TEST(PluginPath, WrittenPathsResolveToTheirComponent)
{
    for (const auto& c : installed)
    {
        const auto found = resolvePluginComponent(componentIdentifier(c), installed);
        ASSERT_TRUE(found.has_value());
        // Compares the subtype rather than the identifier, because the second entry has the same
        // codes as the first and its path resolves to the first.
        EXPECT_EQ(found->componentSubType, c.componentSubType);
    }
}

TEST(PluginPath, ReaderFollowsEveryRuleOfBothForms)
{
    struct Case
    {
        std::string path;
        std::optional<std::string> identifier; // of the component found, none for no component
    };
    // Most number cases keep the other codes at 0, so a sloppy parser would hit a listed entry.
    // For example, 4294967296 is one above the 32-bit range; wrapped around it would become 0 and
    // wrongly find the delay.
    const std::vector<Case> cases = {
        { "aucd:1635085685:1:2", "first" }, // two matches: the first in list order wins
        { "aucd:1635085685:1", std::nullopt },
        { "aucd:1635085685:1:2:3", std::nullopt },
        { "aucd:1635085685::1:2", "first" }, // empty pieces are dropped
        { "aucd::1635085685:1:2", "first" },
        { "aucd:1635085685:1:2:", "first" },
        { "aucd:+1635085685:+1:+2", "first" },
        { "aucd:1635083896:-0:0", "delay" }, // "-" only before zero
        { "aucd:1635083896:-00:+0", "delay" },
        { "aucd:1635083896:0:-1", std::nullopt },
        { "aucd:1635083896:4294967295:0", "max" },
        { "aucd:1635083896:4294967296:0", std::nullopt },
        { "aucd:1635083896:99999999999999999999:0", std::nullopt },
        { "aucd:1635083896: 0:0", std::nullopt },
        { "aucd:1635083896:0x0:0", std::nullopt },
        { "aucd:1635083896:+:0", std::nullopt },
        { "aucd:1635083896:-:0", std::nullopt },
        { "aucd:1635083896:1e3:0", std::nullopt },
        { "aucd:1635083896:5:5", std::nullopt }, // well formed, nothing listed
        { "AUCD:1635085685:1:2", std::nullopt }, // prefixes are case-sensitive
        { "AU:Acme:Piano", std::nullopt },
        { "au:Acme:Piano", "first" },
        { "au:Acme:Piano:extra:pieces", "first" },
        { "au::Acme::Piano", "first" },
        { "au:Zeta:Echo", "echo" },
        { "au:Acme", std::nullopt },
        { "au:acme:piano", std::nullopt }, // exact texts
        { "au: Acme:Piano", std::nullopt },
        { "au:Acme:Piano copy", "second" },
        { "internal:playback", std::nullopt },
        { "internal:visual", std::nullopt },
        { "", std::nullopt },
        { "aucd:", std::nullopt },
        { "Piano", std::nullopt },
    };
    for (const auto& c : cases)
    {
        const auto found = resolvePluginComponent(c.path, installed);
        EXPECT_EQ(found.has_value(), c.identifier.has_value()) << c.path;
        // The presence check above does not stop the test, so both sides are tested again before
        // being read. A failing case is reported and the loop goes on.
        if (found && c.identifier)
        {
            EXPECT_EQ(found->identifier, *c.identifier) << c.path;
        }
    }
}

TEST(PluginPath, NameWithAColonCannotBeReachedThroughTheLegacyForm)
{
    const std::vector<PluginComponent> list = { component(PluginComponent::typeInstrument, 1, 1, "Acme", "A:B") };
    // The path splits into Acme, A and B, and pieces after the name are ignored, so the search is
    // for "A" and misses "A:B". The numeric form contains no name and still finds the component.
    EXPECT_FALSE(resolvePluginComponent("au:Acme:A:B", list).has_value());
    EXPECT_TRUE(resolvePluginComponent(componentIdentifier(list[0]), list).has_value());
}

TEST(PluginPath, EmptyListResolvesNothing)
{
    for (const auto* path : { "aucd:1635085685:1:2", "au:Acme:Piano", "internal:playback", "" })
        EXPECT_FALSE(resolvePluginComponent(path, {}).has_value()) << path;
}

TEST(PluginPath, OnlyHostedPluginPathsGoToThePool)
{
    EXPECT_FALSE(PluginPath::namesHostedPlugin(""));
    EXPECT_FALSE(PluginPath::namesHostedPlugin("internal:playback"));
    EXPECT_FALSE(PluginPath::namesHostedPlugin("internal:visual"));
    // No component list is passed in, so a true result speaks only for the form of the path, not
    // for the plug-in being installed.
    EXPECT_TRUE(PluginPath::namesHostedPlugin("aucd:1635085685:1:2"));
    EXPECT_TRUE(PluginPath::namesHostedPlugin("au:Acme:Piano"));
}

} // namespace
} // namespace tavo
