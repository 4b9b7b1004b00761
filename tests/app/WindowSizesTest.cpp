#include "AppShellTestSupport.h"

#include "panels/WorkArea.h"
#include "strips/ChannelStripView.h"
#include "strips/MasterChannelStripView.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace tavo::testing {
namespace {

// A window manager's title bar and frame (openbox's is 26 points, GNOME's about 38) and the menu bar: what a
// window of a screen's size leaves its main view.
constexpr int frameAllowance = 40;
constexpr int menuBarHeight = 24;

struct Screen
{
    const char* name;
    int width, height;

    juce::Rectangle<int> contentBounds() const { return { 0, 0, width, height - frameAllowance - menuBarHeight }; }
};

constexpr Screen smallestWindow { "1024x768", 1024, 768 };
constexpr Screen laptop { "1366x768 under a desktop panel", 1366, 768 - 32 };
constexpr Screen desktop { "1440x900", 1440, 900 };
constexpr Screen fullHd { "1920x1080", 1920, 1080 };

// The part of a component that must show: all of it, or a band at its top or bottom (a strip is taller than
// some windows, but its frame must reach the row's edges).
struct Target
{
    juce::Component* component;
    juce::Rectangle<int> area; // in the component's coordinates
    std::string name;
};

// The main view in a real window, at the sizes a player's screen gives it.
class WindowSizes : public MainWindowFixture
{
protected:
    WorkArea& work() { return dynamic_cast<WorkArea&>(content->workAreaColumn()); }
    juce::Viewport& rowScroller() { return work().stripsSection().rowScrollArea(); }
    ChannelStripRow& row() { return work().stripRow(); }
    juce::Component& masterView()
    {
        for (auto* child : row().masterStrip().getChildren())
            if (auto* view = dynamic_cast<MasterChannelStripView*>(child))
                return *view;
        return row().masterStrip();
    }

    void showAt(const Screen& screen, bool live)
    {
        state->isLiveModeEnabled = live;
        window->setContentComponentSize(screen.contentBounds().getWidth(), screen.contentBounds().getHeight());
        settle(5);
        ASSERT_EQ(content->getLocalBounds(), screen.contentBounds());
    }

    // A song with one instrument and empty strips, `count` channels in all (a split lane each).
    void loadSong(int count)
    {
        std::vector<ChannelConfig> channels { record("Grand", pathOf(instrument("MDA Piano"))) };
        for (int i = 1; i < count; ++i)
            channels.push_back(record("Strip " + std::to_string(i + 1), ""));
        setSongs({ song("01. Small Screen", channels), song("02. Next", {}) });
        model().selectSong(0);
        ASSERT_TRUE(finishSwitch());
        settle(10);
        ASSERT_EQ(row().items().size(), static_cast<std::size_t>(count));
    }

    // Whether all of the area shows in the main view: no component between clips any of it, and a click on its
    // centre reaches it.
    bool showsWhole(juce::Component& component, juce::Rectangle<int> area)
    {
        const auto inView = content->getLocalArea(&component, area);
        for (auto* c = &component; c != content.get(); c = c->getParentComponent())
        {
            if (c == nullptr || ! c->isVisible())
                return false;
            if (! content->getLocalArea(c, c->getLocalBounds()).contains(inView))
                return false;
        }
        if (! content->getLocalBounds().contains(inView))
            return false;
        auto* hit = content->getComponentAt(inView.getCentre());
        return hit == &component || component.isParentOf(hit) || hit == component.getParentComponent();
    }

    // Scrolls one bar, as a player drags it, so that [start, end) of its content comes into view.
    static void scrollToShow(juce::ScrollBar& bar, int start, int end)
    {
        const auto visible = bar.getCurrentRangeSize();
        bar.setCurrentRangeStart(std::min<double>(start, std::max<double>(end - visible, bar.getCurrentRangeStart())));
        bar.setCurrentRangeStart(std::max<double>(end - visible, std::min<double>(start, bar.getCurrentRangeStart())));
    }

    // Brings the target into view the way a player can: with the strip row's vertical scroll bar and, for a
    // channel strip, the horizontal one of the strips (which must itself be reachable first). Both bars must show
    // whole to be used.
    void reveal(const Target& target)
    {
        rowScroller().setViewPosition(0, 0);
        row().scrollArea().setViewPosition(0, 0);
        auto* list = row().scrollArea().getViewedComponent();
        if (list->isParentOf(target.component) && row().scrollArea().getHorizontalScrollBar().isVisible())
        {
            auto& bar = row().scrollArea().getHorizontalScrollBar();
            reveal({ &bar, bar.getLocalBounds(), "the strips' horizontal scroll bar" });
            if (showsWhole(bar, bar.getLocalBounds()))
            {
                const auto inList = list->getLocalArea(target.component, target.area);
                scrollToShow(bar, inList.getX(), inList.getRight());
            }
        }
        if (row().isParentOf(target.component) && rowScroller().getVerticalScrollBar().isVisible())
        {
            auto& bar = rowScroller().getVerticalScrollBar();
            if (showsWhole(bar, bar.getLocalBounds()))
            {
                const auto inRow = row().getLocalArea(target.component, target.area);
                scrollToShow(bar, inRow.getY(), inRow.getBottom());
            }
        }
        settle(1);
    }

