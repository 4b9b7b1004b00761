#pragma once

#include "model/MainScheduler.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavo {

class RemotePluginInstance;

// The floating editor windows of hosted plug-ins, one per key ("instrument:" + channel id, "effect:" + channel
// id + ":" + slot id). Each shows the plug-in's own editor, or the generic parameter editor when it has none
// (then the title ends in " (Generic)"), sized to the editor within the screen, floating above the main window:
// kept in the window manager's above layer, re-asserted every 0.15 s while any editor is open and 0.02 s after the
// keyboard focus moves, but never activated once shown, so a click on the main window gives it the keyboard. The
// first editor opens centred, a later one where it covers the least of the editors already open (their frames
// as they are now); either is placed again 0.05, 0.2 and 0.6 s after it is shown, re-fitted (plug-in editors often
// size themselves once on screen).
// A plug-in that runs in a plug-in host process shows its editor as a window of the host program, which follows
// the same rules there, told where the other editors are; here it is kept under its key like the others, with
// the frame its host last reported.
// An editor opened while a pop-over of Tavo's is open (the effect rack it is opened from) opens in front of it: the
// pop-over, a window that the window manager does not stack and that stays above every window it does, goes right
// behind the editor whenever it stands above it (as the editor shows, and at every keep-above tick), until the
// editor comes to the front and whoever hears of that (the main window) closes it.
// A key pressed in an editor that nothing in it uses goes on to keysNoEditorUsed (the main window, which acts on it
// as on its own keys); from an editor of a plug-in host, as the host passes it on. So does the news that an editor
// came to the front (editorCameToTheFront).
// A window closed with its close button is only hidden; it is forgotten at the next prune (every present,
// toggle test and keep-above tick). An editor must be gone before its plug-in: the engine closes a strip's
// editors before its nodes are detached, pooled or dropped, and this object closes every window it holds when
// it is destroyed.
// Thread: message thread only.
class PluginEditorWindows : private juce::FocusChangeListener
{
public:
    static constexpr int minimumContentWidth = 760;
    static constexpr int minimumContentHeight = 520;
    static constexpr double keepAboveInterval = 0.15;

    explicit PluginEditorWindows(MainScheduler& scheduler);
    ~PluginEditorWindows() override;

    PluginEditorWindows(const PluginEditorWindows&) = delete;
    PluginEditorWindows& operator=(const PluginEditorWindows&) = delete;

    // Shows the plug-in's editor under the key, replacing a window the key already has. The window keeps the
    // owner (what holds the plug-in) alive until its editor is gone, whoever drops the plug-in first. A new
    // window avoids the frames of the editors open here and the others given (those of other programs).
    void present(const std::string& key, const std::string& title, juce::AudioProcessor& plugin,
                 std::shared_ptr<juce::AudioProcessor> owner, std::vector<juce::Rectangle<int>> othersOpen = {});

    // The frame of the key's window on the screen, title bar and borders included; none when it has none shown.
    std::optional<juce::Rectangle<int>> frameOf(const std::string& key) const;

    // The toggle test: closes and forgets a visible window of the key and answers true; otherwise forgets the
    // key and every hidden window, and answers false.
    bool closeEditorIfVisible(const std::string& key);

    // Closes and forgets the window of the key, and every hidden window; nothing when the key has none.
    void close(const std::string& key);

    // Closes every window whose key begins with the prefix.
    void closeWithPrefix(const std::string& prefix);

    bool isVisible(const std::string& key) const;
    juce::DocumentWindow* windowFor(const std::string& key) const;
    std::size_t windowCount() const { return windows.size() + remote.size(); }
    bool keepAboveTimerRunning() const { return keepAboveRunning; }

    // Called when the user closes a window with its close button (the plug-in host tells Tavo).
    std::function<void(const std::string& key)> onClosedByUser;

    // A key pressed in an editor that nothing in it used; answers whether it was used. And a key released in an
    // editor of this process, or an editor losing the keyboard, after which its releases go elsewhere (so a held
    // key's repeats are told from new presses).
    std::function<bool(const juce::KeyPress& key)> keysNoEditorUsed;
    std::function<void()> keyReleasedInAnEditor;
    std::function<void()> editorLostTheKeyboard;
    // An editor came to the front: it took the keyboard, or the player clicked it (JUCE then brings its window to
    // the front); from an editor of a plug-in host, as the host tells.
    std::function<void()> editorCameToTheFront;

    // Whether the window is one of the editor windows of a PluginEditorWindows.
    static bool isEditorWindow(const juce::Component* window);

    // Prunes hidden windows and puts every editor back on top.
    void reassertEditorWindowOrdering();

    // The sizing rules: the editor's size, at least 760 × 520; and the content size that fits it to a screen
    // area: never wider than the area less 80 nor taller than the area less 80, but at least 520 × 420.
    static juce::Point<int> preferredEditorContentSize(juce::Point<int> editorSize);
    static juce::Point<int> fitContentSize(juce::Point<int> preferred, juce::Rectangle<int> screenArea);

    // Where a new window's frame of that size goes in the screen area: centred when that covers none of the open
    // frames, else where it covers the least of them (the nearest to the centre among equals), within the area.
    static juce::Point<int> placeAvoiding(juce::Point<int> frameSize, juce::Rectangle<int> screenArea,
                                          const std::vector<juce::Rectangle<int>>& openFrames);

private:
    class EditorWindow;

    // An editor shown by a plug-in host program.
    struct RemoteEditor
    {
        RemotePluginInstance* plugin;
        std::shared_ptr<juce::AudioProcessor> owner; // keeps the plug-in (and its host) while the editor is open
    };

    static void closeRemote(RemoteEditor& editor);
    void prune();
    std::vector<juce::Rectangle<int>> openFrames() const;
    void fitToScreen(EditorWindow& window) const;
    void place(EditorWindow& window) const;
    void scheduleRecentering(EditorWindow& window);
    void stackPopOversBehind(EditorWindow& window);
    void globalFocusChanged(juce::Component* focused) override;
    void startKeepAboveTimer();
    void keepAboveTick();
    juce::Rectangle<int> screenAreaFor(const juce::Component* window) const;

    MainScheduler& scheduler;
    std::vector<std::unique_ptr<EditorWindow>> windows; // in the order they were opened
    std::map<std::string, EditorWindow*> byKey;
    std::map<std::string, RemoteEditor> remote;
    MainScheduler::Handle keepAboveTimer;
    MainScheduler::Handle focusReassert;
    bool keepAboveRunning = false;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true); // what the hosts' key handlers hold
};

} // namespace tavo
