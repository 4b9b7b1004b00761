#include "engine/outofprocess/PluginHostServer.h"

#include "engine/hosting/PluginScanChild.h"
#include "engine/outofprocess/RenderServer.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <thread>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>
#include <iostream>
#include <sys/resource.h>
#include <unistd.h>

namespace tavo {

namespace {

constexpr const char* editorKey = "editor";
constexpr int timerHz = 20;
constexpr int stateTicksAfterEdit = 2;          // a tenth of a second
constexpr int stateTicksBetweenLooks = timerHz; // a second
constexpr std::uint32_t maxOtherEditors = 1024;
constexpr int maxCoordinate = 1 << 20;
constexpr double minSampleRate = 8000.0;
constexpr double maxSampleRate = 768000.0;

// Once the program is ending (Tavo closed the socket), how long the plug-in may hold up the end.
constexpr std::int64_t endingGraceMs = 1000;
std::atomic<std::int64_t> endingSinceMs { 0 };

std::int64_t steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A thread of its own that waits on nothing else: it ends the program when Tavo is gone (this process has
// another parent now) or when the program has been ending for too long (a plug-in stuck in its rendering
// holds up the render thread's join for ever), whatever the plug-in is doing.
void watchOverTheEnd(pid_t parent)
{
    std::thread([parent] {
        for (;;)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            const auto since = endingSinceMs.load();
            if ((parent > 0 && getppid() != parent) || (since != 0 && steadyMs() - since > endingGraceMs))
                _exit(0);
        }
    }).detach();
}

juce::String valueOf(const juce::StringArray& arguments, const juce::String& name)
{
    for (const auto& argument : arguments)
        if (argument.startsWith("--" + name + "="))
            return argument.fromFirstOccurrenceOf("=", false, false);
    return {};
}

juce::String fromUtf8(const std::string& text)
{
    return juce::CharPointer_UTF8::isValidString(text.data(), static_cast<int>(text.size()))
               ? juce::String::fromUTF8(text.data(), static_cast<int>(text.size()))
               : juce::String();
}

std::string parameterId(juce::AudioProcessorParameter& parameter)
{
    if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*>(&parameter))
        return hosted->getParameterID().toStdString();
    return std::to_string(parameter.getParameterIndex());
}

} // namespace

// The play head the plug-in sees: the position Tavo sent with the block being rendered.
class PluginHostServer::TransportPlayHead final : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override { return position; }
    juce::Optional<PositionInfo> position;
};

int PluginHostServer::run(const juce::StringArray& arguments, MainScheduler& scheduler,
                          std::function<void()> beforeFirstEditor)
{
    // A crashing plug-in should end the process at once, leaving no core file behind.
    rlimit noCore { 0, 0 };
    setrlimit(RLIMIT_CORE, &noCore);

    // The program ends with Tavo, whatever its plug-in is doing: killed the moment the thread of Tavo's that
    // started it ends (Tavo keeps that thread for its whole life), and by the watchdog should that be missed.
    const auto parent = static_cast<pid_t>(valueOf(arguments, "parent-pid").getIntValue());
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (parent > 0 && getppid() != parent)
        return 0; // Tavo ended before the line above could take effect
    watchOverTheEnd(parent);

    const int fd = valueOf(arguments, "socket-fd").getIntValue();
    if (fd < 3 || fcntl(fd, F_GETFD) < 0)
    {
        std::cout << "tavo-plugin-host: bad arguments" << std::endl;
        return 2;
    }
    const auto folders = juce::StringArray::fromTokens(valueOf(arguments, "lv2-path"), ":", "");
    PluginHostServer server(fd, folders, scheduler, std::move(beforeFirstEditor));
    juce::MessageManager::getInstance()->runDispatchLoop();
    return 0;
}

