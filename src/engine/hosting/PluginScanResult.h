#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace tavo {

// One plug-in found by a scan: its description and whether an instance of it takes MIDI input.
struct ScannedPlugin
{
    juce::PluginDescription description;
    bool takesMidi = false;
};

// What a scan found: the plug-ins in the order found, and the identifiers (LV2 URIs, VST3 bundle paths) whose
// scan crashed or hung.
struct PluginScanResult
{
    std::vector<ScannedPlugin> plugins;
    juce::StringArray failed;
};

} // namespace tavo
