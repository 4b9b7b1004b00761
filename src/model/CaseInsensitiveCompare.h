#pragma once

#include <string_view>

namespace tavo {

// Orders two UTF-8 texts for display lists, ignoring letter case: negative when a comes first, 0 when the
// texts are equal apart from case, positive when b comes first.
// Letters are first compared without their accents, so "Élan" sorts between "Eagle" and "Fader"; only texts
// equal in that form are told apart by their accents ("resume" before "résumé"). Case folding and accent
// removal cover ASCII, Latin-1, Latin Extended-A, basic Greek and Cyrillic; other characters compare by code
// point. Bytes that are not valid UTF-8 compare as themselves, after all valid characters of that byte value.
// Thread: any.
int caseInsensitiveCompare(std::string_view a, std::string_view b) noexcept;

// Whether the UTF-8 text contains the query, ignoring letter case (with the same case folding as above) but not
// accents: "piano" is found in "Grand PIANO", "élan" in "Élan" but not in "Elan". The query is used as typed
// (spaces count); an empty query is found in every text. Allocates nothing.
// Thread: any.
bool caseInsensitiveContains(std::string_view text, std::string_view query) noexcept;

} // namespace tavo
