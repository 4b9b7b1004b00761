#pragma once

#include "app/TavoMenu.h"
#include "model/Observable.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <optional>

namespace tavo {

class TavoMenuController;

// Shows the menu controller's bar inside the main window (this platform has no global menu bar) and
// dispatches its key equivalents. Each item with a key equivalent is an ApplicationCommandManager command
// (Ctrl stands for Command, Alt for Option), so its shortcut shows in the menu and the window's key listener
// runs it; the other items are plain menu items. Either way the chosen item's action runs with the item's
// represented object, as the bar stood at its last build. After every build of the bar the window's menu
// bar follows.
// Thread: message thread only.
class TavoMenuBar final : public juce::MenuBarModel, public juce::ApplicationCommandTarget
{
public:
    explicit TavoMenuBar(TavoMenuController& controller);
    ~TavoMenuBar() override;

    // The commands behind the key equivalents; the main window listens to its key mappings.
    juce::ApplicationCommandManager& commandManager() { return commands; }

    // The key press of an item's key equivalent; an invalid key press for an item without one.
    static juce::KeyPress keyPressFor(const MenuItem& item);
    // The command of an action that has a key equivalent.
    static juce::CommandID commandFor(MenuAction action);

    // Shows the bar as the controller last built it.
    void refresh();
    // The window's component that shows this bar (none before the window has one, or once it has gone).
    void attach(juce::MenuBarComponent* component) { shownIn = component; }
    // Closes the menu that is open and opens it again from the bar as last built, so it shows what changed while
    // it was open (a look at the outputs that ended late). Nothing when no menu is open.
    void showOpenMenuAgain();

    // juce::MenuBarModel
    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex(int topLevelMenuIndex, const juce::String& menuName) override;
    void menuItemSelected(int menuItemID, int topLevelMenuIndex) override;
    void menuBarActivated(bool isActive) override;

    // juce::ApplicationCommandTarget
    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    void getAllCommands(juce::Array<juce::CommandID>& commands) override;
    void getCommandInfo(juce::CommandID commandID, juce::ApplicationCommandInfo& result) override;
    bool perform(const InvocationInfo& info) override;

private:
    juce::PopupMenu makePopup(const Menu& menu, int topLevelMenuIndex, int& nextId);

    TavoMenuController& controller;
    juce::ApplicationCommandManager commands;
    // The plain items of the menus last handed out, by their menu item id.
    std::map<int, MenuItem> plainItems;
    juce::Component::SafePointer<juce::MenuBarComponent> shownIn;
    bool active = false;              // a menu of the bar is open
    std::optional<int> openMenuIndex; // the top-level menu last opened while active
    bool showingAgain = false;
};

} // namespace tavo
