#include "strips/ManufacturerGroup.h"

#include <gtest/gtest.h>

namespace tavo {
namespace {

PluginComponent component(std::string manufacturer, std::string name)
{
    PluginComponent c;
    c.name = std::move(name);
    c.manufacturerName = std::move(manufacturer);
    c.identifier = c.manufacturerName + "/" + c.name;
    return c;
}

// What a list draws: one text per group, "Manufacturer: name, name".
std::vector<std::string> drawn(const std::vector<ManufacturerGroup>& groups)
{
    std::vector<std::string> lines;
    for (const auto& group : groups)
    {
        std::string line = group.manufacturer + ":";
        for (const auto& c : group.components)
            line += " " + c.name + (&c == &group.components.back() ? "" : ",");
        lines.push_back(line);
    }
    return lines;
}

const std::vector<PluginComponent> installed = {
    component("Moog", "Minimoog"),
    component("mda", "Piano"),
    component("Arturia", "Jup-8"),
    component("mda", "ePiano"),
    component("Moog", "Animoog"),
    component("MOOG", "Model D"),
    component("Élan Audio", "Delay"),
    component("Elan", "Chorus"),
    component("mda", "DX10"),
    component("Bärenklang", "Grand Piano Deluxe"),
    component("Arturia", "Piano V"),
};

TEST(ComponentGroups, FilterGroupAndSortAsTheListsDrawThem)
{
    struct Case
    {
        std::string query;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        // Every component, groups by manufacturer ignoring case (a lower-case "mda" between "Élan" and "Moog"),
        // names sorted in each; two spellings of one maker stay two groups, in the order first seen.
        { "", { "Arturia: Jup-8, Piano V", "Bärenklang: Grand Piano Deluxe", "Elan: Chorus", "Élan Audio: Delay",
                "mda: DX10, ePiano, Piano", "Moog: Animoog, Minimoog", "MOOG: Model D" } },
        // Names and makers both match; case is ignored either way.
        { "PIANO", { "Arturia: Piano V", "Bärenklang: Grand Piano Deluxe", "mda: ePiano, Piano" } },
        { "moog", { "Moog: Animoog, Minimoog", "MOOG: Model D" } },
        { "MDA", { "mda: DX10, ePiano, Piano" } },
        // A maker's name gives its whole group; a plug-in name gives just that plug-in.
        { "arturia", { "Arturia: Jup-8, Piano V" } },
        { "jup", { "Arturia: Jup-8" } },
        // Accents count, case of accented letters does not.
        { "élan", { "Élan Audio: Delay" } },
        { "ÉLAN", { "Élan Audio: Delay" } },
        { "elan", { "Elan: Chorus" } },
        { "BÄREN", { "Bärenklang: Grand Piano Deluxe" } },
        // The query is used as typed: spaces count and are not trimmed or split.
        { " piano", { "Bärenklang: Grand Piano Deluxe" } },
        { "piano ", { "Arturia: Piano V", "Bärenklang: Grand Piano Deluxe" } },
        { "grand deluxe", {} },
        { " ", { "Arturia: Piano V", "Bärenklang: Grand Piano Deluxe", "Élan Audio: Delay", "MOOG: Model D" } },
        { "zzz", {} },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(drawn(componentGroups(installed, c.query)), c.expected) << "query \"" << c.query << "\"";
    }
}

TEST(ComponentGroups, EmptyListGivesNothingWhateverTheQuery)
{
    EXPECT_TRUE(componentGroups({}, "").empty());
    EXPECT_TRUE(componentGroups({}, "piano").empty());
}

TEST(ComponentGroups, NamesEqualApartFromCaseKeepTheirInputOrder)
{
    const std::vector<PluginComponent> list = { component("Acme", "synth"), component("Acme", "Bass"),
                                                component("Acme", "SYNTH"), component("Acme", "Synth") };
    const auto groups = componentGroups(list, "");
    ASSERT_EQ(groups.size(), 1u);
    std::vector<std::string> names;
    for (const auto& c : groups[0].components)
        names.push_back(c.name);
    EXPECT_EQ(names, (std::vector<std::string> { "Bass", "synth", "SYNTH", "Synth" }));
}

} // namespace
} // namespace tavo
