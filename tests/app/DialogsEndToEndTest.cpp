// The real Tavo program's dialogs, alerts and help window under a window manager (openbox), driven with xdotool as a
// player would: the keys go wherever the window manager and Tavo put the keyboard, never to a window the test chose.
#include "ScreenGrab.h"
#include "TavoDriver.h"
#include "WindowGeometryLog.h"

#include "controls/TavoLookAndFeel.h"
#include "support/UniqueTempFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

// Xlib's macros (Status, None, Bool) stay below the other headers.
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace tavo::testing {
namespace {

// A setlist of one song, as a file holds it.
const char* const setlistOfOneSong = R"([{"name": "Opening", "tempo_bpm": 96}])";

class DialogsEndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (const auto why = whyNoWindowManagerRig())
            GTEST_SKIP() << *why;
        std::filesystem::create_directories(home);
    }

    void TearDown() override
    {
        if (HasFailure() && tavo != nullptr)
            std::printf("What Tavo printed:\n%s\n", readText(root / "tavo-output.txt").c_str());
        tavo.reset();
        std::filesystem::remove_all(root);
    }

    // Tavo, with its window in front and its menu bar up (the player has clicked into it).
    void start()
    {
        tavo = std::make_unique<TavoProcess>(root, root / "tavo-output.txt");
        ASSERT_TRUE(tavo->started());
        window = waitForMainWindow(*tavo);
        ASSERT_FALSE(window.empty()) << tavo->state();
        ASSERT_TRUE(waitFor([&] { return menuBarShowsItsTitles(window); })) << pictureOfTheScreen();
        xdotool("windowactivate --sync " + window);
    }

    // The window of Tavo's other than the main window and the one given (a dialog, an alert, the help window) once
    // it shows; empty when none comes.
    std::string waitForDialog(const std::string& besides = {})
    {
        std::string dialog;
        waitFor([&] {
            for (const auto& id : windowsOf(tavo->id()))
                if (id != window && id != besides)
                    dialog = id;
            return ! dialog.empty();
        });
        return dialog;
    }

    // The dialog once it shows and has the keyboard, as a player sees it come up before typing: on a busy machine
    // the window manager hands the keyboard over a moment after it shows. Empty when none comes.
    std::string waitForDialogWithTheKeyboard()
    {
        const auto dialog = waitForDialog();
        if (! dialog.empty())
            waitFor([&] { return focusedWindow() == dialog; });
        return dialog;
    }

    bool waitForNoDialog()
    {
        return waitFor([&] { return windowsOf(tavo->id()).size() == 1; });
    }

    std::string recentHead() const
    {
        const auto recent = root / "data" / "Tavo" / "recent_setlists.json";
        const auto list = nlohmann::json::parse(readText(recent), nullptr, false);
        return list.is_array() && ! list.empty() && list[0].is_string() ? list[0].get<std::string>() : std::string();
    }

    const std::filesystem::path root { makeUniqueTempFolder("tavo-dialogs-e2e").getFullPathName().toStdString() };
    const std::filesystem::path home = root / "home";
    std::unique_ptr<TavoProcess> tavo;
    std::string window;
};

// Ctrl+S on a new setlist and Ctrl+Shift+S: the name typed as the panel opens replaces the name up to its extension,
// and Return saves under it.
TEST_F(DialogsEndToEnd, ANameTypedAsTheSavePanelOpensIsTheNameSaved)
{
    ASSERT_NO_FATAL_FAILURE(start());
    const struct
    {
        const char* keys;
        const char* typed;
        const char* file;
    } cases[] = { { "ctrl+s", "gig", "gig.tavo" }, { "ctrl+shift+s", "encore", "encore.tavo" } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.keys);
        xdotool(std::string("key ") + c.keys);
        ASSERT_FALSE(waitForDialogWithTheKeyboard().empty()) << "the save panel opens";
        xdotool(std::string("type ") + c.typed);
        xdotool("key Return");
        EXPECT_TRUE(waitFor([&] { return std::filesystem::exists(home / c.file); }))
            << "saved as " << c.file << "; the screen: " << pictureOfTheScreen();
        ASSERT_TRUE(waitForNoDialog()) << pictureOfTheScreen();
    }
    EXPECT_FALSE(std::filesystem::exists(home / "Untitled.tavo"));
}

