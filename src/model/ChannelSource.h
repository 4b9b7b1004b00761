#pragma once

#include "model/ChannelConfig.h"
#include "model/VisualClipMapping.h"

#include <optional>
#include <string>
#include <vector>

namespace tavo {

// The source part of a channel record: what names the strip's sound or video source and its saved settings
// (plug-in path and state, playback file and range, clip mappings). A strip keeps this while the source it was
// built from is not installed (still loading, or it cannot be loaded on this machine), so that writing the
// strip back into its song never loses the reference, the state or the file path. A plain value.
struct ChannelSource
{
    std::string pluginPath;
    std::optional<std::string> pluginStateBase64;
    std::string playbackFilePath;
    bool playbackLoop = false;
    double playbackStartTime = 0.0;
    double playbackEndTime = 0.0;
    std::string playbackStopMode = "toggle";
    std::vector<VisualClipMapping> visualClipMappings;

    static ChannelSource of(const ChannelConfig& record)
    {
        return { record.pluginPath,       record.pluginStateBase64, record.playbackFilePath,
                 record.playbackLoop,     record.playbackStartTime, record.playbackEndTime,
                 record.playbackStopMode, record.visualClipMappings };
    }

    // Writes these fields into a record, leaving its other fields as they are.
    void writeInto(ChannelConfig& record) const
    {
        record.pluginPath = pluginPath;
        record.pluginStateBase64 = pluginStateBase64;
        record.playbackFilePath = playbackFilePath;
        record.playbackLoop = playbackLoop;
        record.playbackStartTime = playbackStartTime;
        record.playbackEndTime = playbackEndTime;
        record.playbackStopMode = playbackStopMode;
        record.visualClipMappings = visualClipMappings;
    }

    friend bool operator==(const ChannelSource&, const ChannelSource&) = default;
};

} // namespace tavo
