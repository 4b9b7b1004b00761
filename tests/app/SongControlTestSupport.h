/*
 * Sets up the surroundings in which song switches are tested, together with the records and files
 * they are fed with. The registry and the replaced instantiator work as a pair: one makes the test
 * instruments findable, the other decides by identifier how each load ends. Loads report through
 * the message loop, so a test starts a switch, calls finishSwitch and only then looks at the
 * strips. The file helpers work inside the fixture's own temporary folder, which is removed after
 * each test.
 */
#pragma once

#include "RecordingInstrument.h"
#include "engine/PluginHostingTestSupport.h"
#include "support/ScriptedDialogs.h"

#include "app/ContentViewModel.h"
#include "engine/hosting/PluginPath.h"
#include "model/AppState.h"
#include "model/PluginScanner.h"
#include "model/SettingsStore.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace tavo::testing {

// The installed plug-ins (mda-lv2) plus the tests' own: the recorder, one that never finishes loading and one
// that fails while loading.
class TestPluginRegistry final : public PluginScanner
{
public:
    // Keeps a reference, so the installed scanner has to outlive this registry.
    explicit TestPluginRegistry(PluginScanner& installed) : installed(installed) {}

    // Adds the tests' instruments to the installed list where their type matches, so asking for
    // another type returns the installed plug-ins alone.
    std::vector<PluginComponent> componentsOfType(std::uint32_t componentType) override
    {
        auto list = installed.componentsOfType(componentType);
        for (const auto& own : { RecordingInstrument::component(), silentInstrument(), brokenInstrument() })
            if (own.componentType == componentType)
                list.push_back(own);
        return list;
    }

    // These two differ from the recorder only in name, identifier and subtype. Their behaviour is
    // not here but in installTestInstantiator, which compares the identifiers.
    static PluginComponent silentInstrument() { return ownInstrument("Never Ready", "tavo-tests:silent", 11); }
    static PluginComponent brokenInstrument() { return ownInstrument("Broken", "tavo-tests:broken", 12); }

private:
    static PluginComponent ownInstrument(const std::string& name, const std::string& identifier, std::uint32_t code)
    {
        // Starting from the recorder's component keeps its type, so the copies are listed in the
        // same requests.
        auto c = RecordingInstrument::component();
        c.name = name;
        c.identifier = identifier;
        c.componentSubType = code;
        return c;
    }

    PluginScanner& installed;
};

// The song control on a real engine (offline rendering, virtual time), real mda-lv2 plug-ins, a real AppState
// over a settings file and recent-setlists file of its own, and scripted dialogs.
class SongControlFixture : public HostingFixture
{
protected:
    // The base comes first because it provides the scanner, engine and scheduler used below. After
    // that each object is built from the ones before it.
    void SetUp() override
    {
        HostingFixture::SetUp();
        folder = std::filesystem::path(makeUniqueTempFolder("tavo-song-control").getFullPathName().toStdString());
        settings = std::make_unique<SettingsStore>(folder / "settings.json");
        registry = std::make_unique<TestPluginRegistry>(*scanner);
        state = std::make_shared<AppState>(
            AppState::Dependencies { *settings, folder / "recent_setlists.json", *registry, scheduler });
        // Replaced before the view model exists, so every load that the view model starts already
        // passes through it.
        installTestInstantiator();
        view = std::make_unique<ContentViewModel>(*state, engine, scheduler, dialogs);
        view->installEngineMidiCallbacks();
        view->installPluginResolver();
    }