// Ctrl+O: a name typed as the panel opens, also without its extension, or the file the arrows select, or a name
// typed after going into a folder by its name, opens with Return (behind the save question, answered Don't Save).
// (The folder's name stayed in the field, and "in1.tavo" typed next was looked for as "alphain1.tavo"; a name
// without ".tavo" did nothing.)
TEST_F(DialogsEndToEnd, TheOpenPanelOpensANameTypedOrTheFileTheArrowsSelect)
{
    for (const auto* name : { "a.tavo", "b.tavo", "set050.tavo", "alpha/in1.tavo" })
    {
        std::filesystem::create_directories((home / name).parent_path());
        writeText(home / name, setlistOfOneSong);
    }
    ASSERT_NO_FATAL_FAILURE(start());
    const struct
    {
        std::vector<std::string> keys;
        const char* file;
    } cases[] = { { { "type b.tavo" }, "b.tavo" },
                  { { "key Down" }, "a.tavo" },
                  { { "type set050" }, "set050.tavo" },
                  { { "type alpha", "key Return", "type in1.tavo" }, "alpha/in1.tavo" } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file);
        xdotool("key ctrl+o");
        const auto panel = waitForDialogWithTheKeyboard();
        ASSERT_FALSE(panel.empty()) << "the open panel opens";
        for (const auto& keys : c.keys)
            xdotool(keys);
        xdotool("key Return");
        ASSERT_FALSE(waitForDialog(panel).empty()) << "the save question before the setlist is replaced; the screen: "
                                                   << pictureOfTheScreen();
        xdotool("key ctrl+d");
        EXPECT_TRUE(waitFor([&] { return recentHead() == (home / c.file).string(); }))
            << c.file << " opens; the recent list heads with " << recentHead();
        ASSERT_TRUE(waitForNoDialog()) << pictureOfTheScreen();
    }
}

// Save As to a folder that does not exist (a path typed, then Return): nothing is saved, and an alert with the
// keyboard tells the player that the setlist was not saved and why; Return closes it, and Tavo goes on.
TEST_F(DialogsEndToEnd, ASaveThatFailsIsToldInAnAlert)
{
    ASSERT_NO_FATAL_FAILURE(start());
    xdotool("key ctrl+shift+s");
    const auto panel = waitForDialogWithTheKeyboard();
    ASSERT_FALSE(panel.empty()) << "the save panel opens";
    xdotool("type gone/gig");
    xdotool("key Return");
    const auto printed = root / "tavo-output.txt";
    ASSERT_TRUE(waitFor([&] { return linesContaining(readText(printed), "Failed to save setlist: ") == 1; }))
        << readText(printed) << pictureOfTheScreen();
    std::string alert;
    EXPECT_TRUE(waitFor([&] {
        alert = focusedWindow();
        return alert != window && alert != panel && windowsOf(tavo->id()).size() == 2;
    })) << "an alert with the keyboard; the screen: " << pictureOfTheScreen();
    EXPECT_EQ(output("xdotool getwindowname " + alert), "The setlist was not saved.");
    xdotool("key Return");
    ASSERT_TRUE(waitForNoDialog()) << pictureOfTheScreen();
    EXPECT_TRUE(tavo->running());
    EXPECT_FALSE(std::filesystem::exists(home / "gone"));
}

