#pragma once

#include "controls/TavoIcons.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

namespace tavo {

// The items of the strips' menus: a text, an optional symbol drawn with Tavo's icons, enabled or not, and the
// action it runs when chosen. Tests find an item by its text and run its action as a choice would.
// Thread: message thread only.
namespace StripMenus {

juce::PopupMenu::Item item(const juce::String& text, std::optional<TavoIcons::Icon> icon, bool enabled,
                           std::function<void()> action);

// The item with that text (searching submenus too), or nullptr.
const juce::PopupMenu::Item* find(const juce::PopupMenu& menu, const juce::String& text);

} // namespace StripMenus
} // namespace tavo
