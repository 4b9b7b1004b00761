/*
 * Opens, places, stacks and closes plug-in editor windows by key. present either builds a local
 * EditorWindow, owned by windows and found through the raw pointers in byKey, or has a
 * RemotePluginInstance open one, tracked in remote. A local window is placed before it shows and
 * again by delayed calls, while a repeating timer prunes hidden windows and sends pop-overs behind
 * the editors. Since byKey owns nothing, its entry has to go before the window it points to.
 */
#include "engine/hosting/PluginEditorWindows.h"

#include "engine/hosting/WindowStacking.h"
#include "engine/outofprocess/RemotePluginInstance.h"

#include <algorithm>

namespace tavo {

// A floating, non-resizable window that hides on its close button (the engine forgets it at the next prune).
class PluginEditorWindows::EditorWindow final : public juce::DocumentWindow
{
public:
    EditorWindow(const juce::String& title, std::string key, PluginEditorWindows& owner)
        : juce::DocumentWindow(title, juce::Colours::darkgrey, juce::DocumentWindow::closeButton, true),
          key(std::move(key)), windows(owner)
    {
        setUsingNativeTitleBar(true);
        setResizable(false, false);
        setAlwaysOnTop(true);
        // The true extends the listening to nested components, so a click on the content counts as
        // well as one on the window itself.
        addMouseListener(&clicks, true);
    }

    ~EditorWindow() override
    {
        // Members are destroyed before the DocumentWindow base, so the base must not be left with
        // a pointer to clicks, nor with content that would outlive owner.
        removeMouseListener(&clicks);
        clearContentComponent(); // the editor goes before its plug-in (owner)
    }

    void closeButtonPressed() override
    {
        // Hiding instead of deleting keeps this object alive while its own method runs. It comes
        // before the callback, so isVisible already answers false for the key there.
        setVisible(false);
        if (windows.onClosedByUser)
            windows.onClosedByUser(key);
    }

    // A key nothing in the editor used. The main window may act on it by closing this window (a song switch).
    bool keyPressed(const juce::KeyPress& press) override
    {
        return windows.keysNoEditorUsed && windows.keysNoEditorUsed(press);
    }

    bool keyStateChanged(bool isKeyDown) override
    {
        // Only releases are passed on, and the false answer leaves the event unused for JUCE to
        // offer further.
        if (! isKeyDown && windows.keyReleasedInAnEditor)
            windows.keyReleasedInAnEditor();
        return false;
    }

    void activeWindowStatusChanged() override
    {
        juce::DocumentWindow::activeWindowStatusChanged();
        const auto& told = isActiveWindow() ? windows.editorCameToTheFront : windows.editorLostTheKeyboard;
        if (told)
            told();
    }

    // JUCE brings a window to the front as it is clicked, after the window manager did on the same click: told
    // after that, a window that must stay in front of the editor (a question of Tavo's) can come back there.
    struct Clicks final : juce::MouseListener
    {
        explicit Clicks(PluginEditorWindows& owner) : windows(owner) {}
        void mouseDown(const juce::MouseEvent&) override
        {
            if (windows.editorCameToTheFront)
                windows.editorCameToTheFront();
        }
        PluginEditorWindows& windows;
    };