    // Everything a player works with below the header: the keyboard panel's controls, the add button, every
    // control of every strip and of the master, and the top and bottom of each strip's frame.
    std::vector<Target> targets()
    {
        std::vector<Target> all;
        const auto addChildren = [&all](juce::Component& parent, const std::string& owner) {
            for (auto* child : parent.getChildren())
                if (child->isVisible() && ! child->getLocalBounds().isEmpty())
                    all.push_back({ child, child->getLocalBounds(), owner + " " + typeid(*child).name() });
        };
        const auto addFrame = [&all](juce::Component& strip, const std::string& owner) {
            constexpr int band = 24;
            all.push_back({ &strip, strip.getLocalBounds().removeFromTop(band), owner + " frame top" });
            all.push_back({ &strip, strip.getLocalBounds().removeFromBottom(band), owner + " frame bottom" });
        };
        addChildren(work().keyboardPanel(), "keyboard panel");
        all.push_back({ &work().stripsSection().addChannelButton(),
                        work().stripsSection().addChannelButton().getLocalBounds(), "add channel button" });
        for (const auto& item : row().items())
        {
            const auto owner = "strip " + item->channel()->name.get();
            addChildren(item->stripView(), owner);
            addFrame(item->stripView(), owner);
        }
        auto& master = masterView();
        addChildren(master, "master");
        addFrame(master, "master");
        return all;
    }

