#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>
#include <string>
#include <string_view>

namespace tavo {

// The plug-in state text stored in setlists: standard base64 (RFC 4648 alphabet, "=" padding, no line
// breaks) of the bytes the plug-in gives as its state. A missing or empty text means no saved state.
// Thread: the message thread for capture and restore; encode and decode are pure and run anywhere.
struct PluginState
{
    static std::string encode(const juce::MemoryBlock& bytes);

    // Strict: any character outside the alphabet (a line break too), misplaced padding or a length that is
    // not a multiple of four gives none, silently. A missing or empty text gives none.
    static std::optional<juce::MemoryBlock> decode(const std::optional<std::string>& text);
    static std::optional<juce::MemoryBlock> decodeBase64(std::string_view text);

    // The state text of a hosted plug-in; none when it gives no state. A failure prints
    // "Failed to capture audio unit state: " + the reason and gives none.
    static std::optional<std::string> captureAudioUnitState(juce::AudioPluginInstance& plugin);

    // The same for a channel's instrument; a failure prints
    // "Failed to capture plugin state for " + channelName + ": " + the reason.
    static std::optional<std::string> captureInstrumentState(juce::AudioPluginInstance& plugin,
                                                             std::string_view channelName);

    // Puts a saved state into a plug-in: true when the text decoded and was handed to the plug-in; false,
    // leaving the plug-in as it was, for a missing, empty or malformed text. A plug-in that fails while
    // reading it prints "Failed to decode audio unit state: " + the reason.
    // Only while the plug-in is not being rendered: before it is attached to the graph, or while rendering is
    // suspended. The caller resets the plug-in afterwards as its own rules say.
    static bool restore(juce::AudioPluginInstance& plugin, const std::optional<std::string>& text);
    // Whether this thread is inside restore: the parameter changes a plug-in reports meanwhile are the state's.
    static bool isRestoring();

private:
    static std::optional<std::string> capture(juce::AudioPluginInstance& plugin, std::string_view failurePrefix);
};

} // namespace tavo
