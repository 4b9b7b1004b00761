#include "SongControlTestSupport.h"

#include "app/StripWiring.h"
#include "controls/SummitMeterClock.h"
#include "engine/playback/PlaybackHops.h"
#include "model/SetlistJson.h"
#include "support/TestAudioFiles.h"
#include "strips/InstrumentPicker.h"
#include "strips/PlaybackEditorView.h"
#include "strips/StripMenus.h"
#include "visuals/TavoVisualEngine.h"
#include "visuals/VisualEditorView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace tavo::testing {
namespace {

// A setlist whose audio files and video clips were moved away, opened from its file: the strips and their editors
// say what is missing, and nothing the player does short of choosing other files changes what the file keeps.
class MissingMedia : public SongControlFixture
{
protected:
    void TearDown() override
    {
        strips.clear();
        SongControlFixture::TearDown();
    }

    std::string media(const std::string& name) const { return (folder / "media" / name).string(); }

    std::vector<SongConfig> songsOfTheShow() const
    {
        auto backing = playbackRecord("Backing", media("backing track.wav"));
        backing.playbackStartTime = 593.48; // the last seconds of a ten-minute file
        backing.playbackEndTime = 600.0;
        auto click = playbackRecord("Click", media("click.wav"));
        click.playbackLoop = false;
        click.playbackStartTime = 0.25;
        click.playbackEndTime = 0.5;
        click.playbackStopMode = "toggle";
        auto clips = record("Clips", std::string(PluginPath::visual));
        for (int note = 60; note < 68; ++note)
            clips.visualClipMappings.emplace_back(static_cast<std::uint8_t>(note),
                                                  media("clip " + std::to_string(note) + ".mp4"),
                                                  note % 2 == 0 ? VisualTriggerMode::hold : VisualTriggerMode::toggle);
        return { song("Show", { backing, click, clips, record("Keys", "") }), song("Encore", { record("Empty", "") }) };
    }

    // Opens the setlist file and puts a strip on each channel, as the main view does.
    void openSetlist(const std::filesystem::path& file)
    {
        strips.clear();
        capturedStdout([&] {
            view->loadSetlist(file);
            ASSERT_TRUE(finishSwitch());
            engine->visualEngine().finishPendingWork();
        });
        for (std::size_t i = 0; i < engine->channels().size(); ++i)
        {
            strips.push_back(std::make_unique<ChannelStripView>(
                StripWiring::context(*view, clock, dialogs), engine->channels()[i], static_cast<int>(i) + 1,
                StripWiring::selection(*view), StripWiring::canPasteChannel(*view), StripWiring::channelCommands(*view)));
            root.addAndMakeVisible(*strips.back());
        }
    }

    // A one-second red clip made by the ffmpeg command-line tool; false without it.
    static bool makeClip(const std::string& file)
    {
        const auto command = "ffmpeg -v error -nostdin -y -f lavfi -i color=c=red:s=64x48:r=25:d=1 -pix_fmt yuv420p '"
                             + file + "'";
        return std::system(command.c_str()) == 0;
    }

    static void click(juce::Button& button)
    {
        button.triggerClick(); // delivered by the message loop, as a real click
        juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    }

    // The playback editor as a player opens it on a strip without a loaded source: the instrument button, then
    // "Tavo Player".
    static PlaybackEditorView& openPlaybackEditor(ChannelStripView& strip)
    {
        click(strip.instrumentButton());
        EXPECT_NE(strip.pluginSelector(), nullptr);
        click(strip.pluginSelector()->playerEntry());
        auto* editor = dynamic_cast<PlaybackEditorView*>(strip.playbackEditor());
        EXPECT_NE(editor, nullptr);
        return *editor;
    }

    static void revive(ChannelStripView& strip)
    {
        const auto menu = strip.crashMenu();
        const auto* item = StripMenus::find(menu, "REVIVE");
        ASSERT_NE(item, nullptr);
        item->action();
        juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    }

    std::vector<SongConfig> saved(const std::filesystem::path& file)
    {
        const auto reread = readSetlist(readFile(file));
        EXPECT_TRUE(reread.ok()) << reread.error();
        std::vector<SongConfig> songs;
        if (reread.ok())
            for (const auto& s : reread.value().songs)
                songs.push_back(withoutIds(s));
        return songs;
    }

    // A value for every frame that no nearby frame repeats, exact in 16 bits.
    static float ramp(std::int64_t frame) { return static_cast<float>(frame % 30000 - 15000) / 32768.0f; }

    // Plays a strip's part with a note, from rest to rest, and gives what it sounded from its first sound on.
    std::vector<float> heardPart(const std::shared_ptr<AudioChannel>& strip, int blocks)
    {
        engine->triggerPlayback(strip, strip->instrumentNode.get());
        engine->playbackQueue().drain(); // the run's start
        auto out = renderSamples(blocks);
        pump([&] { // a part played out comes back to rest, by the main thread's hops
            scheduler.advance(PlaybackHops::mainTickSeconds);
            return ! strip->playbackIsPlaying.get();
        });
        EXPECT_FALSE(strip->playbackIsPlaying.get()) << strip->name.get();
        const auto sound = std::find_if(out.begin(), out.end(), [](float v) { return v != 0.0f; });
        return { sound, out.end() };
    }