    // The names of the targets that cannot be brought into view.
    std::vector<std::string> unreachable()
    {
        std::vector<std::string> missing;
        for (const auto& target : targets())
        {
            reveal(target);
            if (! showsWhole(*target.component, target.area))
                missing.push_back(target.name + " at "
                                  + content->getLocalArea(target.component, target.area).toString().toStdString());
        }
        rowScroller().setViewPosition(0, 0);
        row().scrollArea().setViewPosition(0, 0);
        return missing;
    }
};

TEST_F(WindowSizes, EveryControlOfEveryStripCanBeReachedOnSmallAndLargeScreens)
{
    for (const int count : { 1, 4, 12 })
    {
        loadSong(count);
        for (const auto& screen : { smallestWindow, laptop, desktop, fullHd })
            for (const bool live : { false, true })
            {
                SCOPED_TRACE(std::string(screen.name) + (live ? " live, " : " edit, ") + std::to_string(count)
                             + " channels");
                showAt(screen, live);
                const auto missing = unreachable();
                EXPECT_TRUE(missing.empty()) << ::testing::PrintToString(missing);
                auto& last = dynamic_cast<ChannelStripView&>(row().items().back()->stripView());
                const auto checked = targets();
                for (juce::Component* control : { static_cast<juce::Component*>(&last.transposeControl()),
                                                  static_cast<juce::Component*>(&last.splitControl()),
                                                  static_cast<juce::Component*>(&last.muteButton()) })
                    EXPECT_TRUE(std::any_of(checked.begin(), checked.end(),
                                            [&](const Target& t) { return t.component == control; }))
                        << "among what is checked: " << typeid(*control).name();
            }
    }
}

TEST_F(WindowSizes, TheSpaceBetweenGivesWayFirstThenTheKeysThenTheStripRowScrolls)
{
    loadSong(3);
    auto& keyboard = work().keyboardPanel();
    auto& section = work().stripsSection();

    // A large screen: everything at its full size, the space between taking the rest, no scrolling.
    showAt(fullHd, false);
    EXPECT_EQ(keyboard.getHeight(), keyboard.preferredHeight());
    EXPECT_EQ(section.getHeight(), section.preferredHeight());
    EXPECT_GT(section.getY() - keyboard.getBottom(), WorkArea::panelMargin + 1);
    EXPECT_FALSE(rowScroller().getVerticalScrollBar().isVisible());
    EXPECT_EQ(keyboard.keyboard().layout().whiteKeyHeight(), KeyboardLayout::fullWhiteKeyHeight);

    // The smallest window: no space between, the keys as short as they get, the strip row scrolling.
    showAt(smallestWindow, true);
    EXPECT_EQ(section.getY(), keyboard.getBottom() + WorkArea::panelMargin + 1);
    EXPECT_EQ(keyboard.getHeight(), keyboard.minimumHeight());
    EXPECT_EQ(keyboard.keyboard().layout().whiteKeyHeight(), KeyboardLayout::minimumWhiteKeyHeight);
    EXPECT_EQ(section.getBottom(), work().getHeight());
    EXPECT_TRUE(rowScroller().getVerticalScrollBar().isVisible());
    EXPECT_EQ(row().getHeight(), row().preferredHeight()) << "the row keeps its height and scrolls";
}

TEST_F(WindowSizes, AWheelOverTheStripsScrollsTheShortRowDownAndASidewaysOneScrollsTheStrips)
{
    loadSong(12);
    const auto wheelOver = [&](juce::Component& component, float deltaX, float deltaY) {
        const auto at = window->getLocalPoint(&component, component.getLocalBounds().getCentre()).toFloat();
        window->getPeer()->handleMouseWheel(juce::MouseInputSource::InputSourceType::mouse, at,
                                            juce::Time::currentTimeMillis(), { deltaX, deltaY, false, false, false });
        settle(2);
    };
    auto& strip = row().items()[1]->stripView();

    showAt(smallestWindow, false);
    ASSERT_TRUE(rowScroller().getVerticalScrollBar().isVisible());
    ASSERT_TRUE(row().scrollArea().getHorizontalScrollBar().isVisible());
    wheelOver(strip, 0.0f, -0.5f);
    EXPECT_GT(rowScroller().getViewPositionY(), 0) << "a plain turn scrolls the row down";
    EXPECT_EQ(row().scrollArea().getViewPositionX(), 0);
    wheelOver(strip, -0.5f, 0.0f);
    EXPECT_GT(row().scrollArea().getViewPositionX(), 0) << "a sideways one scrolls the strips";

    // Where the row has room, a plain turn scrolls the strips sideways, as it always did.
    showAt(fullHd, false);
    row().scrollArea().setViewPosition(0, 0);
    ASSERT_FALSE(rowScroller().getVerticalScrollBar().isVisible());
    ASSERT_TRUE(row().scrollArea().getHorizontalScrollBar().isVisible());
    wheelOver(strip, 0.0f, -0.5f);
    EXPECT_GT(row().scrollArea().getViewPositionX(), 0);
}

TEST(WorkAreaHeights, TheSpaceGivesWayFirstThenTheKeyboardThenTheStrips)
{
    // Keyboard panel 250 (at least 205), strips 506; margins and divider 25.
    struct Case
    {
        int available;
        WorkArea::Heights expected;
    };
    const std::vector<Case> cases {
        { 900, { 250, 119, 506 } }, // room to spare: the space between takes it
        { 781, { 250, 0, 506 } },   // exactly enough
        { 760, { 229, 0, 506 } },   // the keyboard gives way
        { 736, { 205, 0, 506 } },   // the keyboard at its least
        { 600, { 205, 0, 370 } },   // then the strips get less (their row scrolls)
        { 100, { 205, 0, 0 } },     // nothing left for them
    };
    for (const auto& c : cases)
        EXPECT_EQ(WorkArea::heightsFor(c.available, 250, 205, 506), c.expected) << c.available;
}

// Pictures of the main view at the smallest window and on a large screen, in edit and live mode, with the strip
// row also scrolled to its bottom on the small one, for a reviewer.
TEST_F(WindowSizes, WritesScreenshotsAtTheSmallestAndALargeWindow)
{
    setSongs({ song("01. Opening", { record("Grand", pathOf(instrument("MDA Piano"))),
                                     record("Rhodes", pathOf(instrument("MDA ePiano"))),
                                     record("Pad", pathOf(instrument("MDA JX10"))), record("Organ", "") }),
               song("02. Ballad", { record("Keys", pathOf(instrument("MDA ePiano"))) }), song("03. Encore", {}) });
    model().selectSong(0);
    ASSERT_TRUE(finishSwitch());
    settle(20);

    const juce::File folder(TAVO_SCREENSHOT_DIR);
    ASSERT_TRUE(folder.createDirectory());
    const auto write = [&](const std::string& name) {
        settle(10);
        const auto image = content->createComponentSnapshot(content->getLocalBounds(), true, 1.0f);
        const auto file = folder.getChildFile("main-window-" + name + ".png");
        file.deleteFile();
        juce::FileOutputStream out(file);
        ASSERT_TRUE(out.openedOk());
        EXPECT_TRUE(juce::PNGImageFormat().writeImageToStream(image, out));
    };
    for (const auto& screen : { smallestWindow, fullHd })
        for (const bool live : { false, true })
        {
            showAt(screen, live);
            const std::string name = std::string(screen.name) + (live ? "-live" : "-edit");
            write(name);
            if (rowScroller().getVerticalScrollBar().isVisible())
            {
                rowScroller().setViewPosition(0, row().getHeight());
                write(name + "-scrolled");
                rowScroller().setViewPosition(0, 0);
            }
        }
}

} // namespace
} // namespace tavo::testing
