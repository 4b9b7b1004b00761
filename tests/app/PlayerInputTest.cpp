// The main view in a real window managed by a real window manager, driven with the real pointer and keyboard
// (xdotool): what only shows there, where a click moves the keyboard focus between windows and the window
// manager tells the windows of every change. These tests run on a display of their own with openbox.
#include "AppShellTestSupport.h"
#include "ScreenStacking.h"
#include "WindowManagerReply.h"

#include "app/TavoMainWindow.h"
#include "app/TavoMenuBar.h"
#include "controls/TavoLookAndFeel.h"
#include "engine/hosting/PluginEditorWindows.h"
#include "panels/SongRow.h"
#include "strips/AudioEffectRack.h"
#include "strips/ChannelStripView.h"
#include "strips/InstrumentPicker.h"
#include "support/ComponentSearch.h"
#include "support/XdotoolDisplay.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

namespace tavo::testing {
namespace {


// The item with that title of the popup menu open on top (in a window of its own, or inside another window).
juce::Component* menuItemTitled(const juce::String& title)
{
    auto* menu = juce::Component::getCurrentlyModalComponent();
    if (menu == nullptr || menu->getName() != "menu" || ! menu->isShowing())
        return nullptr;
    for (auto* item : menu->getChildren())
        if (auto* handler = item->getAccessibilityHandler(); handler != nullptr
            && handler->getRole() == juce::AccessibilityRole::menuItem && handler->getTitle() == title)
            return item;
    return nullptr;
}

// The tooltip showing on the desktop, if any.
juce::TooltipWindow* shownTooltip()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* tip = dynamic_cast<juce::TooltipWindow*>(desktop.getComponent(i)); tip != nullptr && tip->isVisible())
            return tip;
    return nullptr;
}

// Whether that tooltip is the one of this text (a tip's window is as wide as its text).
bool shows(juce::TooltipWindow& window, const juce::String& tip)
{
    auto& look = dynamic_cast<juce::TooltipWindow::LookAndFeelMethods&>(window.getLookAndFeel());
    return window.getWidth() == look.getTooltipBounds(tip, {}, { 0, 0, 4000, 4000 }).getWidth();
}

class PlayerInput : public AppShellFixture
{
protected:
    void SetUp() override
    {
        if (const auto why = whyNoXdotoolDisplay())
            GTEST_SKIP() << *why;
        AppShellFixture::SetUp();
        view = &showMainView();
        window = std::make_unique<TavoMainWindow>(std::move(content), nullptr); // as the app opens it
        window->setBounds(asked); // room for the frame on the screen, so the window manager moves it once
        window->toFront(true);
        ASSERT_TRUE(waitUntil([this] { return window->getPeer() != nullptr && window->getPeer()->isFocused(); }))
            << "the window shows and has the keyboard";
        // The window manager frames the window and moves it. Clicks aim at where the window knows it is, and JUCE
        // reads its place when told of a change: told once more if it missed the last one.
        ASSERT_TRUE(waitUntil([this] { return isFramed(); })) << "the window manager frames the window";
        // On a busy machine the window manager can also act on the size the window was made with after the one
        // asked for here, and leave the window at another size (its least size, or 128 by 128): ask again, now and
        // then, until it has the size the clicks aim within.
        auto lastAsked = std::chrono::steady_clock::now();
        ASSERT_TRUE(waitUntil([&] {
            if (window->getLocalBounds() != asked.withZeroOrigin())
            {
                if (std::chrono::steady_clock::now() - lastAsked > std::chrono::milliseconds(500))
                {
                    window->setSize(asked.getWidth(), asked.getHeight());
                    lastAsked = std::chrono::steady_clock::now();
                }
                return false;
            }
            if (window->getScreenPosition() == placeOnScreen())
                return true;
            windowManagerReply();
            return false;
        })) << "the window at " << window->getScreenBounds().toString() << " learns it is at "
            << placeOnScreen().toString() << " and has the size asked for";
    }

    inline static const juce::Rectangle<int> asked { 0, 0, 1440, 900 };

    void TearDown() override
    {
        if (window == nullptr)
            return; // skipped before anything was made
        juce::PopupMenu::dismissAllActiveMenus();
        window.reset();
        AppShellFixture::TearDown();
    }

