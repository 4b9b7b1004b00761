#pragma once

#include "model/Language.h"
#include "model/LocalizedText.h"
#include "model/TextKey.h"

#include <juce_core/juce_core.h>

namespace tavo {

// A text as shown on screen: the texts call the command modifier "Cmd", and on this keyboard that key is Ctrl
// (the menus show their keys as Ctrl+ too), so the player reads the name of the key to press.
// Thread: any.
inline juce::String withThisKeyboardsKeyNames(const juce::String& text)
{
    return text.replace("Cmd +", "Ctrl +").replace("Cmd+", "Ctrl+");
}

// An interface text as a JUCE string, for the views. Thread: any.
inline juce::String localizedString(TextKey key, Language language)
{
    const auto text = localizedText(key, language);
    return withThisKeyboardsKeyNames(juce::String::fromUTF8(text.data(), static_cast<int>(text.size())));
}

} // namespace tavo
