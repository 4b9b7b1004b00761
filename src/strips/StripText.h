#pragma once

#include "model/LocalizedText.h"

#include <juce_core/juce_core.h>

namespace tavo {

// A table text as a JUCE string, for drawing.
// Thread: any.
inline juce::String stripText(TextKey key, Language language)
{
    const auto text = localizedText(key, language);
    return juce::String::fromUTF8(text.data(), static_cast<int>(text.size()));
}

} // namespace tavo
