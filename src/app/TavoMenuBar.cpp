/*
 * Turns the controller's menu model into JUCE popups and sends what is chosen back to the
 * controller. An item with a key becomes a command with a fixed id, run by the command manager
 * whether it is clicked or typed; another item gets a number when its menu is opened and is
 * remembered by it. Both ways end in the controller's perform, with a copy of the item. Opening
 * the bar first has the controller look at the audio outputs again, and a menu already open can be
 * closed and shown anew.
 */
#include "app/TavoMenuBar.h"

#include "app/TavoMenuController.h"

#include <array>

namespace tavo {

namespace {

// The actions that carry a key equivalent, each a command of its own.
constexpr std::array<MenuAction, 15> keyedActions {
    MenuAction::newSetlist,   MenuAction::openSetlist,     MenuAction::saveSetlist,
    MenuAction::saveSetlistAs, MenuAction::copyChannel,    MenuAction::cutChannel,
    MenuAction::pasteChannel, MenuAction::duplicateChannel, MenuAction::modeEdit,
    MenuAction::modeLive,     MenuAction::toggleLearn,     MenuAction::toggleVisualProjectionFullscreen,
    MenuAction::closeVisualProjection, MenuAction::showHelp, MenuAction::terminate,
};

// The action's enum value is added to this: newSetlist, value 2, is command 0x7a002.
constexpr juce::CommandID firstCommand = 0x7a000;
constexpr int firstPlainItem = 0x100000; // above every command
// Each top-level menu numbers its plain items in a block of its own: the menu at index 1 uses
// 0x110000 to 0x11ffff.
constexpr int plainItemsPerMenu = 0x10000;

juce::String fromUtf8(const std::string& text)
{
    return juce::String::fromUTF8(text.data(), static_cast<int>(text.size()));
}

} // namespace

TavoMenuBar::TavoMenuBar(TavoMenuController& menuController) : controller(menuController)
{
    // Registering calls getAllCommands and getCommandInfo on this object at once, so the
    // controller reference has to be set by then.
    commands.registerAllCommandsForTarget(this);
    // Commands come straight to this object, whichever component has the keyboard.
    commands.setFirstCommandTarget(this);
}

TavoMenuBar::~TavoMenuBar()
{
    commands.setFirstCommandTarget(nullptr);
}

juce::CommandID TavoMenuBar::commandFor(MenuAction action)
{
    return firstCommand + static_cast<juce::CommandID>(action);
}

juce::KeyPress TavoMenuBar::keyPressFor(const MenuItem& item)
{
    // The size is counted in bytes, so a character outside ASCII gives an invalid key press, and
    // makePopup then treats the item as a plain one.
    if (item.keyEquivalent.size() != 1)
        return {};
    const char key = item.keyEquivalent[0];
    int modifiers = 0;
    if ((item.keyModifiers & MenuModifiers::command) != 0)
        modifiers |= juce::ModifierKeys::ctrlModifier;
    if ((item.keyModifiers & MenuModifiers::option) != 0)
        modifiers |= juce::ModifierKeys::altModifier;
    // An upper-case letter implies Shift even without the mask. "S" with shift and command becomes
    // Ctrl+Shift+S; "n" with command becomes Ctrl+N, with key code 'N'.
    if ((item.keyModifiers & MenuModifiers::shift) != 0 || juce::CharacterFunctions::isUpperCase(key))
        modifiers |= juce::ModifierKeys::shiftModifier;
    // Letter keys are matched whatever their case; the key code of a letter is its upper-case character.
    return juce::KeyPress(juce::CharacterFunctions::toUpperCase(static_cast<juce::juce_wchar>(key)),
                          juce::ModifierKeys(modifiers), 0);
}

void TavoMenuBar::refresh()
{
    // Both calls only announce a change; JUCE asks for the names and menus again later.
    commands.commandStatusChanged();
    menuItemsChanged();
}

juce::StringArray TavoMenuBar::getMenuBarNames()
{
    juce::StringArray names;
    for (const auto& item : controller.mainMenu().items)
        names.add(fromUtf8(item.title));
    return names;
}

juce::PopupMenu TavoMenuBar::getMenuForIndex(int topLevelMenuIndex, const juce::String&)
{
    const auto& items = controller.mainMenu().items;
    if (topLevelMenuIndex < 0 || topLevelMenuIndex >= static_cast<int>(items.size())
        || items[static_cast<std::size_t>(topLevelMenuIndex)].submenu == nullptr)
        return {};
    // Remembered for showOpenMenuAgain, and only while the bar is active.
    if (active)
        openMenuIndex = topLevelMenuIndex;
    const int first = firstPlainItem + topLevelMenuIndex * plainItemsPerMenu;
    // Only this menu's block is dropped, so the ids of the other menus still lead to their items,
    // and no id of a longer, earlier build of this one is left behind.
    std::erase_if(plainItems, [first](const auto& entry) {
        return entry.first >= first && entry.first < first + plainItemsPerMenu;
    });
    int nextId = first;
    return makePopup(*items[static_cast<std::size_t>(topLevelMenuIndex)].submenu, topLevelMenuIndex, nextId);
}

// nextId is passed by reference through the nested submenus, so no two plain items under one
// top-level menu share an id.
juce::PopupMenu TavoMenuBar::makePopup(const Menu& menu, int topLevelMenuIndex, int& nextId)
{
    juce::PopupMenu popup;
    for (const auto& item : menu.items)
    {
        if (item.isSeparator)
        {
            popup.addSeparator();
            continue;
        }
        if (item.submenu != nullptr)
        {
            popup.addSubMenu(fromUtf8(item.title), makePopup(*item.submenu, topLevelMenuIndex, nextId),
                             item.isEnabled());
            continue;
        }
        juce::PopupMenu::Item entry(fromUtf8(item.title));
        entry.isEnabled = item.isEnabled();
        entry.isTicked = item.ticked;
        if (const auto key = keyPressFor(item); key.isValid())
        {
            entry.itemID = commandFor(item.action);
            entry.commandManager = &commands; // chosen: the manager runs the command
            entry.shortcutKeyDescription = key.getTextDescriptionWithIcons();
        }
        else
        {
            entry.itemID = nextId++;
            // A copy, so that the item chosen is the one shown, even if the bar is rebuilt while
            // the menu is open.
            plainItems[entry.itemID] = item;
        }
        popup.addItem(std::move(entry));
    }
    return popup;
}

void TavoMenuBar::menuItemSelected(int menuItemID, int)
{
    // Keyed items arrive here too, but their command has already been handed to the command manager.
    const auto found = plainItems.find(menuItemID);
    if (found == plainItems.end())
        return;
    const auto item = found->second; // the action may rebuild the menus
    controller.perform(item);
}

// The outputs are looked at before JUCE asks for the menu's contents, so a quick answer is already
// in the menu that opens. A reopening by showOpenMenuAgain skips the look, or each late answer
// could start another.
void TavoMenuBar::menuBarActivated(bool isActive)
{
    active = isActive;
    if (! isActive)
        openMenuIndex.reset();
    else if (! showingAgain)
        controller.refreshAudioOutputs();
}

void TavoMenuBar::showOpenMenuAgain()
{
    if (shownIn == nullptr || ! active || ! openMenuIndex)
        return;
    // Copied first, as closing the menu below deactivates the bar and resets openMenuIndex.
    const auto index = *openMenuIndex;
    const juce::ScopedValueSetter<bool> again(showingAgain, true);
    shownIn->showMenu(-1); // closes it: the bar opens no menu that is already open
    shownIn->showMenu(index);
}

void TavoMenuBar::getAllCommands(juce::Array<juce::CommandID>& result)
{
    for (const auto action : keyedActions)
        result.add(commandFor(action));
}

void TavoMenuBar::getCommandInfo(juce::CommandID commandID, juce::ApplicationCommandInfo& result)
{
    for (const auto action : keyedActions)
    {
        if (commandFor(action) != commandID)
            continue;
        // The keys never change, so the commands are registered before the first build; the title and tick
        // are the item's as the bar last showed it.
        MenuItem keyed;
        auto [key, modifiers] = keyEquivalentFor(action);
        keyed.keyEquivalent = std::move(key);
        keyed.keyModifiers = modifiers;
        const auto* item = controller.mainMenu().findAction(action);
        // At registration the bar may not be built yet, hence the placeholder title.
        result.setInfo(item != nullptr ? fromUtf8(item->title) : juce::String("menu command"), {}, "Menu", 0);
        result.setTicked(item != nullptr && item->ticked);
        const auto press = keyPressFor(keyed);
        result.addDefaultKeypress(press.getKeyCode(), press.getModifiers());
        return;
    }
}

bool TavoMenuBar::perform(const InvocationInfo& info)
{
    for (const auto action : keyedActions)
    {
        if (commandFor(action) != info.commandID)
            continue;
        // A command acts on the item of the bar as it is now, whereas a plain item acts as it was
        // when its menu opened. Without such an item in the bar the command counts as not
        // performed.
        if (const auto* item = controller.mainMenu().findAction(action))
        {
            const auto chosen = *item; // the action may rebuild the menus
            controller.perform(chosen);
            return true;
        }
        return false;
    }
    return false;
}

} // namespace tavo
