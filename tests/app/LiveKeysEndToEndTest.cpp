// The real Tavo program in live mode under a window manager (openbox), driven with xdotool as a player would:
// every live key works right after a click on each kind of control, and the projection window never takes the
// keyboard from the main window. What the keys did is read from the screen, at points of the main view that the
// same view, laid out here at the size of Tavo's window, names (with the colours it draws there), and from the
// file Ctrl+S writes.
#include "AppShellTestSupport.h"
#include "KeyRepeat.h"
#include "ScreenGrab.h"
#include "TavoDriver.h"

#include "controls/PianoKeyboard.h"
#include "controls/TavoLookAndFeel.h"
#include "panels/PerformanceNotesSection.h"
#include "panels/SongRow.h"
#include "panels/SongSwitchIndicator.h"
#include "panels/TempoSection.h"
#include "strips/ChannelStripView.h"
#include "strips/MasterChannelStripView.h"
#include "support/ComponentSearch.h"
#include "support/UniqueTempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace tavo::testing {
namespace {

constexpr int stripCount = 9;
constexpr int mostSongs = 3;

int distance(juce::Colour a, juce::Colour b)
{
    return std::abs(a.getRed() - b.getRed()) + std::abs(a.getGreen() - b.getGreen())
           + std::abs(a.getBlue() - b.getBlue());
}

// A point of the main view whose colour tells a state from its opposite, with the colour the view draws there
// for each.
struct Probe
{
    std::string name;
    juce::Point<int> at;
    juce::Colour on, off;

    bool shows(juce::Colour seen, bool state) const
    {
        return distance(seen, state ? on : off) < distance(seen, state ? off : on);
    }
};

// What the setlist should hold, kept as the keys and clicks change it.
struct Setlist
{
    std::array<std::array<bool, stripCount>, mostSongs> mute {}, solo {};
    std::array<std::uint32_t, mostSongs> tempo { 120, 120, 120 };
    bool masterMute = false;
    int song = 0;

