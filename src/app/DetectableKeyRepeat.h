#pragma once

namespace tavo::DetectableKeyRepeat {

// X11 repeats a held key by sending its window a release and a new press at the same moment. JUCE takes such a
// release for part of the repeat only when the press is already in its queue as it reads the release, which on a
// busy machine it often is not: the key then reads as let go and pressed again, again and again, and a live key
// held acts on every repeat. Asks the X server (XKB's detectable auto-repeat, for Tavo's own connection only) to
// repeat a held key with presses alone, so every release JUCE reads is a key let go. Answers whether the server
// does so; nothing without an X connection.
// Thread: message thread.
bool turnOn();

} // namespace tavo::DetectableKeyRepeat