PluginHostServer::PluginHostServer(int socketFd, const juce::StringArray& lv2Folders, MainScheduler& mainScheduler,
                                   std::function<void()> beforeTheFirstEditor)
    : socket(socketFd), scheduler(mainScheduler), beforeFirstEditor(std::move(beforeTheFirstEditor))
{
    formats.addFormat(new juce::LV2PluginFormat());
    formats.addFormat(new juce::VST3PluginFormat());
    for (auto* format : formats.getFormats())
        if (format->getName() == juce::LV2PluginFormat::getFormatName())
            format->searchPathsForPlugins(PluginScanChild::searchPathFor(*format, lv2Folders), true, false);

    juce::LinuxEventLoop::registerFdCallback(socket.descriptor(), [this](int) { onReadable(); });
    ControlMessage ready;
    ready.type = ControlMessage::Type::ready;
    socket.send(ready);
}

PluginHostServer::~PluginHostServer()
{
    stopTimer();
    juce::LinuxEventLoop::unregisterFdCallback(socket.descriptor());
    stopping = true;
    if (renderer.joinable())
        renderer.join();
    editors.reset(); // the editor goes before its plug-in
    instance.reset();
}

void PluginHostServer::onReadable()
{
    std::vector<ControlMessage> messages;
    std::vector<int> fds;
    const auto status = socket.receive(messages, &fds);
    for (const auto& message : messages)
        handle(message, fds);
    for (const int fd : fds)
        close(fd); // anything passed without being asked for
    if (status != ControlSocket::Status::open)
        quit();
}

void PluginHostServer::quit()
{
    endingSinceMs = std::max<std::int64_t>(1, steadyMs());
    juce::LinuxEventLoop::unregisterFdCallback(socket.descriptor());
    stopping = true;
    juce::MessageManager::getInstance()->stopDispatchLoop();
}

void PluginHostServer::handle(const ControlMessage& message, std::vector<int>& fds)
{
    using Type = ControlMessage::Type;
    switch (message.type)
    {
        case Type::attach: attach(fds, message.requestId); break;
        case Type::instantiate: instantiate(message); break;
        case Type::prepare: prepare(message); break;
        case Type::getState: getState(message); break;
        case Type::setState: setState(message); break;
        case Type::reset: reset(message); break;
        case Type::setParameter: setParameter(message); break;
        case Type::openEditor: openEditor(message); break;
        case Type::closeEditor: closeEditor(); break;
        default: break; // not a request this side answers
    }
}

void PluginHostServer::reply(std::uint32_t requestId, bool ok, const std::string& error,
                             const std::vector<std::uint8_t>& fields)
{
    ControlMessage message;
    message.type = ControlMessage::Type::reply;
    message.requestId = requestId;
    message.payload = MessageWriter().u32(ok ? 1 : 0).text(error).take();
    message.payload.insert(message.payload.end(), fields.begin(), fields.end());
    socket.send(message);
}

void PluginHostServer::attach(std::vector<int>& fds, std::uint32_t)
{
    if (block != nullptr || fds.empty())
        return;
    const int fd = fds.front();
    fds.erase(fds.begin());
    auto attached = RenderBlock::attach(fd);
    if (! attached)
    {
        std::cout << "tavo-plugin-host: " << attached.error() << std::endl;
        quit();
        return;
    }
    block = std::move(attached).value();
}

