/*
 * Checks the size and placement of plug-in editor windows as plain arithmetic, then opens real
 * editors through the engine. Those tests load a piano and a delay into one channel and address
 * each window by a key made from channel and slot ids. Opening is deferred: a request shows its
 * window only when the scheduler runs, so tests call runDue or advance before they look. Asking
 * again for an open editor closes it.
 */
#include "engine/PluginHostingTestSupport.h"

#include "engine/hosting/PluginEditorWindows.h"

namespace tavo {
namespace {

using testing::HostingFixture;

// An editor of 300 × 200 is raised to the minimum of 760 × 520. One of 1600 × 1000 on a 1280 × 800
// screen is cut to 1280 - 80 by 800 - 80, that is 1200 × 720. A screen counts as at least 600 ×
// 500, so the 500 × 400 one still allows 520 × 420, more than it can show.
TEST(PluginEditorSizing, EditorsAreAtLeast760By520AndFitTheScreenLess80)
{
    struct Case
    {
        juce::Point<int> editor;
        juce::Rectangle<int> screen;
        juce::Point<int> content;
    };
    const Case cases[] = {
        { { 300, 200 }, { 0, 0, 1440, 900 }, { 760, 520 } },
        { { 1600, 1000 }, { 0, 0, 1280, 800 }, { 1200, 720 } },
        { { 900, 600 }, { 0, 0, 1920, 1080 }, { 900, 600 } },
        { { 1600, 1000 }, { 0, 0, 500, 400 }, { 520, 420 } }, // a screen below 600 × 500
    };
    for (const auto& c : cases)
        EXPECT_EQ(PluginEditorWindows::fitContentSize(PluginEditorWindows::preferredEditorContentSize(c.editor),
                                                      c.screen),
                  c.content)
            << c.editor.toString() << " on " << c.screen.toString();
}

// Centring on 1920 × 1080 gives (1920 - 762) / 2 = 579 and (1080 - 547) / 2 = 266, rounded down.
// Beside an open frame that ends at x = 762, the new one starts there and keeps the centred
// height. On 1440 × 900 the lowest possible start is 900 - 547 = 353; the bottom corners cover 370
// rows of the open frame and the top ones 371, so a bottom corner wins, the left one of two
// equals.
TEST(PluginEditorPlacement, ANewEditorOpensCentredOrWhereItCoversTheLeastOfTheOpenOnes)
{
    struct Case
    {
        const char* what;
        juce::Rectangle<int> screen;
        std::vector<juce::Rectangle<int>> open;
        juce::Point<int> placed;
    };
    const juce::Point<int> frame { 762, 547 };
    const Case cases[] = {
        { "none open: centred", { 0, 0, 1920, 1080 }, {}, { 579, 266 } },
        { "room beside the open one: there, nearest the centre", { 0, 0, 1920, 1080 }, { { 0, 0, 762, 547 } },
          { 762, 266 } },
        // Two frames cannot both fit: a corner, where it covers 423 × 370 of the centred one, not the centre.
        { "no room: the corner covering least", { 0, 0, 1440, 900 }, { { 339, 176, 762, 547 } }, { 0, 353 } },
        { "larger than the screen: at its start", { 0, 0, 500, 400 }, { { 0, 0, 100, 100 } }, { 0, 0 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(PluginEditorWindows::placeAvoiding(frame, c.screen, c.open), c.placed) << c.what;
}

// Real windows: runs under a display (Xvfb in the test command).
class PluginEditors : public HostingFixture
{
protected:
    void SetUp() override
    {
        // The skip returns before the base fixture is set up, so nothing of the engine exists in
        // that case.
        if (const char* display = std::getenv("DISPLAY"); display == nullptr || *display == 0)
            GTEST_SKIP() << "no display";
        HostingFixture::SetUp();
        setMasterUnity();
        channel = unityChannel("Keys");
        ASSERT_TRUE(loadAndWait(channel, instrument("MDA Piano")));
        ASSERT_TRUE(loadEffectAndWait(channel, slot, effect("MDA Delay")));
    }

    // Also runs after a skipped SetUp. The engine is null then, and the base fixture has nothing
    // to take down.
    void TearDown() override
    {
        if (engine != nullptr)
            HostingFixture::TearDown();
    }

    // These must match the keys the engine gives its windows, character for character; otherwise
    // visible would report false for an open editor.
    std::string instrumentKey() const { return "instrument:" + channel->id.toString(); }
    std::string effectKey() const { return "effect:" + channel->id.toString() + ":" + slot.toString(); }
    bool visible(const std::string& key) { return engine->editorWindows().isVisible(key); }

    std::shared_ptr<AudioChannel> channel;
    // One slot id for the whole test, so loading another effect replaces the one before it.
    const Uuid slot;
};

// A key pressed in an editor of this process that nothing in it uses goes on (to the main window), as JUCE's own
// key handling delivers it, and so does a key's release.
TEST_F(PluginEditors, KeysAnEditorHasNoUseForGoOnAndSoDoTheirReleases)
{
    std::vector<juce::KeyPress> passedOn;
    int released = 0;
    // Returning true says the key was used, which is why handleKeyPress is expected to return true
    // for each key below.
    engine->editorWindows().keysNoEditorUsed = [&](const juce::KeyPress& key) {
        passedOn.push_back(key);
        return true;
    };
    engine->editorWindows().keyReleasedInAnEditor = [&] { ++released; };
    engine->openEffectEditor(channel, slot);
    pump([&] { return visible(effectKey()); });
    // Keys are handed to the window's peer, where JUCE takes in native key events, so they travel
    // the usual way without a real keyboard.
    auto* peer = engine->editorWindows().windowFor(effectKey())->getPeer();
    ASSERT_NE(peer, nullptr);
    const std::vector<juce::KeyPress> keys { juce::KeyPress('1'), juce::KeyPress('s', juce::ModifierKeys::ctrlModifier, 0),
                                             juce::KeyPress('p') };
    for (const auto& key : keys)
        EXPECT_TRUE(peer->handleKeyPress(key)) << key.getTextDescription();
    // False stands for a key going up.
    peer->handleKeyUpOrDown(false);
    EXPECT_EQ(passedOn, keys);
    EXPECT_EQ(released, 1);
    // Both handlers refer to local variables of this test, while the engine lives on until
    // TearDown, so they are removed before those variables go.
    engine->editorWindows().keysNoEditorUsed = nullptr;
    engine->editorWindows().keyReleasedInAnEditor = nullptr;
}

TEST_F(PluginEditors, InstrumentEditorTogglesAndReopensAfterTheUserClosedIt)
{
    engine->openInstrumentEditor(channel);
    EXPECT_FALSE(visible(instrumentKey())) << "shown on the next main-thread turn";
    scheduler.runDue();
    ASSERT_TRUE(visible(instrumentKey()));
    auto* window = engine->editorWindows().windowFor(instrumentKey());
    EXPECT_TRUE(window->getName().startsWith("Keys - MDA Piano Editor")) << window->getName();
    EXPECT_TRUE(window->isAlwaysOnTop());
    // Moves the scheduler's clock, not real time, far enough for the size corrections that follow
    // showing; the size is checked only after them.
    scheduler.advance(0.7); // the re-fits after showing
    EXPECT_GE(window->getContentComponent()->getWidth(), 760);
    EXPECT_GE(window->getContentComponent()->getHeight(), 520);
    EXPECT_TRUE(engine->editorWindows().keepAboveTimerRunning());

    engine->openInstrumentEditor(channel); // second click closes
    EXPECT_FALSE(visible(instrumentKey()));
    EXPECT_EQ(engine->editorWindows().windowCount(), 0u);

    engine->openInstrumentEditor(channel);
    scheduler.runDue();
    // Closes the window from its own side, without the engine being asked. The engine must notice,
    // or the next request would count as a second click and open nothing.
    engine->editorWindows().windowFor(instrumentKey())->closeButtonPressed(); // the user closes it
    engine->openInstrumentEditor(channel);
    scheduler.runDue();
    EXPECT_TRUE(visible(instrumentKey())) << "a new editor, not a second close";
    EXPECT_EQ(engine->editorWindows().windowCount(), 1u);

    engine->closeAudioUnitEditor(instrumentKey());
    // The timer is not stopped by the close itself but finds no editor at its next tick, so the
    // clock has to move past one.
    scheduler.advance(0.2);
    EXPECT_FALSE(engine->editorWindows().keepAboveTimerRunning()) << "stops at the first tick with no editor";
}

// Without a window manager (frames are the windows' own areas) as with one.
TEST_F(PluginEditors, ASecondEditorOpensBesideTheFirstNotOverIt)
{
    engine->openInstrumentEditor(channel);
    scheduler.advance(0.7); // placed, and placed again after showing
    const auto first = engine->editorWindows().frameOf(instrumentKey());
    ASSERT_TRUE(first.has_value());
    engine->openEffectEditor(channel, slot);
    scheduler.advance(0.7);
    const auto second = engine->editorWindows().frameOf(effectKey());
    ASSERT_TRUE(second.has_value());
    // Compared after the second editor has been placed and corrected, so a shift of the first at
    // either step would show.
    EXPECT_EQ(engine->editorWindows().frameOf(instrumentKey()), first) << "the first stays where it is";
    // Two need more than a small screen: the second may cover a corner of the first, never most of it.
    const auto covered = first->getIntersection(*second);
    // The limit is half the first frame's area. Frames that do not touch have an empty
    // intersection and count as 0.
    EXPECT_LT(covered.getWidth() * covered.getHeight(), first->getWidth() * first->getHeight() / 2)
        << first->toString() << " and " << second->toString();
}

TEST_F(PluginEditors, EditorsCloseBeforeTheirPluginsLeave)
{
    // The open calls toggle, so both editors must be closed when this is called; one still open
    // would be closed instead, and the check would fail.
    const auto openBoth = [&] {
        engine->openInstrumentEditor(channel);
        engine->openEffectEditor(channel, slot);
        scheduler.runDue();
        ASSERT_TRUE(visible(instrumentKey()));
        ASSERT_TRUE(visible(effectKey()));
    };

    openBoth();
    // Only the replaced plug-in's editor closes; the instrument on the same strip keeps its
    // window.
    ASSERT_TRUE(loadEffectAndWait(channel, slot, effect("MDA Ambience"))); // replacing the effect
    EXPECT_FALSE(visible(effectKey()));
    EXPECT_TRUE(visible(instrumentKey()));
    engine->openEffectEditor(channel, slot);
    scheduler.runDue();
    engine->removeEffectSlot(*channel, slot);
    EXPECT_FALSE(visible(effectKey()));
    // Still open from the first openBoth, so it is closed here for the next one to open it again.
    engine->closeAudioUnitEditor(instrumentKey());

    ASSERT_TRUE(loadEffectAndWait(channel, slot, effect("MDA Delay")));
    openBoth();
    engine->markChannelCrashed(*channel);
    EXPECT_EQ(engine->editorWindows().windowCount(), 0u) << "a crash closes the strip's editors";

    // Only the instrument is loaded again. openBoth also needs the effect's editor, so the slot
    // must still hold its plug-in after the crash mark.
    ASSERT_TRUE(loadAndWait(channel, instrument("MDA Piano")));
    openBoth();
    engine->removeChannel(channel->id);
    EXPECT_EQ(engine->editorWindows().windowCount(), 0u) << "so does removing the strip";

    // An editor asked for just before the strip's instrument went away is never shown.
    auto other = unityChannel("Other");
    ASSERT_TRUE(loadAndWait(other, instrument("MDA Piano")));
    // The request is still waiting in the scheduler when the instrument is unloaded. Running it
    // afterwards must not open a window for a plug-in that is gone.
    engine->openInstrumentEditor(other);
    engine->unloadInstrument(*other);
    scheduler.runDue();
    EXPECT_EQ(engine->editorWindows().windowCount(), 0u);

    // A node dropped by a path that forgot its editor: the window keeps the plug-in alive until it closes.
    ASSERT_TRUE(loadAndWait(other, instrument("MDA Piano")));
    engine->openInstrumentEditor(other);
    scheduler.runDue();
    // A weak pointer watches the plug-in without keeping it alive, so the check below depends on
    // the other owners alone.
    const std::weak_ptr<juce::AudioProcessor> plugin = other->instrumentNode.get()->sharedProcessor();
    engine->engine().detach(other->instrumentNode.get());
    other->instrumentNode = nullptr;
    // Gives releases that were put off a chance to happen, so a plug-in still alive afterwards is
    // being held and not merely late to go.
    settle(5);
    EXPECT_FALSE(plugin.expired());
    engine->closeAudioUnitEditor("instrument:" + other->id.toString());
}

} // namespace
} // namespace tavo