// Save As into a folder named in the save panel: the folder's name typed in the emptied name field, or its whole path
// typed over the name proposed, then Return, goes into the folder with the name field ready for the name; the name
// typed next is the setlist saved there. (The folder's name stayed in the field, and "inner" saved "subinner.tavo";
// the path, with the proposed name's extension still after it, saved a hidden ".tavo" and named the setlist so.)
TEST_F(DialogsEndToEnd, SaveAsGoesIntoAFolderNamedAndSavesTheNameTypedThere)
{
    std::filesystem::create_directories(home / "sub");
    std::filesystem::create_directories(home / "other");
    ASSERT_NO_FATAL_FAILURE(start());
    const struct
    {
        std::string name;
        std::vector<std::string> folderKeys;
        std::string typed;
        std::filesystem::path file;
    } cases[] = {
        { "the folder's name in the emptied field", { "key ctrl+a BackSpace", "type sub" }, "inner",
          home / "sub" / "inner.tavo" },
        { "the folder's whole path over the name proposed", { "type " + (home / "other").string() + "/" }, "encore",
          home / "other" / "encore.tavo" },
        { "\"..\" typed over the name proposed in a folder",
          { "type " + (home / "sub").string() + "/", "key Return", "type .." }, "top", home / "top.tavo" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        xdotool("key ctrl+shift+s");
        ASSERT_FALSE(waitForDialogWithTheKeyboard().empty()) << "the save panel opens";
        for (const auto& keys : c.folderKeys)
            xdotool(keys);
        xdotool("key Return");
        xdotool("type " + c.typed);
        xdotool("key Return");
        EXPECT_TRUE(waitFor([&] { return recentHead() == c.file.string(); }))
            << "the setlist is " << recentHead() << "; the screen: " << pictureOfTheScreen();
        ASSERT_TRUE(waitForNoDialog()) << pictureOfTheScreen();
        EXPECT_TRUE(std::filesystem::exists(c.file));
    }
    for (const auto* folder : { "sub", "other" })
    {
        std::vector<std::string> written;
        for (const auto& entry : std::filesystem::directory_iterator(home / folder))
            written.push_back(entry.path().filename().string());
        EXPECT_EQ(written.size(), 1u) << folder << " holds only the setlist saved there, first: "
                                      << (written.empty() ? "none" : written.front());
    }
}

// A name or a folder typed that is not there, in the Open and the save panel, is told in a notice in front of the
// panel with the keyboard; Return closes it and the panel has the keyboard again, the name as typed: a name typed
// over it then opens or saves. (Return did nothing, without a word; or, in the open panel, named the folder
// "gone" that is not there as the panel's folder, listing nothing.)
TEST_F(DialogsEndToEnd, APanelTellsOfANameThatIsNotThereAndKeepsTheKeyboard)
{
    writeText(home / "a.tavo", setlistOfOneSong);
    ASSERT_NO_FATAL_FAILURE(start());
    const struct
    {
        const char* panelKeys;
        const char* typed;
        const char* notice;
        const char* then; // typed over the name, and Return
        std::filesystem::path file;
    } cases[] = { { "ctrl+o", "nothing", "File not found", "a", home / "a.tavo" },
                  { "ctrl+shift+s", "gone/", "Folder not found", "fine", home / "fine.tavo" } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.panelKeys);
        xdotool(std::string("key ") + c.panelKeys);
        const auto panel = waitForDialogWithTheKeyboard();
        ASSERT_FALSE(panel.empty()) << "the panel opens";
        xdotool(std::string("type ") + c.typed);
        xdotool("key Return");
        std::string notice;
        ASSERT_TRUE(waitFor([&] {
            notice = focusedWindow();
            return notice != panel && notice != window && output("xdotool getwindowname " + notice) == c.notice;
        })) << "\"" << c.notice << "\" with the keyboard; the screen: " << pictureOfTheScreen();
        xdotool("key Return");
        EXPECT_TRUE(waitFor([&] { return focusedWindow() == panel; }))
            << "the panel has the keyboard again; the screen: " << pictureOfTheScreen();
        xdotool("key ctrl+a");
        xdotool(std::string("type ") + c.then);
        xdotool("key Return");
        if (std::string(c.panelKeys) == "ctrl+o")
        {
            ASSERT_FALSE(waitForDialog(panel).empty()) << "the save question; the screen: " << pictureOfTheScreen();
            xdotool("key ctrl+d");
        }
        EXPECT_TRUE(waitFor([&] { return recentHead() == c.file.string(); }))
            << "the setlist is " << recentHead() << "; the screen: " << pictureOfTheScreen();
        ASSERT_TRUE(waitForNoDialog()) << pictureOfTheScreen();
    }
    EXPECT_FALSE(std::filesystem::exists(home / "gone"));
}

