// The real Tavo program under a window manager (openbox) with instruments whose editors are windows of their
// plug-in host programs, driven with xdotool as a player would. Where a click lands is read from the same main
// view laid out here at the size of Tavo's window.
#include "AppShellTestSupport.h"
#include "KeyRepeat.h"
#include "ScreenGrab.h"
#include "TavoDriver.h"

#include "controls/TavoLookAndFeel.h"
#include "engine/hosting/PluginEditorWindows.h"
#include "engine/hosting/PluginState.h"
#include "strips/ChannelStripView.h"
#include "support/ComponentSearch.h"
#include "support/JackServer.h"
#include "support/Openbox.h"
#include "support/UniqueTempFolder.h"
#include "support/XdotoolDisplay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <regex>
#include <sstream>

namespace tavo::testing {
namespace {

constexpr int editMenu = 2;

int distance(juce::Colour a, juce::Colour b)
{
    return std::abs(a.getRed() - b.getRed()) + std::abs(a.getGreen() - b.getGreen())
           + std::abs(a.getBlue() - b.getBlue());
}

class PluginEditorsEndToEnd : public AppShellFixture
{
protected:
    void SetUp() override
    {
        if (const auto why = whyNoWindowManagerRig())
            GTEST_SKIP() << *why;
        AppShellFixture::SetUp();
        rigReady = true;
    }

    void TearDown() override
    {
        if (HasFailure() && tavo != nullptr)
            std::printf("What Tavo printed:\n%s\n", readText(root / "tavo-output.txt").c_str());
        tavo.reset();
        if (rigReady)
            AppShellFixture::TearDown();
        std::filesystem::remove_all(root);
    }

    // Tavo with one song of two strips, EP (mda ePiano) and PN (mda Piano), opened from a file (Open Recent, the
    // save alert answered Don't Save), once both instruments show loaded; and the same main view laid out here.
    void start()
    {
        std::vector<ChannelConfig> strips { record("EP", pathOf(instrument("MDA ePiano"))),
                                            record("PN", pathOf(instrument("MDA Piano"))) };
        const std::vector<SongConfig> songs { SongConfig("Gig", 120, "", 21, 88, std::move(strips), { 0.1f, 0.2f, 0.3f },
                                                         {}, {}) };
        file = root / "setlists" / "Gig.tavo";
        writeText(file, tavo::writeSetlist(songs, {}).value());
        writeText(root / "data" / "Tavo" / "recent_setlists.json", "[\"" + file.string() + "\"]");
        // Tavo plays through the shared JACK server, as on stage: a plug-in's state takes a change once it has
        // rendered a block with it. The main view here stays off the server.
        jackServer.reset();
        tavo = std::make_unique<TavoProcess>(root, root / "tavo-output.txt");
        jackServer.emplace("JACK_DEFAULT_SERVER", "tavo-no-server-for-this-test");
        ASSERT_TRUE(tavo->started());
        window = waitForMainWindow(*tavo);
        ASSERT_FALSE(window.empty()) << tavo->state();
        xdotool("windowactivate --sync " + window);
        ASSERT_TRUE(openRecent(tavo->id(), window, 0)) << tavo->state();
        ASSERT_FALSE(waitForAlert(tavo->id(), window).empty()) << "the save alert before opening the setlist";
        xdotool("key ctrl+d");

        showMainView();
        setSongs(songs);
        model().selectSong(0);
        ASSERT_TRUE(finishSwitch());
        const auto client = windowArea(window);
        const int menuBarHeight = TavoLookAndFeel().getDefaultMenuBarHeight();
        content->setSize(client.getWidth(), client.getHeight() - menuBarHeight);
        content->setVisible(true); // drawn nowhere, but it answers where a click lands
        contentOrigin = client.getPosition().translated(0, menuBarHeight);
        settle(5);
        ASSERT_EQ(findAll<ChannelStripView>(*content).size(), 2u);
        for (int i = 0; i < 2; ++i)
            ASSERT_TRUE(showsLoaded(strip(i))) << strip(i).channel()->name.get() << "; the screen: "
                                               << pictureOfTheScreen();
    }

