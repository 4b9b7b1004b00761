#include "engine/PluginHostingTestSupport.h"

#include "engine/hosting/PluginState.h"

namespace tavo {
namespace {

using testing::HostingFixture;

// A song switch as the engine sees it, with real plug-ins: the old strips go, new strips are built, each loads
// its instrument with a saved state and then restores its effects with saved states.
class SongSwitchGraph : public HostingFixture
{
protected:
    struct SavedStrip
    {
        PluginComponent instrument;
        std::optional<std::string> state;
        std::vector<AudioPluginSlot> effects;
    };

    // Piano strips (no free-running modulation, so every run of the same notes sounds the same), each with Delay
    // and Ambience, every plug-in with a state moved off its defaults.
    std::vector<SavedStrip> song()
    {
        std::vector<SavedStrip> strips;
        for (const char* name : { "MDA Piano", "MDA Piano", "MDA Piano" })
        {
            SavedStrip strip { instrument(name), stateOf(instrument(name)), {} };
            for (const char* effectName : { "MDA Delay", "MDA Ambience" })
                strip.effects.emplace_back(Uuid {}, componentIdentifier(effect(effectName)), effectName,
                                           effect(effectName).manufacturerName, stateOf(effect(effectName)));
            strips.push_back(strip);
        }
        return strips;
    }

    std::optional<std::string> stateOf(const PluginComponent& component)
    {
        std::unique_ptr<juce::AudioPluginInstance> instance;
        scanner->createInstance(component, 48000.0, blockSize, [&](auto made, const auto&) { instance = std::move(made); });
        pump([&] { return instance != nullptr; });
        if (instance == nullptr)
            return std::nullopt;
        for (auto* parameter : instance->getParameters())
            parameter->setValue(std::clamp(parameter->getValue() * 0.8f + 0.1f, 0.0f, 1.0f));
        instance->prepareToPlay(48000.0, blockSize);
        juce::AudioBuffer<float> block(2, blockSize);
        juce::MidiBuffer none;
        block.clear();
        instance->processBlock(block, none);
        return PluginState::captureAudioUnitState(*instance);
    }

    void switchTo(AudioEngine& target, const std::vector<SavedStrip>& strips)
    {
        target.removeAllChannels();
        int reported = 0;
        for (const auto& saved : strips)
        {
            auto strip = target.addChannel(saved.instrument.name);
            strip->volume = 0.75f;
            strip->reverb = 0.3f;
            target.loadInstrument(strip, saved.instrument, saved.state, [&target, strip, &saved, &reported, this](bool) {
                target.restoreEffectSlots(saved.effects, strip, effectResolver(), [&reported] { ++reported; });
            });
        }
        pump([&] { return reported == static_cast<int>(strips.size()); });
        ASSERT_EQ(reported, static_cast<int>(strips.size()));
        for (const auto& strip : target.channels())
            ASSERT_EQ(strip->effectNodes.get().size(), 2u) << strip->name.get();
    }

    AudioEngine::ComponentResolver effectResolver()
    {
        return [](const std::string& path) -> std::optional<PluginComponent> {
            for (const auto& candidate : effects)
                if (componentIdentifier(candidate) == path)
                    return candidate;
            return std::nullopt;
        };
    }

    // Chords on every strip, struck and released, while the graph renders; the left channel.
    std::vector<float> play(AudioEngine& target)
    {
        target.masterChannel()->volume = 0.75f;
        std::vector<float> samples;
        juce::AudioBuffer<float> buffer(2, blockSize);
        for (int block = 0; block < 300; ++block)
        {
            if (block == 0 || block == 150)
                for (const int note : { 48, 55, 64 })
                    target.routeMIDI(block == 0 ? 0x90 : 0x80, static_cast<std::uint8_t>(note), 100);
            target.engine().renderOffline(buffer);
            samples.insert(samples.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + blockSize);
        }
        return samples;
    }
};

TEST_F(SongSwitchGraph, ASwitchBuildsTheGraphFarLessOftenAndSoundsTheSameAsBuildingAfterEveryEdit)
{
    auto options = testing::offlineOptions(blockSize);
    options.buildAfterEveryEdit = true;
    auto everyEdit = AudioEngine::create(scheduler, options);
    scheduler.runDue();
    everyEdit->useInstalledPlugins(*scanner, OutOfProcessOptions::inProcessOnly());
    ASSERT_TRUE(everyEdit->engine().isRunning());

    const auto strips = song();
    // An old song to take away first, on both.
    switchTo(*engine, strips);
    switchTo(*everyEdit, strips);

    const auto batchedBefore = engine->engine().renderSequenceBuilds();
    const auto everyEditBefore = everyEdit->engine().renderSequenceBuilds();
    switchTo(*engine, strips);
    switchTo(*everyEdit, strips);
    const auto batched = engine->engine().renderSequenceBuilds() - batchedBefore;
    const auto perEdit = everyEdit->engine().renderSequenceBuilds() - everyEditBefore;

    // One build for the removal, then one when each instrument is wired and one when each strip's effects are.
    EXPECT_LE(batched, 1 + 2 * static_cast<std::int64_t>(strips.size()));
    EXPECT_GT(perEdit, 10 * batched);
    EXPECT_FALSE(engine->engine().hasBuildWaitingForTheMessageLoop());

    const auto heard = play(*engine);
    const auto reference = play(*everyEdit);
    ASSERT_EQ(heard.size(), reference.size());
    EXPECT_GT(*std::max_element(heard.begin(), heard.end()), 0.01f);
    for (std::size_t i = 0; i < heard.size(); ++i)
        ASSERT_EQ(heard[i], reference[i]) << "sample " << i;

    everyEdit->pluginPoolQueue().drain();
    everyEdit.reset();
}

} // namespace
} // namespace tavo
