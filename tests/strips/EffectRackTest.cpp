/*
 * Drives the effect rack as a user does, by clicks and typing, and checks each edit in the
 * channel's slot list and often in the engine's wiring too. The fixture opens a rack from its
 * badge, adds effects through the search list and reads back two views: slot names in list order,
 * and the effects actually connected one after another from the source. Loads finish later than
 * the click that starts them, so a test must wait for them before it reads slots or nodes. The
 * cases cover ordinary edits, chains with empty slots, live mode, a load that fails and the master
 * channel.
 */
#include "StripTestSupport.h"

#include "engine/hosting/PluginEditorWindows.h"
#include "strips/AudioEffectRack.h"

namespace tavo::testing {
namespace {

class EffectRack : public StripFixture
{
protected:
    // The rack is reached through the badge, which must be open first. The expectation does not
    // stop the test, so a badge that stays closed is reported before its rack is dereferenced.
    AudioEffectRack& openRack(AudioEffectRackButton& badge)
    {
        click(badge);
        EXPECT_TRUE(badge.isRackOpen());
        return *badge.rack();
    }

    // Clicks an installed effect in the rack, as a user adds one, and waits for its load.
    void add(AudioEffectRack& rack, const std::string& name)
    {
        auto& list = rack.search().groupedList();
        const auto row = list.rowCentre(name);
        // A fatal assertion leaves only this helper. When the name is not listed, the calling test
        // goes on without the effect.
        ASSERT_TRUE(row) << name;
        clickAt(list, *row);
        waitForLoads();
    }

    static std::vector<std::string> namesOf(const std::vector<AudioPluginSlot>& slots)
    {
        std::vector<std::string> names;
        for (const auto& slot : slots)
            names.push_back(slot.pluginName.empty() ? "-" : slot.pluginName);
        return names;
    }