    ChannelStripView& strip(int index) { return *findAll<ChannelStripView>(*content).at(static_cast<std::size_t>(index)); }

    // Waits until Tavo draws the strip's instrument button as the strip here draws it with its instrument loaded.
    bool showsLoaded(ChannelStripView& shown)
    {
        auto& button = shown.instrumentButton();
        const auto area = content->getLocalArea(&button, button.getLocalBounds());
        const juce::Point<int> inside { 6, area.getHeight() / 2 }; // its fill, left of its centred text
        const auto loaded = content->createComponentSnapshot(area, true, 1.0f).getPixelAt(inside.x, inside.y);
        return waitFor([&] {
            return distance(screenPixels({ contentOrigin + area.getPosition() + inside }).front(), loaded) <= 12;
        });
    }

    void click(juce::Point<int> inContent)
    {
        const auto at = contentOrigin + inContent;
        xdotool("mousemove " + std::to_string(at.x) + " " + std::to_string(at.y) + " click 1");
    }

    // A point where a click reaches the component itself, not one of its children.
    juce::Point<int> pointOf(juce::Component& component)
    {
        const auto area = content->getLocalArea(&component, component.getLocalBounds());
        for (int y = area.getY() + 2; y < area.getBottom(); y += 3)
            for (int x = area.getX() + 2; x < area.getRight(); x += 3)
                if (content->getComponentAt(x, y) == &component)
                    return { x, y };
        ADD_FAILURE() << "no point of a " << typeid(component).name() << " takes a click";
        return area.getCentre();
    }

    juce::Point<int> instrumentButton(int index)
    {
        auto& button = strip(index).instrumentButton();
        return content->getLocalArea(&button, button.getLocalBounds()).getCentre();
    }

    // Opens the strip's instrument editor with its button; the editor's window.
    std::string openEditor(int index)
    {
        click(instrumentButton(index));
        const auto& channel = *strip(index).channel();
        const auto title = "^" + channel.name.get() + " - " + channel.pluginName.get() + " Editor \\(Generic\\)$";
        std::string editor;
        waitFor([&] {
            const auto found = visibleWindows(juce::StringArray { "--name", juce::String(title) });
            editor = found.empty() ? std::string() : found.front();
            return ! editor.empty();
        });
        return editor;
    }

    // Whether strip 2 shows in Tavo's window (its colour chip, where the strip here has it).
    bool secondStripShows()
    {
        auto& chip = strip(1).colourChip();
        const auto area = content->getLocalArea(&chip, chip.getLocalBounds());
        const auto expected = content->createComponentSnapshot(area, true, 1.0f).getPixelAt(area.getWidth() / 2, area.getHeight() / 2);
        return distance(screenPixels({ contentOrigin + area.getCentre() }).front(), expected) <= 12;
    }

    // The windows from the bottom of the stack to its top, as the window manager keeps them.
    static std::vector<unsigned long> stacking()
    {
        const auto line = output("xprop -root _NET_CLIENT_LIST_STACKING");
        std::vector<unsigned long> ids;
        const auto hash = line.find('#');
        if (hash == std::string::npos)
            return ids;
        std::stringstream list(line.substr(hash + 1));
        for (std::string id; std::getline(list, id, ',');)
            ids.push_back(std::stoul(id, nullptr, 16));
        return ids;
    }

