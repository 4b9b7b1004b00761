#pragma once

#include "model/AudioPluginSlot.h"
#include "model/RecordColour.h"
#include "model/Uuid.h"
#include "model/VisualClipMapping.h"

#include <cstdint>
#include <optional>
#include <utility>
#include <string>
#include <vector>

namespace tavo {

// The saved form of one channel strip of a song. A plain value: copying copies its lists; nothing in it refers
// to a running engine object. The id names the strip in the user interface and is never saved.
struct ChannelConfig
{
    // Every field but the id, in declaration order; the id is always fresh.
    ChannelConfig(std::string name, float volume, float gain, float reverb, bool mute, bool solo,
                  std::string pluginPath, std::optional<std::string> pluginStateBase64, RecordColour color,
                  std::uint8_t minNote, std::uint8_t maxNote, std::int8_t transpose, bool sendSustain,
                  bool sendExpression, bool sustainControlsRotor, std::vector<AudioPluginSlot> effectSlots,
                  std::string playbackFilePath, bool playbackLoop, double playbackStartTime, double playbackEndTime,
                  std::string playbackStopMode, std::vector<VisualClipMapping> visualClipMappings)
        : name(std::move(name)), volume(volume), gain(gain), reverb(reverb), mute(mute), solo(solo),
          pluginPath(std::move(pluginPath)), pluginStateBase64(std::move(pluginStateBase64)),
          color(std::move(color)), minNote(minNote), maxNote(maxNote), transpose(transpose),
          sendSustain(sendSustain), sendExpression(sendExpression), sustainControlsRotor(sustainControlsRotor),
          effectSlots(std::move(effectSlots)), playbackFilePath(std::move(playbackFilePath)),
          playbackLoop(playbackLoop), playbackStartTime(playbackStartTime), playbackEndTime(playbackEndTime),
          playbackStopMode(std::move(playbackStopMode)), visualClipMappings(std::move(visualClipMappings))
    {
    }

    Uuid id;
    std::string name;
    float volume;  // fader position, 0 to 1
    float gain;    // gain knob position, 0 to 1
    float reverb;  // reverb amount, 0 to 1
    bool mute;
    bool solo;
    std::string pluginPath;                       // empty for no source
    std::optional<std::string> pluginStateBase64; // absent when no state was captured
    RecordColour color;
    std::uint8_t minNote;
    std::uint8_t maxNote;
    std::int8_t transpose; // semitones
    bool sendSustain;
    bool sendExpression;
    bool sustainControlsRotor;
    std::vector<AudioPluginSlot> effectSlots; // chain order
    std::string playbackFilePath;
    bool playbackLoop;
    double playbackStartTime; // seconds
    double playbackEndTime;   // seconds
    std::string playbackStopMode; // "toggle" or "rangeEnd"; any text is kept as it is
    std::vector<VisualClipMapping> visualClipMappings;

    // Field by field in declaration order, the id included; floats compare numerically (NaN equals nothing).
    friend bool operator==(const ChannelConfig&, const ChannelConfig&) = default;
};

} // namespace tavo
