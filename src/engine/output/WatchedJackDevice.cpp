/*
 * Wraps JUCE's JACK device so that creating, opening, closing and destroying it run as looks on
 * the JackLooks thread, each waited for only up to the hang guard. When an open or close fails to
 * end in time, lost becomes true and nothing here resets it. From then on the methods answer with
 * an error, empty or zero values and leave the inner device alone, because the late look may still
 * be using it. Each look shares ownership of what it touches, so it can end after this object has
 * gone.
 */
#include "engine/output/WatchedJackDevice.h"

#include "engine/output/JackLooks.h"

namespace tavo {

std::unique_ptr<WatchedJackDevice> WatchedJackDevice::create(std::shared_ptr<juce::AudioIODeviceType> jack,
                                                             const juce::String& outputDeviceName,
                                                             const juce::String& inputDeviceName,
                                                             std::function<void()> opened)
{
    // Filled by the look; a look that ends late leaves its device here, and lets it go with itself.
    auto made = std::make_shared<std::unique_ptr<juce::AudioIODevice>>();
    // The captures are copies or shared pointers, so a look that outlasts this call refers to
    // nothing on this stack.
    const bool ended = JackLooks::run([jack = std::move(jack), made, outputDeviceName, inputDeviceName] {
        made->reset(jack->createDevice(outputDeviceName, inputDeviceName));
    });
    // The order of the tests matters: after a timeout the look may still be writing to made, so it
    // is read only once the look has ended.
    if (! ended || *made == nullptr)
        return nullptr;
    // The device moves into a shared pointer because later looks hold it too, and std::function
    // needs captures that can be copied.
    return std::unique_ptr<WatchedJackDevice>(
        new WatchedJackDevice(std::shared_ptr<juce::AudioIODevice>(std::move(*made)), std::move(opened)));
}

// The base class is initialised before the members, so getName() is read before jucesDevice is
// moved from.
WatchedJackDevice::WatchedJackDevice(std::shared_ptr<juce::AudioIODevice> jucesDevice, std::function<void()> opened)
    : juce::AudioIODevice(jucesDevice->getName(), "JACK"), device(std::move(jucesDevice)), opened(std::move(opened))
{
}

WatchedJackDevice::~WatchedJackDevice()
{
    // Skipped once lost, since stop() would run on this thread against a device that a stuck look
    // may hold.
    if (! lost)
        device->stop(); // the audio callback goes now, whenever the client's end comes
    // The device's end closes its client: on the looks' thread, whether or not this waits for it.
    JackLooks::run([device = std::move(device)]() mutable { device.reset(); });
}

juce::String WatchedJackDevice::open(const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels,
                                     double sampleRate, int bufferSizeSamples)
{
    if (lost)
        return "the JACK server does not answer";
    // The error text lives on the heap and is shared with the look, which may write it after this
    // call has returned.
    auto error = std::make_shared<juce::String>();
    // On a timeout the text is not read, and the fixed message below is returned instead.
    lost = ! JackLooks::run([device = device, error, inputChannels, outputChannels, sampleRate, bufferSizeSamples] {
        *error = device->open(inputChannels, outputChannels, sampleRate, bufferSizeSamples);
    });
    if (lost)
        return "the JACK server does not answer";
    // Called after each open that returned in time, even when JUCE's device reports an error.
    if (opened)
        opened();
    return *error;
}

void WatchedJackDevice::close()
{
    if (lost)
        return;
    // Stopping first, on the calling thread, detaches the callback before the close, which may
    // take up to the whole hang guard.
    device->stop();
    // The look holds its own reference, so the device stays alive until the close returns, however
    // late.
    lost = ! JackLooks::run([device = device] { device->close(); });
}

bool WatchedJackDevice::isOpen()
{
    // A lost device reports itself closed, whatever state the inner one is in.
    return ! lost && device->isOpen();
}

void WatchedJackDevice::start(juce::AudioIODeviceCallback* callback)
{
    if (! lost)
        device->start(callback);
}

void WatchedJackDevice::stop()
{
    if (! lost)
        device->stop();
}

bool WatchedJackDevice::isPlaying()
{
    return ! lost && device->isPlaying();
}

juce::String WatchedJackDevice::getLastError()
{
    // Once lost, this gives the same text as open(), so both report one cause.
    return lost ? juce::String("the JACK server does not answer") : device->getLastError();
}

// The figures below read what JUCE's device and libjack already hold, without asking the server.

juce::StringArray WatchedJackDevice::getOutputChannelNames()
{
    // Testing lost first matters in each getter from here on: the inner device is not called while
    // a late look may be changing it.
    return lost ? juce::StringArray {} : device->getOutputChannelNames();
}

juce::StringArray WatchedJackDevice::getInputChannelNames()
{
    return lost ? juce::StringArray {} : device->getInputChannelNames();
}

juce::Array<double> WatchedJackDevice::getAvailableSampleRates()
{
    return lost ? juce::Array<double> {} : device->getAvailableSampleRates();
}

juce::Array<int> WatchedJackDevice::getAvailableBufferSizes()
{
    return lost ? juce::Array<int> {} : device->getAvailableBufferSizes();
}

int WatchedJackDevice::getDefaultBufferSize()
{
    // Zero here means that no figure is available, so callers must not divide by it or size a
    // buffer from it.
    return lost ? 0 : device->getDefaultBufferSize();
}

int WatchedJackDevice::getCurrentBufferSizeSamples()
{
    return lost ? 0 : device->getCurrentBufferSizeSamples();
}

double WatchedJackDevice::getCurrentSampleRate()
{
    // As with the buffer size, a rate of 0.0 marks a lost device and is not a usable rate.
    return lost ? 0.0 : device->getCurrentSampleRate();
}

int WatchedJackDevice::getCurrentBitDepth()
{
    return lost ? 0 : device->getCurrentBitDepth();
}

juce::BigInteger WatchedJackDevice::getActiveOutputChannels() const
{
    return lost ? juce::BigInteger {} : device->getActiveOutputChannels();
}

juce::BigInteger WatchedJackDevice::getActiveInputChannels() const
{
    return lost ? juce::BigInteger {} : device->getActiveInputChannels();
}

int WatchedJackDevice::getOutputLatencyInSamples()
{
    return lost ? 0 : device->getOutputLatencyInSamples();
}

int WatchedJackDevice::getInputLatencyInSamples()
{
    return lost ? 0 : device->getInputLatencyInSamples();
}

int WatchedJackDevice::getXRunCount() const noexcept
{
    return lost ? 0 : device->getXRunCount();
}

} // namespace tavo