    // The port values of each strip's plug-in state in the setlist file, by port symbol.
    std::vector<std::map<std::string, std::string>> savedPorts() const
    {
        std::vector<std::map<std::string, std::string>> ports;
        const auto saved = tavo::readSetlist(readText(file));
        if (! saved.ok() || saved.value().songs.empty())
            return ports;
        static const std::regex port("lv2:symbol \"([^\"]+)\" ;\\s*pset:value ([^\\s]+)");
        for (const auto& channel : saved.value().songs.front().channels)
        {
            const auto bytes = PluginState::decode(channel.pluginStateBase64);
            const auto text = bytes ? bytes->toString().toStdString() : std::string();
            auto& values = ports.emplace_back();
            for (std::sregex_iterator at(text.begin(), text.end(), port), end; at != end; ++at)
                values[(*at)[1]] = (*at)[2];
        }
        return ports;
    }

    // Ctrl+S in Tavo's window; what the file then holds.
    std::vector<std::map<std::string, std::string>> saveWithCtrlS()
    {
        std::filesystem::remove(file);
        xdotool("windowactivate --sync " + window);
        xdotool("key ctrl+s");
        waitFor([&] { return savedPorts().size() == 2; }, std::chrono::seconds(30));
        return savedPorts();
    }

    // A slider of a strip's plug-in as its host's generic editor lays it out (this editor, here, at the same size),
    // in the editor's area, with the id of its parameter.
    struct EditorSlider
    {
        juce::Rectangle<int> area;
        std::string parameter;
    };
    std::vector<EditorSlider> genericEditorSliders(int index)
    {
        auto& plugin = AudioEngine::hostedPlugin(strip(index).channel()->instrumentNode.get().get())->plugin();
        TavoLookAndFeel look;
        juce::GenericAudioProcessorEditor editor(plugin);
        editor.setLookAndFeel(&look);
        const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
        const auto content = PluginEditorWindows::fitContentSize(
            PluginEditorWindows::preferredEditorContentSize({ editor.getWidth(), editor.getHeight() }), display->userArea);
        editor.setSize(content.x, content.y);
        settle(5); // its rows are laid out when the message loop runs
        std::vector<EditorSlider> sliders;
        for (auto* slider : findAll<juce::Slider>(editor))
        {
            // Each slider sits in its parameter's row, whose first label is the parameter's name.
            auto* row = slider->getParentComponent()->getParentComponent();
            const auto name = findAll<juce::Label>(*row).front()->getText();
            for (auto* parameter : plugin.getParameters())
                if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*>(parameter);
                    hosted != nullptr && parameter->getName(128) == name)
                    sliders.push_back({ editor.getLocalArea(slider, slider->getLocalBounds()),
                                        // JUCE names an LV2 port's parameter "sym:" and the port's symbol
                                        hosted->getParameterID().fromFirstOccurrenceOf("sym:", false, false)
                                            .toStdString() });
        }
        editor.setLookAndFeel(nullptr);
        return sliders;
    }

    // Drags the slider from a third of its length to four fifths of it.
    static void drag(juce::Point<int> from, juce::Point<int> to)
    {
        xdotool("mousemove " + std::to_string(from.x) + " " + std::to_string(from.y) + " mousedown 1 mousemove "
                + std::to_string((from.x + to.x) / 2) + " " + std::to_string(to.y) + " mousemove "
                + std::to_string(to.x) + " " + std::to_string(to.y) + " mouseup 1");
    }

    static std::vector<std::string> changed(const std::map<std::string, std::string>& before,
                                            const std::map<std::string, std::string>& after)
    {
        std::vector<std::string> ports;
        for (const auto& [symbol, value] : after)
            if (const auto old = before.find(symbol); old == before.end() || old->second != value)
                ports.push_back(symbol);
        return ports;
    }

    // A window of Tavo's other than its main window and the one given (an alert, a panel, the help window); empty
    // while none shows.
    std::string otherWindow(const std::string& besides) const
    {
        for (const auto& id : windowsOf(tavo->id()))
            if (id != window && id != besides)
                return id;
        return {};
    }

    static std::string stackingOrder()
    {
        std::string order;
        for (const auto id : stacking())
            order += std::to_string(id) + " ";
        return order;
    }

