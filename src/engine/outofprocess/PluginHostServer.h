#pragma once

#include "engine/hosting/PluginEditorWindows.h"
#include "engine/outofprocess/ControlSocket.h"
#include "engine/outofprocess/RenderBlock.h"
#include "engine/outofprocess/RenderServer.h"
#include "model/MainScheduler.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace tavo {

// The plug-in host program's side (tavo-plugin-host): loads one plug-in, by the description Tavo's scan
// recorded, and renders it for Tavo through the render block; answers Tavo's control messages (state, reset,
// parameters, preparation, the editor window) on its message thread; reports parameter changes (each marked an
// edit, or the outcome of a state or value Tavo set, looked at as soon as it is set) and latency changes,
// an editor closed by the user, where its editor window is (so Tavo can open others beside it), the keys pressed in
// the editor that nothing in it used (each press once, not the keyboard's repeats of a held key), and the plug-in's
// state whenever it changed (looked at a tenth of a second after each parameter change it reports, and once a
// second), so Tavo always holds a recent state to revive it with.
// Everything Tavo sends is checked before it is used: message fields, the render block's size, seals and layout,
// and each render request (RenderServer).
// The program ends when Tavo closes the socket (Tavo quit or let the plug-in go), and with Tavo whatever its
// plug-in is doing: killed by the kernel when the thread of Tavo's that started it ends (PR_SET_PDEATHSIG; Tavo
// starts every host from one thread that lasts its whole life), and, should that be missed, by a watchdog
// thread that waits on nothing else (the parent gone, or the end held up for a second by a stuck plug-in).
// Thread: the message thread for control and the editor; one rendering thread of its own.
class PluginHostServer : private juce::Timer
{
public:
    // Arguments: --socket-fd=<n> --lv2-path=<folders joined by ":"> --parent-pid=<Tavo's process id>. Runs the
    // message loop; the exit status. beforeFirstEditor runs once, before the editor window is first made (it has
    // the window system repeat a held key with presses alone, so that its repeats are told from new presses).
    static int run(const juce::StringArray& arguments, MainScheduler& scheduler,
                   std::function<void()> beforeFirstEditor = {});

    PluginHostServer(int socketFd, const juce::StringArray& lv2Folders, MainScheduler& scheduler,
                     std::function<void()> beforeFirstEditor = {});
    ~PluginHostServer() override;

private:
    class TransportPlayHead;

    void onReadable();
    void handle(const ControlMessage& message, std::vector<int>& fds);
    void reply(std::uint32_t requestId, bool ok, const std::string& error, const std::vector<std::uint8_t>& fields = {});
    void attach(std::vector<int>& fds, std::uint32_t requestId);
    void instantiate(const ControlMessage& message);
    void prepare(const ControlMessage& message);
    void getState(const ControlMessage& message);
    void setState(const ControlMessage& message);
    void reset(const ControlMessage& message);
    void setParameter(const ControlMessage& message);
    void openEditor(const ControlMessage& message);
    void closeEditor();
    void passKeyOn(const juce::KeyPress& key);
    void forgetKeysLetGo();
    void quit();

    void renderLoop();
    static void followScheduling(const RenderServer::Request& request, std::pair<int, int>& current);
    bool pauseRendering();
    void resumeRendering();
    void timerCallback() override; // parameter, latency, state and editor frame changes go to Tavo
    // Sends the parameters whose values changed since they were last sent, and has the state looked at soon.
    void reportParameterChanges(bool edited);
    void sendStateIfChanged();
    void sendEditorFrameIfMoved();

    ControlSocket socket;
    MainScheduler& scheduler;
    juce::AudioPluginFormatManager formats;
    std::unique_ptr<RenderBlock> block;
    std::shared_ptr<juce::AudioPluginInstance> instance;
    std::unique_ptr<PluginEditorWindows> editors;
    std::function<void()> beforeFirstEditor;
    std::vector<int> keysPassedOnAndHeld; // key codes as JUCE asks whether a key is down
    std::vector<float> sentValues;
    int sentLatency = 0;
    juce::MemoryBlock sentState;
    std::optional<juce::Rectangle<int>> sentEditorFrame;
    int stateDueInTicks = 1;
    int preparedBlock = 0;

    std::thread renderer;
    std::atomic<bool> stopping { false };
    std::atomic<bool> pauseRequested { false };
    std::atomic<bool> rendering { false };
    std::atomic<int> renderFrames { 0 }; // the most frames a request may ask for
    std::atomic<bool> aheadOfRealTime { false };
};

} // namespace tavo
