#pragma once

#include "model/PluginComponent.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <string_view>

namespace tavo {

// The stable component codes of an installed LV2 or VST3 plug-in, so that a plugin path written on one
// machine names the same plug-in on another:
//   type          'aumu' instrument, 'augn' generator (no audio and no MIDI input), 'aumf' effect that takes
//                 MIDI, 'aufx' any other effect;
//   subtype       32-bit FNV-1a of the format name, ":" and the plug-in's stable identifier (the LV2 URI; for
//                 VST3 the hash of its class id, never the file path, which differs between machines);
//   manufacturer  32-bit FNV-1a of the manufacturer name.
// The component's identifier is the description's identifier string, which finds the description again in
// the scanner's list on this machine.
// Thread: any; pure.
struct PluginComponentCodes
{
    static std::uint32_t fnv1a(std::string_view bytes);

    // takesMidi: whether an instance of the plug-in accepts MIDI input, as found when it was scanned.
    static std::uint32_t typeOf(const juce::PluginDescription& description, bool takesMidi);
    static std::uint32_t subTypeOf(const juce::PluginDescription& description);
    static std::uint32_t manufacturerOf(const juce::PluginDescription& description);

    // The text the subtype hashes: format name, ":" and the stable identifier.
    static juce::String stableIdentifierOf(const juce::PluginDescription& description);

    static PluginComponent componentOf(const juce::PluginDescription& description, bool takesMidi);
};

} // namespace tavo