    // Runs the message loop and the main-thread work until the condition holds; false after the hang guard.
    bool waitUntil(const std::function<bool()>& condition, std::chrono::seconds guard = std::chrono::seconds(30))
    {
        const auto end = std::chrono::steady_clock::now() + guard;
        while (! condition())
        {
            if (std::chrono::steady_clock::now() > end)
                return false;
            juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
            scheduler.runDue();
        }
        return true;
    }

    std::string windowId() const
    {
        return std::to_string(reinterpret_cast<std::uintptr_t>(window->getPeer()->getNativeHandle()));
    }

    // Whether the window manager has framed the window (it tells the window the size of its frame).
    bool isFramed() const
    {
        return std::system(("xprop -id " + windowId() + " _NET_FRAME_EXTENTS 2>/dev/null | grep -q '='").c_str()) == 0;
    }

    // Where the X server has the window's top left corner.
    juce::Point<int> placeOnScreen() const
    {
        std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(("xwininfo -id " + windowId() + " 2>/dev/null").c_str(), "r"), pclose);
        juce::Point<int> place { -1, -1 };
        char line[256];
        while (pipe != nullptr && fgets(line, sizeof line, pipe.get()) != nullptr)
        {
            const juce::String text(line);
            if (text.contains("Absolute upper-left X:"))
                place.x = text.fromLastOccurrenceOf(":", false, false).getIntValue();
            if (text.contains("Absolute upper-left Y:"))
                place.y = text.fromLastOccurrenceOf(":", false, false).getIntValue();
        }
        return place;
    }

    static void xdotool(const std::string& arguments)
    {
        ASSERT_EQ(std::system(("xdotool " + arguments + " >/dev/null 2>&1").c_str()), 0) << arguments;
    }

    // A click with the real pointer at a point of the component (its centre by default).
    static void click(juce::Component& component, int button = 1, std::optional<juce::Point<int>> at = std::nullopt)
    {
        const auto point = component.localPointToGlobal(at.value_or(component.getLocalBounds().getCentre()));
        xdotool("mousemove --sync " + std::to_string(point.x) + " " + std::to_string(point.y) + " click "
                + std::to_string(button));
    }

    // What the window manager sends the main window when it paints again after a pause: JUCE then places the
    // window again where it is, and the window manager answers (it sends it for the rack's badge when an effect
    // is added, and for whatever repaints as the picker's list changes size).
    void windowManagerReply() { sendWindowManagerConfigureReply(window->getWindowHandle(), window->getScreenBounds()); }

    static void type(const std::string& text) { xdotool("type --delay 40 '" + text + "'"); }

    // Runs the loop until every message posted so far has run.
    void runPosted()
    {
        bool ran = false;
        juce::MessageManager::callAsync([&ran] { ran = true; });
        ASSERT_TRUE(waitUntil([&] { return ran; }));
    }

    ChannelStripView& firstStrip()
    {
        const auto strips = findAll<ChannelStripView>(*view);
        if (strips.empty())
            throw std::runtime_error("no strip");
        return *strips.front();
    }

    ContentView* view = nullptr;
    std::unique_ptr<TavoMainWindow> window;
};

// Rename Song from the song's menu opens the field with the keyboard in it and the name selected: what the player
// types replaces the name.
TEST_F(PlayerInput, RenameSongFromTheMenuTakesWhatIsTyped)
{
    auto rows = findAll<SongRow>(*view);
    ASSERT_FALSE(rows.empty());
    auto& row = *rows.front();
    click(row, 3);
    juce::Component* rename = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (rename = menuItemTitled("Rename Song")) != nullptr; })) << "the menu opens";
    // A menu takes a click only once it has been open a quarter of a second (JUCE's guard against the release of
    // the press that opened it choosing an item); a player's hand is never that quick.
    const auto opened = juce::Time::getMillisecondCounter();
    waitUntil([&] { return juce::Time::getMillisecondCounter() > opened + 300; });
    ASSERT_EQ(menuItemTitled("Rename Song"), rename);
    click(*rename);
    ASSERT_TRUE(waitUntil([&] { return row.renameField() != nullptr; })) << "the rename field opens";

    type("Encore");
    xdotool("key Return");
    EXPECT_TRUE(waitUntil([&] { return state->songs.get()[0].name == "Encore"; }))
        << "the song is named " << state->songs.get()[0].name;
}

