/*
 * Takes away a strip, or its channel, while something it started is still open or loading, then
 * triggers what a late click would trigger and checks that the channel and the application state
 * stay as they were. Content of a removed strip lives on until the message loop deletes it, so the
 * tests watch it through SafePointers and make their late calls before pumping. Two tests differ:
 * in one the strip stays and its channel leaves the engine, in the other a load outlives the strip
 * and must still finish.
 */
#include "StripTestSupport.h"

#include "strips/AudioEffectRack.h"
#include "strips/InstrumentPicker.h"
#include "strips/PlaybackEditorView.h"
#include "strips/StripSheet.h"

namespace tavo::testing {
namespace {

// A song switch or a cut removes a strip while its picker, rack or sheet is open. What is open closes with the
// strip, and whatever it would still do (a click already on its way) reaches nothing of the removed strip.
class StripLifetime : public StripFixture
{
protected:
    // Removes the strip view as the row does when its channel leaves (the channel itself lives on here).
    void dropStrip()
    {
        strips.clear();
    }

    // Looks only at direct children of the root and skips hidden ones, so a closed sheet that
    // still waits for deletion does not count.
    bool rootHoldsASheet() const
    {
        for (auto* child : root.getChildren())
            if (dynamic_cast<StripSheet*>(child) != nullptr && child->isVisible())
                return true;
        return false;
    }
};

TEST_F(StripLifetime, APickerClosesWithItsStripAndALateChoiceLoadsNothing)
{
    auto channel = unityChannel("Keys");
    auto& strip = addStrip(channel);
    click(strip.instrumentButton());
    // Turns null when the picker is deleted, which lets the test tell a closed picker from a
    // deleted one.
    juce::Component::SafePointer<InstrumentPicker> picker(strip.pluginSelector());
    ASSERT_NE(picker, nullptr);

    dropStrip();
    ASSERT_NE(picker, nullptr) << "deleted by the message loop, not inside the strip's destructor";
    EXPECT_FALSE(picker->isShowing());
    // The callbacks are called directly, as a click queued before the removal would do. This has
    // to happen before the pump below, while the picker still exists.
    picker->search().onChoose(instrument("MDA Piano"));
    picker->playerEntry().onClick();
    EXPECT_FALSE(appState->showLoadingModal.get());
    EXPECT_EQ(channel->status.get(), AudioChannel::statusNoPlugin);
    EXPECT_FALSE(appState->isDirty.get());
    pump([&] { return picker == nullptr; });
    EXPECT_EQ(picker, nullptr);
}

TEST_F(StripLifetime, ARackClosesWithItsStripAndALateEditChangesNothing)
{
    auto channel = unityChannel("Keys");
    auto& strip = addStrip(channel);
    click(strip.effectRack());
    auto* open = strip.effectRack().rack();
    ASSERT_NE(open, nullptr);
    auto& list = open->search().groupedList();
    clickAt(list, *list.rowCentre("MDA Delay"));
    waitForLoads();
    ASSERT_EQ(open->slotRowCount(), 1);
    juce::Component::SafePointer<AudioEffectRack> rack(open);
    // Loading the effect may have marked the song as changed; clearing the flag leaves only the
    // late edits to set it.
    appState->isDirty = false;

    dropStrip();
    ASSERT_NE(rack, nullptr);
    rack->search().onChoose(effect("MDA Leslie"));
    rack->slotRow(0).removeButton().onClick();
    rack->slotRow(0).titleButton().onClick();
    // An added and a removed effect would cancel out in this count, so the loading and dirty flags
    // are checked as well.
    EXPECT_EQ(channel->effectSlots.get().size(), 1u);
    EXPECT_FALSE(appState->showLoadingModal.get());
    EXPECT_FALSE(appState->isDirty.get());
    pump([&] { return rack == nullptr; });
    EXPECT_EQ(rack, nullptr);
}

TEST_F(StripLifetime, ASheetClosesWithItsStripAndALateApplyLoadsNothing)
{
    auto channel = unityChannel("Backing");
    auto& strip = addStrip(channel);
    strip.choosePlayerInstrument();
    juce::Component::SafePointer<PlaybackEditorView> editor(dynamic_cast<PlaybackEditorView*>(strip.playbackEditor()));
    ASSERT_NE(editor, nullptr);
    nextChosenFile = toneFile("tone.wav", 1.0).getFullPathName().toStdString();
    editor->chooseFile();
    // Makes sure the late apply below has a file it could load; without one, the checks after it
    // would prove nothing.
    ASSERT_TRUE(editor->applyButton().isEnabled());
    EXPECT_TRUE(rootHoldsASheet());

    dropStrip();
    EXPECT_FALSE(rootHoldsASheet()) << "the sheet leaves the window with its strip";
    ASSERT_NE(editor, nullptr);
    // Apply and cancel are both tried on the same closed sheet, which must still be alive here.
    editor->applyEditor();
    editor->cancelButton().onClick();
    EXPECT_TRUE(channel->pluginPath.get().empty());
    EXPECT_FALSE(appState->showLoadingModal.get());
    EXPECT_FALSE(appState->isDirty.get());
    pump([&] { return editor == nullptr; });
    EXPECT_EQ(editor, nullptr);
}

TEST_F(StripLifetime, AStripWhoseChannelLeftTheEngineActsNoMore)
{
    auto channel = unityChannel("Keys");
    auto& strip = addStrip(channel);
    strip.choosePlayerInstrument();
    auto* editor = dynamic_cast<PlaybackEditorView*>(strip.playbackEditor());
    ASSERT_NE(editor, nullptr);
    nextChosenFile = toneFile("tone.wav", 1.0).getFullPathName().toStdString();
    editor->chooseFile();

    // The test's own shared pointer keeps the channel alive, so its fields can still be read after
    // the engine has let go of it.
    engine->removeChannel(channel->id); // cut; the row has not rebuilt yet
    // This click closes the sheet, and the message loop may delete it, so the plain editor pointer
    // is not used again.
    click(editor->applyButton());
    EXPECT_FALSE(strip.showsPlaybackEditor()) << "the sheet closes";
    // Each command runs on a strip that still exists and still refers to its channel; none may
    // load, crash or mark anything.
    strip.selectInstrument(instrument("MDA Piano"));
    strip.reloadInstrument();
    strip.simulateCrash();
    strip.removeInstrument();
    strip.effectRack().addEffectSlot(effect("MDA Delay"));
    EXPECT_TRUE(channel->pluginPath.get().empty());
    EXPECT_EQ(channel->status.get(), AudioChannel::statusNoPlugin);
    EXPECT_TRUE(channel->effectSlots.get().empty());
    EXPECT_FALSE(appState->showLoadingModal.get());
    EXPECT_FALSE(appState->isDirty.get());
}

TEST_F(StripLifetime, ALoadThatFinishesAfterItsStripIsGoneStillEndsTheCount)
{
    auto channel = unityChannel("Keys");
    auto& strip = addStrip(channel);
    strip.selectInstrument(instrument("MDA Piano"));
    // Shows that the load has begun and is still under way, so the strip really goes in the middle
    // of it.
    ASSERT_TRUE(appState->showLoadingModal.get());
    dropStrip();
    waitForLoads();
    // The count must reach zero without the strip's help, as the loading overlay belongs to the
    // application state and outlives it.
    EXPECT_EQ(appState->remainingLoadsCount.get(), 0);
    EXPECT_EQ(channel->status.get(), AudioChannel::statusRunning) << "the channel itself still took the instrument";
}

} // namespace
} // namespace tavo::testing