    const std::string key;
    PluginEditorWindows& windows;
    std::shared_ptr<juce::AudioProcessor> owner;
    bool generic = false;
    std::vector<juce::Rectangle<int>> avoided;      // the frames of the editors open when it opened
    std::vector<SafePointer<juce::Component>> popOversBehind; // open when it opened (the rack it was opened from)
    std::vector<MainScheduler::Handle> recentering; // cancelled with the window
    // Initialised from the windows reference, so it must stay declared after it.
    Clicks clicks { windows };
};

namespace {

// A window's frame on the screen: its area with the title bar and borders the window manager gives it (none
// known until the window manager has framed it).
juce::BorderSize<int> frameBorder(const juce::Component& window)
{
    const auto* peer = window.getPeer();
    const auto border = peer != nullptr ? peer->getFrameSizeIfPresent() : juce::ComponentPeer::OptionalBorderSize();
    return border ? *border : juce::BorderSize<int>();
}

// getScreenBounds leaves out a native title bar and borders. Content of 760 x 520 at (100, 130)
// with a 30 pixel title bar and 4 pixel borders gives a frame of 768 x 554 at (96, 100).
juce::Rectangle<int> frameOnScreen(const juce::Component& window)
{
    return frameBorder(window).addedTo(window.getScreenBounds());
}

// The pop-overs open now (the effect rack an editor is opened from): windows of Tavo's own that the window
// manager does not stack, above every window it stacks while they are open.
std::vector<juce::Component::SafePointer<juce::Component>> openPopOvers()
{
    // Safe pointers, because a pop-over can be deleted while the editor that remembers it stays
    // open; they then read as null.
    std::vector<juce::Component::SafePointer<juce::Component>> open;
    // The temporary style alone would also match windows such as tooltips, hence the modal test.
    // Its false argument accepts a pop-over that is modal but not the foremost modal component.
    for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i)
        if (auto* peer = juce::ComponentPeer::getPeer(i); (peer->getStyleFlags() & juce::ComponentPeer::windowIsTemporary) != 0
                                                          && peer->getComponent().isCurrentlyModal(false))
            open.emplace_back(&peer->getComponent());
    return open;
}

// Sums the area shared with each frame, so a spot under two open frames counts twice. Frames that
// don't touch add zero, and the cast before the multiplication keeps the product in 64 bits.
std::int64_t overlap(juce::Rectangle<int> a, const std::vector<juce::Rectangle<int>>& frames)
{
    std::int64_t covered = 0;
    for (const auto& frame : frames)
    {
        const auto common = a.getIntersection(frame);
        covered += static_cast<std::int64_t>(common.getWidth()) * common.getHeight();
    }
    return covered;
}

// The places along one axis worth trying: centred, against either edge of the area, and against either side of
// each open frame; all kept inside the area (at its start when the window is larger).
std::vector<int> candidates(int size, int areaStart, int areaEnd, int centred, const std::vector<std::pair<int, int>>& spans)
{
    // The max is applied last so that the start of the area wins for an oversized window: size
    // 1600 in 0 to 1440 gives min(at, -160), then 0.
    const auto inside = [&](int at) { return std::max(areaStart, std::min(at, areaEnd - size)); };
    // The centred place must stay first, as placeAvoiding starts its search from the front of each
    // list.
    std::vector<int> places { inside(centred), inside(areaStart), inside(areaEnd - size) };
    for (const auto& [start, end] : spans)
    {
        // Flush after the frame, then flush before it. Clamping can turn either into a place that
        // overlaps the frame after all, or into a duplicate; placeAvoiding weighs the overlap, and
        // a duplicate changes nothing.
        places.push_back(inside(end));
        places.push_back(inside(start - size));
    }
    return places;
}

} // namespace

PluginEditorWindows::PluginEditorWindows(MainScheduler& mainScheduler) : scheduler(mainScheduler)
{
    juce::Desktop::getInstance().addFocusChangeListener(this);
}

PluginEditorWindows::~PluginEditorWindows()
{
    juce::Desktop::getInstance().removeFocusChangeListener(this);
    // Both timers call back into this object, so they stop before the windows go. byKey is emptied
    // ahead of windows because it points into it.
    keepAboveTimer.cancel();
    focusReassert.cancel();
    byKey.clear();
    windows.clear();
    for (auto& [key, editor] : remote)
        closeRemote(editor);
    remote.clear();
}

void PluginEditorWindows::closeRemote(RemoteEditor& editor)
{
    // The handlers are taken off first, since the plug-in can outlive this entry when others share
    // it, and closing should not report back here.
    editor.plugin->setEditorKeyHandler(nullptr);
    editor.plugin->setEditorActivationHandler(nullptr);
    editor.plugin->closeEditor();
}

bool PluginEditorWindows::isEditorWindow(const juce::Component* window)
{
    return dynamic_cast<const EditorWindow*>(window) != nullptr;
}

juce::Point<int> PluginEditorWindows::preferredEditorContentSize(juce::Point<int> editorSize)
{
    return { std::max(editorSize.x, minimumContentWidth), std::max(editorSize.y, minimumContentHeight) };
}

juce::Point<int> PluginEditorWindows::fitContentSize(juce::Point<int> preferred, juce::Rectangle<int> area)
{
    // The floor of 520 x 420 beats the screen limit. A preferred 1000 x 700 stays as it is on a
    // 1440 x 900 area, but becomes 520 x 420 on one of 500 x 400, larger than the area itself.
    return { std::min(std::max(area.getWidth() - 80, 520), std::max(preferred.x, 520)),
             std::min(std::max(area.getHeight() - 80, 420), std::max(preferred.y, 420)) };
}

