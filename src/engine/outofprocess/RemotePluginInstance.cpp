/*
 * Runs a plug-in that lives in another process: audio blocks cross through a RenderClient, while
 * everything else travels as control messages. Loading starts in instantiate, which installs
 * callbacks, sends the request and builds the instance on the message thread once the reply has
 * been checked. Per block, startBlock hands over the input and finishBlock collects the output
 * before a deadline; processBlock does both when no start came first. The Shared block ties the
 * threads together: callbacks hold it weakly and reach the instance only through its owner
 * pointer, on the message thread. Whatever the host sends is range-checked before it is used.
 */
#include "engine/outofprocess/RemotePluginInstance.h"

#include "engine/graph/BlockBudget.h"
#include "engine/outofprocess/Futex.h"
#include "engine/outofprocess/RemoteParameter.h"

#include <chrono>

#include <cmath>
#include <mutex>
#include <stdexcept>

namespace tavo {

// What the host process's callbacks (on the monitor thread) share with the instance: they may outlive it.
struct RemotePluginInstance::Shared
{
    // The client is built from the member host, not from the parameter, which has already been
    // moved from. This works only because host is declared before client: members are initialised
    // in declaration order.
    explicit Shared(std::shared_ptr<PluginHostProcess> process) : host(std::move(process)), client(host->renderBlock())
    {
    }

    std::shared_ptr<PluginHostProcess> host;
    RenderClient client;
    HostNotices notices;
    // Set by the instance's constructor and cleared by its destructor. Calls queued for the
    // message thread test it there, so it needs no lock; null means the instance is not built yet
    // or already gone.
    RemotePluginInstance* owner = nullptr; // message thread
    // Raised by openEditor before the host has answered, and lowered by closeEditor, by a closed
    // notice, by the loss of the host or by a reply that shows no window. Notices about the editor
    // are acted on only while it is true.
    std::atomic<bool> editorOpen { false };
    std::atomic<bool> editorGeneric { false };
    std::atomic<bool> editorAnswered { false };

