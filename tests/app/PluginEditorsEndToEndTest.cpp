// The real Tavo program under a window manager (openbox) with instruments whose editors are windows of their
// plug-in host programs, driven with xdotool as a player would. Where a click lands is read from the same main
// view laid out here at the size of Tavo's window.
#include "AppShellTestSupport.h"
#include "ScreenGrab.h"
#include "TavoDriver.h"

#include "controls/TavoLookAndFeel.h"
#include "strips/ChannelStripView.h"
#include "support/ComponentSearch.h"
#include "support/UniqueTempFolder.h"
#include "support/XdotoolDisplay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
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
        tavo = std::make_unique<TavoProcess>(root, root / "tavo-output.txt");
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

} // namespace
} // namespace tavo::testing
