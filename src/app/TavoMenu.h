#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tavo {

// What a menu item does when chosen: one of the menu controller's actions, the application's quit
// (terminate), or nothing (an item that only opens its submenu). showPreferencesWindow stands for a settings
// item an application menu may already hold; none of ours carries it.
enum class MenuAction
{
    none,
    noop,
    newSetlist,
    openSetlist,
    openRecentSetlist,
    clearRecentSetlists,
    saveSetlist,
    saveSetlistAs,
    copyChannel,
    cutChannel,
    pasteChannel,
    duplicateChannel,
    modeEdit,
    modeLive,
    toggleLearn,
    clearMidiLearn,
    selectVisualBlendMode,
    chooseVisualBackgroundVideo,
    clearVisualBackgroundVideo,
    openVisualProjection,
    toggleVisualProjectionFullscreen,
    closeVisualProjection,
    selectAudioBufferSize,
    selectSystemAudioOutput,
    selectAudioOutput,
    showHelp,
    terminate,
    showPreferencesWindow,
};

// Key-equivalent modifier masks. Command is the Ctrl key on this platform and Option the Alt key.
namespace MenuModifiers {
inline constexpr std::uint32_t shift = 0x20000;
inline constexpr std::uint32_t option = 0x80000;
inline constexpr std::uint32_t command = 0x100000;
} // namespace MenuModifiers

// The key equivalent of an action, the same in every build and language: its one character (an upper-case
// letter is typed with Shift) and modifier mask; an empty key for an action without one.
struct KeyEquivalent
{
    std::string key;
    std::uint32_t modifiers = 0;
};
KeyEquivalent keyEquivalentFor(MenuAction action);

struct Menu;

// One item of the menu bar's model. A separator has only its flag set.
struct MenuItem
{
    std::string title;
    MenuAction action = MenuAction::none;
    std::string keyEquivalent;      // one character, or empty; an upper-case letter is typed with Shift
    std::uint32_t keyModifiers = 0; // MenuModifiers
    juce::var representedObject;    // what the action reads from the item (a path, a number, a text)
    bool ticked = false;
    bool enabled = true; // false only for a choice the device cannot take (an I/O buffer size JACK sets itself)
    std::string identifier;
    std::shared_ptr<Menu> submenu;
    bool isSeparator = false;

    static MenuItem separator()
    {
        MenuItem item;
        item.isSeparator = true;
        return item;
    }
    // Every item with an action, and every item that opens a submenu, is enabled, but for a choice that cannot
    // apply.
    bool isEnabled() const { return ! isSeparator && enabled; }
};

// A menu: a title and its items. The menu bar's main menu is a Menu whose items each open one submenu.
struct Menu
{
    std::string title;
    std::vector<MenuItem> items;

    // The first item, in this menu or any submenu (depth first), for which the predicate holds; nullptr if none.
    const MenuItem* find(const std::function<bool(const MenuItem&)>& predicate) const;
    const MenuItem* findAction(MenuAction action) const;
    const MenuItem* findTitle(const std::string& itemTitle) const;
};

} // namespace tavo
