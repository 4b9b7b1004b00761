/*
 * Turns a plug-in description into the codes and names of a PluginComponent, without keeping any
 * state. componentOf gathers what the other functions work out. Two of the codes are hashes of
 * text, so a change to that text or to the hash leaves paths written earlier without a match.
 */
#include "engine/hosting/PluginComponentCodes.h"

namespace tavo {

std::uint32_t PluginComponentCodes::fnv1a(std::string_view bytes)
{
    std::uint32_t hash = 2166136261u;
    for (const char c : bytes)
    {
        // The cast matters where char is signed: byte 0xC3 would widen to 0xFFFFFFC3 and flip the
        // upper 24 bits too, giving a non-ASCII name different codes on different platforms.
        hash ^= static_cast<std::uint8_t>(c);
        hash *= 16777619u;
    }
    return hash;
}

std::uint32_t PluginComponentCodes::typeOf(const juce::PluginDescription& description, bool takesMidi)
{
    // Tested before the instrument flag, so an instrument with neither audio inputs nor MIDI input
    // counts as a generator.
    if (!takesMidi && description.numInputChannels == 0)
        return PluginComponent::typeGenerator;
    if (description.isInstrument)
        return PluginComponent::typeInstrument;
    return takesMidi ? PluginComponent::typeMusicEffect : PluginComponent::typeEffect;
}

juce::String PluginComponentCodes::stableIdentifierOf(const juce::PluginDescription& description)
{
    // JUCE's VST3 uniqueId is a hash of the normalised class id alone; fileOrIdentifier is the bundle's path.
    const auto identifier = description.pluginFormatName == "VST3"
                                ? juce::String::toHexString(description.uniqueId).paddedLeft('0', 8)
                                : description.fileOrIdentifier;
    // For VST3, a uniqueId of 0x1a2b gives "VST3:00001a2b".
    return description.pluginFormatName + ":" + identifier;
}

std::uint32_t PluginComponentCodes::subTypeOf(const juce::PluginDescription& description)
{
    return fnv1a(stableIdentifierOf(description).toStdString());
}

std::uint32_t PluginComponentCodes::manufacturerOf(const juce::PluginDescription& description)
{
    return fnv1a(description.manufacturerName.toStdString());
}

PluginComponent PluginComponentCodes::componentOf(const juce::PluginDescription& description, bool takesMidi)
{
    PluginComponent component;
    component.componentType = typeOf(description, takesMidi);
    component.componentSubType = subTypeOf(description);
    component.componentManufacturer = manufacturerOf(description);
    component.name = description.name.toStdString();
    component.manufacturerName = description.manufacturerName.toStdString();
    component.identifier = description.createIdentifierString().toStdString();
    return component;
}

} // namespace tavo
