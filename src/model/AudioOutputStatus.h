#pragma once

namespace tavo {

// Whether Tavo's sound reaches an output device, as the header shows it to the player.
enum class AudioOutputStatus
{
    open,     // an output is open and called on (or none has been tried yet)
    none,     // no output could be opened: nothing is heard until one is chosen
    stopped,  // the open output went away (its server quit, its interface was unplugged) or stopped calling
};

} // namespace tavo
