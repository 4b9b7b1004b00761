#include "app/LiveKeyPress.h"

namespace tavo {

namespace {

// The code X11 types for Ctrl+8 (DEL), which JUCE does not map back to the key.
constexpr int controlEightCode = 0x7f;

// A key code that is a character of its own; the extended keys (arrows, function keys) lie far above.
bool isCharacterCode(int code)
{
    return code >= 0x20 && code < 0x110000 && code != controlEightCode;
}

} // namespace

LiveKeyEvent liveKeyEventFor(const juce::KeyPress& key)
{
    LiveKeyEvent event;
    const auto modifiers = key.getModifiers();
    event.command = modifiers.isCtrlDown();
    event.option = modifiers.isAltDown();

    if (key.isKeyCode(juce::KeyPress::upKey) || key.isKeyCode(juce::KeyPress::downKey))
    {
        event.arrow = key.isKeyCode(juce::KeyPress::upKey) ? LiveKeyEvent::Arrow::up : LiveKeyEvent::Arrow::down;
        event.characters = std::string();
        return event;
    }

    int code = key.getKeyCode();
    if (code == controlEightCode && event.command)
        code = '8';
    if (isCharacterCode(code))
        event.characters = juce::String::charToString(static_cast<juce::juce_wchar>(code)).toStdString();
    return event;
}

} // namespace tavo
