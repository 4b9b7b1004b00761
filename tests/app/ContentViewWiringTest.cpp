/*
 * Checks what the main view connects to the engine when it appears, and what happens to a song
 * switch when the view is destroyed halfway. The resolver it installs looks plugins up in the
 * scanned list as it stands at each call, including calls from the pool queue.
 */
#include "SongControlTestSupport.h"

#include <gtest/gtest.h>

namespace tavo::testing {
namespace {

class ContentViewWiring : public SongControlFixture
{
};

TEST_F(ContentViewWiring, ThePoolResolverSeesEveryRescanFromAnyThread)
{
    // Emptied first, so that finding a resolver below proves handleAppear installed it.
    engine->pluginComponentResolver = nullptr;
    engine->currentMidiPortName = "Keys 1";
    view->handleAppear();
    EXPECT_EQ(state->activeMidiPortName.get(), "Keys 1");
    ASSERT_TRUE(engine->pluginComponentResolver);

    auto later = RecordingInstrument::component();
    later.name = "Installed later";
    later.componentSubType = 4242;
    const auto path = componentIdentifier(later);
    // The miss here means the later hit can only come from the rescanned list, read through the
    // same resolver.
    EXPECT_FALSE(engine->pluginComponentResolver(path).has_value());

    auto rescanned = state->scannedPlugins.get();
    rescanned.push_back(later);
    state->scannedPlugins = rescanned;
    std::optional<PluginComponent> found;
    // sync returns only after the block has run, so found can be captured by reference and read
    // straight afterwards.
    engine->pluginPoolQueue().sync([&] { found = engine->pluginComponentResolver(path); });
    EXPECT_EQ(found, std::optional<PluginComponent>(later)) << "resolved on the pool queue";
}

TEST_F(ContentViewWiring, TheViewGoingAwayMidSwitchLeavesLateLoadsHarmless)
{
    const auto delay = pathOf(effect("MDA Delay"));
    setSongs({ song("A", { record("Piano", pathOf(instrument("MDA Piano")), std::nullopt, { slot(delay) }),
                           record("Keys", pathOf(instrument("MDA ePiano"))) },
                    { slot(delay) }) });
    view->selectSong(0);
    // The view has to go before settle, while the switch is still unfinished, so that what settle
    // completes finds no view.
    view.reset();
    settle();
    EXPECT_EQ(engine->channels().size(), 2u);
    EXPECT_TRUE(state->songSwitchInProgress.get()) << "nobody is left to finish it, and nothing crashes";
    scheduler.advance(ContentViewModel::songSwitchTimeoutSeconds); // the timeout went with the view
    EXPECT_TRUE(state->songSwitchInProgress.get());
}

} // namespace
} // namespace tavo::testing