// The topmost of the windows the window manager stacks.
std::string topmostWindow()
{
    std::stringstream list(output("xprop -root _NET_CLIENT_LIST_STACKING 2>/dev/null"));
    std::string last;
    for (std::string item; std::getline(list, item, ',');)
        last = item;
    const auto hex = last.find("0x");
    return hex == std::string::npos ? std::string() : std::to_string(std::strtoul(last.c_str() + hex, nullptr, 16));
}

struct DialogShown
{
    juce::Rectangle<int> area;
    bool inFront = false, withTheKeyboard = false, painted = false;
};

DialogShown howItShows(const std::string& dialog)
{
    DialogShown shown;
    shown.area = windowArea(dialog);
    shown.inFront = topmostWindow() == dialog;
    shown.withTheKeyboard = focusedWindow() == dialog;
    // Its own background near its bottom-left corner (alerts and panels alike): the window has painted where it is.
    const auto seen = screenPixels({ shown.area.getBottomLeft().translated(12, -12) }).front();
    const auto background = TavoLookAndFeel::grey(30);
    shown.painted = std::abs(seen.getRed() - background.getRed()) + std::abs(seen.getGreen() - background.getGreen())
                        + std::abs(seen.getBlue() - background.getBlue())
                    <= 6;
    return shown;
}

// Each kind of dialog and alert, opened again and again as a player would, opens in front of the main window,
// centred over it, whole (at the size it has every time), with the keyboard. They once opened at the screen's
// top-left corner, behind the main window, or without their buttons, now and then.
TEST_F(DialogsEndToEnd, EveryDialogAndAlertOpensInFrontCentredOverTheMainWindowWithTheKeyboard)
{
    ASSERT_NO_FATAL_FAILURE(start());
    xdotool("key ctrl+s"); // a file of its own, so Save As proposes a name that exists
    ASSERT_FALSE(waitForDialog().empty());
    xdotool("type gig");
    xdotool("key Return");
    ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(home / "gig.tavo"); })) << pictureOfTheScreen();
    ASSERT_TRUE(waitForNoDialog());
    const auto mainCentre = windowArea(window).getCentre();

    struct Kind
    {
        std::string name;
        std::string keys;      // what opens it
        std::string closeKeys; // what closes it, and any panel it came from
    };
    const std::vector<Kind> kinds {
        { "the new setlist's save question", "key ctrl+n", "key Escape" },
        { "the quit question", "key ctrl+q", "key Escape" },
        { "the save panel", "key ctrl+shift+s", "key Escape" },
        { "the open panel", "key ctrl+o", "key Escape" },
        { "File already exists", "key ctrl+shift+s", "key Escape" },
    };
    std::map<std::string, juce::Point<int>> sizes;
    for (int round = 0; round < 4; ++round)
        for (const auto& kind : kinds)
        {
            SCOPED_TRACE(kind.name + ", round " + std::to_string(round + 1));
            xdotool(kind.keys);
            auto dialog = waitForDialog();
            ASSERT_FALSE(dialog.empty()) << pictureOfTheScreen();
            std::string panel;
            if (kind.name == "File already exists")
            {
                panel = dialog;
                xdotool("key Return"); // the name proposed is the file's own
                dialog = waitForDialog(panel);
                ASSERT_FALSE(dialog.empty()) << pictureOfTheScreen();
            }
            DialogShown shown;
            const auto showsRight = [&] {
                shown = howItShows(dialog);
                return shown.painted && shown.inFront && shown.withTheKeyboard
                       && std::abs(shown.area.getCentreX() - mainCentre.x) <= 1
                       && std::abs(shown.area.getCentreY() - mainCentre.y) <= 1;
            };
            EXPECT_TRUE(waitFor(showsRight, std::chrono::seconds(30)))
                << "shown at " << shown.area.toString() << " (the main window's centre " << mainCentre.toString()
                << "), in front: " << shown.inFront << ", with the keyboard: " << shown.withTheKeyboard
                << ", painted: " << shown.painted << "; the screen: " << pictureOfTheScreen();
            const auto size = shown.area.getBottomRight() - shown.area.getPosition();
            if (const auto first = sizes.try_emplace(kind.name, size); ! first.second)
            {
                EXPECT_EQ(first.first->second, size) << "whole, as every time";
            }
            xdotool(kind.closeKeys);
            if (! panel.empty())
            {
                // Declining goes back to a save panel, which Escape closes too.
                ASSERT_FALSE(waitForDialog(dialog).empty());
                xdotool("key Escape");
            }
            ASSERT_TRUE(waitForNoDialog()) << pictureOfTheScreen();
        }
}