    // Undoes the setup backwards: the view model was built on the state and the engine, so it goes
    // first. The folder goes last, and a failure to remove it is ignored rather than thrown.
    void TearDown() override
    {
        view.reset();
        state.reset();
        HostingFixture::TearDown();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    void installTestInstantiator()
    {
        // A copy of the current instantiator, captured by value below. The new one can hand real
        // plug-ins on to it without calling itself.
        auto installed = engine->pluginInstantiator;
        engine->pluginInstantiator = [installed](const PluginComponent& component,
                                                 AudioEngine::InstantiateOptions options, double rate, int block,
                                                 juce::AudioPluginFormat::PluginCreationCallback callback) {
            // The recorder and the broken instrument answer in a later message, not inside this
            // call, so callers meet the order of a real asynchronous load. The silent instrument
            // matches no branch: its callback is never called and the load stays pending.
            if (component.identifier == RecordingInstrument::identifier)
                juce::MessageManager::callAsync([callback] {
                    callback(std::make_unique<RecordingInstrument>(std::make_shared<RecordingInstrument::Log>()), {});
                });
            else if (component.identifier == TestPluginRegistry::brokenInstrument().identifier)
                juce::MessageManager::callAsync([callback] { callback(nullptr, "it crashed while loading"); });
            else if (component.identifier != TestPluginRegistry::silentInstrument().identifier)
                installed(component, options, rate, block, std::move(callback));
        };
    }

    // --- Records ---

    static std::string pathOf(const PluginComponent& component) { return componentIdentifier(component); }

    // Without a state text the slot holds no value at all, which is different from holding an
    // empty text.
    static AudioPluginSlot slot(const std::string& path, std::optional<std::string> stateText = std::nullopt)
    {
        return AudioPluginSlot(path, "Effect", "Maker", std::move(stateText));
    }

    // A strip without playback or visual content. The arguments are positional, so they must
    // follow the order of the ChannelConfig constructor.
    static ChannelConfig record(const std::string& name, const std::string& path,
                                std::optional<std::string> stateText = std::nullopt,
                                std::vector<AudioPluginSlot> effects = {})
    {
        return ChannelConfig(name, 0.75f, 0.5f, 0.0f, false, false, path, std::move(stateText), { 0.2f, 0.4f, 0.6f },
                             0, 127, 0, true, true, false, std::move(effects), "", false, 0.0, 0.0, "toggle", {});
    }

    static ChannelConfig playbackRecord(const std::string& name, const std::string& file)
    {
        // The reserved path takes the place of a plug-in identifier and makes the strip a player.
        // The range from 0.1 to 0.4 fits inside the 0.5 seconds that writeTone writes by default.
        auto r = record(name, std::string(PluginPath::playback));
        r.playbackFilePath = file;
        r.playbackLoop = true;
        r.playbackStartTime = 0.1;
        r.playbackEndTime = 0.4;
        r.playbackStopMode = "rangeEnd";
        return r;
    }

    static ChannelConfig visualRecord(const std::string& name, const std::string& clip)
    {
        // Also chosen by a reserved path; the single mapping makes the clip respond in toggle
        // mode.
        auto r = record(name, std::string(PluginPath::visual));
        r.visualClipMappings = { VisualClipMapping(60, clip, VisualTriggerMode::toggle) };
        return r;
    }

    static SongConfig song(const std::string& name, std::vector<ChannelConfig> channels,
                           std::vector<AudioPluginSlot> masterEffects = {}, std::uint32_t tempo = 120)
    {
        // The notes are derived from the name, so "One" gets "One notes" and songs with different
        // names differ in both fields.
        return SongConfig(name, tempo, name + " notes", 36, 61, std::move(channels), { 0.1f, 0.2f, 0.3f },
                          std::move(masterEffects), {});
    }

    // --- Running ---

    void setSongs(std::vector<SongConfig> songs)
    {
        // The selection is cleared first, so the new list is never combined with an index that
        // belonged to the old one.
        state->selectedSongIndex = std::nullopt;
        state->songs = std::move(songs);
    }

    // Runs the message loop and the main-thread work until the running switch has completed.
    bool finishSwitch()
    {
        // The result is read from the flag itself, so false means that the switch was still
        // running when the pumping stopped.
        pump([&] { return ! state->songSwitchInProgress.get(); });
        return ! state->songSwitchInProgress.get();
    }

    // Runs the message loop for a while, so loads that were going to report have done so.
    void settle(int rounds = 200) { HostingFixture::settle(rounds); }

    // Standard output written while the callable runs.
    template <typename Fn>
    static std::string capturedStdout(Fn&& run)
    {
        ::testing::internal::CaptureStdout();
        // Gtest allows one capture of standard output at a time, so the callable must not call
        // capturedStdout itself. An ASSERT failing inside it leaves only the callable.
        run();
        return ::testing::internal::GetCapturedStdout();
    }

    // The log of the recorder instrument loaded into a strip.
    static std::shared_ptr<RecordingInstrument::Log> recorderLog(const AudioChannel& strip)
    {
        // Null when the strip hosts no plug-in or one that is not the recorder. The log is shared,
        // so it can still be read after the strip has been replaced.
        auto* hosted = AudioEngine::hostedPlugin(strip.instrumentNode.get().get());
        auto* recorder = hosted ? dynamic_cast<RecordingInstrument*>(&hosted->plugin()) : nullptr;
        return recorder ? recorder->messages() : nullptr;
    }

    std::filesystem::path writeFile(const std::string& name, const std::string& bytes)
    {
        const auto file = folder / name;
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before its path is returned. Binary mode writes the bytes unchanged, and an existing
        // file is replaced.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
        return file;
    }

    // A file that cannot be opened reads as an empty string, not as an error.
    static std::string readFile(const std::filesystem::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
    }

    // A short stereo sine file for playback strips.
    std::string writeTone(const std::string& name, double seconds = 0.5)
    {
        const auto file = juce::File((folder / name).string());
        juce::WavAudioFormat wav;
        // The writer takes over the raw output stream and deletes it together with itself.
        std::unique_ptr<juce::AudioFormatWriter> writer(
            wav.createWriterFor(new juce::FileOutputStream(file), 48000.0, 2, 16, {}, 0));
        // At 48000 frames a second the default 0.5 seconds gives 24000 frames.
        const int frames = static_cast<int>(seconds * 48000.0);
        juce::AudioBuffer<float> buffer(2, frames);
        for (int i = 0; i < frames; ++i)
            for (int c = 0; c < 2; ++c)
                buffer.setSample(c, i, 0.5f * std::sin(2.0 * juce::MathConstants<double>::pi * 440.0 * i / 48000.0));
        // The writer is destroyed on return, which finishes the file before the caller can use the
        // path.
        writer->writeFromAudioSampleBuffer(buffer, 0, frames);
        return file.getFullPathName().toStdString();
    }

    // Records compared with the ids that no file keeps (songs, strips, slots, clips) taken out.
    static SongConfig withoutIds(SongConfig s)
    {
        static const Uuid zero = Uuid::fromBytes({});
        s.id = zero;
        // Each strip is moved through the overload below and assigned back, so its own slots and
        // clips lose their ids too.
        for (auto& c : s.channels)
            c = withoutIds(std::move(c));
        for (auto& e : s.masterEffectSlots)
            e.id = zero;
        return s;
    }
    static ChannelConfig withoutIds(ChannelConfig c)
    {
        static const Uuid zero = Uuid::fromBytes({});
        c.id = zero;
        for (auto& e : c.effectSlots)
            e.id = zero;
        for (auto& m : c.visualClipMappings)
            m.id = zero;
        return c;
    }

    std::filesystem::path folder;
    // The order of these members matters: they are destroyed in reverse, so the settings and
    // registry outlive the state, and the dialogs outlive the view model that refers to them.
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<TestPluginRegistry> registry;
    std::shared_ptr<AppState> state; // shared: the menu controller holds it weakly
    ScriptedDialogs dialogs;
    std::unique_ptr<ContentViewModel> view;
};

} // namespace tavo::testing