    static bool above(const std::string& upper, const std::string& lower)
    {
        const auto ids = stacking();
        const auto at = [&](const std::string& window) {
            return std::find(ids.begin(), ids.end(), std::stoul(window)) - ids.begin();
        };
        return at(upper) < static_cast<long>(ids.size()) && at(upper) > at(lower);
    }

    const std::filesystem::path root { makeUniqueTempFolder("tavo-plugin-editors").getFullPathName().toStdString() };
    std::filesystem::path file;
    std::unique_ptr<TavoProcess> tavo;
    std::string window;
    juce::Point<int> contentOrigin;
    bool rigReady = false;
};

// With the ePiano's editor open (a window of its plug-in host), a click on Tavo's window gives Tavo its menus
// and the keyboard: a click on strip PN selects it, Edit, Cut Channel (chosen with the menu's keys) cuts it,
// Ctrl+V pastes it back; the editor stays above Tavo's window all along.
TEST_F(PluginEditorsEndToEnd, WithAnInstrumentsEditorOpenAClickOnTavoGivesItItsMenusAndTheKeyboard)
{
    ASSERT_NO_FATAL_FAILURE(start());
    const auto editor = openEditor(0);
    ASSERT_FALSE(editor.empty()) << "the editor opens; the screen: " << pictureOfTheScreen();
    ASSERT_TRUE(secondStripShows()) << pictureOfTheScreen();

    click(pointOf(strip(1)));
    EXPECT_TRUE(chooseFromMenu(window, editMenu, "Down Down Return", [&] { return ! secondStripShows(); }))
        << "Edit, Cut Channel: the strip is gone";
    EXPECT_TRUE(above(editor, window)) << "the editor stays above Tavo's window";

    xdotool("key ctrl+v");
    EXPECT_TRUE(waitFor([&] { return secondStripShows(); }, std::chrono::seconds(30)))
        << "Ctrl+V pastes it back; the screen: " << pictureOfTheScreen();
    EXPECT_TRUE(above(editor, window)) << "the editor stays above Tavo's window";
    EXPECT_EQ(visibleWindows(juce::StringArray { "--name", "^EP - MDA ePiano Editor" }).size(), 1u);
}

// With an instrument's editor open where it opens (centred, over the middle of Tavo's window) and Tavo's window
// clicked, every dialog and the help window opens in front of everything, the editor included, with the keyboard:
// the quit question (Ctrl+Q), the question before a new setlist (Ctrl+N), the Open panel (Ctrl+O), the help window
// (Ctrl+/), shown again after Escape hid it, and asked for while a menu of the bar is open.
TEST_F(PluginEditorsEndToEnd, DialogsAndTheHelpWindowOpenInFrontOfAnOpenEditor)
{
    ASSERT_NO_FATAL_FAILURE(start());
    const auto editor = openEditor(0);
    ASSERT_FALSE(editor.empty()) << "the editor opens; the screen: " << pictureOfTheScreen();
    click(pointOf(strip(1)));
    ASSERT_TRUE(waitFor([&] { return focusedWindow() == window; }))
        << "a click gives Tavo's window the keyboard; it is on " << focusedWindow();

    struct Case
    {
        std::string what;
        std::function<void()> ask;
        std::string answer;
    };
    const std::vector<Case> cases {
        { "the quit question", [] { xdotool("key ctrl+q"); }, "Escape" },
        { "the question before a new setlist", [] { xdotool("key ctrl+n"); }, "Escape" },
        { "the Open panel", [] { xdotool("key ctrl+o"); }, "Escape" },
        { "the help window", [] { xdotool("key ctrl+slash"); }, "Escape" },
        { "the help window, shown again", [] { xdotool("key ctrl+slash"); }, "Escape" },
        { "the help window, asked for while a menu is open",
          [&] {
              openMenu(window, editMenu);
              xdotool("key ctrl+slash");
          },
          "Escape" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        c.ask();
        std::string shown;
        const bool inFront = waitFor([&] {
            shown = otherWindow(editor);
            return ! shown.empty() && ! stacking().empty() && std::to_string(stacking().back()) == shown
                   && focusedWindow() == shown;
        }, std::chrono::seconds(30));
        ASSERT_TRUE(inFront) << (shown.empty() ? std::string("nothing shows") : "it shows (" + shown + ")")
                             << "; the stacking, bottom to top: " << stackingOrder() << "(the editor " << editor
                             << ", Tavo's window " << window << "); the keyboard is on " << focusedWindow()
                             << "; the screen: " << pictureOfTheScreen();
        EXPECT_TRUE(above(shown, editor));
        // The next dialog may take the X id of one just closed: a window is told by its id and its title.
        const auto title = output("xdotool getwindowname " + shown);
        xdotool("key " + c.answer);
        ASSERT_TRUE(waitFor([&] {
            const auto open = windowsOf(tavo->id());
            return std::find(open.begin(), open.end(), shown) == open.end()
                   || output("xdotool getwindowname " + shown) != title;
        })) << "answered, it goes; the screen: " << pictureOfTheScreen();
    }
    EXPECT_EQ(visibleWindows(juce::StringArray { "--name", "^EP - MDA ePiano Editor" }).size(), 1u)
        << "the editor is still open";
}

// A drag on a slider of an instrument's editor (a window of its plug-in host) marks the setlist changed, and nothing
// before it did (opening the setlist, which restored the plug-ins' states, nor opening the editor): Ctrl+Q asks about
// a setlist with changes only after the drag.
TEST_F(PluginEditorsEndToEnd, ADragInAnEditorMarksTheSetlistChanged)
{
    ASSERT_NO_FATAL_FAILURE(start());
    const auto editor = openEditor(0);
    ASSERT_FALSE(editor.empty()) << "the editor opens; the screen: " << pictureOfTheScreen();
    // Ctrl+Q in Tavo's window: the title of the question it asks, which Escape answers "Cancelar".
    const auto quitQuestion = [&] {
        click(pointOf(strip(1)));
        EXPECT_TRUE(waitFor([&] { return focusedWindow() == window; })) << "the keyboard is on " << focusedWindow();
        xdotool("key ctrl+q");
        std::string question;
        EXPECT_TRUE(waitFor([&] {
            question = otherWindow(editor);
            return ! question.empty() && focusedWindow() == question;
        })) << "the question shows with the keyboard; the screen: " << pictureOfTheScreen();
        const auto title = question.empty() ? std::string() : output("xdotool getwindowname " + question);
        xdotool("key Escape");
        EXPECT_TRUE(waitFor([&] { return otherWindow(editor).empty(); })) << pictureOfTheScreen();
        return title;
    };
    EXPECT_EQ(quitQuestion(), "Guardar el setlist antes de salir?") << "nothing has changed yet";

    const auto slider = genericEditorSliders(0).at(0);
    const auto origin = windowArea(editor).getPosition();
    drag(origin + slider.area.getRelativePoint(0.33f, 0.5f), origin + slider.area.getRelativePoint(0.8f, 0.5f));
    std::string asked;
    EXPECT_TRUE(waitFor([&] { return (asked = quitQuestion()) == "Guardar cambios en el setlist?"; },
                        std::chrono::seconds(30)))
        << "after the drag Ctrl+Q asks \"" << asked << "\"";
}

// After a click in an instrument's editor (a window of its plug-in host), the keys the editor has no use for act as
// in Tavo's window while the editor keeps the keyboard: Ctrl+Shift+L turns live mode on, 1 mutes strip 1 (once,
// however long it is held), Ctrl+2 solos strip 2, Ctrl+S saves. (The generic editor's list of parameters takes the
// arrows.)
TEST_F(PluginEditorsEndToEnd, KeysTheEditorHasNoUseForActAsInTavosWindow)
{
    ASSERT_NO_FATAL_FAILURE(start());
    const auto editor = openEditor(0);
    ASSERT_FALSE(editor.empty()) << "the editor opens; the screen: " << pictureOfTheScreen();
    // A click below its rows. (One that comes before the window manager takes clicks there is made again.)
    const auto area = windowArea(editor);
    const auto clickInTheEditor = [&] {
        for (int attempt = 0; attempt < 5 && focusedWindow() != editor; ++attempt)
        {
            xdotool("mousemove " + std::to_string(area.getCentreX()) + " " + std::to_string(area.getBottom() - 8)
                    + " click 1");
            waitFor([&] { return focusedWindow() == editor; }, std::chrono::seconds(10));
        }
        return focusedWindow() == editor;
    };
    ASSERT_TRUE(clickInTheEditor()) << "a click gives the editor the keyboard";

    const auto saved = [&](const std::string& song, int strip, bool muted, bool soloed) {
        const auto setlist = tavo::readSetlist(readText(file));
        if (! setlist.ok())
            return false;
        for (const auto& s : setlist.value().songs)
            if (s.name == song && static_cast<int>(s.channels.size()) > strip)
                return s.channels[static_cast<std::size_t>(strip)].mute == muted
                       && s.channels[static_cast<std::size_t>(strip)].solo == soloed;
        return false;
    };
    std::filesystem::remove(file);
    xdotool("key ctrl+shift+l");
    ASSERT_TRUE(holdUntilRepeated(editor, "1", 3)) << "the key repeats while held";
    xdotool("key ctrl+2");
    xdotool("key ctrl+s");
    EXPECT_TRUE(waitFor([&] { return saved("Gig", 0, true, false) && saved("Gig", 1, false, true); },
                        std::chrono::seconds(30)))
        << "live mode, 1 held and Ctrl+2, and Ctrl+S, pressed in the editor; the file holds: " << readText(file);
    // Pressed twice, the key acts twice: a key let go is not taken for the keyboard's repeat.
    std::filesystem::remove(file);
    xdotool("key 1");
    xdotool("key 1");
    xdotool("key ctrl+s");
    EXPECT_TRUE(waitFor([&] { return saved("Gig", 0, true, false) && saved("Gig", 1, false, true); },
                        std::chrono::seconds(30)))
        << "1 twice and Ctrl+S pressed in the editor; the file holds: " << readText(file);
    EXPECT_EQ(focusedWindow(), editor) << "the editor keeps the keyboard";

    // A key that opens a window of Tavo's is let go there, unseen by the editor: pressed in it again, it acts again.
    for (int round = 1; round <= 2; ++round)
    {
        SCOPED_TRACE("Ctrl+/ in the editor, round " + std::to_string(round));
        xdotool("key ctrl+slash");
        std::string help;
        ASSERT_TRUE(waitFor([&] {
            help = focusedWindow();
            return help != editor && help != window && output("xdotool getwindowname " + help) == "TAVO Help";
        })) << "the help window opens with the keyboard; the screen: " << pictureOfTheScreen();
        xdotool("key Escape");
        ASSERT_TRUE(waitFor([&] { return focusedWindow() != help; })) << "Escape closes the help window";
        ASSERT_TRUE(clickInTheEditor()) << "a click gives the editor the keyboard again";
    }
}

// What the window manager says of the active window (_NET_ACTIVE_WINDOW), every change of it from the start, in
// order: an X id a line.
class ActiveWindowLog
{
public:
    explicit ActiveWindowLog(const std::filesystem::path& file) : file(file)
    {
        // Line by line, as it prints them.
        watcher.start(juce::StringArray { "sh", "-c",
                                          "exec stdbuf -oL xprop -root -spy _NET_ACTIVE_WINDOW > '" + file.string() + "'" });
    }

    ~ActiveWindowLog() { watcher.kill(); }

    std::vector<unsigned long> windows() const
    {
        std::vector<unsigned long> ids;
        std::stringstream lines(readText(file));
        for (std::string line; std::getline(lines, line);)
            if (const auto hash = line.find("# 0x"); hash != std::string::npos)
                ids.push_back(std::stoul(line.substr(hash + 2), nullptr, 16));
        return ids;
    }

    // Whether the first window became active after the second did since the log began.
    bool activeAfter(const std::string& later, const std::string& earlier) const
    {
        const auto ids = windows();
        const auto first = std::find(ids.begin(), ids.end(), std::stoul(earlier));
        return first != ids.end() && std::find(first, ids.end(), std::stoul(later)) != ids.end();
    }

private:
    std::filesystem::path file;
    juce::ChildProcess watcher;
};

// While a question is open (Ctrl+Q, in front of an instrument's editor), the keys pressed in the editor do in Tavo
// what they do in its window then: nothing. In live mode 1 mutes no strip and Ctrl+/ opens no help window. A click
// in the editor, which the window manager raises over the question, brings the question back in front of it with the
// keyboard.
TEST_F(PluginEditorsEndToEnd, KeysInAnEditorDoNothingWhileAQuestionIsOpenAndAClickThereBringsItBack)
{
    ASSERT_NO_FATAL_FAILURE(start());
    const auto editor = openEditor(0);
    ASSERT_FALSE(editor.empty()) << "the editor opens; the screen: " << pictureOfTheScreen();
    click(pointOf(strip(1)));
    ASSERT_TRUE(waitFor([&] { return focusedWindow() == window; })) << "the keyboard is on " << focusedWindow();
    xdotool("key ctrl+shift+l");
    xdotool("key ctrl+q");
    std::string question;
    ASSERT_TRUE(waitFor([&] {
        question = otherWindow(editor);
        return ! question.empty() && focusedWindow() == question && std::to_string(stacking().back()) == question;
    })) << "the quit question shows in front with the keyboard; the screen: " << pictureOfTheScreen();

    // Keys the player presses in the editor, then a click in it (below its rows): the editor passes the keys on
    // before it takes the keyboard, so Tavo has them once the question is back.
    const ActiveWindowLog active(root / "active-windows.txt");
    ASSERT_TRUE(waitFor([&] { return ! active.windows().empty(); })) << "the log of the active window starts";
    xdotool("key --window " + editor + " 1 ctrl+slash");
    const auto area = windowArea(editor);
    xdotool("mousemove " + std::to_string(area.getCentreX()) + " " + std::to_string(area.getBottom() - 8) + " click 1");
    EXPECT_TRUE(waitFor([&] {
        return active.activeAfter(question, editor) && focusedWindow() == question
               && std::to_string(stacking().back()) == question;
    })) << "the click gives the editor the keyboard, then the question comes back in front with it; the active "
           "windows: " << readText(root / "active-windows.txt") << "(the editor " << editor << ", the question "
        << question << "); the stacking, bottom to top: " << stackingOrder() << "; the screen: " << pictureOfTheScreen();
    EXPECT_TRUE(visibleWindows(juce::StringArray { "--name", "^TAVO Help$" }).empty()) << "Ctrl+/ opened help";

    xdotool("key Escape");
    ASSERT_TRUE(waitFor([&] { return otherWindow(editor).empty(); })) << "Escape answers Cancel";
    std::filesystem::remove(file);
    click(pointOf(strip(1)));
    xdotool("key ctrl+s");
    ASSERT_TRUE(waitFor([&] { return tavo::readSetlist(readText(file)).ok(); })) << "Ctrl+S saves";
    const auto saved = tavo::readSetlist(readText(file)).value();
    EXPECT_FALSE(saved.songs.at(0).channels.at(0).mute) << "1, pressed in the editor while the question was open";
}

// A second editor opens where it covers little of the first (on this screen a corner of it), and each editor
// shows its own plug-in: a drag on a slider of either changes that plug-in's parameter, and nothing else, as
// Ctrl+S then saves.
TEST_F(PluginEditorsEndToEnd, ASecondEditorOpensBesideTheFirstAndADragChangesThePlugInItShows)
{
    std::string why;
    jackServer.reset(); // where Tavo will look for it
    const bool sounds = jackServerReachable(why);
    jackServer.emplace("JACK_DEFAULT_SERVER", "tavo-no-server-for-this-test");
    if (! sounds)
        GTEST_SKIP() << why;
    ASSERT_NO_FATAL_FAILURE(start());
    const auto before = saveWithCtrlS();
    ASSERT_EQ(before.size(), 2u) << "Ctrl+S saves the setlist";
    const auto ep = openEditor(0);
    ASSERT_FALSE(ep.empty()) << "the ePiano's editor opens; the screen: " << pictureOfTheScreen();
    const auto pn = openEditor(1);
    ASSERT_FALSE(pn.empty()) << "the Piano's editor opens; the screen: " << pictureOfTheScreen();

    std::optional<juce::Rectangle<int>> epFrame, pnFrame;
    const auto apart = [&] {
        epFrame = frameOnScreen(std::stoul(ep));
        pnFrame = frameOnScreen(std::stoul(pn));
        if (! epFrame || ! pnFrame)
            return false;
        const auto covered = epFrame->getIntersection(*pnFrame);
        return covered.getWidth() * covered.getHeight() < epFrame->getWidth() * epFrame->getHeight() / 2;
    };
    ASSERT_TRUE(waitFor(apart, std::chrono::seconds(30)))
        << "the second editor covers most of the first: " << (epFrame ? epFrame->toString() : "?") << " and "
        << (pnFrame ? pnFrame->toString() : "?") << "; the screen: " << pictureOfTheScreen();

    // The Piano's editor, the newer, is on top: its first slider. The ePiano's: a slider the other leaves in view.
    const auto pnSlider = genericEditorSliders(1).at(0);
    const auto pnOrigin = windowArea(pn).getPosition();
    drag(pnOrigin + pnSlider.area.getRelativePoint(0.33f, 0.5f), pnOrigin + pnSlider.area.getRelativePoint(0.8f, 0.5f));
    const auto epOrigin = windowArea(ep).getPosition();
    std::optional<EditorSlider> epSlider;
    for (const auto& slider : genericEditorSliders(0))
        if (! pnFrame->contains(epOrigin + slider.area.getRelativePoint(0.33f, 0.5f))
            && ! pnFrame->contains(epOrigin + slider.area.getRelativePoint(0.8f, 0.5f)) && ! epSlider)
            epSlider = slider;
    ASSERT_TRUE(epSlider.has_value()) << "the Piano's editor hides every slider of the ePiano's";
    drag(epOrigin + epSlider->area.getRelativePoint(0.33f, 0.5f), epOrigin + epSlider->area.getRelativePoint(0.8f, 0.5f));

    // The host reports a change within a tenth of a second or so; Ctrl+S asks each plug-in for its state.
    std::vector<std::map<std::string, std::string>> after;
    EXPECT_TRUE(waitFor([&] {
        after = saveWithCtrlS();
        return after.size() == 2 && ! changed(before[0], after[0]).empty() && ! changed(before[1], after[1]).empty();
    }, std::chrono::seconds(60))) << "both drags reach their plug-ins; the screen: " << pictureOfTheScreen();
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(changed(before[0], after[0]), std::vector<std::string> { epSlider->parameter }) << "the ePiano";
    EXPECT_EQ(changed(before[1], after[1]), std::vector<std::string> { pnSlider.parameter }) << "the Piano";
    EXPECT_EQ(frameOnScreen(std::stoul(ep)), epFrame) << "the first editor stayed where it opened";
}

} // namespace
} // namespace tavo::testing
