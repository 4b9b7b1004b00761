/*
 * Checks how a JUCE plug-in description becomes the type, subtype and manufacturer codes of a
 * component. The hash is pinned to known values first, and the later tests use it to work out the
 * codes they expect. The last test takes a finished component through its path and back.
 */
#include "engine/hosting/PluginComponentCodes.h"
#include "engine/hosting/PluginPath.h"

#include <gtest/gtest.h>

namespace tavo {
namespace {

// Name and maker are the same for every description, so where two subtypes differ, the format,
// identifier or unique id passed in is the cause.
juce::PluginDescription description(const juce::String& format, const juce::String& identifier, int uniqueId = 0)
{
    juce::PluginDescription d;
    d.pluginFormatName = format;
    d.fileOrIdentifier = identifier;
    d.uniqueId = uniqueId;
    d.name = "Piano";
    d.manufacturerName = "Acme";
    return d;
}

TEST(PluginComponentCodes, Fnv1aMatchesTheReferenceValues)
{
    // With no bytes to mix in, the hash is its 32-bit FNV starting value.
    EXPECT_EQ(PluginComponentCodes::fnv1a(""), 0x811c9dc5u);
    EXPECT_EQ(PluginComponentCodes::fnv1a("a"), 0xe40c292cu);
    EXPECT_EQ(PluginComponentCodes::fnv1a("foobar"), 0xbf9cf968u);
}

// The instrument flag alone is not enough: with neither audio inputs nor MIDI the plug-in counts
// as a generator, while either one keeps it an instrument. Without the flag, MIDI makes it a music
// effect whatever its inputs; without MIDI, inputs decide between effect and generator.
TEST(PluginComponentCodes, TypeFollowsInstrumentFlagInputsAndMidi)
{
    struct Case
    {
        bool isInstrument;
        int audioInputs;
        bool takesMidi;
        std::uint32_t type;
    };
    const Case cases[] = {
        { true, 0, true, PluginComponent::typeInstrument },
        { true, 2, true, PluginComponent::typeInstrument },
        { true, 0, false, PluginComponent::typeGenerator }, // no audio and no MIDI input
        { false, 0, false, PluginComponent::typeGenerator },
        { false, 2, true, PluginComponent::typeMusicEffect },
        { false, 0, true, PluginComponent::typeMusicEffect },
        { false, 2, false, PluginComponent::typeEffect },
        { true, 2, false, PluginComponent::typeInstrument },
    };
    for (const auto& c : cases)
    {
        auto d = description("LV2", "urn:x");
        d.isInstrument = c.isInstrument;
        d.numInputChannels = c.audioInputs;
        EXPECT_EQ(PluginComponentCodes::typeOf(d, c.takesMidi), c.type)
            << c.isInstrument << " " << c.audioInputs << " " << c.takesMidi;
    }
}

TEST(PluginComponentCodes, SubtypeHashesFormatAndStableIdentifierNeverAVst3Path)
{
    const auto lv2 = description("LV2", "http://drobilla.net/plugins/mda/JX10");
    EXPECT_EQ(PluginComponentCodes::subTypeOf(lv2),
              PluginComponentCodes::fnv1a("LV2:http://drobilla.net/plugins/mda/JX10"));
    EXPECT_EQ(PluginComponentCodes::manufacturerOf(lv2), PluginComponentCodes::fnv1a("Acme"));

    // The same VST3 class installed in different folders keeps its codes.
    const auto here = description("VST3", "/usr/lib/vst3/Piano.vst3", 0x1234abcd);
    const auto there = description("VST3", "/home/someone/.vst3/Piano.vst3", 0x1234abcd);
    EXPECT_EQ(PluginComponentCodes::subTypeOf(here), PluginComponentCodes::subTypeOf(there));
    // For VST3 the unique id in lower-case hex takes the place of the path, so 0x1234abcd is
    // hashed as "VST3:1234abcd".
    EXPECT_EQ(PluginComponentCodes::subTypeOf(here), PluginComponentCodes::fnv1a("VST3:1234abcd"));
    // Same path but another id, as when one VST3 file holds several plug-ins: the codes must
    // differ.
    EXPECT_NE(PluginComponentCodes::subTypeOf(here),
              PluginComponentCodes::subTypeOf(description("VST3", "/usr/lib/vst3/Piano.vst3", 0x1234abce)));

    // The same identifier in another format is another plug-in.
    EXPECT_NE(PluginComponentCodes::subTypeOf(description("LV2", "urn:x")),
              PluginComponentCodes::subTypeOf(description("VST3", "urn:x")));
}

TEST(PluginComponentCodes, ComponentCarriesNamesAndResolvesThroughItsPath)
{
    auto d = description("LV2", "http://drobilla.net/plugins/mda/JX10");
    d.isInstrument = true;
    const auto component = PluginComponentCodes::componentOf(d, true);
    EXPECT_EQ(component.componentType, PluginComponent::typeInstrument);
    EXPECT_EQ(component.name, "Piano");
    EXPECT_EQ(component.manufacturerName, "Acme");
    // The identifier is JUCE's own string for the description, not the bare URI.
    EXPECT_EQ(component.identifier, d.createIdentifierString().toStdString());

    // The component is the only candidate, so this checks that the path and the lookup agree on
    // the codes.
    const auto found = resolvePluginComponent(componentIdentifier(component), { component });
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(*found, component);
}

} // namespace
} // namespace tavo
