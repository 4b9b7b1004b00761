/*
 * Keeps a local copy of one parameter's value and text, sending local changes out through a
 * callback and taking reported ones in without echoing them.
 */
#include "engine/outofprocess/RemoteParameter.h"

namespace tavo {

// current reads info.value, not the moved-from description; this relies on info being declared
// first.
RemoteParameter::RemoteParameter(Description description, std::function<void(int, float)> sender)
    : info(std::move(description)), current(info.value), send(std::move(sender))
{
}

void RemoteParameter::setValue(float newValue)
{
    const float value = juce::jlimit(0.0f, 1.0f, newValue);
    current.store(value, std::memory_order_relaxed);
    info.text = {}; // until the host reports the plug-in's own text for it
    if (send)
        send(getParameterIndex(), value);
}

juce::String RemoteParameter::getText(float value, int maximumLength) const
{
    // An exact match is needed: otherwise 0.5 reads "0.500".
    const auto text = value == getValue() && info.text.isNotEmpty() ? info.text : juce::String(value, 3);
    return text.substring(0, maximumLength);
}

float RemoteParameter::getValueForText(const juce::String& text) const
{
    // Text without a leading number gives 0.
    return juce::jlimit(0.0f, 1.0f, text.getFloatValue());
}

void RemoteParameter::applyFromHost(float value, const juce::String& text)
{
    current.store(value, std::memory_order_relaxed);
    info.text = text;
    // Bypasses setValue, so nothing is sent back.
    sendValueChangedMessageToListeners(value);
}

} // namespace tavo