// A null window, or one not on the desktop, gets the primary display; the fixed 1440 x 900 stands
// in when no display is known at all.
juce::Rectangle<int> PluginEditorWindows::screenAreaFor(const juce::Component* window) const
{
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const juce::Displays::Display* display = nullptr;
    if (window != nullptr && window->isOnDesktop())
        display = displays.getDisplayForRect(window->getScreenBounds());
    if (display == nullptr)
        display = displays.getPrimaryDisplay();
    return display != nullptr ? display->userArea : juce::Rectangle<int>(0, 0, 1440, 900);
}

// Tries each pairing of the candidate columns and rows, ranking by covered area and then by
// distance from the centre. An 800 x 600 window on a 1920 x 1080 area, with an equal one open in
// the centre at (560, 240), goes to (0, 0): every corner covers 240 x 360 of it at the same
// distance, and the strict comparisons keep the first one tried.
juce::Point<int> PluginEditorWindows::placeAvoiding(juce::Point<int> size, juce::Rectangle<int> area,
                                                    const std::vector<juce::Rectangle<int>>& openFrames)
{
    const auto centred = area.withSizeKeepingCentre(size.x, size.y).getPosition();
    std::vector<std::pair<int, int>> columns, rows;
    for (const auto& frame : openFrames)
    {
        columns.emplace_back(frame.getX(), frame.getRight());
        rows.emplace_back(frame.getY(), frame.getBottom());
    }
    const auto xs = candidates(size.x, area.getX(), area.getRight(), centred.x, columns);
    const auto ys = candidates(size.y, area.getY(), area.getBottom(), centred.y, rows);

    juce::Point<int> best = { xs.front(), ys.front() };
    auto leastCovered = overlap({ best.x, best.y, size.x, size.y }, openFrames);
    auto nearest = best.getDistanceSquaredFrom(centred);
    for (const int x : xs)
        for (const int y : ys)
        {
            const juce::Point<int> at { x, y };
            const auto covered = overlap({ x, y, size.x, size.y }, openFrames);
            const auto distance = at.getDistanceSquaredFrom(centred);
            if (covered < leastCovered || (covered == leastCovered && distance < nearest))
            {
                best = at;
                leastCovered = covered;
                nearest = distance;
            }
        }
    return best;
}

std::vector<juce::Rectangle<int>> PluginEditorWindows::openFrames() const
{
    std::vector<juce::Rectangle<int>> frames;
    // Hidden windows can still be in the list until the next prune and must not push a new one
    // aside.
    for (const auto& window : windows)
        if (window->isVisible())
            frames.push_back(frameOnScreen(*window));
    for (const auto& [key, editor] : remote)
        if (const auto frame = editor.plugin->editorFrame(); frame && editor.plugin->isEditorOpen())
            frames.push_back(*frame);
    return frames;
}

std::optional<juce::Rectangle<int>> PluginEditorWindows::frameOf(const std::string& key) const
{
    if (const auto shown = remote.find(key); shown != remote.end())
        return shown->second.plugin->isEditorOpen() ? shown->second.plugin->editorFrame() : std::nullopt;
    const auto found = byKey.find(key);
    if (found == byKey.end() || ! found->second->isVisible())
        return std::nullopt;
    return frameOnScreen(*found->second);
}

