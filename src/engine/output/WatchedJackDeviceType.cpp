#include "engine/output/WatchedJackDeviceType.h"

#include "engine/output/JackLooks.h"

namespace tavo {

WatchedJackDeviceType::WatchedJackDeviceType(std::unique_ptr<juce::AudioIODeviceType> jucesJackType)
    : juce::AudioIODeviceType("JACK"), jack(std::move(jucesJackType))
{
    jack->addListener(this);
}

WatchedJackDeviceType::~WatchedJackDeviceType()
{
    jack->removeListener(this);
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
    return listsReadable() ? jack->getIndexOfDevice(device, asInput) : -1;
}

bool WatchedJackDeviceType::hasSeparateInputsAndOutputs() const
{
    return true;
}

juce::AudioIODevice* WatchedJackDeviceType::createDevice(const juce::String& outputDeviceName,
                                                         const juce::String& inputDeviceName)
{
    return listsReadable() ? jack->createDevice(outputDeviceName, inputDeviceName) : nullptr;
}

bool WatchedJackDeviceType::listsReadable() const
{
    // JUCE's type works from the lists of its own last look, which must have ended; while any look is stuck,
    // opening a device would wait on libjack's lock too.
    return lastLookEnded && ! JackLooks::stuck();
}

void WatchedJackDeviceType::audioDeviceListChanged()
{
    callDeviceChangeListeners();
}

} // namespace tavo
