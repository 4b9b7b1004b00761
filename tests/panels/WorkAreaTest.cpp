/*
 * Exercises a work area, with its keyboard panel and strip row, against a running engine, and
 * compares what the components show with what engine, view and state hold. A test first calls
 * showSong, which installs a song, waits for the switch to finish and only then builds the area on
 * the view. It then presses, drags or sets controls and reads the outcome back from the shared
 * state. Clicks made with triggerClick are posted as messages, so the message loop has to run
 * before their effect is checked.
 */
#include "PanelTestSupport.h"

#include "panels/PlaceholderChannelStrip.h"
#include "panels/WorkArea.h"

namespace tavo::testing {
namespace {

// The work area on real state: a running song whose strips play mda plug-ins.
class Work : public PanelFixture
{
protected:
    // The area is built on the fixture's view and shown in its window, so it is destroyed before
    // the base class tears down. Left to member destruction it would live until after TearDown had
    // returned.
    void TearDown() override
    {
        area.reset();
        PanelFixture::TearDown();
    }

    // One song with the given strips (mda instruments by name), running, and the work area on screen.
    void showSong(const std::vector<std::string>& instrumentNames)
    {
        engine->removeAllChannels();
        std::vector<ChannelConfig> strips;
        for (std::size_t i = 0; i < instrumentNames.size(); ++i)
        {
            // Names count from 1, so three instruments give "strip 1" to "strip 3"; the drag and
            // live mode tests compare the running order with these names.
            auto strip = record("strip " + std::to_string(i + 1), pathOf(instrument(instrumentNames[i])));
            strip.color = { 0.9f, 0.2f, 0.6f };
            strips.push_back(std::move(strip));
        }
        auto only = song("Song", std::move(strips));
        // Note 21 is an A in octave 0, counting octaves as note / 12 - 1, and 88 keys from there
        // end at note 108. The range test relies on this start.
        only.keyboardStartNote = 21;
        only.keyboardKeyCount = 88;
        setSongs({ only });
        view->selectSong(0);
        // ASSERT macros can only be used in a function returning void, which is why the area is
        // kept in a member and not returned.
        ASSERT_TRUE(finishSwitch());
        // Cleared once the switch is over, so that a dirty flag seen later comes from the test's
        // own action.
        state->isDirty = false;
        area = std::make_unique<WorkArea>(*view);
        showInWindow(*area, 1400, area->preferredHeight());
    }

    // Gives the addresses of the strip views in row order. Comparing two such lists tells whether
    // the same components changed places or new ones were built.
    std::vector<juce::Component*> stripViews() const
    {
        std::vector<juce::Component*> views;
        for (const auto& item : area->stripRow().items())
            views.push_back(&item->stripView());
        return views;
    }