// A click on a title of the menu bar opens its menu inside the main window, not in a window of its own: JUCE
// dismisses a menu window over a titled window whenever that window is configured (it takes it for a drag of the
// title bar), and the window manager configures the main window when the press asks it to activate the window,
// which JUCE does on every press. On a busy machine that answer came after the menu had opened, and closed it.
TEST_F(PlayerInput, AMenuOfTheBarOpensInsideTheMainWindow)
{
    TavoLookAndFeel look; // the program's look, which decides where the bar's menus open
    TavoMenuBar bar(*menus);
    installMenus();
    window->setMenuBar(&bar, look.getDefaultMenuBarHeight());
    const std::unique_ptr<TavoMainWindow, void (*)(TavoMainWindow*)> removeBar(window.get(), [](TavoMainWindow* w) {
        juce::PopupMenu::dismissAllActiveMenus();
        w->setMenuBar(nullptr);
    });
    ASSERT_TRUE(waitUntil([&] { return window->getMenuBarComponent()->isShowing(); }));
    window->getMenuBarComponent()->setLookAndFeel(&look);
    const std::unique_ptr<juce::Component, void (*)(juce::Component*)> lookBack(
        window->getMenuBarComponent(), [](juce::Component* menuBar) { menuBar->setLookAndFeel(nullptr); });
    const auto title = [&](const juce::String& name) -> juce::Component& {
        for (auto* item : window->getMenuBarComponent()->getChildren())
            if (auto* handler = item->getAccessibilityHandler(); handler != nullptr && handler->getTitle() == name)
                return *item;
        throw std::runtime_error("no title " + name.toStdString());
    };

    for (const std::string opened : { "File", "Settings" })
    {
        const auto firstItem = juce::String(titlesOf(topMenu(opened)).front());
        click(title(opened));
        juce::Component* item = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (item = menuItemTitled(firstItem)) != nullptr; }))
            << "the " << opened << " menu opens";
        EXPECT_EQ(item->getTopLevelComponent(), window.get()) << "the " << opened << " menu is inside the main window";
        juce::PopupMenu::dismissAllActiveMenus();
        ASSERT_TRUE(waitUntil([] { return juce::Component::getCurrentlyModalComponent() == nullptr; }));
        runPosted(); // the bar hears of the dismissal through a message of its own
    }
}

// Typing in the instrument picker's search narrows the list and the picker stays open, however the list changes.
TEST_F(PlayerInput, ThePickerStaysOpenWhileTheSearchIsTyped)
{
    auto& strip = firstStrip();
    state->pluginSelectorFilter = "";
    click(strip.instrumentButton());
    ASSERT_TRUE(waitUntil([&] { return strip.pluginSelector() != nullptr && strip.pluginSelector()->isShowing(); }));
    click(strip.pluginSelector()->search().searchField());

    for (const auto& [keys, filter] : std::vector<std::pair<std::string, std::string>> {
             { "type 'ep'", "ep" }, { "type 'zz'", "epzz" }, { "key BackSpace BackSpace", "ep" } })
    {
        windowManagerReply();
        xdotool(keys);
        ASSERT_TRUE(waitUntil([&] { return state->pluginSelectorFilter.get() == filter || ! strip.showsPluginSelector(); }))
            << "after " << keys << " the search holds \"" << state->pluginSelectorFilter.get() << "\"";
        ASSERT_TRUE(strip.showsPluginSelector()) << "the picker closed after " << keys;
        EXPECT_EQ(state->pluginSelectorFilter.get(), filter);
    }
    const auto& groups = strip.pluginSelector()->search().groupedList().groups();
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].components[0].name, "MDA ePiano");
}

