#pragma once

#include "model/Language.h"
#include "model/TextKey.h"

#include <string_view>

namespace tavo {

// The interface text of a key in a language (UTF-8). Every cell of the table is filled, so there is no
// fallback; the result refers to a constant and stays valid for the life of the program.
// Thread: any.
std::string_view localizedText(TextKey key, Language language) noexcept;

} // namespace tavo
