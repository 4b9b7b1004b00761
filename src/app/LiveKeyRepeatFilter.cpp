#include "app/LiveKeyRepeatFilter.h"

#include <algorithm>
#include <utility>

namespace tavo {

namespace {

constexpr int controlEightCode = 0x7f; // what X11 types for Ctrl+8

} // namespace

LiveKeyRepeatFilter::LiveKeyRepeatFilter(IsKeyDown keyDown) : isKeyDown(std::move(keyDown)) {}

int LiveKeyRepeatFilter::heldKeyCode(const juce::KeyPress& key)
{
    const int code = key.getKeyCode();
    if (code == controlEightCode && key.getModifiers().isCtrlDown())
        return '8';
    if (code >= 'A' && code <= 'Z')
        return code - 'A' + 'a';
    return code;
}

bool LiveKeyRepeatFilter::press(const juce::KeyPress& key, const std::function<bool()>& act)
{
    forgetKeysLetGo();
    const int code = heldKeyCode(key);
    const auto found = std::find_if(held.begin(), held.end(), [code](const HeldKey& k) { return k.keyCode == code; });
    if (found != held.end())
        return found->consumed; // held since it last acted (it is down: JUCE takes the press before telling us)
    const bool consumed = act();
    if (isKeyDown(code)) // a press JUCE never saw go down (sent straight to a window) has no repeats to hold back
        held.push_back({ code, consumed });
    return consumed;
}

void LiveKeyRepeatFilter::forgetKeysLetGo()
{
    std::erase_if(held, [this](const HeldKey& k) { return ! isKeyDown(k.keyCode); });
}

} // namespace tavo
