#pragma once

#include <cstdint>
#include <string>

namespace tavo {

// libjack writes its own errors and notices to standard error: every client it fails to open (no JACK server
// running) costs five lines, and each look for outputs tries to open one or two. This takes libjack's messages
// over, through its error and info functions, keeps them quiet and counts the errors, so a look for outputs can
// tell a server that does not answer from one without outputs and say so in one line of Tavo's own.
// libjack is the one JUCE's JACK device type loads (the same library, opened by name; nothing without it).
// Thread: any. libjack calls the functions on whichever thread made the call that failed.
class JackMessages
{
public:
    // Installs the quiet functions. Cheap; call it before each use of JACK, since a JACK device, once open,
    // installs an error function of its own.
    static void takeOver();
    // The errors libjack has reported since the functions were first installed.
    static std::uint64_t errorCount();
    // The server JACK clients of this process reach: $JACK_DEFAULT_SERVER, else "default".
    static std::string serverName();
};

} // namespace tavo