// What a tip waits for, as JUCE's tooltip window sees it: Tavo in front, no button held, the pointer at rest on
// the control and away from the last press. It also says where a click that did nothing went.
std::string tipConditions()
{
    const auto mouse = juce::Desktop::getInstance().getMainMouseSource();
    auto* under = mouse.getComponentUnderMouse();
    auto* shown = shownTooltip();
    std::ostringstream conditions;
    conditions << "in front: " << juce::Process::isForegroundProcess()
               << ", a button held: " << juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown()
               << ", under the pointer: "
               << (under != nullptr ? under->getName() + " (" + typeid(*under).name() + ")" : juce::String("nothing"))
               << ", pointer at " << mouse.getScreenPosition().toString() << ", last press at "
               << mouse.getLastMouseDownPosition().toString() << ", tip shown: "
               << (shown != nullptr ? juce::String(shown->getWidth()) + " wide" : juce::String("none"));
    return conditions.str();
}

// After an effect is added or moved, the rack stays open and the next click in it acts.
TEST_F(PlayerInput, TheRackAnswersEveryClickAfterAnAddOrAMove)
{
    auto& badge = firstStrip().effectRack();
    click(badge);
    ASSERT_TRUE(waitUntil([&] { return badge.rack() != nullptr; }))
        << "the badge at " << badge.getScreenBounds().toString() << ", the window focused: "
        << window->getPeer()->isFocused() << ", " << tipConditions();
    const auto slotNames = [&] {
        std::vector<std::string> names;
        if (auto* rack = badge.rack())
            for (int i = 0; i < rack->slotRowCount(); ++i)
                names.push_back(rack->slotRow(i).slot().pluginName);
        return names;
    };
    // What a click aims at in the open rack: a component and a point in it.
    using Target = std::function<std::pair<juce::Component*, juce::Point<int>>(AudioEffectRack&)>;
    const auto effectRow = [](const std::string& name) -> Target {
        return [name](AudioEffectRack& rack) {
            auto& list = rack.search().groupedList();
            const auto row = list.rowCentre(name);
            return std::pair { row ? &list : nullptr, row.value_or(juce::Point<float>()).roundToInt() };
        };
    };
    const auto slotButton = [](int row, bool up) -> Target {
        return [row, up](AudioEffectRack& rack) -> std::pair<juce::Component*, juce::Point<int>> {
            if (row >= rack.slotRowCount())
                return { nullptr, {} };
            auto& button = up ? rack.slotRow(row).upButton() : rack.slotRow(row).downButton();
            return { &button, button.getLocalBounds().getCentre() };
        };
    };
    struct Step
    {
        std::string name;
        Target target;
        std::vector<std::string> slots;
    };
    const std::vector<Step> steps {
        { "add MDA Combo", effectRow("MDA Combo"), { "MDA Combo" } },
        { "add MDA Ambience", effectRow("MDA Ambience"), { "MDA Combo", "MDA Ambience" } },
        { "move the second up", slotButton(1, true), { "MDA Ambience", "MDA Combo" } },
        { "move the first down", slotButton(0, false), { "MDA Combo", "MDA Ambience" } },
    };
    for (const auto& step : steps)
    {
        ASSERT_NE(badge.rack(), nullptr) << "the rack closed before: " << step.name;
        const auto [component, point] = step.target(*badge.rack());
        ASSERT_NE(component, nullptr) << step.name;
        windowManagerReply();
        click(*component, 1, point);
        ASSERT_TRUE(waitUntil([&] { return slotNames() == step.slots || ! badge.isRackOpen(); }));
        ASSERT_TRUE(badge.isRackOpen()) << "the rack closed at the click: " << step.name;
    }
}

