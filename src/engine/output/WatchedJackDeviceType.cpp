#include "engine/output/WatchedJackDeviceType.h"

#include "engine/output/JackLooks.h"
#include "engine/output/WatchedJackDevice.h"

namespace tavo {

WatchedJackDeviceType::WatchedJackDeviceType(std::unique_ptr<juce::AudioIODeviceType> jucesJackType)
    : juce::AudioIODeviceType("JACK"), jack(std::move(jucesJackType))
{
    jack->addListener(this);
}

WatchedJackDeviceType::~WatchedJackDeviceType()
{
    jack->removeListener(this);
    cancelPendingUpdate();
}

void WatchedJackDeviceType::scanForDevices()
{
    auto found = std::make_shared<Lists>();
    lastLookEnded = JackLooks::run([jack = jack, found] {
        jack->scanForDevices();
        found->inputs = jack->getDeviceNames(true);
        found->outputs = jack->getDeviceNames(false);
        found->defaultInput = jack->getDefaultDeviceIndex(true);
        found->defaultOutput = jack->getDefaultDeviceIndex(false);
    });
    lists = lastLookEnded ? *found : Lists {};
}

juce::StringArray WatchedJackDeviceType::getDeviceNames(bool wantInputNames) const
{
    return wantInputNames ? lists.inputs : lists.outputs;
}

int WatchedJackDeviceType::getDefaultDeviceIndex(bool forInput) const
{
    return forInput ? lists.defaultInput : lists.defaultOutput;
}

int WatchedJackDeviceType::getIndexOfDevice(juce::AudioIODevice* device, bool asInput) const
{
    if (! listsReadable())
        return -1;
    if (auto* watched = dynamic_cast<WatchedJackDevice*>(device))
        device = watched->jucesDevice();
    return jack->getIndexOfDevice(device, asInput);
}

bool WatchedJackDeviceType::hasSeparateInputsAndOutputs() const
{
    return true;
}

juce::AudioIODevice* WatchedJackDeviceType::createDevice(const juce::String& outputDeviceName,
                                                         const juce::String& inputDeviceName)
{
    if (! listsReadable())
        return nullptr;
    // The channel change a device tells while it opens reaches the listeners before its open returns.
    return WatchedJackDevice::create(jack, outputDeviceName, inputDeviceName, [this] { handleUpdateNowIfNeeded(); })
        .release();
}

bool WatchedJackDeviceType::listsReadable() const
{
    // JUCE's type works from the lists of its own last look, which must have ended; while any look is stuck,
    // opening a device would wait on libjack's lock too.
    return lastLookEnded && ! JackLooks::stuck();
}

void WatchedJackDeviceType::audioDeviceListChanged()
{
    // A device opened on the looks' thread says its channels changed there; the listeners are the message thread's.
    if (juce::MessageManager::existsAndIsCurrentThread())
        callDeviceChangeListeners();
    else
        triggerAsyncUpdate();
}

void WatchedJackDeviceType::handleAsyncUpdate()
{
    callDeviceChangeListeners();
}

} // namespace tavo
