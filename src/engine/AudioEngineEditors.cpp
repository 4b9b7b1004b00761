// Plug-in hosting: the editor windows of instruments and effects.

#include "engine/AudioEngine.h"

#include "engine/hosting/HostedPluginProcessor.h"
#include "engine/hosting/PluginEditorWindows.h"

namespace tavo {

// Opens, toggles and closes plug-in editor windows, each addressed by a string key built from the
// channel id and, for effects, the slot id. An open request first checks that a hosted plug-in is
// there, then closes the window if it is already visible, and otherwise posts the showing to the
// scheduler. The posted task holds only weak references and checks them again, since the strip can
// change before it runs. The window manager is created when first presenting, so a close request
// never creates it.
std::string AudioEngine::instrumentEditorKey(const AudioChannel& channel)
{
    return "instrument:" + channel.id.toString();
}

// The channel id comes before the slot id so that the effect editors of one strip share a prefix.
// closeChannelEditors builds the same prefix by hand, so the two must change together.
std::string AudioEngine::effectEditorKey(const AudioChannel& channel, const Uuid& slotId)
{
    return "effect:" + channel.id.toString() + ":" + slotId.toString();
}

PluginEditorWindows& AudioEngine::editorWindows()
{
    if (editors == nullptr)
        editors = std::make_unique<PluginEditorWindows>(scheduler);
    return *editors;
}

void AudioEngine::closeAudioUnitEditor(const std::string& key)
{
    if (editors != nullptr)
        editors->close(key);
}

bool AudioEngine::closeEditorIfVisible(const std::string& key)
{
    return editors != nullptr && editors->closeEditorIfVisible(key);
}

void AudioEngine::closeChannelEditors(const AudioChannel& channel)
{
    if (editors == nullptr)
        return;
    editors->close(instrumentEditorKey(channel));
    // The trailing colon ends the channel id: with short ids, the prefix "effect:7:" matches
    // "effect:7:3" but not "effect:71:3".
    editors->closeWithPrefix("effect:" + channel.id.toString() + ":");
}

void AudioEngine::openInstrumentEditor(const std::shared_ptr<AudioChannel>& channel)
{
    const auto node = channel->instrumentNode.get();
    if (hostedPlugin(node.get()) == nullptr)
        return;
    const auto title = channel->name.get() + " - " + channel->pluginName.get() + " Editor";
    const auto key = instrumentEditorKey(*channel);
    if (closeEditorIfVisible(key))
        return;

    // Shown on the next turn of the main thread, for the node the strip holds now: one that has been unloaded
    // or replaced meanwhile gets no editor.
    std::weak_ptr<AudioEngine> weakSelf = weak_from_this();
    std::weak_ptr<AudioChannel> weakChannel = channel;
    std::weak_ptr<EngineNode> weakNode = node;
    scheduler.post([weakSelf, weakChannel, weakNode, title, key] {
        auto self = weakSelf.lock();
        auto strip = weakChannel.lock();
        auto shown = weakNode.lock();
        // A live node is not enough, as another owner may keep it alive after the strip has let go
        // of it; hence the comparison with the strip's current node.
        if (self == nullptr || strip == nullptr || shown == nullptr || strip->instrumentNode.get() != shown)
            return;
        self->editorWindows().present(key, title, hostedPlugin(shown.get())->plugin(), shown->sharedProcessor());
    });
}

void AudioEngine::openEffectEditor(const std::shared_ptr<AudioChannel>& channel, const Uuid& slotId)
{
    const auto& slots = channel->effectSlots.get();
    const auto slot = std::find_if(slots.begin(), slots.end(), [&](const auto& s) { return s.id == slotId; });
    const auto& nodes = channel->effectNodes.get();
    const auto found = nodes.find(slotId);
    // Both lookups must succeed: the slot supplies the name for the title and the node supplies
    // the plug-in. A slot can exist without a node, for example when restoreEffectSlots found no
    // component for it.
    if (slot == slots.end() || found == nodes.end() || hostedPlugin(found->second.get()) == nullptr)
        return;
    const auto title = channel->name.get() + " - " + slot->pluginName + " Editor";
    const auto key = effectEditorKey(*channel, slotId);
    if (closeEditorIfVisible(key))
        return;

    std::weak_ptr<AudioEngine> weakSelf = weak_from_this();
    std::weak_ptr<AudioChannel> weakChannel = channel;
    std::weak_ptr<EngineNode> weakNode = found->second;
    // The slot id is captured by value because the parameter is a reference that may be gone when
    // the task runs.
    scheduler.post([weakSelf, weakChannel, weakNode, slotId, title, key] {
        auto self = weakSelf.lock();
        auto strip = weakChannel.lock();
        auto shown = weakNode.lock();
        if (self == nullptr || strip == nullptr || shown == nullptr)
            return;
        // The map is searched afresh, since an iterator from the request could be stale by now. A
        // slot emptied or refilled meanwhile fails the test below.
        const auto& current = strip->effectNodes.get();
        const auto now = current.find(slotId);
        if (now == current.end() || now->second != shown)
            return;
        self->editorWindows().present(key, title, hostedPlugin(shown.get())->plugin(), shown->sharedProcessor());
    });
}

} // namespace tavo