    void exclusiveSolo(int index)
    {
        auto& soloed = solo[static_cast<std::size_t>(song)];
        bool only = soloed[static_cast<std::size_t>(index)];
        for (int i = 0; i < stripCount; ++i)
            if (i != index && soloed[static_cast<std::size_t>(i)])
                only = false;
        for (int i = 0; i < stripCount; ++i)
            soloed[static_cast<std::size_t>(i)] = i == index && ! only;
    }
};

class LiveKeysEndToEnd : public AppShellFixture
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
            std::printf("What Tavo printed:\n%s\n", printed().c_str());
        tavo.reset();
        if (rigReady)
            AppShellFixture::TearDown();
        std::filesystem::remove_all(root);
    }

    static std::vector<SongConfig> songsOfNineStrips(int count = 2)
    {
        std::vector<SongConfig> songs;
        for (const std::string name : { "A", "B", "C" })
        {
            if (static_cast<int>(songs.size()) == std::min(count, mostSongs))
                break;
            std::vector<ChannelConfig> strips;
            for (int i = 1; i <= stripCount; ++i)
                strips.push_back(record(name + std::to_string(i), ""));
            songs.push_back(SongConfig(name, 120, "", 21, 88, std::move(strips), { 0.1f, 0.2f, 0.3f }, {}, {}));
        }
        return songs;
    }

    std::string printed() const { return readText(root / "tavo-output.txt"); }

    // Tavo with the songs opened from a file (Open Recent, the save alert answered Don't Save), and the same main
    // view laid out here in live mode at the size of Tavo's.
    void startWith(const std::vector<SongConfig>& songs)
    {
        file = root / "setlists" / "Gig.tavo";
        writeText(file, tavo::writeSetlist(songs, {}).value());
        writeText(root / "data" / "Tavo" / "recent_setlists.json", "[\"" + file.string() + "\"]");
        tavo = std::make_unique<TavoProcess>(root, root / "tavo-output.txt");
        ASSERT_TRUE(tavo->started());
        window = waitForMainWindow(*tavo);
        ASSERT_FALSE(window.empty()) << tavo->state() << "\n" << printed();
        xdotool("windowactivate --sync " + window); // the menus' keys go where the focus is
        ASSERT_TRUE(openRecent(tavo->id(), window, 0)) << tavo->state() << "\n" << printed();
        ASSERT_FALSE(waitForAlert(tavo->id(), window).empty()) << "the save alert before opening the setlist";
        xdotool("key ctrl+d");
        xdotool("windowactivate --sync " + window);
        ASSERT_NO_FATAL_FAILURE(layOutLikeTavo(songs));
    }

    void enterLiveMode()
    {
        xdotool("key ctrl+shift+l");
        ASSERT_TRUE(screenShows(expected)) << "the opened setlist in live mode\n" << printed();
    }

    // The main view here, with the same songs, in live mode, at the size Tavo's window gives its main view (the
    // window's client area below the menu bar); and the probes of what the keys change.
    void layOutLikeTavo(const std::vector<SongConfig>& songs)
    {
        showMainView();
        setSongs(songs);
        model().selectSong(0);
        ASSERT_TRUE(finishSwitch());
        state->isLiveModeEnabled = true;
        const auto client = windowArea(window);
        const int menuBarHeight = TavoLookAndFeel().getDefaultMenuBarHeight();
        content->setSize(client.getWidth(), client.getHeight() - menuBarHeight);
        content->setVisible(true); // drawn nowhere, but it answers where a click lands
        contentOrigin = client.getPosition().translated(0, menuBarHeight);
        settle(5);

        const auto& channels = engine->channels();
        ASSERT_EQ(channels.size(), static_cast<std::size_t>(stripCount));
        auto strips = findAll<ChannelStripView>(*content);
        ASSERT_EQ(strips.size(), static_cast<std::size_t>(stripCount));
        for (std::size_t i = 0; i < channels.size(); ++i)
        {
            auto channel = channels[i];
            muteProbes.push_back(probe("strip " + std::to_string(i + 1) + " muted", strips[i]->muteButton(),
                                       [channel](bool on) { channel->mute = on; }));
            soloProbes.push_back(probe("strip " + std::to_string(i + 1) + " soloed", strips[i]->soloButton(),
                                       [channel](bool on) { channel->solo = on; }));
        }
        auto master = engine->masterChannel();
        masterProbe = probe("master muted", findAll<MasterChannelStripView>(*content).front()->muteButton(),
                            [master](bool on) { master->mute = on; });
        const auto rows = findAll<SongRow>(*content);
        ASSERT_EQ(rows.size(), songs.size());
        const int count = static_cast<int>(rows.size());
        for (int i = 0; i < count; ++i)
            songProbes.push_back(probe("song " + songs[static_cast<std::size_t>(i)].name + " selected",
                                       *rows[static_cast<std::size_t>(i)],
                                       [this, i, count](bool on) { state->selectedSongIndex = on ? i : (i + 1) % count; }));
        state->selectedSongIndex = 0;
        heldNoteProbe = probe("a key held", *findAll<PianoKeyboard>(*content).front(), [this](bool on) {
            state->pressedNotes = on ? std::set<std::uint8_t> { 60 } : std::set<std::uint8_t> {};
        });
        // Its dot, left of the text (whose figures differ from Tavo's), is small: one plain pixel each way.
        auto& indicator = *findAll<SongSwitchIndicator>(*content).front();
        switchProbe = probe("a song switch in progress", indicator,
                            [this](bool on) { state->songSwitchInProgress = on; }, 1,
                            indicator.getLocalBounds().withWidth(8));
        for (const auto* p : allProbes())
            ASSERT_GT(distance(p->on, p->off), 30) << p->name << " shows its state";
    }

    // The point of the component where its look changes most with the state, inside an area of one colour each
    // way (so text and edges, which a pixel's difference in drawing can move, are never read), and its colour
    // each way.
    Probe probe(const std::string& name, juce::Component& component, const std::function<void(bool)>& set,
                int margin = 3, std::optional<juce::Rectangle<int>> within = std::nullopt)
    {
        const auto area = content->getLocalArea(&component, within.value_or(component.getLocalBounds()));
        set(true);
        const auto on = content->createComponentSnapshot(area, true, 1.0f);
        set(false);
        const auto off = content->createComponentSnapshot(area, true, 1.0f);
        const auto plain = [margin](const juce::Image& image, int x, int y) {
            for (int dy = -margin; dy <= margin; ++dy)
                for (int dx = -margin; dx <= margin; ++dx)
                    if (image.getPixelAt(x + dx, y + dy) != image.getPixelAt(x, y))
                        return false;
            return true;
        };
        juce::Point<int> best;
        int largest = -1;
        for (int y = margin; y < area.getHeight() - margin; ++y)
            for (int x = margin; x < area.getWidth() - margin; ++x)
                if (const int d = distance(on.getPixelAt(x, y), off.getPixelAt(x, y));
                    d > largest && plain(on, x, y) && plain(off, x, y))
                {
                    largest = d;
                    best = { x, y };
                }
        return { name, area.getPosition() + best, on.getPixelAt(best.x, best.y), off.getPixelAt(best.x, best.y) };
    }

    std::vector<const Probe*> allProbes() const
    {
        std::vector<const Probe*> probes { &masterProbe, &heldNoteProbe, &switchProbe };
        for (const auto* list : { &muteProbes, &soloProbes, &songProbes })
            for (const auto& p : *list)
                probes.push_back(&p);
        return probes;
    }

    // Waits until Tavo's window shows the setlist as expected (the strips of its current song, the master, the
    // selected song); on a timeout the failure names every probe that differs.
    ::testing::AssertionResult screenShows(const Setlist& setlist, bool noteHeld = false)
    {
        // A song switch has ended: live keys that step through the songs are ignored while one runs.
        std::vector<std::pair<const Probe*, bool>> wanted { { &masterProbe, setlist.masterMute },
                                                           { &heldNoteProbe, noteHeld },
                                                           { &switchProbe, false } };
        const auto song = static_cast<std::size_t>(setlist.song);
        for (std::size_t i = 0; i < static_cast<std::size_t>(stripCount); ++i)
        {
            wanted.push_back({ &muteProbes[i], setlist.mute[song][i] });
            wanted.push_back({ &soloProbes[i], setlist.solo[song][i] });
        }
        for (std::size_t i = 0; i < songProbes.size(); ++i)
            wanted.push_back({ &songProbes[i], i == song });

        std::vector<juce::Point<int>> points;
        for (const auto& [p, on] : wanted)
            points.push_back(contentOrigin + p->at);
        std::string differences;
        const bool shown = waitFor([&] {
            const auto seen = screenPixels(points);
            differences.clear();
            for (std::size_t i = 0; i < wanted.size(); ++i)
                if (! wanted[i].first->shows(seen[i], wanted[i].second))
                    differences += "\n  " + wanted[i].first->name + (wanted[i].second ? " should" : " should not")
                                   + " show (seen " + seen[i].toDisplayString(false).toStdString() + ")";
            return differences.empty();
        }, std::chrono::seconds(30));
        if (shown)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the window shows otherwise:" << differences << "\n  (the screen: "
                                             << pictureOfTheScreen() << ")";
    }

    // Moves the pointer to a point of the main view (without a click).
    void pointAt(juce::Point<int> inContent)
    {
        const auto at = contentOrigin + inContent;
        xdotool("mousemove " + std::to_string(at.x) + " " + std::to_string(at.y));
    }

    void click(juce::Point<int> inContent, int times = 1)
    {
        pointAt(inContent);
        xdotool("click --repeat " + std::to_string(times) + " --delay 150 1");
    }

    // A point of the rig's main view where a click reaches the component or one of its children.
    juce::Point<int> pointIn(juce::Component& component)
    {
        return content->getLocalArea(&component, component.getLocalBounds()).getCentre();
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

    ChannelStripView& strip(int index) { return *findAll<ChannelStripView>(*content).at(static_cast<std::size_t>(index)); }
    juce::TextEditor& tempoField() { return findAll<TempoSection>(*content).front()->bpmField(); }

    // Every live key once, each checked on the screen before the next: a digit mutes its strip, Ctrl and a
    // digit solos one, 0 mutes the master, Down and Up step through the songs, and P and Space release a note
    // held on the on-screen keyboard.
    void pressEveryLiveKey(int round)
    {
        const int digit = 1 + (round + 2) % stripCount; // strip 1's button, which some clicks rest on, comes later
        xdotool("key " + std::to_string(digit));
        expected.mute[static_cast<std::size_t>(expected.song)][static_cast<std::size_t>(digit - 1)] ^= true;
        ASSERT_TRUE(screenShows(expected)) << digit << " mutes strip " << digit;

        const int soloed = 1 + round % stripCount; // X11 types Ctrl+2 to Ctrl+8 as control characters
        xdotool("key ctrl+" + std::to_string(soloed));
        expected.exclusiveSolo(soloed - 1);
        ASSERT_TRUE(screenShows(expected)) << "Ctrl+" << soloed << " solos strip " << soloed;

        xdotool("key 0");
        expected.masterMute = ! expected.masterMute;
        ASSERT_TRUE(screenShows(expected)) << "0 mutes the master";

        xdotool("key Down");
        expected.song = 1;
        ASSERT_TRUE(screenShows(expected)) << "Down steps to the next song";
        xdotool("key Up");
        expected.song = 0;
        ASSERT_TRUE(screenShows(expected)) << "Up steps back";

        for (const char* key : { "p", "space" })
        {
            ASSERT_TRUE(holdTheKeyboardsKey()) << "the on-screen key sounds while held at " << heldNoteProbe.at.toString();
            xdotool(std::string("key ") + key);
            ASSERT_TRUE(screenShows(expected, false)) << key << " panics, which lets go of every key";
            xdotool("mouseup 1");
        }
    }

    // Presses the mouse on the on-screen keyboard's key and keeps it down, until the key shows held. (A press the
    // keyboard missed, which happens now and then under xdotool, is let go and made again: the holding is only
    // the stage for the panic keys.)
    ::testing::AssertionResult holdTheKeyboardsKey()
    {
        ::testing::AssertionResult held = ::testing::AssertionFailure();
        for (int attempt = 0; attempt < 3 && ! held; ++attempt)
        {
            if (attempt > 0)
                xdotool("mouseup 1");
            pointAt(heldNoteProbe.at);
            xdotool("mousedown 1");
            held = screenShows(expected, true);
        }
        return held;
    }

    // What the file holds differs from the setlist in these ways (none: it matches).
    std::string differencesFromTheFile(const Setlist& setlist) const
    {
        const auto saved = tavo::readSetlist(readText(file));
        if (! saved.ok())
            return saved.error();
        if (saved.value().songs.size() != songProbes.size())
            return "the file holds " + std::to_string(saved.value().songs.size()) + " songs";
        std::string differences;
        for (std::size_t s = 0; s < songProbes.size(); ++s)
        {
            const auto& song = saved.value().songs[s];
            if (song.tempoBpm != setlist.tempo[s])
                differences += "\n  " + song.name + " has tempo " + std::to_string(song.tempoBpm);
            if (song.channels.size() != static_cast<std::size_t>(stripCount))
                return "song " + song.name + " has " + std::to_string(song.channels.size()) + " strips";
            for (std::size_t i = 0; i < song.channels.size(); ++i)
            {
                if (song.channels[i].mute != setlist.mute[s][i])
                    differences += "\n  " + song.channels[i].name + (song.channels[i].mute ? " is" : " is not") + " muted";
                if (song.channels[i].solo != setlist.solo[s][i])
                    differences += "\n  " + song.channels[i].name + (song.channels[i].solo ? " is" : " is not") + " soloed";
            }
        }
        return differences;
    }

    // What Ctrl+S writes matches what the keys and clicks did.
    ::testing::AssertionResult ctrlSSaves(const Setlist& setlist)
    {
        xdotool("key ctrl+s");
        if (waitFor([&] { return differencesFromTheFile(setlist).empty(); }, std::chrono::seconds(30)))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the saved file differs:" << differencesFromTheFile(setlist);
    }

    const std::filesystem::path root { makeUniqueTempFolder("tavo-live-keys").getFullPathName().toStdString() };
    std::filesystem::path file;
    std::unique_ptr<TavoProcess> tavo;
    std::string window;
    juce::Point<int> contentOrigin;
    std::vector<Probe> muteProbes, soloProbes, songProbes;
    Probe masterProbe, heldNoteProbe, switchProbe;
    Setlist expected;
    bool rigReady = false;
};

TEST_F(LiveKeysEndToEnd, EveryLiveKeyWorksRightAfterAClickOnEachKindOfControl)
{
    ASSERT_NO_FATAL_FAILURE(startWith(songsOfNineStrips()));
    ASSERT_NO_FATAL_FAILURE(enterLiveMode());

    struct Control
    {
        std::string name;
        std::function<juce::Point<int>()> where;
        int clicks = 1;
        std::function<void()> thenByThePlayer; // typing into a field, and what the click itself changed
    };
    auto& now = expected;
    const std::vector<Control> controls {
        { "MUTE, twice", [&] { return pointIn(strip(0).muteButton()); }, 2, {} },
        { "SOLO", [&] { return pointIn(strip(0).soloButton()); }, 1,
          [&] { now.solo[static_cast<std::size_t>(now.song)][0] ^= true; } },
        { "the gain knob", [&] { return pointIn(strip(0).gainKnob()); }, 1, {} },
        { "the reverb knob", [&] { return pointIn(strip(0).reverbKnob()); }, 1, {} },
        { "the fader", [&] { return pointIn(strip(0).fader()); }, 1, {} },
        { "a send toggle", [&] { return pointIn(strip(0).sustainToggle()); }, 1, {} },
        { "a strip", [&] { return pointOf(strip(1)); }, 1, {} },
        { "the other song's row", [&] { return pointIn(*findAll<SongRow>(*content).back()); }, 1,
          [&] { now.song = 1; } },
        { "the header", [&] { return pointOf(content->headerBar()); }, 1, {} },
        { "PANIC", [&] { return pointIn(content->headerBar().panicButton()); }, 1, {} },
        { "empty space", [&] { return pointOf(content->workAreaColumn()); }, 1, {} },
        { "the notes", [&] { return pointIn(findAll<PerformanceNotesSection>(*content).front()->editor()); }, 1, {} },
        { "the tempo field, typing 95 and Return", [&] { return pointIn(tempoField()); }, 1,
          [&] {
              xdotool("type 95");
              xdotool("key Return");
              now.tempo[static_cast<std::size_t>(now.song)] = 95;
          } },
        { "the tempo field, typing 7 and Escape", [&] { return pointIn(tempoField()); }, 1,
          [&] {
              xdotool("type 7");
              xdotool("key Escape"); // the tempo stays as it was
          } },
        { "the tempo field, typing 1 and a click elsewhere", [&] { return pointIn(tempoField()); }, 1,
          [&] {
              xdotool("type 1");
              click(pointOf(content->workAreaColumn()));
              now.tempo[static_cast<std::size_t>(now.song)] = 20; // limited to 20
          } },
    };
    for (std::size_t round = 0; round < controls.size(); ++round)
    {
        const auto& control = controls[round];
        SCOPED_TRACE("after a click on " + control.name);
        click(control.where(), control.clicks);
        if (control.thenByThePlayer)
            control.thenByThePlayer();
        // What the click did (a song switched to, a strip soloed) shows before the keys are pressed.
        ASSERT_TRUE(screenShows(expected)) << "what the click did";
        ASSERT_NO_FATAL_FAILURE(pressEveryLiveKey(static_cast<int>(round))) << printed();
        ASSERT_TRUE(ctrlSSaves(expected)) << printed();
    }
}

// Opening the projection (Visual menu) leaves the keyboard with the main window, even where the projection covers
// it: its menu keys and live keys go on working there. A click gives the projection the focus (the window
// manager's doing); the live keys (once per press there too) and the menu's key equivalents then work there too:
// Ctrl+Alt+W closes it. Ctrl and Alt, released after the projection has gone, are not taken as held by the keys
// that follow.
TEST_F(LiveKeysEndToEnd, TheProjectionLeavesTheKeyboardToTheMainWindowAndPassesItsKeysOn)
{
    ASSERT_NO_FATAL_FAILURE(startWith(songsOfNineStrips()));
    std::string projection;
    // Visual, Open Projection, and the first of its displays.
    ASSERT_TRUE(chooseFromMenu(window, 4, "Down Right Return", [&] {
        for (const auto& id : windowsOf(tavo->id()))
            if (id != window)
                projection = id;
        return ! projection.empty();
    })) << "the projection window shows\n" << printed();
    const auto fullScreen = [&] {
        return output("xprop -id " + projection + " _NET_WM_STATE").find("_NET_WM_STATE_FULLSCREEN") != std::string::npos;
    };
    EXPECT_TRUE(waitFor(fullScreen)) << "a projection opened on a display covers it";
    const auto mainHasTheKeyboard = [&] { return focusedWindow() == window; };
    EXPECT_TRUE(mainHasTheKeyboard()) << "the main window (" << window << ") keeps the keyboard; the focus is on "
                                      << focusedWindow();

    xdotool("key ctrl+shift+l"); // live mode, from the main window's menu keys
    xdotool("key 1");
    expected.mute[0][0] = true;

    const auto centre = windowArea(projection).getCentre();
    xdotool("mousemove " + std::to_string(centre.x) + " " + std::to_string(centre.y) + " click 1");
    ASSERT_TRUE(waitFor([&] { return focusedWindow() == projection; }, std::chrono::seconds(30)))
        << "a click gives the projection (" << projection << ") the focus (the window manager's doing); the screen: "
        << pictureOfTheScreen();
    // Held there, 2 acts once; let go and pressed again, it acts again.
    ASSERT_TRUE(holdUntilRepeated(projection, "2", 3)) << "the key repeats while held";
    xdotool("key 2");
    expected.mute[0][1] = false;
    xdotool("key ctrl+alt+w");
    EXPECT_TRUE(waitFor([&] {
        const auto shown = windowsOf(tavo->id());
        return std::find(shown.begin(), shown.end(), projection) == shown.end();
    }, std::chrono::seconds(30))) << "Ctrl+Alt+W in the projection (" << projection << ") closes it; the screen: "
                                   << pictureOfTheScreen() << "\n" << printed();

    EXPECT_TRUE(screenShows(expected)) << "1 muted strip 1 from the main window; 2, held and pressed again in the "
                                          "projection, muted strip 2 and took its mute off";
    ASSERT_TRUE(waitFor(mainHasTheKeyboard, std::chrono::seconds(30))) << "the focus is on " << focusedWindow();
    xdotool("key 3");
    expected.mute[0][2] = true;
    EXPECT_TRUE(screenShows(expected));
    EXPECT_TRUE(ctrlSSaves(expected));
}

// A live key held down acts once, however long the keyboard's own repeat sends it again, and acts again when
// pressed again after it was let go: a mute or a solo held ends as one press left it, and Down moves one song.
// Each hold is followed by 9 (strip 9's mute), which shows once every repeat before it has been taken.
TEST_F(LiveKeysEndToEnd, AHeldLiveKeyActsOnceAndAgainWhenPressedAgain)
{
    ASSERT_NO_FATAL_FAILURE(startWith(songsOfNineStrips(3)));
    ASSERT_NO_FATAL_FAILURE(enterLiveMode());
    auto& now = expected;
    const auto mute = [&now](int strip) {
        now.mute[static_cast<std::size_t>(now.song)][static_cast<std::size_t>(strip - 1)] ^= true;
    };

    struct Key
    {
        std::string keys;
        std::function<void()> action;
    };
    const std::vector<Key> liveKeys {
        { "1", [&] { mute(1); } },
        { "ctrl+2", [&] { now.exclusiveSolo(1); } }, // typed as a control character
        { "0", [&] { now.masterMute = ! now.masterMute; } },
        { "Down", [&] { now.song = std::min(now.song + 1, 2); } },
    };
    for (const auto& key : liveKeys)
    {
        SCOPED_TRACE(key.keys);
        ASSERT_TRUE(holdUntilRepeated(window, key.keys, 3)) << "the key repeats while held";
        key.action();
        xdotool("key 9");
        mute(9);
        ASSERT_TRUE(screenShows(expected)) << "held, the key acted once\n" << printed();

        xdotool("key " + key.keys);
        key.action();
        xdotool("key 9");
        mute(9);
        ASSERT_TRUE(screenShows(expected)) << "pressed again, it acts again\n" << printed();
    }
}

} // namespace
} // namespace tavo::testing
