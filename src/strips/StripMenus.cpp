/*
 * Builds menu items that carry their own action, and looks one up again by its exact text.
 */
#include "strips/StripMenus.h"

#include "controls/TavoLookAndFeel.h"

namespace tavo::StripMenus {

juce::PopupMenu::Item item(const juce::String& text, std::optional<TavoIcons::Icon> icon, bool enabled,
                           std::function<void()> action)
{
    juce::PopupMenu::Item entry(text);
    entry.isEnabled = enabled;
    entry.action = std::move(action);
    if (icon)
    {
        // Without an icon the image stays null.
        auto drawable = std::make_unique<juce::DrawablePath>();
        drawable->setPath(TavoIcons::path(*icon, 24.0f, TavoLookAndFeel::Weight::regular));
        drawable->setFill(TavoLookAndFeel::grey(230));
        entry.image = std::move(drawable);
    }
    return entry;
}

const juce::PopupMenu::Item* find(const juce::PopupMenu& menu, const juce::String& text)
{
    // The first match wins when texts repeat. The pointer refers to an item inside the menu, so it
    // must not be used after the menu changes or goes.
    for (juce::PopupMenu::MenuItemIterator items(menu, true); items.next();)
        if (items.getItem().text == text)
            return &items.getItem();
    return nullptr;
}

} // namespace tavo::StripMenus
