#pragma once

#include "model/Language.h"

#include <array>
#include <string_view>

namespace tavo {

// One section of the user guide in the help window: a heading and its paragraph.
struct HelpSection
{
    std::string_view heading;
    std::string_view body;
};

using HelpSectionList = std::array<HelpSection, 6>;

// The six sections of the user guide in a language, in display order (headings unique within a language).
// Thread: any; the texts are constants.
const HelpSectionList& helpSections(Language language) noexcept;

} // namespace tavo
