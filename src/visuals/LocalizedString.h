#pragma once

#include "model/Language.h"
#include "model/LocalizedText.h"
#include "model/TextKey.h"

#include <juce_core/juce_core.h>

namespace tavo {

// An interface text as a JUCE string, for the views. Thread: any.
inline juce::String localizedString(TextKey key, Language language)
{
    const auto text = localizedText(key, language);
    return juce::String::fromUTF8(text.data(), static_cast<int>(text.size()));
}

} // namespace tavo
