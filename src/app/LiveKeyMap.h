#pragma once

#include <optional>
#include <string>

namespace tavo {

// A key press as the live-mode key map reads it. Command is the Ctrl key here and Option the Alt key; the
// separate Control modifier of some keyboards has no key of its own on this platform and stays false unless a
// caller has one to report.
struct LiveKeyEvent
{
    enum class Arrow
    {
        none,
        up,
        down,
    };

    // The characters the key gives, ignoring every modifier but Shift (Shift+1 gives "!" on a US layout).
    // None for a key that gives no characters; the arrows give an empty text.
    std::optional<std::string> characters;
    bool command = false;
    bool control = false;
    bool option = false;
    Arrow arrow = Arrow::none;
};

// What a key does in live mode.
struct LiveKeyAction
{
    enum class Kind
    {
        notHandled,
        toggleExclusiveSolo, // strip at index
        panic,
        nextSong,
        previousSong,
        toggleMasterMute,
        toggleStripMute, // strip at index
    };

    Kind kind = Kind::notHandled;
    int index = 0; // 0-based strip position for the two strip actions

    friend bool operator==(const LiveKeyAction&, const LiveKeyAction&) = default;
};

// The live-mode key map (the caller checks that live mode is on): Cmd+1...9 exclusive solo, P or Space panic,
// Down and Up the next and previous song, 0 the master mute, 1...9 the strip mutes; any key held with Control
// or Option (without Command), and any other key, is not handled.
// Thread: any; pure.
LiveKeyAction liveKeyAction(const LiveKeyEvent& event);

} // namespace tavo