void PluginHostServer::instantiate(const ControlMessage& message)
{
    MessageReader in(message.payload);
    const auto xmlText = in.text(1 << 20);
    const double rate = in.f64();
    const int blockSize = in.i32();
    if (! in.ok() || instance != nullptr || block == nullptr)
    {
        reply(message.requestId, false, "a malformed or repeated instantiation request");
        return;
    }
    if (! std::isfinite(rate) || rate < minSampleRate || rate > maxSampleRate || blockSize < 1 ||
        blockSize > static_cast<int>(RenderBlock::maxFrames))
    {
        reply(message.requestId, false, "an unsupported sample rate or block size");
        return;
    }

    juce::PluginDescription description;
    const auto xml = juce::parseXML(fromUtf8(xmlText));
    if (xml == nullptr || ! description.loadFromXml(*xml) ||
        (description.pluginFormatName != juce::LV2PluginFormat::getFormatName() &&
         description.pluginFormatName != juce::VST3PluginFormat::getFormatName()))
    {
        reply(message.requestId, false, "not a plug-in description this host can load");
        return;
    }

    juce::String error;
    auto created = formats.createPluginInstance(description, rate, blockSize, error);
    if (created == nullptr)
    {
        reply(message.requestId, false, error.isEmpty() ? "the plug-in could not be created" : error.toStdString());
        return;
    }
    const int ins = created->getTotalNumInputChannels();
    const int outs = created->getTotalNumOutputChannels();
    if (ins > static_cast<int>(RenderBlock::maxChannels) || outs > static_cast<int>(RenderBlock::maxChannels))
    {
        reply(message.requestId, false, "the plug-in has more channels than a render block carries");
        return;
    }
    instance = std::shared_ptr<juce::AudioPluginInstance>(created.release());
    renderFrames = blockSize;
    preparedBlock = blockSize;

    MessageWriter fields;
    fields.text(instance->getName().toStdString()).u32(static_cast<std::uint32_t>(ins)).u32(static_cast<std::uint32_t>(outs));
    std::uint32_t flags = 0;
    flags |= instance->acceptsMidi() ? 1u : 0u;
    flags |= instance->producesMidi() ? 2u : 0u;
    flags |= instance->isMidiEffect() ? 4u : 0u;
    flags |= instance->hasEditor() ? 8u : 0u;
    fields.u32(flags).i32(instance->getLatencySamples()).f64(instance->getTailLengthSeconds());
    const auto& parameters = instance->getParameters();
    fields.u32(static_cast<std::uint32_t>(parameters.size()));
    for (auto* parameter : parameters)
    {
        std::uint32_t parameterFlags = 0;
        parameterFlags |= parameter->isDiscrete() ? 1u : 0u;
        parameterFlags |= parameter->isBoolean() ? 2u : 0u;
        parameterFlags |= parameter->isAutomatable() ? 4u : 0u;
        const float value = parameter->getValue();
        fields.text(parameterId(*parameter))
            .text(parameter->getName(256).toStdString())
            .text(parameter->getLabel().toStdString())
            .f32(parameter->getDefaultValue())
            .i32(parameter->getNumSteps())
            .u32(parameterFlags)
            .f32(value)
            .text(parameter->getText(value, 256).toStdString());
        sentValues.push_back(value);
    }
    sentLatency = instance->getLatencySamples();
    reply(message.requestId, true, {}, fields.take());

    renderer = std::thread([this] { renderLoop(); });
    startTimerHz(timerHz);
}

void PluginHostServer::prepare(const ControlMessage& message)
{
    MessageReader in(message.payload);
    const double rate = in.f64();
    const int blockSize = in.i32();
    const bool nonRealtime = in.u32() == 1;
    if (! in.ok() || instance == nullptr || ! std::isfinite(rate) || rate < minSampleRate || rate > maxSampleRate ||
        blockSize < 1 || blockSize > static_cast<int>(RenderBlock::maxFrames))
    {
        reply(message.requestId, false, "a malformed preparation request");
        return;
    }
    if (! pauseRendering())
    {
        reply(message.requestId, false, "the plug-in is still rendering");
        return;
    }
    instance->setNonRealtime(nonRealtime);
    aheadOfRealTime = nonRealtime;
    instance->setRateAndBufferSizeDetails(rate, blockSize);
    instance->prepareToPlay(rate, blockSize);
    preparedBlock = blockSize;
    renderFrames = blockSize;
    resumeRendering();
    // A preparation may put the plug-in's state back (an LV2 plug-in is made anew for a new rate): no edit.
    reportParameterChanges(false);
    sentLatency = instance->getLatencySamples();
    reply(message.requestId, true, {}, MessageWriter().i32(sentLatency).take());
}

