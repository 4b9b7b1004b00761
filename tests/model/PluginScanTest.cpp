/*
 * Tests of how AppState builds its plugin lists from the scanner's answers, and of the comparisons
 * behind their order. Starting a state queries four component types: instruments and generators go
 * into one sorted list, effects and music effects into another. A rescan that finds the same
 * components must publish nothing. The later tests call compareComponents and
 * caseInsensitiveCompare directly, over pairs in both directions.
 */
#include "AppStateTestSupport.h"

#include "model/CaseInsensitiveCompare.h"

#include <algorithm>

namespace tavo {
namespace {

using testing::AppStateRig;

// The name comes before the manufacturer in the struct, the reverse of the parameters here. The
// identifier is built from the subtype alone, so components that differ only in manufacturer code
// share it.
PluginComponent component(std::uint32_t type, std::uint32_t subType, std::string manufacturer, std::string name,
                          std::uint32_t manufacturerCode = 1)
{
    return PluginComponent { type, subType, manufacturerCode, std::move(name), std::move(manufacturer),
                             "id:" + std::to_string(subType) };
}

std::vector<std::string> namesOf(const std::vector<PluginComponent>& list)
{
    std::vector<std::string> names;
    for (const auto& c : list)
        names.push_back(c.manufacturerName + "/" + c.name);
    return names;
}

TEST(PluginScan, ListsAreSortedByManufacturerThenNameIgnoringCase)
{
    AppStateRig rig;
    const auto instrument = PluginComponent::typeInstrument;
    // Plain byte order would put Zeta before acme and \xc3\x89lan after everything else, so this
    // input tells the intended order from a byte comparison.
    rig.scanner.componentsByType[instrument] = {
        component(instrument, 1, "Zeta", "Pad"),   component(instrument, 2, "acme", "Bass"),
        component(instrument, 3, "acme", "alto"),  component(instrument, 4, "\xc3\x89lan", "Keys"),
        component(instrument, 5, "Eagle", "Organ"), component(instrument, 6, "Fader", "Lead"),
    };
    rig.scanner.componentsByType[PluginComponent::typeGenerator] = {
        component(PluginComponent::typeGenerator, 7, "acme", "Noise"),
    };
    const auto state = rig.start();
    EXPECT_EQ(namesOf(state->scannedPlugins.get()),
              (std::vector<std::string> { "acme/alto", "acme/Bass", "acme/Noise", "Eagle/Organ", "\xc3\x89lan/Keys",
                                          "Fader/Lead", "Zeta/Pad" }));
    EXPECT_TRUE(state->scannedAudioEffectPlugins.get().empty());
    // This fixes the order of the queries as well as their number: one per type during start.
    EXPECT_EQ(rig.scanner.queriedTypes,
              (std::vector<std::uint32_t> { PluginComponent::typeInstrument, PluginComponent::typeGenerator,
                                            PluginComponent::typeEffect, PluginComponent::typeMusicEffect }));
}

TEST(PluginScan, TheSameComponentUnderBothTypesIsListedOnceAsTheLaterAnswer)
{
    AppStateRig rig;
    const auto effect = PluginComponent::typeEffect;
    auto first = component(effect, 9, "mda", "Delay");
    // Type, subtype and manufacturer code stay equal and only the identifier changes below, so the
    // identifier cannot be what makes two components the same.
    auto second = first;
    second.identifier = "reported again";
    // The second entry has manufacturer code 2. Three answers therefore come down to two
    // components, and the one with code 1 must carry the identifier from the later query.
    rig.scanner.componentsByType[effect] = { first, component(effect, 9, "mda", "Delay", 2) };
    rig.scanner.componentsByType[PluginComponent::typeMusicEffect] = { second };
    const auto state = rig.start();
    const auto& effects = state->scannedAudioEffectPlugins.get();
    ASSERT_EQ(effects.size(), 2u) << "a different manufacturer code is a different component";
    const auto kept = std::find_if(effects.begin(), effects.end(), [](const auto& c) { return c.componentManufacturer == 1; });
    ASSERT_NE(kept, effects.end());
    EXPECT_EQ(kept->identifier, "reported again");
    EXPECT_EQ(state->scanAudioEffectPlugins(), effects);
}

TEST(PluginScan, ARescanFindingTheSameComponentsPublishesNothing)
{
    AppStateRig rig;
    rig.scanner.componentsByType[PluginComponent::typeEffect] = { component(PluginComponent::typeEffect, 1, "a", "x") };
    const auto state = rig.start();
    int published = 0;
    // Subscribed after start, so whatever the first scan published is not counted.
    auto subscription = state->changed.subscribe([&] { ++published; });
    state->scanPlugins();
    // scanAudioEffectPlugins returns its list, and the assignment stores it. Assigning an equal
    // value must not notify subscribers.
    state->scannedAudioEffectPlugins = state->scanAudioEffectPlugins();
    EXPECT_EQ(published, 0);

    // The name alone changes, which is enough to make the new list unequal to the stored one.
    rig.scanner.componentsByType[PluginComponent::typeEffect][0].name = "y";
    state->scannedAudioEffectPlugins = state->scanAudioEffectPlugins();
    EXPECT_EQ(published, 1);
}

TEST(PluginScan, ComparisonIsAStrictOrderSoEveryInputOrderSortsAlike)
{
    const auto instrument = PluginComponent::typeInstrument;
    // Manufacturers equal apart from case go on to the names; texts equal apart from case are told apart by
    // their exact form, then by the identifier.
    const std::vector<PluginComponent> expected {
        component(instrument, 2, "Acme", "Accordion"), component(instrument, 4, "Acme", "alto"),
        component(instrument, 3, "Acme", "Bass"),      component(instrument, 6, "ACME", "Organ"),
        component(instrument, 7, "Acme", "organ"),     component(instrument, 8, "Acme", "organ"),
        component(instrument, 1, "ACME", "Zither"),    component(instrument, 9, "acme2", "Pad"),
    };
    // The 64 pairs include each entry with itself, which must give false as a strict order
    // requires. Subtypes 7 and 8 have equal texts, so only their identifiers id:7 and id:8
    // separate them.
    for (std::size_t i = 0; i < expected.size(); ++i)
        for (std::size_t j = 0; j < expected.size(); ++j)
        {
            EXPECT_EQ(AppState::compareComponents(expected[i], expected[j]), i < j) << i << " vs " << j;
        }

    auto shuffled = expected;
    // After reversing and rotating, the subtypes stand as 7, 6, 3, 4, 2, 9, 1, 8. As no two
    // entries compare equal, sorting can lead to one result only.
    std::reverse(shuffled.begin(), shuffled.end());
    std::rotate(shuffled.begin(), shuffled.begin() + 3, shuffled.end());
    std::stable_sort(shuffled.begin(), shuffled.end(), AppState::compareComponents);
    EXPECT_EQ(shuffled, expected);
}

TEST(CaseInsensitiveCompare, OrdersTextsAsAPersonWould)
{
    struct Case
    {
        std::string a, b;
        int expected;
    };
    // A hex escape takes in every hex digit that follows, so the literals containing a d after an
    // escape are split in two to keep that letter apart.
    const std::vector<Case> cases {
        { "alto", "Bass", -1 },
        { "ACME", "acme", 0 },
        { "acme", "Zeta", -1 },
        { "Eagle", "\xc3\x89lan", -1 },          // É sorts with E
        { "\xc3\x89lan", "Fader", -1 },
        { "resume", "r\xc3\xa9sum\xc3\xa9", -1 }, // accents only break ties
        { "R\xc3\x89SUM\xc3\x89", "r\xc3\xa9sum\xc3\xa9", 0 },
        { "\xc3\x96sterreich", "\xc3\xb6sterreich", 0 },
        { "\xc5\x81\xc3\xb3" "d\xc5\xba", "\xc5\x82\xc3\xb3" "d\xc5\xba", 0 }, // Łódź
        { "\xd0\x91\xd0\xb0\xd1\x81", "\xd0\xb1\xd0\xb0\xd1\x81", 0 },          // Cyrillic
        { "Synth", "Synth 2", -1 },
        { "", "a", -1 },
        { "\xff", "\xc3\xbf", 1 },                // an invalid byte after every real character
    };
    for (const auto& c : cases)
    {
        const int result = caseInsensitiveCompare(c.a, c.b);
        // Only the sign matters: the expression turns a result of any size into -1, 0 or 1. The
        // swapped call below must give the opposite sign.
        EXPECT_EQ((result > 0) - (result < 0), c.expected) << c.a << " vs " << c.b;
        const int reverse = caseInsensitiveCompare(c.b, c.a);
        EXPECT_EQ((reverse > 0) - (reverse < 0), -c.expected) << c.b << " vs " << c.a;
    }
}

} // namespace
} // namespace tavo
