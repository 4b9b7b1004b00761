// AudioEngine: MIDI input, routing, performance controls and panic.

#include "engine/AudioEngine.h"
#include "engine/hosting/HostedPluginProcessor.h"
#include "engine/midi/MidiInputPort.h"
#include "engine/playback/PlayerNode.h"
#include "visuals/TavoVisualEngine.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <iostream>

namespace tavo {

namespace {

// Takes MIDI from the input port and from calls inside the program to the strips. With the fast
// path on, sharedMidi hands an input message to the instruments on the input thread, and the later
// drain on the message thread serves only the rest; with it off, the drain serves everyone. Both
// roads meet in routeOnMainThread, which lists the strips, decides and sends to instruments under
// the routing lock, and then works visuals and players without it. The input thread reads a
// published snapshot instead of the strips, so publishMidiRouting runs again when a watched strip
// changes.
void printMidiLine(const std::string& line)
{
    std::cout << line << std::endl;
}

// Null for an empty strip and for one whose source is something other than a player.
PlayerNode* playerOf(const AudioChannel& channel)
{
    const auto& node = channel.instrumentNode.get();
    return node == nullptr ? nullptr : node->processorAs<PlayerNode>();
}

// Zero is the normal case and prints nothing, so callers can pass any count on unchecked.
void printRefused(std::uint64_t refused)
{
    if (refused > 0)
        printMidiLine("Instrument MIDI queue full: dropped " + std::to_string(refused) + " messages");
}

} // namespace

// The order is client, port, start, then sources, and each reference is stored only after its step
// has succeeded. A failure ends the setup early but leaves midiInput in place.
void AudioEngine::setupMIDI()
{
    // The input thread hands each message to the instruments itself, then wakes the main thread through the
    // message loop for everything else; the engine may be gone by then.
    midiInput = std::make_unique<MidiInputPort>(
        [weak = weak_from_this()] {
            juce::MessageManager::callAsync([weak] {
                if (auto self = weak.lock())
                    self->drainMidiInput();
            });
        },
        [this](MidiBytes message) { sharedMidi.routeFromInput(message); });

    // Without a client the layer stays, idle: no thread, no source, nothing queued.
    if (const int status = midiInput->openClient("TAVOMIDIClient"); status != 0)
    {
        printMidiLine("Error creating MIDI client: " + std::to_string(status));
        return;
    }
    midiClient = midiInput->clientReference();

    if (const int status = midiInput->createInputPort("TAVOMIDIInputPort"); status != 0)
    {
        // With no port there is nothing to connect sources to, yet the input is still started,
        // unlike after a failed client.
        printMidiLine("Error creating MIDI port: " + std::to_string(status));
        midiInput->start();
        return;
    }
    midiInputPort = midiInput->portReference();
    // Started before the sources are connected, so a message that comes in at once already finds
    // it running.
    midiInput->start();
    connectAllMIDISources();
}

void AudioEngine::connectAllMIDISources()
{
    // Without an input the empty list takes the same way, so the stored name and its listener are
    // still brought up to date. The drain calls this too, when the queue asks for the sources to
    // be connected again.
    const auto name = MidiSourceFilter::portName(midiInput ? midiInput->connectAllSources()
                                                           : std::vector<MidiPortInfo> {});
    currentMidiPortName = name;
    if (onMidiPortNameChanged)
        onMidiPortNameChanged(name);
    printMidiLine("Connected MIDI port: " + name);
}

bool AudioEngine::instrumentsCanTakeMidi()
{
    if (! graph.isRunning())
        return true; // nothing reaches an instrument while stopped
    // Which strips a message will reach isn't decided yet, so every MIDI instrument needs room for
    // one; a single full queue holds up all. Strips without a MIDI instrument count as having
    // room.
    const bool roomEverywhere = std::all_of(channelList.begin(), channelList.end(), [](const auto& channel) {
        const auto* hosted = hostedPlugin(channel->instrumentNode.get().get());
        return hosted == nullptr || ! hosted->acceptsMidi()
               || hosted->midiQueueRoom() >= SharedMidiRouting::roomPerMessage;
    });
    if (roomEverywhere)
    {
        midiDrainPausedSince.reset();
        return true;
    }
    // The wait has a limit, so an instrument that stopped reading can't block MIDI for good. If
    // the pause starts at 10.0, the answer is no until the clock passes 10.0 plus
    // maxMidiDrainPause; from then on it is yes, and what a full queue refuses is counted as
    // dropped.
    const double now = scheduler.uptimeSeconds();
    if (! midiDrainPausedSince)
        midiDrainPausedSince = now;
    return now - *midiDrainPausedSince > maxMidiDrainPause;
}

void AudioEngine::drainMidiInput()
{
    if (! midiInput)
        return;
    // A drain woken by a new message replaces the waiting retry, so the two don't both run.
    midiDrainRetry.cancel();
    // Stays true when handling throws, so an error doesn't lead to a retry.
    bool finished = true;
    try
    {
        // With the input road on, the instruments already have their part: nothing to wait for here.
        const bool fastPath = sharedMidi.hasFastPath();
        // Left empty on the fast path, which means no gate. The flag is read once, so all messages
        // of one drain take the same road.
        MidiInputQueue::MayDeliver mayDeliver;
        if (! fastPath)
            mayDeliver = [this] { return instrumentsCanTakeMidi(); };
        finished = midiInput->queue().drain(
            [this, fastPath](MidiBytes message) {
                if (fastPath)
                    routeDrainedMIDI(message);
                else
                    routeMIDI(message.status, message.data1, message.data2);
            },
            [this] { connectAllMIDISources(); }, mayDeliver);
    }
    catch (const std::exception& error)
    {
        printMidiLine(std::string("MIDI input handling failed: ") + error.what());
    }
    catch (...)
    {
        printMidiLine("MIDI input handling failed");
    }
    // Picks up what the instruments refused on the input thread, which leaves the printing to this
    // one.
    printRefused(sharedMidi.takeRefused());
    // Messages held back by the gate would otherwise lie in the queue until the next one arrives
    // to wake the drain.
    if (! finished)
        midiDrainRetry = scheduler.after(MainScheduler::Duration { midiDrainRetryDelay }, [this] { drainMidiInput(); });
}

bool AudioEngine::isMidiInstrumentNode(const EngineNode* node)
{
    const auto* hosted = hostedPlugin(node);
    return hosted != nullptr && hosted->acceptsMidi();
}

bool AudioEngine::sendMidiToInstrument(AudioChannel& channel, MidiBytes message)
{
    // False means either that there is no MIDI instrument or that it refused the message. The send
    // runs under the routing lock because the input thread may be writing to the same instrument.
    auto* hosted = hostedPlugin(channel.instrumentNode.get().get());
    if (hosted == nullptr || ! hosted->acceptsMidi())
        return false;
    return sharedMidi.withRouting(
        [&](MidiRouting&) { return hosted->sendMidiEvent(message.status, message.data1, message.data2); });
}

std::vector<MidiRouting::Strip> AudioEngine::midiStrips(std::vector<std::shared_ptr<AudioChannel>>& holders) const
{
    std::vector<MidiRouting::Strip> strips;
    strips.reserve(channelList.size());
    // Strips and holders share one order: the index in a delivery, made from strips, is used to
    // find the channel in holders.
    holders = channelList; // the strips stay alive while the deliveries run, whatever those do
    for (const auto& channel : channelList)
    {
        const auto& path = channel->pluginPath.get();
        MidiRouting::Strip strip;
        strip.id = channel->id;
        strip.isVisual = path == "internal:visual";
        strip.isPlayback = path == "internal:playback";
        strip.hasPlayerNode = playerOf(*channel) != nullptr;
        strip.hasLoadedFile = channel->playbackBuffer.get() != nullptr || channel->playbackFile.get() != nullptr;
        // An empty path rules the strip out even when it still has a node.
        strip.hasMidiInstrument = ! path.empty() && isMidiInstrumentNode(channel->instrumentNode.get().get());
        // An instrument on its way (a song's strip, a revived or a new one): nothing sounds in its place meanwhile.
        strip.awaitsInstrument = channel->status.get() == AudioChannel::statusLoading && ! strip.hasMidiInstrument &&
                                 ! strip.isVisual && ! strip.isPlayback;
        strip.minNote = channel->minNote;
        strip.maxNote = channel->maxNote;
        strip.transpose = channel->transpose;
        strip.sendSustain = channel->sendSustain;
        strip.sendExpression = channel->sendExpression;
        strip.sustainControlsRotor = channel->sustainControlsRotor;
        strips.push_back(strip);
    }
    return strips;
}

void AudioEngine::publishMidiRouting()
{
    SharedMidiRouting::Snapshot snapshot;
    std::vector<std::shared_ptr<AudioChannel>> holders;
    snapshot.strips = midiStrips(holders);
    // Instruments get one entry per strip, null included, so their indexes match the strips. The
    // nodes only keep those bare pointers alive: for synth, visual, synth there are three
    // instrument entries, the middle one null, and two nodes.
    for (std::size_t index = 0; index < holders.size(); ++index)
    {
        const auto& node = holders[index]->instrumentNode.get();
        auto* instrument = snapshot.strips[index].hasMidiInstrument ? hostedPlugin(node.get()) : nullptr;
        snapshot.instruments.push_back(instrument);
        if (instrument != nullptr)
            snapshot.nodes.push_back(node);
    }
    sharedMidi.publish(std::move(snapshot));
}

void AudioEngine::holdInstrumentMidi()
{
    sharedMidi.holdInput();
}

void AudioEngine::releaseInstrumentMidi()
{
    // The counterpart of holdInstrumentMidi. Refusals are printed after the release, so the input
    // isn't held up by the output.
    sharedMidi.releaseInput();
    printRefused(sharedMidi.takeRefused());
}

void AudioEngine::watchMidiRouting(const std::shared_ptr<AudioChannel>& channel)
{
    // Kept under the strip's id, so watching the same strip again replaces the earlier
    // subscription instead of publishing twice.
    midiRoutingWatches[channel->id] = channel->changed.subscribe([this] { publishMidiRouting(); });
}

// Must run under the routing lock, as it writes to the instruments' queues. Returns how many
// messages nobody took.
std::size_t AudioEngine::sendToInstruments(const std::vector<MidiRouting::Delivery>& deliveries,
                                           const std::vector<std::shared_ptr<AudioChannel>>& holders)
{
    std::size_t refused = 0;
    for (const auto& delivery : deliveries)
    {
        if (delivery.action != MidiRouting::Action::sendToInstrument)
            continue;
        const auto& strip = *holders[delivery.strip];
        auto* hosted = hostedPlugin(strip.instrumentNode.get().get());
        const auto& bytes = delivery.message;
        // Without an instrument the message is offered for keeping until the awaited one arrives.
        // It counts as refused only when that fails too.
        const bool taken = hosted != nullptr && hosted->acceptsMidi()
                               ? hosted->sendMidiEvent(bytes.status, bytes.data1, bytes.data2)
                               : sharedMidi.keepForAwaitedInstrument(strip.id, bytes);
        if (! taken)
            ++refused;
    }
    return refused;
}

// Runs after the routing lock is released, so work on clips and players doesn't make the input
// thread wait.
void AudioEngine::deliverToOtherStrips(const std::vector<MidiRouting::Delivery>& deliveries,
                                       const std::vector<std::shared_ptr<AudioChannel>>& holders)
{
    for (const auto& delivery : deliveries)
    {
        auto& channel = *holders[delivery.strip];
        switch (delivery.action)
        {
        case MidiRouting::Action::sendToInstrument:
            break; // sent under the routing lock
        case MidiRouting::Action::showClip:
            visualEngine().noteOn(delivery.message.data1, channel);
            break;
        case MidiRouting::Action::hideClip:
            visualEngine().noteOff(delivery.message.data1, channel);
            break;
        case MidiRouting::Action::triggerPlayback:
            // Looked up again because the decision was made earlier, and a delivery before this
            // one may have changed the strip's source.
            if (playerOf(channel) != nullptr)
                triggerPlayback(holders[delivery.strip], channel.instrumentNode.get());
            break;
        case MidiRouting::Action::stopPlayer:
            if (auto* player = playerOf(channel))
                player->stop();
            break;
        }
    }
}

void AudioEngine::reportMIDI(MidiBytes message)
{
    // Listeners are told by the kind of message alone, before routing and whether or not a strip
    // takes it.
    const auto report = MidiRouting::report(message);
    if (report.noteActivityKey && onMidiNoteActivity)
        onMidiNoteActivity(*report.noteActivityKey, report.noteActivityIsOn);
    if (report.controlMessage && onMidiControlMessage)
        onMidiControlMessage(message.status, message.data1, message.data2);
    if (report.performanceMessage && onMidiPerformanceControlMessage)
        onMidiPerformanceControlMessage(message.status, message.data1, message.data2);
}

void AudioEngine::routeOnMainThread(MidiRouting::Road road,
                                    const std::function<void(MidiRouting&, const std::vector<MidiRouting::Strip>&,
                                                              std::vector<MidiRouting::Delivery>&)>& decide)
{
    std::vector<std::shared_ptr<AudioChannel>> holders;
    const auto strips = midiStrips(holders);
    std::vector<MidiRouting::Delivery> deliveries;
    const auto refused = sharedMidi.withRouting([&](MidiRouting& routing) {
        decide(routing, strips, deliveries);
        // On the others road the input thread has already served the instruments; sending here as
        // well would play each note twice.
        return road == MidiRouting::Road::others ? std::size_t { 0 } : sendToInstruments(deliveries, holders);
    });
    printRefused(refused);
    deliverToOtherStrips(deliveries, holders);
}

// Full road: listeners, instruments and all other strips. While the graph is stopped the message
// is dropped, not kept for later.
void AudioEngine::routeMIDI(std::uint8_t status, std::uint8_t data1, std::uint8_t data2)
{
    if (! graph.isRunning())
        return;
    const MidiBytes message { status, data1, data2 };
    reportMIDI(message);
    routeOnMainThread(MidiRouting::Road::all, [&](MidiRouting& routing, const auto& strips, auto& deliveries) {
        routing.route(message, strips, deliveries);
    });
}

// Differs from routeMIDI in its road only: the listeners still hear of the message here, because
// the input thread doesn't tell them.
void AudioEngine::routeDrainedMIDI(MidiBytes message)
{
    if (! graph.isRunning())
        return;
    reportMIDI(message);
    routeOnMainThread(MidiRouting::Road::others, [&](MidiRouting& routing, const auto& strips, auto& deliveries) {
        routing.route(message, strips, deliveries, MidiRouting::Road::others);
    });
}

// Goes to the strips without reportMIDI, so a control sent from inside the program doesn't come
// back to the listeners as if it had been played.
void AudioEngine::sendPerformanceControl(std::uint8_t status, std::uint8_t data1, std::uint8_t data2)
{
    if (! graph.isRunning())
        return;
    routeOnMainThread(MidiRouting::Road::all, [&](MidiRouting&, const auto& strips, auto& deliveries) {
        MidiRouting::performanceControl({ status, data1, data2 }, strips, deliveries);
    });
}

void AudioEngine::panic()
{
    if (! graph.isRunning())
        return;
    // The drop happens while deciding, before sendToInstruments runs. Older kept messages go,
    // while what the panic itself sends to an awaited instrument can still be kept for it.
    routeOnMainThread(MidiRouting::Road::all, [&](MidiRouting& routing, const auto& strips, auto& deliveries) {
        routing.panic(strips, deliveries);
        sharedMidi.dropAwaitedMidi(); // nothing struck before the panic sounds once an instrument is there
    });
}

} // namespace tavo