void PluginHostServer::getState(const ControlMessage& message)
{
    if (instance == nullptr)
    {
        reply(message.requestId, false, "no plug-in");
        return;
    }
    juce::MemoryBlock state;
    instance->getStateInformation(state);
    if (state.getSize() + 64 > ControlMessage::maxFrameBytes)
    {
        reply(message.requestId, false, "the plug-in's state is too large");
        return;
    }
    reply(message.requestId, true, {}, MessageWriter().bytes(state.getData(), state.getSize()).take());
}

void PluginHostServer::setState(const ControlMessage& message)
{
    MessageReader in(message.payload);
    const auto state = in.bytes();
    if (! in.ok() || instance == nullptr || state.empty())
    {
        reply(message.requestId, false, "a malformed state");
        return;
    }
    if (! pauseRendering())
    {
        reply(message.requestId, false, "the plug-in is still rendering");
        return;
    }
    instance->setStateInformation(state.data(), static_cast<int>(state.size()));
    resumeRendering();
    reportParameterChanges(false); // the state's, not edits: sent before the reply, so Tavo has them first
    reply(message.requestId, true, {});
}

void PluginHostServer::reset(const ControlMessage& message)
{
    if (instance == nullptr || ! pauseRendering())
    {
        reply(message.requestId, false, "no plug-in, or it is still rendering");
        return;
    }
    instance->reset();
    resumeRendering();
    reply(message.requestId, true, {});
}

void PluginHostServer::setParameter(const ControlMessage& message)
{
    MessageReader in(message.payload);
    const auto index = in.u32();
    const float value = in.f32();
    if (! in.ok() || instance == nullptr || ! std::isfinite(value))
        return;
    const auto& parameters = instance->getParameters();
    if (index >= static_cast<std::uint32_t>(parameters.size()))
        return;
    // The change notice gives Tavo the plug-in's text for the new value.
    parameters[static_cast<int>(index)]->setValueNotifyingHost(juce::jlimit(0.0f, 1.0f, value));
    reportParameterChanges(false);
}

void PluginHostServer::openEditor(const ControlMessage& message)
{
    MessageReader in(message.payload);
    const auto title = fromUtf8(in.text(1024));
    const auto count = in.u32();
    std::vector<juce::Rectangle<int>> otherEditors;
    for (std::uint32_t i = 0; i < count && i < maxOtherEditors && in.ok(); ++i)
    {
        const int x = in.i32();
        const int y = in.i32();
        const int width = in.i32();
        const int height = in.i32();
        if (width > 0 && height > 0 && width <= maxCoordinate && height <= maxCoordinate && x >= -maxCoordinate &&
            x <= maxCoordinate && y >= -maxCoordinate && y <= maxCoordinate)
            otherEditors.emplace_back(x, y, width, height);
    }
    if (! in.ok() || count > maxOtherEditors || instance == nullptr)
    {
        reply(message.requestId, false, "no plug-in, or a malformed request");
        return;
    }
    if (editors == nullptr)
    {
        if (beforeFirstEditor)
            beforeFirstEditor();
        editors = std::make_unique<PluginEditorWindows>(scheduler);
        editors->onClosedByUser = [this](const std::string&) {
            ControlMessage closed;
            closed.type = ControlMessage::Type::editorClosed;
            socket.send(closed);
        };
        // Unused here as far as anyone knows: Tab still moves between the editor's controls.
        editors->keysNoEditorUsed = [this](const juce::KeyPress& key) {
            passKeyOn(key);
            return false;
        };
        editors->keyReleasedInAnEditor = [this] { forgetKeysLetGo(); };
        // Its keys are let go in the window that has the keyboard now (a dialog the key opened), unseen here.
        editors->editorLostTheKeyboard = [this] { keysPassedOnAndHeld.clear(); };
        // Tavo brings back a question of its own that a click on the editor buried.
        editors->editorCameToTheFront = [this] {
            ControlMessage activated;
            activated.type = ControlMessage::Type::editorActivated;
            socket.send(activated);
        };
    }
    editors->present(editorKey, title.toStdString(), *instance, instance, std::move(otherEditors));
    const auto* window = editors->windowFor(editorKey);
    const bool generic = window != nullptr && window->getName().endsWith(" (Generic)");
    MessageWriter fields;
    fields.u32(generic ? 1 : 0).u32(editors->isVisible(editorKey) ? 1 : 0);
    sentEditorFrame = editors->frameOf(editorKey);
    if (sentEditorFrame)
        fields.i32(sentEditorFrame->getX()).i32(sentEditorFrame->getY()).i32(sentEditorFrame->getWidth())
            .i32(sentEditorFrame->getHeight());
    reply(message.requestId, window != nullptr, window != nullptr ? std::string() : "the editor could not be shown",
          fields.take());
}

