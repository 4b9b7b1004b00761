#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tavo {

// The functions a MIDI control can be assigned to. The order is fixed: MIDI Learn selects kinds by position.
enum class MidiControlKind : std::uint8_t
{
    panic,
    tapTempo,
    channelVolume,
    channelGain,
    channelReverb,
    channelMute,
    channelSolo,
    masterVolume,
    masterMute,
    performancePitchBend,
    performanceModulation,
    performanceSustain,
    performanceExpression,
};

// Every kind in position order.
inline constexpr std::array<MidiControlKind, 13> allMidiControlKinds {
    MidiControlKind::panic,
    MidiControlKind::tapTempo,
    MidiControlKind::channelVolume,
    MidiControlKind::channelGain,
    MidiControlKind::channelReverb,
    MidiControlKind::channelMute,
    MidiControlKind::channelSolo,
    MidiControlKind::masterVolume,
    MidiControlKind::masterMute,
    MidiControlKind::performancePitchBend,
    MidiControlKind::performanceModulation,
    MidiControlKind::performanceSustain,
    MidiControlKind::performanceExpression,
};

// 0-based position of a kind in the fixed order.
constexpr std::size_t positionOf(MidiControlKind kind) { return static_cast<std::size_t>(kind); }

// The kind at a position, or none past the end.
constexpr std::optional<MidiControlKind> midiControlKindAt(std::size_t position)
{
    if (position >= allMidiControlKinds.size())
        return std::nullopt;
    return allMidiControlKinds[position];
}

// The fixed snake-case text used in setlist files.
constexpr std::string_view toText(MidiControlKind kind)
{
    switch (kind)
    {
    case MidiControlKind::panic: return "panic";
    case MidiControlKind::tapTempo: return "tap_tempo";
    case MidiControlKind::channelVolume: return "channel_volume";
    case MidiControlKind::channelGain: return "channel_gain";
    case MidiControlKind::channelReverb: return "channel_reverb";
    case MidiControlKind::channelMute: return "channel_mute";
    case MidiControlKind::channelSolo: return "channel_solo";
    case MidiControlKind::masterVolume: return "master_volume";
    case MidiControlKind::masterMute: return "master_mute";
    case MidiControlKind::performancePitchBend: return "performance_pitch_bend";
    case MidiControlKind::performanceModulation: return "performance_modulation";
    case MidiControlKind::performanceSustain: return "performance_sustain";
    case MidiControlKind::performanceExpression: return "performance_expression";
    }
    return "panic";
}

// Exact, case-sensitive match against the thirteen texts; any other text gives no value.
constexpr std::optional<MidiControlKind> midiControlKindFromText(std::string_view text)
{
    for (const auto kind : allMidiControlKinds)
        if (toText(kind) == text)
            return kind;
    return std::nullopt;
}

} // namespace tavo