    // The first frame where what was heard is not the file's frames from `first`, `count` of them, then silence;
    // -1 when it is.
    static int firstMismatch(const std::vector<float>& heard, std::int64_t first, std::int64_t count)
    {
        for (std::size_t i = 0; i < heard.size(); ++i)
        {
            const auto at = static_cast<std::int64_t>(i);
            const float expected = at < count ? ramp(first + at) : 0.0f;
            if (std::abs(heard[i] - expected) > 1e-6f)
                return static_cast<int>(i);
        }
        return heard.size() < static_cast<std::size_t>(count) ? static_cast<int>(heard.size()) : -1;
    }

    SummitMeterClock clock { scheduler };
    juce::Component root;
    std::vector<std::unique_ptr<ChannelStripView>> strips;
};

TEST_F(MissingMedia, TheStripsAndEditorsSayWhatIsMissingAndTheSetlistKeepsEveryPathAndPart)
{
    const auto songs = songsOfTheShow();
    const auto file = writeFile("show.tavo", tavo::writeSetlist(songs, {}).value());
    openSetlist(file);
    ASSERT_EQ(strips.size(), 4u);
    auto& backing = *strips[0];
    auto& clips = *strips[2];
    EXPECT_EQ(backing.channel()->status.get(), AudioChannel::statusLoadFailed);
    EXPECT_EQ(clips.channel()->status.get(), AudioChannel::statusLoadFailed) << "none of its clips can play";

    // The playback editor shows the stored file, its part and its stop mode, and says the file is missing.
    {
        auto& editor = openPlaybackEditor(backing);
        EXPECT_EQ(editor.fileNameText(), "backing track.wav");
        EXPECT_EQ(editor.errorText(), "This audio file is missing.");
        EXPECT_DOUBLE_EQ(editor.state().startTime.get(), 593.48);
        EXPECT_DOUBLE_EQ(editor.state().endTime.get(), 600.0);
        EXPECT_EQ(PlaybackEditorState::formatTime(editor.state().startTime), "9:53.48");
        EXPECT_EQ(editor.state().stopMode.get(), "rangeEnd");
        EXPECT_TRUE(editor.playToExitOption().getToggleState());
        EXPECT_TRUE(editor.state().loop.get());
        EXPECT_FALSE(editor.playStopButton().isEnabled());

        // Changed and applied with the file still missing: the load fails and the strip keeps what was stored.
        click(editor.loopSwitch());
        click(editor.stopOnKeyOption());
        click(editor.applyButton());
        EXPECT_FALSE(backing.showsPlaybackEditor());
        EXPECT_EQ(backing.channel()->status.get(), AudioChannel::statusLoadFailed);
    }
    {
        auto& editor = openPlaybackEditor(backing);
        EXPECT_TRUE(editor.state().loop.get()) << "the editor opens again on what the setlist keeps";
        click(editor.cancelButton());
    }
    revive(backing); // tries the stored file again, and forgets nothing
    EXPECT_EQ(backing.channel()->status.get(), AudioChannel::statusLoadFailed);
    revive(*strips[1]);

    // The clip editor says which clips are missing.
    click(clips.instrumentButton());
    click(clips.pluginSelector()->visualEntry());
    auto* clipEditor = dynamic_cast<VisualEditorView*>(clips.visualEditor());
    ASSERT_NE(clipEditor, nullptr);
    ASSERT_EQ(clipEditor->rowCount(), 8);
    for (int row = 0; row < 8; ++row)
        EXPECT_EQ(clipEditor->row(row).missingText(), "File missing") << row;
    click(clipEditor->cancelButton());

    // Edited elsewhere (another strip, another song and back) and saved: every stored path and part is as it was.
    strips[3]->channel()->volume = 0.3f;
    view->selectSong(1);
    ASSERT_TRUE(finishSwitch());
    view->selectSong(0);
    ASSERT_TRUE(finishSwitch());
    ASSERT_TRUE(view->saveSetlist());
    const auto written = saved(file);
    ASSERT_EQ(written.size(), 2u);
    auto expected = withoutIds(songs[0]);
    expected.channels[3].volume = 0.3f;
    EXPECT_EQ(written[0], expected);
}

TEST_F(MissingMedia, WhenTheFilesComeBackTheSetlistPlaysAsBefore)
{
    if (std::system("ffmpeg -version > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "the ffmpeg command-line tool is not installed";
    const auto songs = songsOfTheShow();
    const auto file = writeFile("show.tavo", tavo::writeSetlist(songs, {}).value());
    openSetlist(file);
    EXPECT_EQ(strips[0]->channel()->status.get(), AudioChannel::statusLoadFailed);

    std::filesystem::create_directories(folder / "media");
    std::filesystem::copy_file(writeTone("tone.wav", 1.0), media("click.wav"));
    revive(*strips[1]); // the file is back: the revive loads it with its stored part
    EXPECT_EQ(strips[1]->channel()->status.get(), AudioChannel::statusRunning);
    EXPECT_DOUBLE_EQ(strips[1]->channel()->playbackStartTime.get(), 0.25);
    EXPECT_DOUBLE_EQ(strips[1]->channel()->playbackEndTime.get(), 0.5);

    for (const auto& mapping : songs[0].channels[2].visualClipMappings)
        ASSERT_TRUE(makeClip(mapping.filePath));
    openSetlist(file);
    auto& clips = *strips[2]->channel();
    EXPECT_EQ(clips.status.get(), AudioChannel::statusRunning);
    EXPECT_EQ(engine->visualEngine().playersByChannelAndNote.size(), 8u);
    engine->visualEngine().noteOn(60, clips);
    EXPECT_EQ(engine->visualEngine().activePlayers.get().size(), 1u) << "a note shows its clip";
}

// A copy that stopped half-way: the header claims 8 s, the file holds 1.04 s. The setlist keeps the parts it holds,
// the strips play what the file holds, the editor says what is wrong, and with the whole file back every strip
// plays its part again.
TEST_F(MissingMedia, AFileCutShortKeepsThePartsOfTheSetlistAndPlaysWhatItHolds)
{
    const auto wav = media("backing track.wav");
    std::filesystem::create_directories(folder / "media");
    std::vector<std::vector<float>> frames(1, std::vector<float>(8 * 48000));
    for (std::size_t i = 0; i < frames[0].size(); ++i)
        frames[0][i] = ramp(static_cast<std::int64_t>(i));
    writeTestAudioFile(juce::File(wav), frames);
    const auto whole = readFile(wav);
    constexpr std::int64_t held = 49920; // 1.04 s
    writeFile("media/backing track.wav", whole.substr(0, whole.size() - (8 * 48000 - held) * 2));

    const auto part = [&](const std::string& name, double start, double end) {
        auto r = playbackRecord(name, wav);
        r.playbackLoop = false;
        r.playbackStopMode = "toggle";
        r.playbackStartTime = start;
        r.playbackEndTime = end;
        return r;
    };
    const std::vector<SongConfig> songs { song("Show", { part("Intro", 0.5, 3.0), part("Verse", 2.0, 5.0) }) };
    const auto file = writeFile("show.tavo", tavo::writeSetlist(songs, {}).value());
    openSetlist(file);
    ASSERT_EQ(strips.size(), 2u);
    const auto intro = strips[0]->channel();
    const auto verse = strips[1]->channel();
    EXPECT_EQ(intro->status.get(), AudioChannel::statusRunning);
    EXPECT_EQ(verse->status.get(), AudioChannel::statusRunning);

    // Opened, a song added, saved: the file keeps the parts it held.
    state->newSongName = "Encore";
    view->addSong();
    ASSERT_TRUE(view->saveSetlist());
    auto written = saved(file);
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[0], withoutIds(songs[0]));

    // Each strip plays what the file holds of its part: the first up to where the audio ends, the second nothing.
    setMasterUnity();
    const int blocks = 3 * 48000 / blockSize + 40;
    EXPECT_EQ(firstMismatch(heardPart(intro, blocks), 24000, held - 24000), -1);
    EXPECT_TRUE(heardPart(verse, blocks).empty()) << "a part beyond the audio is silent";

    // The editor says the file holds less than its header claims, and Apply leaves the part as it was.
    click(strips[0]->instrumentButton());
    auto* editor = dynamic_cast<PlaybackEditorView*>(strips[0]->playbackEditor());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->errorText(), "This audio file holds less audio than its header claims.");
    EXPECT_DOUBLE_EQ(editor->state().startTime.get(), 0.5);
    EXPECT_DOUBLE_EQ(editor->state().endTime.get(), 3.0);
    capturedStdout([&] { click(editor->applyButton()); });
    EXPECT_FALSE(strips[0]->showsPlaybackEditor());
    EXPECT_DOUBLE_EQ(intro->playbackStartTime.get(), 0.5);
    EXPECT_DOUBLE_EQ(intro->playbackEndTime.get(), 3.0);

    // The whole file back: the setlist opens again and every strip plays its part.
    writeFile("media/backing track.wav", whole);
    openSetlist(file);
    ASSERT_EQ(strips.size(), 2u);
    setMasterUnity();
    EXPECT_EQ(firstMismatch(heardPart(strips[0]->channel(), blocks), 24000, 120000), -1) << "0.5 to 3.0 s";
    EXPECT_EQ(firstMismatch(heardPart(strips[1]->channel(), blocks), 96000, 144000), -1)
        << "2.0 to 5.0 s";
}

} // namespace
} // namespace tavo::testing
