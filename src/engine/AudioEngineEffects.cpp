// Plug-in hosting: loading effects into slots (with the one retry), and restoring a strip's saved slots.

#include "engine/AudioEngine.h"

#include "engine/concurrency/DispatchGroup.h"
#include "engine/hosting/HostedPluginProcessor.h"
#include "engine/hosting/PluginState.h"

#include <iostream>

namespace tavo {

namespace {

// Loads effect plug-ins and puts them into a strip's slots, either singly or as a saved set. Both
// ways go through one loader that tries the configured options and then, on failure, out of
// process. Its result is carried to the scheduler, where the strip is looked up again before
// anything is changed, because loading may outlast the strip or its slots. A restore counts its
// pending loads in a group and rebuilds the effect chain once, after the last one has finished.
void printLine(const std::string& line)
{
    std::cout << line << std::endl;
}

} // namespace

// Each path hands its outcome to the completion, so a caller can balance a counter on it. A first
// failure is only printed while the engine lives; the caller then sees the result of the second
// attempt, not the first error.
void AudioEngine::instantiateEffectWithFallback(const PluginComponent& component, NodeCompletion completion)
{
    std::weak_ptr<AudioEngine> weakSelf = weak_from_this();
    const std::string label = component.manufacturerName + " - " + component.name;
    instantiatePlugin(component, effectInstantiateOptions,
                      [weakSelf, component, label, completion](std::shared_ptr<EngineNode> node,
                                                               std::optional<std::string> error) {
                          if (node != nullptr)
                          {
                              completion(std::move(node), std::nullopt);
                              return;
                          }
                          if (error)
                              printLine("Failed to load effect plugin in-process (" + label + "): " + *error);
                          auto self = weakSelf.lock();
                          if (self == nullptr)
                          {
                              // Without an engine there is nothing to retry with, so the first
                              // error is passed on as the final one.
                              completion(nullptr, error);
                              return;
                          }
                          // This callback does not start another attempt, which limits the
                          // fallback to one retry.
                          self->instantiatePlugin(
                              component, InstantiateOptions::outOfProcess,
                              [label, completion](std::shared_ptr<EngineNode> retried,
                                                  std::optional<std::string> retryError) {
                                  if (retried == nullptr && retryError)
                                      printLine("Failed to load effect plugin out-of-process (" + label +
                                                "): " + *retryError);
                                  completion(std::move(retried), retryError);
                              });
                      });
}

// Reports true only after the slot has been replaced. A failed load, a vanished engine and a strip
// that has left the engine meanwhile all report false, with no error text.
void AudioEngine::loadEffect(const std::shared_ptr<AudioChannel>& channel, const Uuid& slotId,
                             const PluginComponent& component, std::function<void(bool)> completion)
{
    std::weak_ptr<AudioEngine> weakSelf = weak_from_this();
    std::weak_ptr<AudioChannel> weakChannel = channel;
    instantiateEffectWithFallback(component, [weakSelf, weakChannel, slotId, component, completion](
                                                 std::shared_ptr<EngineNode> unit, std::optional<std::string>) {
        // On the message thread, which is the main thread.
        auto self = weakSelf.lock();
        if (self == nullptr)
        {
            completion(false);
            return;
        }
        // The task owns the engine through self, so the engine cannot be destroyed between posting
        // and running. The strip stays weak and may well be gone by then.
        self->scheduler.post([self, weakChannel, slotId, component, completion, unit]() mutable {
            auto strip = weakChannel.lock();
            // The master strip is tested separately from containsChannel, which lets
            // loadMasterEffect share this path.
            const bool present = strip != nullptr && (self->containsChannel(*strip) || self->isMasterChannel(*strip));
            if (unit == nullptr || ! present)
            {
                completion(false);
                return;
            }
            self->replaceEffectSlot(*strip, slotId, component, std::move(unit));
            completion(true);
        });
    });
}

void AudioEngine::loadMasterEffect(const Uuid& slotId, const PluginComponent& component,
                                   std::function<void(bool)> completion)
{
    loadEffect(master, slotId, component, std::move(completion));
}

// Replaces the strip's slots at once and fills them as the loads come in, so the slots can be seen
// without nodes for a while. The completion runs directly when no slot names a plug-in, otherwise
// from a posted task, and not at all if the engine or strip has gone by then.
void AudioEngine::restoreEffectSlots(std::vector<AudioPluginSlot> slots, const std::shared_ptr<AudioChannel>& channel,
                                     ComponentResolver resolver, std::function<void()> completion)
{
    // The slots' nodes are about to go: their editors first.
    for (const auto& [slotId, node] : channel->effectNodes.get())
        closeAudioUnitEditor(effectEditorKey(*channel, slotId));
    if (! channel->effectNodes.get().empty())
        performGraphMutation("detachEffectNodes", [&] { detachEffectNodes(*channel); });

    // Set before any load starts, because each posted install looks for its slot id in this list
    // and drops the unit if it is missing.
    channel->effectSlots = slots;

    std::vector<AudioPluginSlot> toLoad;
    for (const auto& slot : slots)
        if (! slot.pluginPath.empty())
            toLoad.push_back(slot);
    // The chain is still rebuilt here, since the old effect nodes may just have been detached.
    if (toLoad.empty())
    {
        rebuildChannelEffectChain(*channel);
        if (completion)
            completion();
        return;
    }

    std::weak_ptr<AudioEngine> weakSelf = weak_from_this();
    std::weak_ptr<AudioChannel> weakChannel = channel;
    const auto stillPresent = [](AudioEngine& engine, const std::shared_ptr<AudioChannel>& strip) {
        return strip != nullptr && (engine.containsChannel(*strip) || engine.isMasterChannel(*strip));
    };

    auto group = std::make_shared<DispatchGroup>();
    for (const auto& slot : toLoad)
    {
        // An absent resolver is treated like one that finds nothing: the slot is kept but not
        // loaded.
        const auto component = resolver ? resolver(slot.pluginPath) : std::nullopt;
        if (! component)
            continue; // no longer installed: the slot stays, unloaded
        // Entered before the load starts and left once on each path below. With three saved slots
        // of which one cannot be resolved, the group is entered twice and must be left twice; a
        // missed leave would hold back the final rebuild.
        group->enter();
        instantiateEffectWithFallback(*component, [weakSelf, weakChannel, slot, group, stillPresent](
                                                      std::shared_ptr<EngineNode> unit, std::optional<std::string>) {
            auto self = weakSelf.lock();
            if (self == nullptr)
            {
                group->leave();
                return;
            }
            self->scheduler.post([self, weakChannel, slot, group, stillPresent, unit]() mutable {
                auto strip = weakChannel.lock();
                // The conditional yields a temporary vector, which the reference keeps alive to
                // the end of the task. A strip that has gone gives an empty list, so slotKept
                // becomes false.
                const auto& current = strip != nullptr ? strip->effectSlots.get() : std::vector<AudioPluginSlot> {};
                const bool slotKept = std::any_of(current.begin(), current.end(),
                                                  [&](const AudioPluginSlot& s) { return s.id == slot.id; });
                // A slot that was removed meanwhile, or that a later load has filled, does not take the unit.
                if (unit != nullptr && stillPresent(*self, strip) && slotKept &&
                    strip->effectNodes.get().count(slot.id) == 0)
                {
                    // The saved state is restored and the plug-in reset before the node is
                    // attached, so it joins the graph already set up. Storing it in the map then
                    // marks the slot as filled, which makes the count test above turn away a
                    // second unit for the same id.
                    self->performGraphMutation("restoreEffectSlot", [&] {
                        if (auto* hosted = hostedPlugin(unit.get()))
                        {
                            self->installHostCallbacks(*unit);
                            PluginState::restore(hosted->plugin(), slot.stateBase64);
                            self->installHostCallbacks(*unit);
                            hosted->plugin().reset();
                        }
                        self->graph.attach(unit);
                        strip->effectNodes.modify([&](auto& map) { map[slot.id] = unit; });
                    });
                }
                // Reached whether or not the unit was installed, and only after the install, so
                // the group cannot finish while a node is still being attached.
                group->leave();
            });
        });
    }

    // The chain is rebuilt once for the whole set, not after each unit, so slots whose loads
    // failed are simply without a node at that point.
    group->notify([weakSelf, weakChannel, completion, stillPresent] {
        auto self = weakSelf.lock();
        if (self == nullptr)
            return;
        // Unlike the install tasks, this one holds the engine weakly and checks again, so a
        // pending rebuild does not prolong the engine's life.
        self->scheduler.post([weakSelf, weakChannel, completion, stillPresent] {
            auto engine = weakSelf.lock();
            auto strip = weakChannel.lock();
            if (engine == nullptr || ! stillPresent(*engine, strip))
                return;
            engine->rebuildChannelEffectChain(*strip);
            engine->applyMixLevels();
            if (completion)
                completion();
        });
    });
}

// Nothing happens until the caller invokes the returned function. It may outlive the engine: the
// rebuild is then skipped, but the completion still runs, unlike in restoreEffectSlots.
std::function<void()> AudioEngine::rebuildMasterEffectChainAsync(std::function<void()> completion)
{
    std::weak_ptr<AudioEngine> weakSelf = weak_from_this();
    return [weakSelf, completion = std::move(completion)] {
        if (auto self = weakSelf.lock())
            self->rebuildMasterEffectChain(true);
        if (completion)
            completion();
    };
}

} // namespace tavo
