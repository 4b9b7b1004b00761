#pragma once

#include <string>
#include <string_view>

namespace tavo {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF, no truncated sequences.
// Pure; any thread.
bool isValidUtf8(std::string_view text);

// The text with every byte that does not start a valid sequence replaced by U+FFFD, so that it can always be
// written to a setlist file; valid text comes back unchanged.
std::string validUtf8(std::string_view text);

} // namespace tavo