void PluginEditorWindows::present(const std::string& key, const std::string& title, juce::AudioProcessor& plugin,
                                  std::shared_ptr<juce::AudioProcessor> owner,
                                  std::vector<juce::Rectangle<int>> othersOpen)
{
    if (byKey.count(key) > 0 || remote.count(key) > 0)
        close(key);
    prune();
    // Measured before the new window exists, so it can't avoid itself, and after any old window of
    // the key has closed, so that place is free again.
    auto avoided = openFrames();
    avoided.insert(avoided.end(), othersOpen.begin(), othersOpen.end());

    if (auto* hosted = dynamic_cast<RemotePluginInstance*>(&plugin))
    {
        hosted->openEditor(title, avoided);
        // prune drops a closed remote entry without clearing its handlers, so a plug-in that lives
        // on may still call them. The weak pointer turns such a call into nothing once this object
        // is gone.
        hosted->setEditorKeyHandler([this, stillHere = std::weak_ptr<bool>(alive)](const juce::KeyPress& press) {
            if (stillHere.lock() != nullptr && keysNoEditorUsed)
                keysNoEditorUsed(press);
        });
        hosted->setEditorActivationHandler([this, stillHere = std::weak_ptr<bool>(alive)] {
            if (stillHere.lock() != nullptr && editorCameToTheFront)
                editorCameToTheFront();
        });
        remote[key] = RemoteEditor { hosted, std::move(owner) };
        // The keep-above timer is not started here, as its ordering work covers only the local
        // windows.
        return;
    }

    // A null result means the plug-in has no editor of its own, and the generic one takes its
    // place.
    std::unique_ptr<juce::AudioProcessorEditor> editor(plugin.createEditorIfNeeded());
    const bool generic = editor == nullptr;
    if (generic)
        editor = std::make_unique<juce::GenericAudioProcessorEditor>(plugin);

    auto window = std::make_unique<EditorWindow>(juce::String(title + (generic ? " (Generic)" : "")), key, *this);
    window->generic = generic;
    window->owner = std::move(owner);
    // The window has no place yet, so the primary display sets the limit; fitToScreen measures
    // again on the display the window is really on.
    const auto content = fitContentSize(preferredEditorContentSize({ editor->getWidth(), editor->getHeight() }),
                                        screenAreaFor(nullptr));
    if (generic)
        editor->setSize(content.x, content.y);

    // A plug-in's own editor keeps its size; the viewport scrolls it when the screen is smaller.
    auto viewport = std::make_unique<juce::Viewport>();
    viewport->setScrollBarsShown(! generic, ! generic, false, false);
    // Ownership passes down a chain: the viewport deletes the editor and the window deletes the
    // viewport, so clearing the window's content destroys both.
    viewport->setViewedComponent(editor.release(), true);
    viewport->setSize(content.x, content.y);
    window->setContentOwned(viewport.release(), true);
    window->avoided = std::move(avoided);
    // Noted before the window is shown, while the pop-over it was opened from is still up.
    window->popOversBehind = openPopOvers();
    place(*window);

    byKey[key] = window.get();
    window->setVisible(true);
    window->toFront(true);
    stackPopOversBehind(*window);
    scheduleRecentering(*window);
    // Moving the pointer does not move the window, so the reference held by the recentering calls
    // and the address in byKey stay valid.
    windows.push_back(std::move(window));
    startKeepAboveTimer();
}

void PluginEditorWindows::fitToScreen(EditorWindow& window) const
{
    auto* viewport = dynamic_cast<juce::Viewport*>(window.getContentComponent());
    auto* editor = viewport != nullptr ? viewport->getViewedComponent() : nullptr;
    if (editor == nullptr)
        return;
    // Reads the editor's size as it is now, so a plug-in that resized itself after showing gets a
    // window to match.
    const auto content = fitContentSize(preferredEditorContentSize({ editor->getWidth(), editor->getHeight() }),
                                        screenAreaFor(&window));
    if (window.generic)
        editor->setSize(content.x, content.y);
    window.setContentComponentSize(content.x, content.y);
}

void PluginEditorWindows::place(EditorWindow& window) const
{
    // With nothing to avoid, JUCE centres the window. The list is the one taken at opening, so
    // editors opened later don't shift this window when it is placed again.
    if (window.avoided.empty())
    {
        window.centreWithSize(window.getWidth(), window.getHeight());
        return;
    }
    // Zero until the window manager has framed the window, which is why the later passes can give
    // a better place than the first.
    const auto border = frameBorder(window);
    const auto frame = border.addedTo(window.getScreenBounds());
    const auto at = placeAvoiding({ frame.getWidth(), frame.getHeight() }, screenAreaFor(&window), window.avoided);
    // placeAvoiding answers for the frame but JUCE positions the content: a frame at (0, 0) with a
    // 30 pixel title bar and 4 pixel border puts the content at (4, 30).
    window.setTopLeftPosition(at.x + border.getLeft(), at.y + border.getTop());
}

void PluginEditorWindows::scheduleRecentering(EditorWindow& window)
{
    for (const double delay : { 0.05, 0.2, 0.6 })
        window.recentering.push_back(scheduler.after(MainScheduler::Duration { delay }, [this, &window] {
            if (! window.isVisible())
                return;
            fitToScreen(window);
            place(window);
        }));
}

