#pragma once

#include "engine/hosting/PluginScanResult.h"

#include <optional>

namespace tavo {

// The scan result kept on disk between runs, so that start-up can use the last scan at once while a fresh
// one runs in the background. The file holds the descriptions and the failed identifiers in the XML form of
// JUCE's KnownPluginList (the failed ones as its blacklist), and the identifier strings of the plug-ins that
// take MIDI.
// Written to a temporary file in the same folder and renamed over the old one.
// Thread: any; one writer at a time per file.
struct PluginScanCache
{
    static std::optional<PluginScanResult> read(const juce::File& file);
    static bool write(const juce::File& file, const PluginScanResult& result);

    static std::unique_ptr<juce::XmlElement> toXml(const PluginScanResult& result);
    static std::optional<PluginScanResult> fromXml(const juce::XmlElement& xml);
};

} // namespace tavo