// What the window manager's close button sends a window.
void askToClose(const std::string& window)
{
    ::Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = std::strtoul(window.c_str(), nullptr, 10);
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, event.xclient.window, False, NoEventMask, &event);
    XSync(display, False);
    XCloseDisplay(display);
}

// Ctrl+/ opens the help window at its size (560 × 520, never another, not even for a moment), centred on the
// screen, with the keyboard, every time: also after Escape, Ctrl+W or its close button has closed it.
TEST_F(DialogsEndToEnd, TheHelpWindowOpensAtItsSizeCentredEveryTimeAndEscapeOrCtrlWClosesIt)
{
    const WindowGeometryLog geometries;
    ASSERT_NO_FATAL_FAILURE(start());
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    ASSERT_NE(display, nullptr);
    const auto screenCentre = display->totalArea.getCentre();
    const struct
    {
        const char* name;
        std::function<void(const std::string& help)> close;
    } closings[] = {
        { "Escape", [](const std::string&) { xdotool("key Escape"); } },
        { "Ctrl+W", [](const std::string&) { xdotool("key ctrl+w"); } },
        { "its close button", [](const std::string& help) { askToClose(help); } },
        { "Escape, again", [](const std::string&) { xdotool("key Escape"); } },
    };
    std::string help;
    for (const auto& closing : closings)
    {
        SCOPED_TRACE(closing.name);
        xdotool("key ctrl+slash");
        help = waitForDialog();
        ASSERT_FALSE(help.empty()) << pictureOfTheScreen();
        juce::Rectangle<int> area;
        EXPECT_TRUE(waitFor([&] {
            area = windowArea(help);
            return focusedWindow() == help && area.getWidth() == 560 && area.getHeight() == 520
                   && std::abs(area.getCentreX() - screenCentre.x) <= 1
                   && std::abs(area.getCentreY() - screenCentre.y) <= 1;
        }, std::chrono::seconds(30)))
            << "shown at " << area.toString() << ", the keyboard on " << focusedWindow() << " (the help window "
            << help << "); the screen: " << pictureOfTheScreen();
        closing.close(help);
        ASSERT_TRUE(waitForNoDialog()) << "closed by " << closing.name << "; the screen: " << pictureOfTheScreen();
    }
    const auto sizes = geometries.sizesShown(help);
    EXPECT_FALSE(sizes.empty()) << "the help window's sizes are seen";
    for (const auto& size : sizes)
        EXPECT_EQ(size, juce::Point<int>(560, 520)) << "every size the help window showed at";
}

// The menu keys pressed while the help window is in front act as in the main window: Ctrl+Q asks whether to save
// before quitting, and Don't Save ends Tavo.
TEST_F(DialogsEndToEnd, CtrlQInTheHelpWindowQuitsThroughTheSaveQuestion)
{
    ASSERT_NO_FATAL_FAILURE(start());
    xdotool("key ctrl+slash");
    const auto help = waitForDialog();
    ASSERT_FALSE(help.empty());
    ASSERT_TRUE(waitFor([&] { return focusedWindow() == help; })) << "the help window has the keyboard";
    xdotool("key ctrl+q");
    ASSERT_FALSE(waitForDialog(help).empty()) << "the quit question; the screen: " << pictureOfTheScreen();
    xdotool("key ctrl+d");
    ASSERT_TRUE(waitFor([&] { return ! tavo->running(); })) << tavo->state() << "; " << pictureOfTheScreen();
    EXPECT_EQ(tavo->exitCode(), std::optional<int>(0));
}

} // namespace
} // namespace tavo::testing
