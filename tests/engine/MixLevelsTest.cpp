/*
 * Checks how faders, gain, mute and solo become a level, first in the pure arithmetic of MixLaw
 * and then in a running engine. In the engine tests a change is made by assigning a strip's or the
 * master's property; no call to apply it follows, so the engine has to react by itself. The result
 * is read as the computed gain, as the output volume of the strip's mixer, or from the rendered
 * sound. The last test covers a strip without a mixer, whose level has to go to the source.
 */
#include "engine/graph/InternalProcessor.h"
#include "engine/EngineTestSupport.h"

#include "engine/graph/MixLaw.h"
#include "engine/graph/MixingVolume.h"

namespace tavo::testing {
namespace {

TEST(MixLaw, WorkedValues)
{
    // The arguments are volume, gain, mute, solo and whether any strip is soloed. These values fit
    // a fader that is linear in decibels, 24 × (volume - 0.75): 0.8 gives +1.2 dB, a factor of
    // 1.148, and 0.5 gives -6 dB.
    EXPECT_NEAR(MixLaw::stripLevel(0.8f, 0.5f, false, false, false), 1.148f, 0.001f);
    EXPECT_FLOAT_EQ(MixLaw::stripLevel(0.75f, 0.5f, false, false, false), 1.0f);
    EXPECT_NEAR(MixLaw::stripLevel(0.5f, 0.5f, false, false, false), 0.501f, 0.001f);
    EXPECT_NEAR(MixLaw::stripLevel(1.0f, 0.5f, false, false, false), 1.995f, 0.001f);
    // Gain fits 48 × (gain - 0.5) dB, so its ends are -24 dB (0.0631) and +24 dB (15.85), with 0.5
    // leaving the level alone.
    EXPECT_NEAR(MixLaw::stripLevel(0.75f, 0.0f, false, false, false), 0.0631f, 0.0001f);
    EXPECT_NEAR(MixLaw::stripLevel(0.75f, 1.0f, false, false, false), 15.85f, 0.01f);
    // At or below the silence threshold the strip is silent even at +24 dB of gain.
    EXPECT_EQ(MixLaw::stripLevel(0.0001f, 1.0f, false, false, false), 0.0f);
    // Out-of-range values: volume above 1 counts as 1, gain is clamped.
    EXPECT_FLOAT_EQ(MixLaw::stripLevel(5.0f, -3.0f, false, false, false),
                    MixLaw::stripLevel(1.0f, 0.0f, false, false, false));
    EXPECT_EQ(MixLaw::masterLevel(0.75f, true), 0.0f);
    // The master follows the same fader curve as a strip but has no gain stage.
    EXPECT_FLOAT_EQ(MixLaw::masterLevel(0.5f, false), 0.5011872f);
}

TEST(MixLaw, SoloAndMute)
{
    struct Case
    {
        bool mute, solo, anySolo, audible;
    };
    // A strip is audible when it is not muted and either nothing is soloed or it is soloed itself;
    // mute wins over its own solo. The two combinations left out, a soloed strip while no strip is
    // soloed, contradict themselves.
    const Case cases[] = {
        { false, false, false, true }, { true, false, false, false }, { false, true, true, true },
        { true, true, true, false },   { false, false, true, false }, { true, false, true, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(MixLaw::stripLevel(0.75f, 0.5f, c.mute, c.solo, c.anySolo) > 0.0f, c.audible)
            << "mute " << c.mute << " solo " << c.solo << " anySolo " << c.anySolo;
}

using MixLevels = EngineFixture;

// Two strips of different DC levels: the rendered sum shows which of them sound.
TEST_F(MixLevels, SoloAndMuteDecideWhichStripsAreHeard)
{
    setMasterUnity();
    auto a = unityChannel("A");
    auto b = unityChannel("B");
    // With 0.1 and 0.2 the four possible sums, 0, 0.1, 0.2 and 0.3, all differ, so the level alone
    // tells which strips sound.
    installSource(*a, 0.1f);
    installSource(*b, 0.2f);

    struct Case
    {
        bool muteA, soloA, muteB, soloB;
        float expected;
    };
    const Case cases[] = {
        { false, false, false, false, 0.3f }, // no solo: both
        { true, false, false, false, 0.2f },  // A muted
        { false, true, false, false, 0.1f },  // A soloed: B silent
        { false, true, true, false, 0.1f },   // B silent whatever its mute
        { true, true, false, false, 0.0f },   // A soloed and muted: both silent
        { false, true, false, true, 0.3f },   // both soloed
    };
    for (const auto& c : cases)
    {
        // Each case sets all four flags, so nothing carries over from the case before it.
        a->mute = c.muteA;
        a->solo = c.soloA;
        b->mute = c.muteB;
        b->solo = c.soloB;
        EXPECT_NEAR(renderedLevel().first, c.expected, 1e-6f)
            << c.muteA << c.soloA << c.muteB << c.soloB;
    }
}

TEST_F(MixLevels, FaderAndGainSetTheExactStripLevel)
{
    setMasterUnity();
    auto strip = unityChannel();
    installSource(*strip, 0.25f);

    struct Case
    {
        float volume, gain, level;
    };
    // Fader and gain multiply: 0.5 and 0.75 are -6 dB and +12 dB, together +6 dB or about 1.995.
    // In the last case the closed fader silences the strip in spite of full gain.
    const Case cases[] = {
        { 0.75f, 0.5f, 1.0f },        { 0.5f, 0.5f, 0.5011872f }, { 1.0f, 0.5f, 1.9952623f },
        { 0.8f, 0.5f, 1.1481536f },   { 0.75f, 0.25f, 0.2511886f }, { 0.75f, 0.75f, 3.9810717f },
        { 0.5f, 0.75f, 0.5011872f * 3.9810717f }, { 0.0f, 1.0f, 0.0f },
    };
    for (const auto& c : cases)
    {
        strip->volume = c.volume;
        strip->gain = c.gain;
        EXPECT_FLOAT_EQ(engine->effectiveChannelGain(*strip), c.level);
        EXPECT_FLOAT_EQ(strip->meterNode.get()->processorAs<MixerNode>()->getOutputVolume(), c.level);
        EXPECT_NEAR(renderedLevel().first, 0.25f * c.level, 1e-6f) << c.volume << " " << c.gain;
    }
}

TEST_F(MixLevels, MasterFaderAndMuteScaleTheMainMixerOnly)
{
    auto strip = unityChannel();
    installSource(*strip, 0.5f);
    auto master = engine->masterChannel();

    master->volume = 0.5f;
    EXPECT_NEAR(renderedLevel().first, 0.5f * 0.5011872f, 1e-6f);

    master->mute = true;
    EXPECT_EQ(engine->effectiveMasterGain(), 0.0f);
    EXPECT_EQ(renderedLevel().first, 0.0f);
    // Muting the master must leave the strip's own mixer at its level; only the main mixer goes to
    // zero.
    EXPECT_FLOAT_EQ(strip->meterNode.get()->processorAs<MixerNode>()->getOutputVolume(), 1.0f);

    // Soloing the master plays no part.
    master->mute = false;
    master->solo = true;
    // If the master's solo counted as a strip's, this strip, not being soloed, would drop to 0.
    EXPECT_FLOAT_EQ(engine->effectiveChannelGain(*strip), 1.0f);
}

// A source with a mixing volume of its own (as the playback player will have).
class VolumeSource final : public InternalProcessor, public MixingVolume
{
public:
    VolumeSource() : InternalProcessor(BusesProperties().withOutput("Out", juce::AudioChannelSet::stereo(), true)) {}
    void setMixingVolume(float v) noexcept override { volume = v; }
    float getMixingVolume() const noexcept override { return volume; }
    const juce::String getName() const override { return "Volume Source"; }
    // Its output is silence, so the test reads the stored volume instead of the rendered sound.
    void processBlock(juce::AudioBuffer<float>& audio, juce::MidiBuffer&) override { audio.clear(); }
    float volume = 1.0f;
};

TEST_F(MixLevels, AStripWithoutMeterMixerGetsItsLevelOnTheSource)
{
    auto strip = unityChannel();
    auto node = EngineNode::make<VolumeSource>();
    engine->engine().attach(node);
    strip->instrumentNode = node;
    auto meter = strip->meterNode.get();
    // The mixer is detached from the engine before the strip lets go of it; the local variable
    // still refers to the node in between.
    engine->engine().detach(meter);
    strip->meterNode = nullptr;

    // The volume changes only after the mixer is gone, so the new level can reach nothing but the
    // source's own mixing volume.
    strip->volume = 0.5f;
    EXPECT_FLOAT_EQ(node->processorAs<VolumeSource>()->volume, 0.5011872f);
}

} // namespace
} // namespace tavo::testing