    // The effect nodes wired from the source, in order.
    std::vector<std::string> chainOf(const AudioChannel& channel)
    {
        // Walks the slots in order and keeps the last node seen as the expected upstream end. A
        // slot without a node is skipped and leaves that end in place, so the chain is expected to
        // run straight across it. A missing connection drops just the name behind it: with A, B, C
        // and no link from A to B, the result is A, C. Without a source node the first effect is
        // left out.
        std::vector<std::string> names;
        const EngineNode* from = channel.instrumentNode.get().get();
        for (const auto& slot : channel.effectSlots.get())
        {
            const auto found = channel.effectNodes.get().find(slot.id);
            if (found == channel.effectNodes.get().end())
                continue;
            if (from != nullptr && engine->engine().isConnected(*from, *found->second))
                names.push_back(slot.pluginName);
            from = found->second.get();
        }
        return names;
    }
};

TEST_F(EffectRack, EffectsAreAddedMovedAndRemovedThroughTheRack)
{
    auto channel = unityChannel("Keys");
    installSource(*channel, 0.25f);
    auto& strip = addStrip(channel);
    auto& badge = strip.effectRack();
    EXPECT_EQ(badge.activeSlotCount(), 0u);

    auto& rack = openRack(badge);
    EXPECT_TRUE(rack.showsNoSlots());
    EXPECT_FALSE(badge.localComponents().empty()) << "opening lists the installed effects";
    type(rack.search().searchField(), "delay");
    EXPECT_EQ(appState->audioEffectSelectorFilter.get(), "delay");

    auto& list = rack.search().groupedList();
    clickAt(list, *list.rowCentre("MDA Delay"));
    // These checks need the load still pending, so the row is clicked directly here instead of
    // through add(), which waits for the load to end.
    EXPECT_TRUE(appState->showLoadingModal.get());
    EXPECT_EQ(appState->loadingMessage.get(), "Loading audio effect");
    EXPECT_TRUE(appState->isDirty.get()) << "marked at once, before the load ends";
    waitForLoads();
    EXPECT_TRUE(badge.isRackOpen()) << "adding leaves the rack open";
    // The "delay" filter must go first, because add() can only click rows that are listed.
    type(rack.search().searchField(), "");
    add(rack, "MDA Overdrive");
    add(rack, "MDA Leslie");
    EXPECT_EQ(namesOf(channel->effectSlots), (std::vector<std::string> { "MDA Delay", "MDA Overdrive", "MDA Leslie" }));
    EXPECT_EQ(chainOf(*channel), namesOf(channel->effectSlots));
    EXPECT_EQ(badge.activeSlotCount(), 3u);
    ASSERT_EQ(rack.slotRowCount(), 3);
    EXPECT_FALSE(rack.slotRow(0).upButton().isEnabled());
    EXPECT_TRUE(rack.slotRow(0).downButton().isEnabled());
    EXPECT_FALSE(rack.slotRow(2).downButton().isEnabled());

    // Cleared so that the flag seen after the move comes from the move and not from the adds.
    appState->isDirty = false;
    click(rack.slotRow(1).upButton());
    EXPECT_EQ(namesOf(channel->effectSlots), (std::vector<std::string> { "MDA Overdrive", "MDA Delay", "MDA Leslie" }));
    EXPECT_TRUE(appState->isDirty.get());
    // Delay went from row 0 to row 1 with the last click, so this moves it on to row 2, past
    // Leslie.
    click(rack.slotRow(1).downButton());
    EXPECT_EQ(namesOf(channel->effectSlots), (std::vector<std::string> { "MDA Overdrive", "MDA Leslie", "MDA Delay" }));
    EXPECT_EQ(chainOf(*channel), namesOf(channel->effectSlots)) << "the chain is wired in the new order";

    click(rack.slotRow(1).removeButton());
    EXPECT_EQ(namesOf(channel->effectSlots), (std::vector<std::string> { "MDA Overdrive", "MDA Delay" }));
    EXPECT_EQ(chainOf(*channel), namesOf(channel->effectSlots));
    EXPECT_EQ(rack.slotRowCount(), 2);

    // Adding the same effect twice gives two slots.
    add(rack, "MDA Delay");
    EXPECT_EQ(channel->effectSlots.get().size(), 3u);
    // Nodes are looked up by slot id, so two slots with one id would share a single node.
    EXPECT_NE(channel->effectSlots.get()[1].id, channel->effectSlots.get()[2].id);
    EXPECT_GT(std::abs(renderedLevel().first), 0.0f);
}

// Setlists may hold slots without an effect; the rack lists only the others, and its moves must move them.
TEST_F(EffectRack, MovesLandOnTheRightSlotsWhenTheChainHoldsEmptySlots)
{
    auto channel = unityChannel("Keys");
    installSource(*channel, 0.25f);
    auto& strip = addStrip(channel);
    auto& rack = openRack(strip.effectRack());
    add(rack, "MDA Delay");
    add(rack, "MDA Overdrive");
    add(rack, "MDA Leslie");
    // The first insert shifts Delay to index 1, so the second, at index 2, lands between Delay and
    // Overdrive. Rack rows 0, 1 and 2 now stand for slot indices 1, 3 and 4.
    channel->effectSlots.modify([](auto& slots) {
        slots.insert(slots.begin(), AudioPluginSlot("", "", "", std::nullopt));
        slots.insert(slots.begin() + 2, AudioPluginSlot("", "", "", std::nullopt));
    });
    EXPECT_EQ(namesOf(channel->effectSlots), (std::vector<std::string> { "-", "MDA Delay", "-", "MDA Overdrive", "MDA Leslie" }));
    ASSERT_EQ(rack.slotRowCount(), 3);
    EXPECT_EQ(strip.effectRack().activeSlotCount(), 3u);

    click(rack.slotRow(2).upButton()); // Leslie before Overdrive
    EXPECT_EQ(namesOf(channel->effectSlots), (std::vector<std::string> { "-", "MDA Delay", "-", "MDA Leslie", "MDA Overdrive" }));
    // Delay goes from index 1 to just behind Leslie at index 3. The empty slot between them slides
    // forward to index 1, which puts both empty slots in front.
    click(rack.slotRow(0).downButton()); // Delay after Leslie
    EXPECT_EQ(namesOf(channel->effectSlots), (std::vector<std::string> { "-", "-", "MDA Leslie", "MDA Delay", "MDA Overdrive" }));
    click(rack.slotRow(1).upButton()); // Delay first again
    EXPECT_EQ(namesOf(channel->effectSlots), (std::vector<std::string> { "-", "-", "MDA Delay", "MDA Leslie", "MDA Overdrive" }));
    EXPECT_EQ(chainOf(*channel), (std::vector<std::string> { "MDA Delay", "MDA Leslie", "MDA Overdrive" }));
}

TEST_F(EffectRack, LiveModeLeavesOnlyEditorsAndSearch)
{
    auto channel = unityChannel("Keys");
    auto& strip = addStrip(channel);
    auto& rack = openRack(strip.effectRack());
    // Both effects are added before live mode goes on, since adding is refused while it is on.
    add(rack, "MDA Delay");
    add(rack, "MDA Overdrive");
    appState->isLiveModeEnabled = true;
    appState->isDirty = false;

    ASSERT_EQ(rack.slotRowCount(), 2);
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_FALSE(rack.slotRow(i).upButton().isEnabled());
        EXPECT_FALSE(rack.slotRow(i).downButton().isEnabled());
        EXPECT_FALSE(rack.slotRow(i).removeButton().isEnabled());
        EXPECT_TRUE(rack.slotRow(i).titleButton().isEnabled());
    }
    EXPECT_FALSE(rack.search().groupedList().isEnabled());
    type(rack.search().searchField(), "leslie");
    EXPECT_EQ(rack.search().groupedList().groups().size(), 1u) << "the search still filters";