void PluginEditorWindows::stackPopOversBehind(EditorWindow& window)
{
    // Looked at again at every keep-above tick: the window manager stacks the window's frame under them when it
    // frames it.
    for (const auto& popOver : window.popOversBehind)
        if (popOver != nullptr)
            WindowStacking::keepBehind(*popOver, window);
}

void PluginEditorWindows::globalFocusChanged(juce::Component*)
{
    if (windows.empty())
        return;
    focusReassert = scheduler.after(MainScheduler::Duration { 0.02 }, [this] { reassertEditorWindowOrdering(); });
}

bool PluginEditorWindows::closeEditorIfVisible(const std::string& key)
{
    if (isVisible(key))
    {
        close(key);
        return true;
    }
    // Reached when nothing of the key shows. A hidden window loses its key here and is deleted by
    // prune, which also drops a remote entry whose editor has closed.
    byKey.erase(key);
    prune();
    return false;
}

void PluginEditorWindows::close(const std::string& key)
{
    if (const auto shown = remote.find(key); shown != remote.end())
    {
        // Has to precede the erase, which drops the owner that may be all that keeps the plug-in
        // alive.
        closeRemote(shown->second);
        remote.erase(shown);
        prune();
        return;
    }
    const auto found = byKey.find(key);
    if (found == byKey.end())
        return;
    // Copied out before the entry is erased, then used to find the owning pointer in windows,
    // whose removal deletes the window.
    auto* window = found->second;
    byKey.erase(found);
    window->setVisible(false);
    std::erase_if(windows, [window](const auto& w) { return w.get() == window; });
    prune();
}

void PluginEditorWindows::closeWithPrefix(const std::string& prefix)
{
    // The keys are copied first because close and its prune erase from both maps, which would
    // break a loop over them. A key already pruned by an earlier close is harmless, as close
    // ignores unknown keys.
    std::vector<std::string> keys;
    for (const auto& [key, window] : byKey)
        if (key.starts_with(prefix))
            keys.push_back(key);
    for (const auto& [key, editor] : remote)
        if (key.starts_with(prefix))
            keys.push_back(key);
    for (const auto& key : keys)
        close(key);
}

bool PluginEditorWindows::isVisible(const std::string& key) const
{
    if (const auto shown = remote.find(key); shown != remote.end())
        return shown->second.plugin->isEditorOpen();
    const auto found = byKey.find(key);
    return found != byKey.end() && found->second->isVisible();
}

// Knows local windows only: a key shown by a plug-in host gives null. A hidden window is still
// returned until the next prune.
juce::DocumentWindow* PluginEditorWindows::windowFor(const std::string& key) const
{
    const auto found = byKey.find(key);
    return found == byKey.end() ? nullptr : found->second;
}

void PluginEditorWindows::prune()
{
    // Must run before windows is trimmed, since the test follows raw pointers to windows that the
    // next line deletes.
    std::erase_if(byKey, [](const auto& entry) { return ! entry.second->isVisible(); });
    std::erase_if(windows, [](const auto& w) { return ! w->isVisible(); });
    std::erase_if(remote, [](const auto& entry) { return ! entry.second.plugin->isEditorOpen(); });
}

void PluginEditorWindows::startKeepAboveTimer()
{
    if (keepAboveRunning)
        return;
    keepAboveRunning = true;
    keepAboveTimer = scheduler.every(MainScheduler::Duration { keepAboveInterval }, [this] { keepAboveTick(); });
}

void PluginEditorWindows::keepAboveTick()
{
    reassertEditorWindowOrdering();
    for (const auto& window : windows)
        stackPopOversBehind(*window);
    // Checked after the reassert above has pruned, so the timer stops on the same tick that drops
    // the last local window. The flag has to be reset, or startKeepAboveTimer would return early
    // for the next editor.
    if (windows.empty())
    {
        keepAboveRunning = false;
        keepAboveTimer.cancel();
    }
}

void PluginEditorWindows::reassertEditorWindowOrdering()
{
    // Only the window manager's above state: JUCE's toFront on Linux asks the window manager to activate the
    // window, which would take the keyboard from the main window each time (and, from a plug-in host, make Tavo
    // a background program whose menus close as they open).
    prune();
    for (const auto& window : windows)
        window->setAlwaysOnTop(true);
}

} // namespace tavo