    std::unique_ptr<WorkArea> area;
};

TEST_F(Work, AnOnScreenKeySoundsTheRealInstrumentAndLightsTheKey)
{
    showSong({ "MDA Piano" });
    setMasterUnity();
    engine->channels().front()->volume = 0.75f;
    EXPECT_LT(renderPeak(10), 1e-4f) << "silent before any key";

    auto& keyboard = area->keyboardPanel().keyboard();
    // keyX counts from the left of the key area, so the area's own position is added to get
    // keyboard coordinates. The point lies 4 pixels inside the left edge of key 60.
    const auto c4 = keyboard.keyArea().getPosition()
                    + juce::Point<float>(static_cast<float>(keyboard.layout().keyX(60)) + 4.0f, 70.0f);
    pointer->press(keyboard, c4);
    EXPECT_EQ(state->pressedNotes.get(), (std::set<std::uint8_t> { 60 }));
    // The argument is a number of blocks covering about a quarter of a second at 48000 samples per
    // second. With a block size of 512 it would be 48000 / 512 = 93, then 93 / 4 = 23 blocks.
    EXPECT_GT(renderPeak(48000 / blockSize / 4), 0.01f) << "C4 sounds on the mda piano";
    // The picture has to be taken while the key is still held, since releasing it takes the note
    // out of pressedNotes.
    const auto picture = keyboard.createComponentSnapshot(keyboard.getLocalBounds());
    const auto lit = picture.getPixelAt(juce::roundToInt(c4.x), juce::roundToInt(c4.y));
    EXPECT_EQ(keyboard.pressedColour(60), TavoLookAndFeel::fromFloats(0.9f, 0.2f, 0.6f)) << "the strip's colour";
    // The strip colour 0.9, 0.2, 0.6 times 255 gives about 230, 51 and 153. The margin of 14
    // leaves room for shading drawn over the key.
    EXPECT_NEAR(lit.getRed(), 230, 14);
    EXPECT_NEAR(lit.getGreen(), 51, 14);
    EXPECT_NEAR(lit.getBlue(), 153, 14);

    pointer->release(keyboard, c4);
    EXPECT_TRUE(state->pressedNotes.get().empty());
    renderPeak(2 * 48000 / blockSize); // the piano's release
    EXPECT_LT(renderPeak(10), 1e-3f) << "the released key stops";
}

TEST_F(Work, TheRangeControlsSetTheKeyboardAndLeaveTheStripsAlone)
{
    showSong({ "MDA Piano" });
    auto& panel = area->keyboardPanel();
    const auto strip = engine->channels().front();
    const auto range = std::make_pair(strip->minNote.get(), strip->maxNote.get());
    EXPECT_EQ(panel.pitchClassPicker().getText(), "A");
    EXPECT_EQ(panel.octaveNudge().valueText(), "0");

    // Combo box ids start at 1 because JUCE keeps 0 for no selection. Choosing C keeps octave 0,
    // so the start moves from 21 to 12, and one octave up then makes it 24.
    panel.pitchClassPicker().setSelectedId(1, juce::sendNotificationSync); // "C"
    EXPECT_EQ(state->keyboardStartNote.get(), 12);
    EXPECT_TRUE(state->isDirty.get());
    panel.octaveNudge().plusButton().triggerClick();
    settle(3);
    EXPECT_EQ(state->keyboardStartNote.get(), 24);
    EXPECT_EQ(panel.octaveNudge().valueText(), "1");

    // Note 108 is the C of octave 8. Another octave would give 120, so the start stays where it
    // is, while the dirty flag, cleared here first, still gets set.
    state->keyboardStartNote = std::uint8_t { 108 };
    state->isDirty = false;
    panel.octaveNudge().plusButton().triggerClick();
    settle(3);
    EXPECT_EQ(state->keyboardStartNote.get(), 108) << "octave 8 is the top";
    EXPECT_TRUE(state->isDirty.get()) << "the press still counts as an edit";

    panel.keyCountSlider().setValue(61.0, juce::sendNotificationSync);
    EXPECT_EQ(state->keyboardKeyCount.get(), 61);
    EXPECT_EQ(panel.keyCountText(), "61");
    EXPECT_EQ(std::make_pair(strip->minNote.get(), strip->maxNote.get()), range) << "existing ranges stay";
}

TEST_F(Work, AddingAChannelAppendsASelectedStripOverTheKeyboardsRange)
{
    showSong({ "MDA Piano", "MDA ePiano", "MDA JX10" });
    const int rebuilds = area->stripRow().rebuildCount();
    // With 88 keys from note 100 the range would end at 187, beyond the highest MIDI note, so the
    // new strip is expected to stop at 127.
    state->keyboardStartNote = std::uint8_t { 100 };
    pointer->click(area->stripsSection().addChannelButton());
    ASSERT_EQ(engine->channels().size(), 4u);
    const auto added = engine->channels().back();
    EXPECT_EQ(added->name.get(), "Instrument 4");
    EXPECT_EQ(added->minNote.get(), 100);
    EXPECT_EQ(added->maxNote.get(), 127);
    EXPECT_EQ(view->selectedChannelId.get(), added->id);
    EXPECT_TRUE(state->isDirty.get());
    EXPECT_EQ(area->stripRow().items().size(), 4u);
    EXPECT_EQ(area->stripRow().rebuildCount(), rebuilds + 1) << "a new strip list";
    EXPECT_EQ(area->stripRow().items().back()->channel(), added);
}

TEST_F(Work, DraggingAStripMovesTheExistingStripsAndDisarmsWhenReleased)
{
    showSong({ "MDA Piano", "MDA ePiano", "MDA JX10" });
    const auto views = stripViews();
    const int rebuilds = area->stripRow().rebuildCount();
    auto& row = area->stripRow();
    auto& first = *row.items()[0];
    auto& third = *row.items()[2];

    // The strip a drag enters is the drop target and dimmed, until the moved strip slides under the pointer.
    auto* second = row.items()[1].get();
    std::vector<float> targetAlphas;
    // The alpha is read inside the notification because the target state is short-lived: once the
    // moved strip lies under the pointer, a check after dragTo would come too late.
    auto targetLog = view->dropTargetChannelId.subscribe([&](const auto& target) {
        if (target && *target == second->channel()->id)
            targetAlphas.push_back(second->getAlpha());
    });

    pointer->press(first.stripView(), { 70.0f, 200.0f });
    pointer->dragTo(*second, { 70.0f, 200.0f });
    EXPECT_EQ(runningStrips(), "strip 2 strip 1 strip 3 ");
    ASSERT_EQ(targetAlphas.size(), 1u) << "the strip the drag entered becomes the target once";
    EXPECT_NEAR(targetAlphas[0], 0.7f, 0.01f) << "and is dimmed";
    // The order goes from 1 2 3 to 2 1 3 on entering the second strip and to 2 3 1 on entering the
    // third, so the engine is reordered during the drag and not at the release.
    pointer->dragTo(third, { 70.0f, 200.0f });
    EXPECT_EQ(runningStrips(), "strip 2 strip 3 strip 1 ");
    pointer->release(third, { 70.0f, 200.0f });
    pump([&] { return ! view->draggedChannelId.get().has_value(); });

    EXPECT_FALSE(view->draggedChannelId.get().has_value());
    EXPECT_FALSE(view->dropTargetChannelId.get().has_value());
    EXPECT_TRUE(state->isDirty.get());
    EXPECT_EQ(row.rebuildCount(), rebuilds) << "strips are moved, not rebuilt";
    // The same three addresses are expected, rotated by one: the view that was first is now last.
    // Live indices count from 1, so the last strip reports 3.
    auto now = stripViews();
    EXPECT_EQ(now[0], views[1]);
    EXPECT_EQ(now[1], views[2]);
    EXPECT_EQ(now[2], views[0]);
    EXPECT_EQ(dynamic_cast<PlaceholderChannelStrip&>(*now[0]).liveIndex(), 1) << "each strip knows its new place";
    EXPECT_EQ(dynamic_cast<PlaceholderChannelStrip&>(*now[2]).liveIndex(), 3);
    for (const auto& item : row.items())
        EXPECT_FLOAT_EQ(item->getAlpha(), 1.0f);
}

TEST_F(Work, LiveModeLocksTheStripsButNotTheKeyboard)
{
    showSong({ "MDA Piano", "MDA ePiano" });
    view->setLiveMode(true);
    settle(3);
    EXPECT_FALSE(area->stripsSection().addChannelButton().isEnabled());
    // Calls the action directly, past the disabled button, to show that the view itself refuses to
    // add a channel in live mode.
    view->addChannel();
    EXPECT_EQ(engine->channels().size(), 2u);

    auto& row = area->stripRow();
    pointer->press(row.items()[0]->stripView(), { 70.0f, 200.0f });
    pointer->dragTo(*row.items()[1], { 70.0f, 200.0f });
    pointer->release(*row.items()[1], { 70.0f, 200.0f });
    // Runs the message loop for a while, so that a drag that did start would have had time to show
    // up.
    settle(20);
    EXPECT_FALSE(view->draggedChannelId.get().has_value()) << "no strip drag starts in live mode";
    EXPECT_EQ(runningStrips(), "strip 1 strip 2 ");

    auto& panel = area->keyboardPanel();
    EXPECT_TRUE(panel.keyCountSlider().isEnabled());
    EXPECT_TRUE(panel.pitchClassPicker().isEnabled());
    EXPECT_TRUE(panel.octaveNudge().plusButton().isEnabled());
}

TEST_F(Work, IndicatorsShowTheControllersAndBecomeLearnTargetsInLearnMode)
{
    showSong({ "MDA Piano" });
    auto& indicators = area->keyboardPanel().performanceControls();
    // The pedal counts as down from 0.5 inclusive; 0.49 is still up. No settling is needed, as the
    // indicator follows the state at once.
    state->sustainPedalValue = 0.49f;
    EXPECT_FALSE(indicators.sustainIndicator().isActive());
    state->sustainPedalValue = 0.5f;
    EXPECT_TRUE(indicators.sustainIndicator().isActive());
    state->pitchBendValue = -1.0f;
    EXPECT_DOUBLE_EQ(indicators.pitchIndicator().value(), 0.0);

    pointer->click(indicators.sustainIndicator());
    EXPECT_FALSE(view->pendingMidiLearnTarget.get().has_value()) << "outside learn mode a click does nothing";
    view->toggleMidiLearnMode();
    settle(3);
    pointer->click(indicators.sustainIndicator());
    // A performance control belongs to no strip, so its target has no position, whereas channel
    // targets carry one.
    const MidiControlTarget sustain { MidiControlKind::performanceSustain, std::nullopt };
    EXPECT_EQ(view->pendingMidiLearnTarget.get(), sustain);
    EXPECT_TRUE(indicators.learnDecoration(MidiControlKind::performanceSustain).showsPending());
    EXPECT_FALSE(indicators.learnDecoration(MidiControlKind::performancePitchBend).showsPending());
}

} // namespace
} // namespace tavo::testing
