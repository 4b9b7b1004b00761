#include "app/LiveKeyPress.h"

namespace tavo {

LiveKeyEvent liveKeyEventFor(const juce::KeyPress& key)
{
    LiveKeyEvent event;
    const auto modifiers = key.getModifiers();
    event.command = modifiers.isCtrlDown();
    event.option = modifiers.isAltDown();

    if (key.getKeyCode() == juce::KeyPress::upKey || key.getKeyCode() == juce::KeyPress::downKey)
    {
        event.arrow = key.getKeyCode() == juce::KeyPress::upKey ? LiveKeyEvent::Arrow::up : LiveKeyEvent::Arrow::down;
        event.characters = std::string();
        return event;
    }

    auto character = key.getTextCharacter();
    const int code = key.getKeyCode();
    const bool printableCode = code >= 0x20 && code < 0x10000 && code != 0x7f;
    if (character < 0x20 && printableCode)
        character = static_cast<juce::juce_wchar>(code);
    if (character != 0)
        event.characters = juce::String::charToString(character).toStdString();
    return event;
}

} // namespace tavo