void PluginHostServer::sendEditorFrameIfMoved()
{
    const auto frame = editors != nullptr ? editors->frameOf(editorKey) : std::nullopt;
    if (! frame || frame == sentEditorFrame)
        return;
    sentEditorFrame = frame;
    ControlMessage moved;
    moved.type = ControlMessage::Type::editorMoved;
    moved.payload = MessageWriter().i32(frame->getX()).i32(frame->getY()).i32(frame->getWidth())
                        .i32(frame->getHeight()).take();
    socket.send(moved);
}

void PluginHostServer::passKeyOn(const juce::KeyPress& key)
{
    // Once per press: a key passed on and held down since is the keyboard repeating it. JUCE follows which keys are
    // down, asked by the key's own code: Ctrl+8, which X11 types as DEL, is the 8 key, and a letter is its key
    // whether Shift is held or not. A key is forgotten as it is let go: by the time a new press of it gets here,
    // JUCE holds it down again.
    forgetKeysLetGo();
    int held = key.getKeyCode();
    if (held == 0x7f && key.getModifiers().isCtrlDown())
        held = '8';
    else if (held >= 'A' && held <= 'Z')
        held += 'a' - 'A';
    if (std::find(keysPassedOnAndHeld.begin(), keysPassedOnAndHeld.end(), held) != keysPassedOnAndHeld.end())
        return;
    if (juce::KeyPress::isKeyCurrentlyDown(held))
        keysPassedOnAndHeld.push_back(held);

    ControlMessage pressed;
    pressed.type = ControlMessage::Type::keyPressed;
    pressed.payload = MessageWriter()
                          .i32(key.getKeyCode())
                          .u32(static_cast<std::uint32_t>(key.getModifiers().getRawFlags()
                                                          & juce::ModifierKeys::allKeyboardModifiers))
                          .u32(static_cast<std::uint32_t>(key.getTextCharacter()))
                          .take();
    socket.send(pressed);
}

void PluginHostServer::forgetKeysLetGo()
{
    std::erase_if(keysPassedOnAndHeld, [](int code) { return ! juce::KeyPress::isKeyCurrentlyDown(code); });
}

void PluginHostServer::closeEditor()
{
    if (editors != nullptr)
        editors->close(editorKey);
}

void PluginHostServer::followScheduling(const RenderServer::Request& request, std::pair<int, int>& current)
{
    // Run as Tavo's rendering thread runs (a real-time priority when it has one), so the machine's other work
    // cannot hold up a block, and so this thread and Tavo's take turns fairly when they share a core. Without
    // the right to it the thread renders as it is; either way it is tried once per change.
    const std::pair<int, int> wanted { request.schedulingPolicy, request.schedulingPriority };
    if (wanted == current)
        return;
    current = wanted;
    sched_param parameters {};
    parameters.sched_priority = wanted.second;
    pthread_setschedparam(pthread_self(), wanted.first, &parameters);
}

bool PluginHostServer::pauseRendering()
{
    pauseRequested.store(true, std::memory_order_seq_cst);
    // A plug-in stuck in its rendering never lets go: give up after a while rather than hang here too.
    for (int i = 0; i < 5000 && rendering.load(std::memory_order_seq_cst); ++i)
        juce::Thread::sleep(1);
    if (rendering.load(std::memory_order_seq_cst))
    {
        pauseRequested.store(false);
        return false;
    }
    return true;
}

