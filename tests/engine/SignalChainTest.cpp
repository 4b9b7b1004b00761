/*
 * Builds strips on the fixture's engine, gives them sources and effects of known gain and offset,
 * then checks the signal path in two ways: by the sample level that comes out and by the
 * connections in the graph. A strip runs from source through effects, reverb and meter mixer into
 * the main mixer, and master effects follow before the output. With strip and master at unity, the
 * expected levels can be worked out by hand. The later tests remove strips and check what is
 * detached, cleared, pooled or kept.
 */
#include "engine/EngineTestSupport.h"

#include "visuals/TavoVisualEngine.h"

namespace tavo::testing {
namespace {

using SignalChain = EngineFixture;

TEST_F(SignalChain, NewStripsTakeThePaletteByHowManyStripsThereAre)
{
    // The colour index is the number of strips present modulo seven, so the eighth strip (i = 7)
    // starts over at palette[0].
    const std::vector<std::vector<float>> palette = {
        { 1.0f, 0.33f, 0.0f }, { 1.0f, 0.82f, 0.0f }, { 0.0f, 0.76f, 0.76f }, { 0.7f, 0.2f, 0.8f },
        { 0.2f, 0.8f, 0.2f },  { 0.85f, 0.2f, 0.2f }, { 0.2f, 0.4f, 0.9f },
    };
    std::vector<std::shared_ptr<AudioChannel>> strips;
    for (int i = 0; i < 8; ++i)
        strips.push_back(engine->addChannel("Strip " + std::to_string(i)));
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(strips[i]->color.get(), palette[i % 7]) << i;

    // Eight strips less two leaves six, so the next one takes index 6, the colour strips[6]
    // already wears. A running count of strips ever added would give palette[8 % 7], which is
    // palette[1].
    engine->removeChannel(strips[0]->id);
    engine->removeChannel(strips[1]->id);
    EXPECT_EQ(engine->addChannel("Next")->color.get(), palette[6]); // six strips remain
}

TEST_F(SignalChain, ANewStripHasMeterMixerAndReverbAttachedButUnconnected)
{
    // Compared as a difference, so the nodes the engine already holds do not matter. The two new
    // ones are the meter mixer and the reverb.
    const auto before = engine->engine().attachedCount();
    auto strip = engine->addChannel("Piano");
    ASSERT_NE(strip->meterNode.get(), nullptr);
    ASSERT_NE(strip->reverbNode.get(), nullptr);
    EXPECT_TRUE(strip->reverbNode.get()->isAttached());
    EXPECT_EQ(engine->engine().attachedCount(), before + 2);
    EXPECT_TRUE(engine->engine().inputsOf(*strip->meterNode.get()).empty());
    EXPECT_EQ(strip->reverbNode.get()->processorAs<ReverbNode>()->getWetDryMix(), 0.0f);

    // Rebuilding a strip without a source connects and creates nothing.
    engine->rebuildChannelEffectChain(*strip);
    EXPECT_EQ(engine->engine().attachedCount(), before + 2);
    EXPECT_FALSE(strip->meterTapInstalled.get());
}

TEST_F(SignalChain, ReverbAtZeroIsUnityAndTheSendIsClampedTo75Percent)
{
    setMasterUnity();
    auto strip = unityChannel();
    installSource(*strip, 0.5f);
    // Compared exactly, not within a tolerance: at zero the reverb node must pass samples through
    // unchanged.
    EXPECT_EQ(renderedLevel(), std::make_pair(0.5f, 0.5f));

    // The mix is a percentage, and a send above full range still ends at 75, so a quarter of the
    // dry signal is kept.
    strip->reverb = 1.5f;
    EXPECT_EQ(strip->reverbNode.get()->processorAs<ReverbNode>()->getWetDryMix(), 75.0f);
    const auto buffer = render(4);
    EXPECT_NE(buffer.getSample(0, blockSize - 1), 0.5f); // the hall is in the signal now

    // Back at zero the level must be exactly 0.5 again, with nothing of the hall left in it.
    strip->reverb = 0.0f;
    EXPECT_EQ(renderedLevel(), std::make_pair(0.5f, 0.5f));

    // The master never gets a reverb.
    engine->ensureReverbNode(*engine->masterChannel());
    // The master has no reverb node to pass this value to, so setting it must neither fail nor
    // create one.
    engine->masterChannel()->reverb = 1.0f;
    EXPECT_EQ(engine->masterChannel()->reverbNode.get(), nullptr);
}

TEST_F(SignalChain, EffectsRunInSlotOrderThroughAddMoveAndRemove)
{
    setMasterUnity();
    auto strip = unityChannel();
    installSource(*strip, 0.5f);

    // A gain and an offset give different results in different orders, so the level alone shows
    // which effect runs first.
    auto doubler = addEffect(*strip, 2.0f, 0.0f);
    EXPECT_FLOAT_EQ(renderedLevel().first, 1.0f);
    auto offset = addEffect(*strip, 1.0f, 0.1f);
    EXPECT_FLOAT_EQ(renderedLevel().first, 1.1f); // (0.5 × 2) + 0.1

    ASSERT_EQ(strip->effectSlots.get().size(), 2u);
    EXPECT_EQ(strip->effectSlots.get()[0].pluginPath, "aucd:1635083896:1:2");
    // Moves the slot at index 1 (the offset) to the front, which pushes the doubler back to index
    // 1.
    engine->moveEffectSlots(*strip, { 1 }, 0);
    EXPECT_FLOAT_EQ(renderedLevel().first, 1.2f); // (0.5 + 0.1) × 2

    // Read after the move, when index 1 is the doubler. Without it the strip gives 0.5 + 0.1 =
    // 0.6.
    const auto doublerSlot = strip->effectSlots.get()[1].id;
    engine->removeEffectSlot(*strip, doublerSlot);
    EXPECT_FLOAT_EQ(renderedLevel().first, 0.6f);
    EXPECT_FALSE(doubler->isAttached());
    EXPECT_EQ(strip->effectSlots.get().size(), 1u);
    EXPECT_TRUE(engine->engine().isRunning());
}

TEST_F(SignalChain, ASlotWithoutANodeIsSkipped)
{
    setMasterUnity();
    auto strip = unityChannel();
    auto source = installSource(*strip, 0.5f);
    // Written straight into the strip's settings, so this slot has no node behind it. The chain
    // must close over the gap instead of ending there.
    strip->effectSlots = std::vector<AudioPluginSlot> { AudioPluginSlot("aucd:1:2:3", "Unloaded", "Maker", {}) };
    auto second = addEffect(*strip, 3.0f, 0.0f);

    // source → second effect → reverb → meter mixer → main mixer
    auto& graph = engine->engine();
    // Comparing the whole input list also shows that nothing else feeds the node.
    EXPECT_EQ(graph.inputsOf(*second), std::vector<const EngineNode*> { source.get() });
    EXPECT_EQ(graph.inputsOf(*strip->reverbNode.get()), std::vector<const EngineNode*> { second.get() });
    EXPECT_EQ(graph.inputsOf(*strip->meterNode.get()),
              std::vector<const EngineNode*> { strip->reverbNode.get().get() });
    EXPECT_TRUE(graph.isConnected(*strip->meterNode.get(), graph.mainMixerNode()));
    EXPECT_FLOAT_EQ(renderedLevel().first, 1.5f);
}

TEST_F(SignalChain, FaultyEffectOutputNeverReachesTheMixOrTheMeters)
{
    setMasterUnity();
    auto strip = unityChannel();
    installSource(*strip, 0.5f);
    addEffect(*strip, 1.0f, 0.0f, true); // NaN, infinities and absurd finite samples at the start of each block
    strip->reverb = 0.5f;                // through the reverb's feedback lines as well
    strip->takeRawMeterPeaks();

    // Many blocks in a row, because a bad value caught in a feedback line would come back in later
    // blocks. The level is measured in the second half of each block, away from the faulty samples
    // at its start.
    for (int i = 0; i < 20; ++i)
    {
        const auto buffer = render(1);
        for (int c = 0; c < 2; ++c)
            for (int s = 0; s < blockSize; ++s)
                ASSERT_TRUE(std::isfinite(buffer.getSample(c, s))) << "block " << i << " sample " << s;
        // The clean samples go on sounding through the reverb: nothing overflowed in its feedback lines.
        ASSERT_GT(buffer.getMagnitude(0, blockSize / 2, blockSize / 2), 0.1f) << "block " << i;
    }
    const auto [left, right] = strip->takeRawMeterPeaks();
    EXPECT_TRUE(std::isfinite(left) && std::isfinite(right));
    // The lower bound shows that the meter was fed at all. The upper one leaves room for the
    // reverb above the 0.5 source.
    EXPECT_GT(left, 0.0f);
    EXPECT_LT(left, 2.0f) << "the meters never see the absurd samples";
}

TEST_F(SignalChain, MasterEffectsSitBetweenMainMixerAndOutput)
{
    setMasterUnity();
    auto master = engine->masterChannel();
    auto strip = unityChannel();
    installSource(*strip, 0.5f);

    auto masterEffect = EngineNode::make<OffsetProcessor>(1.0f, 0.25f);
    // No slot has this id, so the effect comes in as a new slot. It adds its offset after the mix:
    // 0.5 + 0.25 = 0.75.
    engine->replaceEffectSlot(*master, Uuid {}, effectComponent("Master Offset"), masterEffect);
    auto& graph = engine->engine();
    EXPECT_TRUE(graph.isConnected(graph.mainMixerNode(), *masterEffect));
    EXPECT_TRUE(graph.isConnected(*masterEffect, graph.outputNode()));
    EXPECT_FLOAT_EQ(renderedLevel().first, 0.75f);

    // Joining the main mixer to the output before a start restores the master chain.
    engine->connectMainMixerToOutput();
    // A direct joint here would let the mix bypass the master effect.
    EXPECT_TRUE(graph.isConnected(*masterEffect, graph.outputNode()));
    EXPECT_FALSE(graph.isConnected(graph.mainMixerNode(), graph.outputNode()));

    // Removing every strip removes the master effects and joins the main mixer straight to the output.
    engine->removeAllChannels();
    EXPECT_TRUE(master->effectSlots.get().empty());
    EXPECT_TRUE(master->effectNodes.get().empty());
    EXPECT_FALSE(masterEffect->isAttached());
    EXPECT_TRUE(graph.isConnected(graph.mainMixerNode(), graph.outputNode()));
}

TEST_F(SignalChain, MasterRebuildWithoutEffectsOnlyActsWhenStoppedOrForced)
{
    auto& graph = engine->engine();
    // Broken by hand, so that a rebuild that acts can be told from one that does nothing.
    graph.disconnectNodeOutput(graph.mainMixerNode());

    engine->rebuildMasterEffectChain(false); // running, nothing loaded: nothing happens
    EXPECT_FALSE(graph.isConnected(graph.mainMixerNode(), graph.outputNode()));
    engine->removeAllChannels(); // no master effects and running: the joint is left alone
    EXPECT_FALSE(graph.isConnected(graph.mainMixerNode(), graph.outputNode()));

    // The same call with the same argument now restores the joint; only the engine's running state
    // differs.
    graph.stop();
    engine->rebuildMasterEffectChain(false);
    EXPECT_TRUE(graph.isConnected(graph.mainMixerNode(), graph.outputNode()));
}

TEST_F(SignalChain, RemovingAStripDetachesItsNodesAndClearsItsSourceAndRun)
{
    setMasterUnity();
    auto keep = unityChannel("Keep");
    auto gone = unityChannel("Gone");
    installSource(*keep, 0.1f);
    auto source = installSource(*gone, 0.2f);
    auto effect = addEffect(*gone, 1.0f, 0.0f);
    // Held here because the strip lets go of its nodes on removal, and the checks below still need
    // them alive.
    auto reverb = gone->reverbNode.get();
    auto meter = gone->meterNode.get();
    // Sets the state of a run in progress by hand, so that the removal has something to clear.
    gone->playbackIsPlaying = true;
    gone->playbackRunToken = Uuid {};
    gone->playbackMeterStartedAt = 1.0;
    gone->peakL = 0.5f;

    engine->removeChannel(gone->id);

    EXPECT_FALSE(engine->containsChannel(*gone));
    EXPECT_TRUE(engine->containsChannel(*keep));
    for (const auto* node : { source.get(), effect.get(), reverb.get(), meter.get() })
        EXPECT_FALSE(node->isAttached());
    EXPECT_EQ(gone->instrumentNode.get(), nullptr);
    EXPECT_TRUE(gone->effectNodes.get().empty());
    EXPECT_EQ(gone->reverbNode.get(), nullptr);
    EXPECT_EQ(gone->meterNode.get(), nullptr);
    EXPECT_FALSE(gone->meterTapInstalled.get());
    EXPECT_FALSE(gone->playbackIsPlaying.get());
    EXPECT_FALSE(gone->playbackRunToken.get().has_value());
    EXPECT_FALSE(gone->playbackMeterStartedAt.get().has_value());
    EXPECT_EQ(gone->peakL.get(), 0.0f);
    // The saved settings of the strip stay (a cut strip can be pasted again).
    EXPECT_EQ(gone->pluginPath.get(), "test:source");
    EXPECT_EQ(gone->effectSlots.get().size(), 1u);

    // Only Keep is heard: 0.1, where both strips together gave 0.3.
    EXPECT_FLOAT_EQ(renderedLevel().first, 0.1f);
    EXPECT_TRUE(engine->engine().isRunning());

    // An id no strip has changes nothing.
    engine->removeChannel(Uuid {});
    EXPECT_EQ(engine->channels().size(), 1u);
}

TEST_F(SignalChain, RemovedInstrumentNodesGoToThePoolAtMostTwoPerPath)
{
    const std::string path = "aucd:1635085685:7:9";
    // Keeps the nodes alive and lets the one taken from the pool be recognised by identity.
    std::vector<std::shared_ptr<EngineNode>> sources;
    for (int i = 0; i < 3; ++i)
    {
        auto strip = unityChannel();
        sources.push_back(installSource(*strip, 0.1f, 2, path));
    }
    auto player = unityChannel("Player");
    // A source on this path is not pooled when its strip goes, unlike the three above.
    installSource(*player, 0.1f, 2, "internal:playback");

    engine->removeAllChannels();
    EXPECT_TRUE(engine->channels().empty());
    EXPECT_EQ(engine->pooledNodeCount(path), 2u);
    EXPECT_EQ(engine->pooledNodeCount("internal:playback"), 0u);
    const auto taken = engine->takePooledNode(path);
    // The first two sources fill the pool and the third is not kept. Which of the two comes out
    // first is left open.
    EXPECT_TRUE(taken == sources[0] || taken == sources[1]);
    EXPECT_EQ(engine->pooledNodeCount(path), 1u);
}

TEST_F(SignalChain, RemovingAStripDropsItsClipsFromTheVisualEngine)
{
    auto strip = engine->addChannel("Visual");
    auto other = engine->addChannel("Other");
    auto& visuals = engine->visualEngine();
    // Any existing path gives a player (one that is no video shows nothing).
    const VisualClipMapping clip(60, TAVO_FIXTURES_DIR, VisualTriggerMode::hold);
    auto mine = TavoVisualClipPlayer::make(clip, visuals.playerContext());
    auto theirs = TavoVisualClipPlayer::make(clip, visuals.playerContext());
    // Both players use note 60, so only the strip id in the key tells them apart. Removal has to
    // go by the strip, not the note.
    visuals.playersByChannelAndNote[TavoVisualEngine::playerKey(strip->id.toString(), 60)] = mine;
    visuals.playersByChannelAndNote[TavoVisualEngine::playerKey(other->id.toString(), 60)] = theirs;
    // The players are listed as active too, and removal must clear both places, or a removed
    // strip's clip would stay active.
    visuals.activePlayers = std::vector<std::shared_ptr<TavoVisualClipPlayer>> { mine, theirs };

    engine->removeChannel(strip->id);
    EXPECT_EQ(visuals.playersByChannelAndNote.size(), 1u);
    EXPECT_EQ(visuals.activePlayers.get(), std::vector<std::shared_ptr<TavoVisualClipPlayer>> { theirs });
}

} // namespace
} // namespace tavo::testing