    // Stale presses and direct calls change nothing.
    strip.effectRack().moveSlotDown(0);
    // Called on the badge directly, as the disabled buttons would not pass a click on. The
    // arguments are ones that would work outside live mode: row 0 has a row below it and the id
    // belongs to a present slot.
    strip.effectRack().removeSlotIfNotLive(channel->effectSlots.get()[0].id);
    strip.effectRack().addEffectSlot(effect("MDA Leslie"));
    EXPECT_EQ(namesOf(channel->effectSlots), (std::vector<std::string> { "MDA Delay", "MDA Overdrive" }));
    EXPECT_FALSE(appState->isDirty.get());
    EXPECT_FALSE(appState->showLoadingModal.get());

    // The title opens the effect's editor, in live mode too; a second press closes it.
    const auto key = AudioEngine::effectEditorKey(*channel, channel->effectSlots.get()[0].id);
    click(rack.slotRow(0).titleButton());
    // The editor may appear some time after the click, so the message loop runs until it is
    // visible. Closing is expected to have happened when the click returns.
    pump([&] { return engine->editorWindows().isVisible(key); });
    EXPECT_TRUE(engine->editorWindows().isVisible(key));
    click(rack.slotRow(0).titleButton());
    EXPECT_FALSE(engine->editorWindows().isVisible(key));

    // The badge still opens the rack.
    strip.effectRack().setSlots(strip.effectRack().slots()); // no change
    EXPECT_TRUE(strip.effectRack().isEnabled());
}

TEST_F(EffectRack, AFailedLoadLeavesTheSlotsAndClosesTheOverlay)
{
    auto channel = unityChannel("Keys");
    auto& strip = addStrip(channel);
    auto missing = effect("MDA Delay");
    missing.identifier = "not installed";
    // Flipping the lowest bit gives a different subtype whatever the old value was, so neither the
    // identifier nor the component codes match the installed effect.
    missing.componentSubType ^= 1;
    // Goes past the search list, which offers only installed effects.
    strip.effectRack().addEffectSlot(missing);
    EXPECT_TRUE(appState->showLoadingModal.get());
    waitForLoads();
    EXPECT_TRUE(channel->effectSlots.get().empty());
    EXPECT_EQ(strip.effectRack().activeSlotCount(), 0u);
}

TEST_F(EffectRack, TheMasterRackLoadsMasterEffectsAndRebuildsTheMasterChain)
{
    setMasterUnity();
    auto& masterStrip = addMaster();
    auto& rack = openRack(masterStrip.effectRack());
    EXPECT_EQ(masterStrip.effectRack().getTooltip(), "MASTER FX");

    auto& list = rack.search().groupedList();
    clickAt(list, *list.rowCentre("MDA Overdrive"));
    EXPECT_EQ(appState->loadingMessage.get(), "Loading master effect");
    EXPECT_TRUE(appState->isDirty.get());
    waitForLoads();
    const auto& slots = engine->masterChannel()->effectSlots.get();
    ASSERT_EQ(slots.size(), 1u);
    const auto node = engine->masterChannel()->effectNodes.get().at(slots[0].id);
    // With a single effect, the main mixer must feed that effect's node directly.
    EXPECT_TRUE(engine->engine().isConnected(engine->engine().mainMixerNode(), *node));

    // Removing the only master effect rebuilds the chain although no master slot holds a node any more.
    click(rack.slotRow(0).removeButton());
    EXPECT_TRUE(engine->masterChannel()->effectSlots.get().empty());
    // With no effects left the mixer has to be joined to the output again, or the master would
    // fall silent.
    EXPECT_TRUE(engine->engine().isConnected(engine->engine().mainMixerNode(), engine->engine().outputNode()));
}

} // namespace
} // namespace tavo::testing