void PluginHostServer::resumeRendering()
{
    pauseRequested.store(false, std::memory_order_seq_cst);
}

void PluginHostServer::renderLoop()
{
    RenderServer server(*block);
    std::pair<int, int> scheduling { SCHED_OTHER, 0 };
    TransportPlayHead playHead;
    const int channels = std::max({ 1, instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels() });
    juce::AudioBuffer<float> work(channels, static_cast<int>(RenderBlock::maxFrames));
    juce::MidiBuffer midi;
    midi.ensureSize(RenderBlock::midiCapacity * 16);
    instance->setPlayHead(&playHead);
    // The server sleeps until just before each request is due: a timer that fires late makes it miss that.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);

    while (! stopping.load(std::memory_order_relaxed))
    {
        server.setAheadOfRealTime(aheadOfRealTime.load(std::memory_order_relaxed));
        if (! server.waitForRequest(100'000'000))
            continue;
        RenderServer::Request request;
        rendering.store(true, std::memory_order_seq_cst);
        if (! server.readRequest(request, midi, work, renderFrames.load(), playHead.position))
        {
            rendering.store(false, std::memory_order_seq_cst);
            server.reply(RenderBlock::ReplyStatus::rejected, nullptr, request);
            continue;
        }
        if (pauseRequested.load(std::memory_order_seq_cst))
        {
            rendering.store(false, std::memory_order_seq_cst);
            server.reply(RenderBlock::ReplyStatus::paused, nullptr, request);
            continue;
        }
        followScheduling(request, scheduling);
        juce::AudioBuffer<float> view(work.getArrayOfWritePointers(), channels, request.numFrames);
        instance->processBlock(view, midi);
        rendering.store(false, std::memory_order_seq_cst);
        server.reply(RenderBlock::ReplyStatus::rendered, &view, request);
    }
    instance->setPlayHead(nullptr);
}

void PluginHostServer::timerCallback()
{
    if (instance == nullptr)
        return;
    sendEditorFrameIfMoved();
    // What changed since the last look, and since the last request of Tavo's, is the editor's or the plug-in's.
    reportParameterChanges(true);
    if (const int latency = instance->getLatencySamples(); latency != sentLatency)
    {
        sentLatency = latency;
        ControlMessage changed;
        changed.type = ControlMessage::Type::latencyChanged;
        changed.payload = MessageWriter().i32(latency).take();
        socket.send(changed);
    }

    if (--stateDueInTicks <= 0)
    {
        stateDueInTicks = stateTicksBetweenLooks;
        sendStateIfChanged();
    }
}

void PluginHostServer::reportParameterChanges(bool edited)
{
    bool changes = false;
    const auto& parameters = instance->getParameters();
    for (int i = 0; i < parameters.size() && i < static_cast<int>(sentValues.size()); ++i)
    {
        const float value = parameters[i]->getValue();
        if (value == sentValues[static_cast<std::size_t>(i)])
            continue;
        sentValues[static_cast<std::size_t>(i)] = value;
        changes = true;
        ControlMessage changed;
        changed.type = ControlMessage::Type::parameterChanged;
        changed.payload = MessageWriter()
                              .u32(static_cast<std::uint32_t>(i))
                              .f32(value)
                              .text(parameters[i]->getText(value, 256).toStdString())
                              .u32(edited ? 1 : 0)
                              .take();
        socket.send(changed);
    }
    // A parameter change shows in a plug-in's state once a block has been rendered with it: two ticks later.
    if (changes)
        stateDueInTicks = std::min(stateDueInTicks, stateTicksAfterEdit);
}

void PluginHostServer::sendStateIfChanged()
{
    juce::MemoryBlock state;
    instance->getStateInformation(state);
    if (state == sentState || state.getSize() + 64 > ControlMessage::maxFrameBytes)
        return;
    sentState = state;
    ControlMessage changed;
    changed.type = ControlMessage::Type::stateChanged;
    changed.payload = MessageWriter().bytes(state.getData(), state.getSize()).take();
    socket.send(changed);
}

} // namespace tavo