// An effect's editor opened from the rack opens in front of it with the keyboard, and the rack closes as the editor
// takes the keyboard, as a pop-over does when the player turns to another window: the keys pressed in the editor
// act as with no rack open (in live mode 1 mutes strip 1), and none goes into the rack unseen. (The rack, a window
// the window manager does not stack, stayed open behind the editor and held every key.) A key the editor passes on
// before Tavo has heard that it took the keyboard closes an open rack too, and acts.
TEST_F(PlayerInput, AnEffectsEditorOpenedFromTheRackTakesTheKeysAndTheRackCloses)
{
    // The editors tell the main window of their keys and of coming to the front, as in the app.
    auto& editors = engine->editorWindows();
    editors.keysNoEditorUsed = [this](const juce::KeyPress& key) {
        return window != nullptr && window->keyFromAnotherWindow(key);
    };
    editors.editorCameToTheFront = [this] {
        if (window != nullptr)
            window->anotherWindowCameToTheFront();
    };
    const std::unique_ptr<PluginEditorWindows, void (*)(PluginEditorWindows*)> unwire(&editors, [](PluginEditorWindows* e) {
        e->keysNoEditorUsed = nullptr;
        e->editorCameToTheFront = nullptr;
    });
    auto& strip = firstStrip();
    auto& badge = strip.effectRack();
    click(badge);
    ASSERT_TRUE(waitUntil([&] { return badge.rack() != nullptr; })) << "the rack opens";
    auto& list = badge.rack()->search().groupedList();
    const auto ambience = list.rowCentre("MDA Ambience");
    ASSERT_TRUE(ambience.has_value());
    click(list, 1, ambience->roundToInt());
    ASSERT_TRUE(waitUntil([&] { return badge.rack() != nullptr && badge.rack()->slotRowCount() == 1; }))
        << "a click adds MDA Ambience";
    const auto slot = badge.rack()->slotRow(0).slot().id;

    click(badge.rack()->slotRow(0).titleButton());
    const auto key = AudioEngine::effectEditorKey(*strip.channel(), slot);
    juce::DocumentWindow* editor = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        editor = engine->editorWindows().windowFor(key);
        return editor != nullptr && editor->isShowing() && editor->getPeer() != nullptr;
    })) << "a click on its name opens its editor";
    EXPECT_TRUE(waitUntil([&] { return editor->getPeer()->isFocused() && ! badge.isRackOpen(); }))
        << "the editor has the keyboard (" << editor->getPeer()->isFocused() << ") and the rack is closed ("
        << ! badge.isRackOpen() << ")";

    auto& channel = *engine->channels()[0];
    state->isLiveModeEnabled = true;
    const bool muted = channel.mute.get();
    xdotool("key 1");
    EXPECT_TRUE(waitUntil([&] { return channel.mute.get() != muted; })) << "1, pressed in the editor, mutes strip 1";
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    EXPECT_TRUE(focused != nullptr && focused->getTopLevelComponent() == editor) << "the editor keeps the keyboard";

    // The rack open again, and a key the editor passes on before Tavo has heard that it has the keyboard. (Opened
    // from here: a press left on the badge would keep its tip from showing in the tests after this one.)
    badge.openRack();
    ASSERT_TRUE(waitUntil([&] { return badge.isRackOpen(); })) << "the rack opens again";
    EXPECT_TRUE(editors.keysNoEditorUsed(juce::KeyPress('1', {}, '1'))) << "the key is used";
    EXPECT_FALSE(badge.isRackOpen()) << "the rack closes at once";
    EXPECT_EQ(channel.mute.get(), muted) << "1 mutes strip 1 again";
    engine->closeAudioUnitEditor(key);
}

// With the pointer resting on a control that has a tip, the tip shows: the effects badge gives the rack's name,
// the instrument button what it shows.
TEST_F(PlayerInput, TipsShowWhereThePointerRests)
{
    auto& strip = firstStrip();
    for (auto* control : std::initializer_list<juce::Component*> { &strip.effectRack(), &strip.instrumentButton() })
    {
        const auto tip = dynamic_cast<juce::SettableTooltipClient&>(*control).getTooltip();
        ASSERT_TRUE(tip.isNotEmpty()) << control->getName();
        const auto centre = control->getScreenBounds().getCentre();
        const auto windowThen = window->getScreenBounds();
        xdotool("mousemove --sync " + std::to_string(centre.x) + " " + std::to_string(centre.y));
        EXPECT_TRUE(waitUntil([&] {
            auto* shown = shownTooltip();
            return shown != nullptr && shows(*shown, tip);
        })) << "the tip \"" << tip << "\" shows; " << tipConditions() << "; aimed at " << centre.toString()
            << ", now at " << control->getScreenBounds().getCentre().toString() << ", window "
            << window->getScreenBounds().toString() << " (then " << windowThen.toString() << ")";
    }
}

} // namespace
} // namespace tavo::testing
