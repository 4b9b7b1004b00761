/*
 * Fixes which key belongs to which menu action and searches a built menu tree. Both are lookups
 * without state: the key table depends on the action alone, and the searches by action and by
 * title hand their own test to one recursive walk.
 */
#include "app/TavoMenu.h"

namespace tavo {

KeyEquivalent keyEquivalentFor(MenuAction action)
{
    // An action keyed here also needs a place in keyedActions in TavoMenuBar.cpp: without it the
    // menu shows the shortcut but no command is registered to run it.
    constexpr auto command = MenuModifiers::command;
    constexpr auto shiftCommand = MenuModifiers::shift | MenuModifiers::command;
    constexpr auto optionCommand = MenuModifiers::option | MenuModifiers::command;
    switch (action)
    {
        case MenuAction::newSetlist: return { "n", command };
        case MenuAction::openSetlist: return { "o", command };
        case MenuAction::saveSetlist: return { "s", command };
        case MenuAction::saveSetlistAs: return { "S", shiftCommand };
        case MenuAction::copyChannel: return { "c", command };
        case MenuAction::cutChannel: return { "x", command };
        case MenuAction::pasteChannel: return { "v", command };
        case MenuAction::duplicateChannel: return { "d", command };
        case MenuAction::modeEdit: return { "E", shiftCommand };
        case MenuAction::modeLive: return { "L", shiftCommand };
        case MenuAction::toggleLearn: return { "M", shiftCommand };
        case MenuAction::toggleVisualProjectionFullscreen: return { "f", optionCommand };
        case MenuAction::closeVisualProjection: return { "w", optionCommand };
        case MenuAction::showHelp: return { "/", command };
        case MenuAction::terminate: return { "q", command };
        default: return {};
    }
}

const MenuItem* Menu::find(const std::function<bool(const MenuItem&)>& predicate) const
{
    for (const auto& item : items)
    {
        // The item is tested before its submenu. The pointer returned leads into the items vector,
        // so it lasts only until that menu is changed or rebuilt.
        if (predicate(item))
            return &item;
        if (item.submenu != nullptr)
            if (const auto* inner = item.submenu->find(predicate))
                return inner;
    }
    return nullptr;
}

const MenuItem* Menu::findAction(MenuAction action) const
{
    // Separators and submenu openers carry MenuAction::none, so a search for none finds the first
    // of those.
    return find([action](const MenuItem& item) { return item.action == action; });
}

const MenuItem* Menu::findTitle(const std::string& itemTitle) const
{
    return find([&itemTitle](const MenuItem& item) { return ! item.isSeparator && item.title == itemTitle; });
}

} // namespace tavo