    // The editor's frame, from the monitor thread (the host's reports) to the message thread.
    void keepEditorFrame(std::optional<juce::Rectangle<int>> frame)
    {
        const std::scoped_lock guard(frameLock);
        editorFrame = frame;
    }
    std::optional<juce::Rectangle<int>> lastEditorFrame()
    {
        const std::scoped_lock guard(frameLock);
        return editorFrame;
    }

private:
    // Guards the whole optional rectangle, so a reader never sees the position of one report with
    // the size of another.
    std::mutex frameLock;
    std::optional<juce::Rectangle<int>> editorFrame;
};

// The plug-in as the host described it after loading it.
struct RemotePluginInstance::Info
{
    juce::String name;
    int inputs = 0;
    int outputs = 0;
    bool acceptsMidi = false;
    bool producesMidi = false;
    bool midiEffect = false;
    int latency = 0;
    double tail = 0.0;
    std::vector<RemoteParameter::Description> parameters;
};

namespace {

// Upper bound on the parameter count a host may announce; readInfo rejects a larger one before it
// reads any parameter.
constexpr std::uint32_t maxParameters = 100000;

// Text that is not valid UTF-8 becomes an empty string instead of failing the message, so callers
// treat it like a missing text: the constructor, for instance, falls back to the description's
// name.
juce::String fromUtf8(const std::string& text)
{
    return juce::CharPointer_UTF8::isValidString(text.data(), static_cast<int>(text.size()))
               ? juce::String::fromUTF8(text.data(), static_cast<int>(text.size()))
               : juce::String();
}

// Reads the ok flag and error text every reply begins with.
bool replyOk(MessageReader& in, juce::String& error)
{
    // Both fields are read before the reader's state is tested, so one check covers a reply cut
    // short in either. Only the value 1 counts as success; 0 or 2 is a refusal.
    const bool ok = in.u32() == 1;
    const auto text = fromUtf8(in.text());
    if (! in.ok())
    {
        error = "the plug-in host sent a malformed reply";
        return false;
    }
    // On success the error is left as the caller set it. A refusal without text still gets a
    // message, so a failure never ends with an empty error.
    if (! ok)
        error = text.isEmpty() ? juce::String("the plug-in host refused") : text;
    return ok;
}

// A window's frame as a host reports it; none when it is not one a screen could hold.
std::optional<juce::Rectangle<int>> readFrame(MessageReader& in)
{
    // The limit is 1048576 in each direction, so a right or bottom edge comes to at most 2097152
    // and adding position and size cannot overflow an int.
    constexpr int limit = 1 << 20;
    const int x = in.i32();
    const int y = in.i32();
    const int width = in.i32();
    const int height = in.i32();
    if (! in.ok() || x < -limit || x > limit || y < -limit || y > limit || width <= 0 || height <= 0 ||
        width > limit || height > limit)
        return std::nullopt;
    return juce::Rectangle<int>(x, y, width, height);
}

// Accepts Unicode code points up to 0x10ffff except the surrogates 0xd800 to 0xdfff, which stand
// for no character alone. Zero passes, which is how a key without a typed character gets through
// keyFromHost.
bool isCharacter(std::uint32_t code)
{
    return code <= 0x10ffff && (code < 0xd800 || code > 0xdfff);
}

} // namespace

std::optional<juce::KeyPress> RemotePluginInstance::keyFromHost(const HostNotices::Key& key)
{
    constexpr int keyboardModifiers = juce::ModifierKeys::allKeyboardModifiers;
    const int otherKeys = juce::KeyPress::F1Key & ~0xff; // JUCE's codes of the keys without a character share it
    // A positive code that is a character is accepted as it is. Other codes must match F1's in
    // everything above the lowest byte, so the low byte alone may differ.
    const bool keyCode = (key.code > 0 && isCharacter(static_cast<std::uint32_t>(key.code)))
                         || (key.code & ~0xff) == otherKeys;
    // One bit outside the keyboard modifiers, such as a mouse button, rejects the whole key; it is
    // not masked off, so a handler never gets a press other than the one reported.
    if (! keyCode || (key.modifiers & ~static_cast<std::uint32_t>(keyboardModifiers)) != 0
        || ! isCharacter(key.character))
        return std::nullopt;
    return juce::KeyPress(key.code, juce::ModifierKeys(static_cast<int>(key.modifiers)),
                          static_cast<juce::juce_wchar>(key.character));
}

namespace {

float unitValue(float value)
{
    // NaN and both infinities give 0, so an infinite value does not become 1. Finite values are
    // clamped: 1.5 gives 1 and -0.2 gives 0.
    return std::isfinite(value) ? juce::jlimit(0.0f, 1.0f, value) : 0.0f;
}

std::int64_t steadyMs()
{
    // The steady clock never runs backwards or jumps when the system time is set, so differences
    // between notice times stay meaningful.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

// Turns the reply to instantiate into an Info, or returns none with the error set. The reads
// follow the order of the fields in the message, so adding or moving one here needs the same
// change where the host writes it.
std::optional<RemotePluginInstance::Info> RemotePluginInstance::readInfo(const ControlMessage& reply, juce::String& error)
{
    MessageReader in(reply.payload);
    if (! replyOk(in, error))
        return std::nullopt;

    Info info;
    info.name = fromUtf8(in.text(1024));
    const auto inputs = in.u32();
    const auto outputs = in.u32();
    const auto flags = in.u32();
    const auto latency = in.i32();
    const auto tail = in.f64();
    const auto count = in.u32();
    // The counts are compared while still unsigned, before the casts to int below, so a huge value
    // cannot turn negative and slip under the limit.
    if (! in.ok() || inputs > RenderBlock::maxChannels || outputs > RenderBlock::maxChannels || count > maxParameters)
    {
        error = "the plug-in host described the plug-in wrongly";
        return std::nullopt;
    }
    info.inputs = static_cast<int>(inputs);
    info.outputs = static_cast<int>(outputs);
    info.acceptsMidi = (flags & 1u) != 0;
    info.producesMidi = (flags & 2u) != 0;
    info.midiEffect = (flags & 4u) != 0;
    // Latency is clamped, not refused: a negative one becomes 0, and the ceiling of 4194304
    // samples is about 87 seconds at 48 kHz. prepareToPlay and applyNotices use the same range.
    info.latency = juce::jlimit(0, 1 << 22, latency);
    // A tail that is infinite or NaN counts as none; a finite one is held between 0 and 3600
    // seconds.
    info.tail = std::isfinite(tail) ? juce::jlimit(0.0, 3600.0, tail) : 0.0;

    // Testing the reader on each pass stops the loop soon after the data runs out, so a large
    // count with a short payload does not fill the list. The entry being read at that moment is
    // still added, but the check after the loop discards the whole result.
    for (std::uint32_t i = 0; i < count && in.ok(); ++i)
    {
        RemoteParameter::Description parameter;
        parameter.id = fromUtf8(in.text(1024));
        parameter.name = fromUtf8(in.text(1024));
        parameter.label = fromUtf8(in.text(1024));
        parameter.defaultValue = unitValue(in.f32());
        // Zero or negative step counts become 1, so code that uses the count never meets less than
        // one step.
        parameter.numSteps = std::max(1, in.i32());
        const auto parameterFlags = in.u32();
        parameter.discrete = (parameterFlags & 1u) != 0;
        parameter.boolean = (parameterFlags & 2u) != 0;
        parameter.automatable = (parameterFlags & 4u) != 0;
        parameter.value = unitValue(in.f32());
        parameter.text = fromUtf8(in.text(1024));
        info.parameters.push_back(std::move(parameter));
    }
    if (! in.ok())
    {
        error = "the plug-in host described the plug-in wrongly";
        return std::nullopt;
    }
    return info;
}

// Returns before the plug-in is loaded. Each outcome, including a request that could not be sent,
// is queued on the message thread, so the callback never runs inside this call.
void RemotePluginInstance::instantiate(std::shared_ptr<PluginHostProcess> host, const juce::PluginDescription& description,
                                       double sampleRate, int blockSize, Callback callback)
{
    auto shared = std::make_shared<Shared>(host);
    // The callbacks installed on the host hold this weak pointer. Shared owns the host, so a
    // strong one would make a cycle in which neither is ever freed.
    std::weak_ptr<Shared> weak = shared;

    // Installed before anything is asked, so a host lost while loading is seen.
    host->setCallbacks(
        [weak](const ControlMessage& message) {
            auto state = weak.lock();
            // Once the host counts as lost, messages still arriving from it are dropped, so none
            // can change the editor's state or queue more work.
            if (state == nullptr || state->host->isLost())
                return;
            if (message.type == ControlMessage::Type::editorClosed)
                state->editorOpen = false;
            if (message.type == ControlMessage::Type::editorMoved)
            {
                MessageReader in(message.payload);
                // A malformed frame is ignored and the last good one stays.
                if (const auto frame = readFrame(in))
                    state->keepEditorFrame(frame);
            }
            switch (state->notices.add(message, steadyMs()))
            {
                case HostNotices::Added::flood: state->host->kill("sent a flood of notices"); break;
                case HostNotices::Added::wake:
                    // Carries no data: applyNotices takes whatever has gathered by the time it
                    // runs. If there is no owner yet, the notices stay where they are until the
                    // constructor collects them.
                    juce::MessageManager::callAsync([weak] {
                        if (auto current = weak.lock(); current != nullptr && current->owner != nullptr)
                            current->owner->applyNotices();
                    });
                    break;
                default: break;
            }
        },
        [weak](const std::string& reason) {
            auto state = weak.lock();
            if (state == nullptr)
                return;
            state->client.markLost(); // a rendering thread waiting for this host stops waiting now
            state->editorOpen = false;
            juce::MessageManager::callAsync([weak, reason] {
                if (auto current = weak.lock(); current != nullptr && current->owner != nullptr)
                    current->owner->hostLost(reason);
            });
        });

    const auto xml = description.createXml()->toString(juce::XmlElement::TextFormat().singleLine().withoutHeader());
    auto payload = MessageWriter().text(xml.toStdString()).f64(sampleRate).i32(blockSize).take();
    // Ends the host before reporting, so a failed load leaves no process running by the time the
    // callback learns of it.
    const auto fail = [](const std::shared_ptr<Shared>& state, Callback& done, const juce::String& error) {
        state->host->terminate();
        done(nullptr, error);
    };

    const bool sent = host->request(
        ControlMessage::Type::instantiate, std::move(payload), instantiateTimeoutMs,
        [shared, description, callback, fail](std::optional<ControlMessage> reply) {
            juce::String error;
            std::optional<Info> info;
            if (reply)
                info = readInfo(*reply, error);
            if (info)
                shared->notices.setParameterCount(static_cast<std::uint32_t>(info->parameters.size()));
            else if (! reply)
                error = "the plug-in host stopped while loading the plug-in (" + shared->host->lostReason() + ")";
            // Only plain data is prepared before this point. The instance is created inside the
            // queued call because its constructor sets owner and applies notices, both of which
            // belong to the message thread.
            juce::MessageManager::callAsync([shared, description, callback, fail, info, error]() mutable {
                if (! info)
                {
                    fail(shared, callback, error);
                    return;
                }
                // Uses new directly because the constructor is private, so std::make_unique could
                // not call it.
                callback(std::unique_ptr<RemotePluginInstance>(new RemotePluginInstance(shared, *info, description)),
                         {});
            });
        });
    if (! sent)
        juce::MessageManager::callAsync([shared, callback, fail]() mutable {
            fail(shared, callback, "the plug-in host could not be reached");
        });
}

// A direction without channels gets no bus at all. An instrument therefore reports zero input
// channels, which is what pace and finishBlock go by to tell it from an effect.
juce::AudioProcessor::BusesProperties RemotePluginInstance::busesFor(int inputs, int outputs)
{
    BusesProperties buses;
    if (inputs > 0)
        buses = buses.withInput("Input", juce::AudioChannelSet::canonicalChannelSet(inputs), true);
    if (outputs > 0)
        buses = buses.withOutput("Output", juce::AudioChannelSet::canonicalChannelSet(outputs), true);
    return buses;
}

RemotePluginInstance::RemotePluginInstance(std::shared_ptr<Shared> state, const Info& info,
                                           const juce::PluginDescription& pluginDescription)
    : juce::AudioPluginInstance(busesFor(info.inputs, info.outputs)), shared(std::move(state)),
      description(pluginDescription), name(info.name.isNotEmpty() ? info.name : pluginDescription.name),
      midiIn(info.acceptsMidi), midiOut(info.producesMidi), midiEffect(info.midiEffect), tail(info.tail)
{
    shared->owner = this;
    setLatencySamples(info.latency);
    // The parameters get the process weakly, so a parameter does not keep it alive. A change made
    // after it has gone, or by a parameter whose index is negative, is not sent.
    std::weak_ptr<PluginHostProcess> host = shared->host;
    for (const auto& parameter : info.parameters)
        addHostedParameter(std::make_unique<RemoteParameter>(parameter, [host](int index, float value) {
            if (auto process = host.lock(); process != nullptr && index >= 0)
                process->post(ControlMessage::Type::setParameter,
                              MessageWriter().u32(static_cast<std::uint32_t>(index)).f32(value).take());
        }));
    applyNotices(); // any that came before there was an instance to take them
}

RemotePluginInstance::~RemotePluginInstance()
{
    // Cleared before the host is ended: the loss callback or a notice may still be queued for the
    // message thread, and it must find no owner there instead of a destroyed instance.
    shared->owner = nullptr;
    shared->host->terminate();
}

// --- Rendering ---

namespace {

// These three switches apply to every instance in the process. They are atomic because the
// rendering code reads them for each block while another thread may ask for them.
std::atomic<bool> instrumentsAhead { true };
std::atomic<bool> blockDeadlines { true };
std::atomic<bool> hostsBelow { false };

} // namespace

void RemotePluginInstance::setRealTimeRendering(const RealTimeRendering& rendering)
{
    instrumentsAhead = rendering.instrumentsOneBlockAhead;
    blockDeadlines = rendering.blockDeadline;
    hostsBelow = rendering.hostsBelowRenderer;
}

RemotePluginInstance::RealTimeRendering RemotePluginInstance::realTimeRendering()
{
    return { instrumentsAhead.load(), blockDeadlines.load(), hostsBelow.load() };
}

// Put together anew for every block, so a switch between real time and offline takes effect with
// the next startBlock. In real time the client's own default times stay in force.
RenderClient::Timing RemotePluginInstance::timing() const noexcept
{
    RenderClient::Timing timing;
    if (nonRealtime.load(std::memory_order_relaxed))
    {
        timing.hangNanos = 0;
        timing.busyWaitNanos = 0; // it has kept a block waiting for seconds already
    }
    timing.hostPriorityBelow = hostsBelow.load(std::memory_order_relaxed) ? 1 : 0;
    return timing;
}

RenderClient::Pace RemotePluginInstance::pace() const noexcept
{
    // An effect's block needs its input, which only this block has.
    const bool ahead = ! nonRealtime.load(std::memory_order_relaxed) && getTotalNumInputChannels() == 0 &&
                       instrumentsAhead.load(std::memory_order_relaxed);
    return ahead ? RenderClient::Pace::oneBlockAhead : RenderClient::Pace::inStep;
}

std::int64_t RemotePluginInstance::deadline(int numFrames) const noexcept
{
    // Offline, the limit counts from the moment of waiting, not from the block's start: four
    // seconds from now, whatever the block's length.
    if (nonRealtime.load(std::memory_order_relaxed))
        return Futex::nowNanos() + offlineReplyNanos;
    if (auto* budget = BlockBudget::current(); budget != nullptr && blockDeadlines.load(std::memory_order_relaxed))
        return budget->deadline();
    // Outside a graph's block: half the block from this node's start, so the rest of the block keeps the other half.
    const auto blockNanos = static_cast<std::int64_t>(1e9 * numFrames / rate.load(std::memory_order_relaxed));
    // The floor of 300000 ns matters for tiny blocks: 16 frames at 48000 Hz last 333333 ns, and
    // half of that would leave the host only 166666 ns.
    return blockStartedAt + std::max<std::int64_t>(300'000, blockNanos / 2);
}

void RemotePluginInstance::startBlock(const float* const* inputs, int inputChannels, int numFrames,
                                      const juce::MidiBuffer& midi, juce::AudioPlayHead* playHead) noexcept
{
    auto& client = shared->client;
    // Taken before the input is handed over, so the time spent on that counts against the half
    // block that deadline allows.
    blockStartedAt = Futex::nowNanos();
    client.setTiming(timing());
    // No more channels are passed than the plug-in has inputs, even when the graph's buffer is
    // wider because the plug-in has more outputs.
    client.start(inputs, std::min(inputChannels, getTotalNumInputChannels()), numFrames, getTotalNumOutputChannels(),
                 midi, playHead, pace());
}

// Ends the block that startBlock began and overwrites the buffer with the host's output. The
// exception is an effect whose host is lost: its buffer is left untouched.
void RemotePluginInstance::finishBlock(juce::AudioBuffer<float>& audio) noexcept
{
    auto& client = shared->client;
    const auto until = deadline(audio.getNumSamples());
    if (client.isLost() && getTotalNumInputChannels() > 0)
    {
        // An effect whose host is gone lets its input through until the strip has taken it out.
        client.finish(nullptr, 0, audio.getNumSamples(), until);
        return;
    }
    const int outputs = std::min(audio.getNumChannels(), getTotalNumOutputChannels());
    client.finish(audio.getArrayOfWritePointers(), outputs, audio.getNumSamples(), until);
    // The buffer may be wider than the plug-in's output, and the extra channels still hold input.
    // With four channels and two outputs, channels 2 and 3 are silenced here.
    for (int c = outputs; c < audio.getNumChannels(); ++c)
        audio.clear(c, 0, audio.getNumSamples());
    // Reports how long this node waited for its host to the budget of the block being rendered,
    // when there is one.
    if (auto* budget = BlockBudget::current())
        budget->addWait(client.lastWaitNanos());
    if (client.hangDetected())
        shared->host->reportHang();
}

bool RemotePluginInstance::blockStarted() const noexcept
{
    return shared->client.awaitingFinish();
}

bool RemotePluginInstance::blockDelivered() const noexcept
{
    return shared->client.requestSent();
}

void RemotePluginInstance::processBlock(juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi)
{
    // When the graph has already begun the block, starting it again would send it twice; only the
    // second half is then left to do.
    if (! blockStarted())
        startBlock(audio.getArrayOfReadPointers(), audio.getNumChannels(), audio.getNumSamples(), midi, getPlayHead());
    finishBlock(audio);
    // The events were input for the plug-in. Left in the buffer, they would pass to the next node
    // as if this one had produced them.
    midi.clear();
}

void RemotePluginInstance::setNonRealtime(bool isNonRealtime) noexcept
{
    juce::AudioPluginInstance::setNonRealtime(isNonRealtime);
    // A copy of the flag of its own, atomic because the rendering code reads it in timing, pace
    // and deadline while another thread may change it.
    nonRealtime.store(isNonRealtime, std::memory_order_relaxed);
}

// --- Control ---

void RemotePluginInstance::prepareToPlay(double sampleRate, int blockSize)
{
    // Prepared, it starts afresh: what its host rendered before (for a strip it has left) is never heard.
    shared->client.dropReplyInFlight();
    // Stored even when the host is lost, since deadline divides by it. A rate that is zero or
    // negative is replaced by 48000.
    rate.store(sampleRate > 0 ? sampleRate : 48000.0, std::memory_order_relaxed);
    if (isHostLost())
        return;
    const auto reply = shared->host->requestAndWait(
        ControlMessage::Type::prepare,
        MessageWriter().f64(sampleRate).i32(blockSize).u32(nonRealtime.load() ? 1 : 0).take(), controlTimeoutMs);
    // Without an answer, or with a refusal, the latency reported earlier stays in force.
    if (! reply)
        return;
    MessageReader in(reply->payload);
    juce::String error;
    if (! replyOk(in, error))
        return;
    const auto latency = in.i32();
    if (in.ok())
        setLatencySamples(juce::jlimit(0, 1 << 22, latency));
}

// Asks the running plug-in first, then falls back to the last state held, and throws only when
// there is neither. The call can block for up to controlTimeoutMs.
void RemotePluginInstance::getStateInformation(juce::MemoryBlock& data)
{
    // Prepared for the case where no reply comes; a refusal or a malformed reply replaces it with
    // its own reason.
    juce::String error = "the plug-in host is gone (" + juce::String(hostLostReason()) + ")";
    std::weak_ptr<Shared> weak = shared;
    // The state is kept as the reply comes, in order with the host's state notices: an older notice read before
    // the reply never replaces it.
    const auto keep = [weak](const ControlMessage& reply) {
        MessageReader in(reply.payload);
        juce::String ignored;
        if (auto state = weak.lock(); state != nullptr && replyOk(in, ignored))
            if (auto bytes = in.bytes(); in.ok())
                state->notices.keepState(std::move(bytes));
    };
    if (! isHostLost())
        if (const auto reply = shared->host->requestAndWait(ControlMessage::Type::getState, {}, controlTimeoutMs, keep))
        {
            MessageReader in(reply->payload);
            if (replyOk(in, error))
            {
                const auto bytes = in.bytes();
                if (in.ok())
                {
                    data.replaceAll(bytes.data(), bytes.size());
                    return;
                }
                error = "the plug-in host sent a malformed state";
            }
        }
    // A host that is gone or failing still leaves the state last known, so saving keeps the user's settings.
    if (const auto known = lastKnownState())
    {
        data = *known;
        return;
    }
    throw std::runtime_error(error.toStdString());
}

void RemotePluginInstance::setStateInformation(const void* data, int size)
{
    if (data == nullptr || size <= 0)
        return;
    const auto* first = static_cast<const std::uint8_t*>(data);
    // Copied because the caller's memory is only good during this call, while the reply handler
    // below needs the bytes later and takes a copy of its own.
    std::vector<std::uint8_t> bytes(first, first + size);
    if (isHostLost())
    {
        shared->notices.keepState(std::move(bytes)); // what revive and the next save restore
        throw std::runtime_error("the plug-in host is gone (" + hostLostReason() + ")");
    }
    std::weak_ptr<Shared> weak = shared;
    // Kept as the reply comes, in order with the host's state notices (a notice sent before the host took this
    // state is older than it).
    const auto reply = shared->host->requestAndWait(
        ControlMessage::Type::setState, MessageWriter().bytes(data, static_cast<std::size_t>(size)).take(),
        controlTimeoutMs, [weak, bytes](const ControlMessage&) {
            if (auto state = weak.lock())
                state->notices.keepState(bytes);
        });
    if (! reply)
    {
        // With no reply the handler above had nothing to act on, so the state is kept here. A
        // later save then gives what was asked for, not the state before it.
        shared->notices.keepState(std::move(bytes));
        throw std::runtime_error("the plug-in host did not answer");
    }
    MessageReader in(reply->payload);
    juce::String error;
    if (! replyOk(in, error))
        throw std::runtime_error(error.toStdString());
}

void RemotePluginInstance::reset()
{
    if (! isHostLost())
        shared->host->requestAndWait(ControlMessage::Type::reset, {}, controlTimeoutMs);
}

void RemotePluginInstance::fillInPluginDescription(juce::PluginDescription& out) const
{
    out = description;
}

// Applies what the host reported since the last call, on the message thread: parameter values,
// then latency, then the edit handler, so that handler already sees the new values. Several
// reports may arrive as one batch, and an empty batch changes nothing.
void RemotePluginInstance::applyNotices()
{
    auto batch = shared->notices.take();
    const auto& parameters = getParameters();
    for (const auto& notice : batch.parameters)
        if (notice.index < static_cast<std::uint32_t>(parameters.size()))
            if (auto* parameter = dynamic_cast<RemoteParameter*>(parameters[static_cast<int>(notice.index)]))
                parameter->applyFromHost(notice.value, fromUtf8(notice.text));
    if (batch.latency)
        setLatencySamples(juce::jlimit(0, 1 << 22, *batch.latency));
    if (batch.edited && editHandler)
        editHandler();

    // Last, and with nothing of this instance's after the first: the editor's activation and its keys may let it
    // go (Up or Down in live mode switches the song, which closes the strip's editor and lets its plug-in go).
    const auto state = shared;
    const auto editorStillOpen = [&state] { return state->owner != nullptr && state->editorOpen.load(); };
    if (batch.editorActivated && activationHandler && editorStillOpen())
    {
        // Called through a copy, because the member would be destroyed with the instance while the
        // function was still running.
        const auto handler = activationHandler;
        handler();
    }
    // The order of the tests matters: if the activation handler has destroyed the instance,
    // editorStillOpen is false and the member keyHandler is not read.
    if (batch.keys.empty() || ! editorStillOpen() || ! keyHandler)
        return;
    const auto handler = keyHandler;
    for (const auto& key : batch.keys)
        if (const auto press = keyFromHost(key); press && editorStillOpen())
            handler(*press);
}

std::optional<juce::MemoryBlock> RemotePluginInstance::lastKnownState() const
{
    const auto bytes = shared->notices.latestState();
    return bytes ? std::optional(juce::MemoryBlock(bytes->data(), bytes->size())) : std::nullopt;
}

// --- The host's health ---

PluginHostProcess& RemotePluginInstance::hostProcess() const
{
    return *shared->host;
}

bool RemotePluginInstance::isHostLost() const
{
    return shared->host->isLost();
}

std::string RemotePluginInstance::hostLostReason() const
{
    return shared->host->lostReason();
}

std::uint64_t RemotePluginInstance::missedBlocks() const
{
    return shared->client.missedBlocks();
}

std::uint64_t RemotePluginInstance::renderedBlocks() const
{
    return shared->client.renderedBlocks();
}

std::uint64_t RemotePluginInstance::deliveredMidiEvents() const
{
    return shared->client.sentMidiEvents();
}

void RemotePluginInstance::setHostLostHandler(std::function<void(const std::string& reason)> handler)
{
    lostHandler = std::move(handler);
    // Covers a loss that came before there was a handler. The call is queued, so the handler does
    // not run inside this setter, and hostLost still sees to it that it runs once.
    if (isHostLost() && ! lostHandled)
    {
        std::weak_ptr<Shared> weak = shared;
        juce::MessageManager::callAsync([weak] {
            if (auto state = weak.lock(); state != nullptr && state->owner != nullptr)
                state->owner->hostLost(state->host->lostReason());
        });
    }
}

void RemotePluginInstance::hostLost(const std::string& reason)
{
    // Without a handler the loss is not marked as handled, which lets setHostLostHandler deliver
    // it later.
    if (lostHandled || ! lostHandler)
        return;
    // Marked before the call, so a second queued report or a handler that leads back here does not
    // run it again.
    lostHandled = true;
    lostHandler(reason);
}

// --- The editor ---

void RemotePluginInstance::openEditor(const std::string& title, const std::vector<juce::Rectangle<int>>& otherEditors)
{
    if (isHostLost())
        return;
    // The flags and the frame are reset before the request goes out, so an answer that arrives
    // quickly is not overwritten by leftovers of this setup.
    shared->editorOpen = true;
    shared->editorAnswered = false;
    shared->keepEditorFrame(std::nullopt);
    MessageWriter payload;
    // The number of frames comes first, then four integers for each: x, y, width and height. An
    // empty list sends just the title and a zero.
    payload.text(title).u32(static_cast<std::uint32_t>(otherEditors.size()));
    for (const auto& frame : otherEditors)
        payload.i32(frame.getX()).i32(frame.getY()).i32(frame.getWidth()).i32(frame.getHeight());
    std::weak_ptr<Shared> weak = shared;
    shared->host->request(ControlMessage::Type::openEditor, payload.take(), controlTimeoutMs,
                          [weak](std::optional<ControlMessage> reply) {
                              auto state = weak.lock();
                              if (state == nullptr)
                                  return;
                              bool shown = false;
                              bool generic = false;
                              if (reply)
                              {
                                  MessageReader in(reply->payload);
                                  juce::String error;
                                  if (replyOk(in, error))
                                  {
                                      generic = in.u32() == 1;
                                      // Both flags must have arrived whole for the window to count
                                      // as shown.
                                      shown = in.u32() == 1 && in.ok();
                                      // The frame is read separately: if it is missing or out of
                                      // range the editor still counts as open, only without a
                                      // known frame.
                                      if (const auto frame = readFrame(in); shown && frame)
                                          state->keepEditorFrame(frame);
                                  }
                              }
                              state->editorGeneric = generic;
                              if (! shown)
                                  state->editorOpen = false;
                              // Set last, so whoever sees it true also sees the final open and
                              // generic flags of this answer.
                              state->editorAnswered = true;
                          });
}

void RemotePluginInstance::closeEditor()
{
    // Lowered at once, without waiting for the host, so keys and activations still on their way
    // are no longer passed to the handlers.
    shared->editorOpen = false;
    if (! isHostLost())
        shared->host->post(ControlMessage::Type::closeEditor);
}

bool RemotePluginInstance::isEditorOpen() const
{
    return shared->editorOpen.load();
}

std::optional<juce::Rectangle<int>> RemotePluginInstance::editorFrame() const
{
    return shared->lastEditorFrame();
}

bool RemotePluginInstance::isEditorGeneric() const
{
    return shared->editorGeneric.load();
}

bool RemotePluginInstance::editorAnswered() const
{
    return shared->editorAnswered.load();
}

} // namespace tavo
