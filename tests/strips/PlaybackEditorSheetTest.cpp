#include "StripTestSupport.h"

#include "support/ComponentPictures.h"

#include "engine/playback/PlaybackHops.h"
#include "engine/playback/PlayerNode.h"
#include "strips/ChannelDisplayColour.h"
#include "strips/InstrumentPicker.h"
#include "strips/PlaybackEditorView.h"
#include "strips/PlaybackWaveformView.h"

namespace tavo::testing {
namespace {

class PlaybackEditorSheet : public StripFixture
{
protected:
    // Opens the editor as a user does on a strip without a source: the instrument button, then "Tavo Player".
    PlaybackEditorView& openFromPicker(ChannelStripView& strip)
    {
        click(strip.instrumentButton());
        click(strip.pluginSelector()->playerEntry());
        EXPECT_FALSE(strip.showsPluginSelector());
        return editorOf(strip);
    }

    static PlaybackEditorView& editorOf(ChannelStripView& strip)
    {
        auto* editor = dynamic_cast<PlaybackEditorView*>(strip.playbackEditor());
        EXPECT_NE(editor, nullptr);
        return *editor;
    }

    // Every hop of the playback runs: completions, the playback queue, the main thread's steps.
    void settlePlayback()
    {
        for (int round = 0; round < 4; ++round)
        {
            for (const auto& strip : engine->channels())
                if (const auto& node = strip->instrumentNode.get())
                    if (auto* player = node->processorAs<PlayerNode>())
                        player->deliverCompletions();
            engine->playbackQueue().drain();
            scheduler.advance(PlaybackHops::mainTickSeconds);
        }
    }

    // How often the loading overlay opened.
    int overlayOpenings = 0;
    Subscription overlayCount;

    void SetUp() override
    {
        StripFixture::SetUp();
        overlayCount = appState->showLoadingModal.subscribe([this](bool shown) { overlayOpenings += shown ? 1 : 0; });
    }
};

TEST_F(PlaybackEditorSheet, AFileChosenAndAppliedPlaysOnANote)
{
    setMasterUnity();
    auto channel = unityChannel("Backing");
    auto& strip = addStrip(channel);
    auto& editor = openFromPicker(strip);
    EXPECT_EQ(editor.getWidth(), PlaybackEditorView::sheetWidth);
    EXPECT_EQ(editor.getHeight(), PlaybackEditorView::sheetHeight);
    EXPECT_TRUE(root.isParentOf(&editor)) << "the sheet lies over the window";
    EXPECT_EQ(editor.fileNameText(), "No audio file selected");
    EXPECT_FALSE(editor.playStopButton().isEnabled());
    EXPECT_FALSE(editor.applyButton().isEnabled());
    EXPECT_EQ(editor.tempoText(), "Tempo: 120 BPM");

    nextChosenFile = toneFile("tone.wav", 2.0).getFullPathName().toStdString();
    click(editor.selectFileButton());
    EXPECT_EQ(openPanels, 1);
    EXPECT_EQ(editor.fileNameText(), "tone.wav");
    EXPECT_NEAR(editor.state().duration.get(), 2.0, 1e-9);
    EXPECT_NEAR(editor.state().endTime.get(), 2.0, 1e-9) << "a channel without a range proposes the whole file";
    EXPECT_EQ(editor.state().waveformPeaks.get().size(), 180u);
    EXPECT_TRUE(editor.playStopButton().isEnabled());
    EXPECT_FALSE(appState->isDirty.get()) << "the editor writes nothing outside itself";

    click(editor.playToExitOption());
    click(editor.loopSwitch());
    click(editor.applyButton());
    EXPECT_FALSE(strip.showsPlaybackEditor()) << "Apply closes the sheet";
    EXPECT_EQ(channel->pluginPath.get(), "internal:playback");
    EXPECT_EQ(channel->status.get(), AudioChannel::statusRunning);
    EXPECT_EQ(channel->pluginName.get(), "Tavo Player - tone.wav");
    EXPECT_TRUE(channel->playbackLoop.get());
    EXPECT_EQ(channel->playbackStopMode.get(), "rangeEnd");
    EXPECT_TRUE(appState->isDirty.get());
    EXPECT_EQ(overlayOpenings, 1);
    EXPECT_FALSE(appState->showLoadingModal.get()) << "the load has reported before Apply returns";
    EXPECT_EQ(strip.instrumentButton().face().text, "Tavo Player - tone.wav");

    EXPECT_LT(renderPeak(4), 1e-5f);
    engine->routeMIDI(0x90, 60, 100);
    settlePlayback();
    EXPECT_GT(renderPeak(20), 0.4f) << "the file plays on a note";

    // The loaded player's button opens the editor again, filled from the channel.
    click(strip.instrumentButton());
    auto& again = editorOf(strip);
    EXPECT_EQ(again.fileNameText(), "tone.wav");
    EXPECT_TRUE(again.state().loop.get());
    EXPECT_EQ(again.state().stopMode.get(), "rangeEnd");
    click(again.cancelButton());
    EXPECT_FALSE(strip.showsPlaybackEditor());
}

TEST_F(PlaybackEditorSheet, CancelChangesNothing)
{
    auto channel = unityChannel("Backing");
    auto& strip = addStrip(channel);
    auto& editor = openFromPicker(strip);
    nextChosenFile = toneFile("tone.wav", 1.0).getFullPathName().toStdString();
    click(editor.selectFileButton());
    click(editor.cancelButton());
    EXPECT_FALSE(strip.showsPlaybackEditor());
    EXPECT_TRUE(channel->pluginPath.get().empty());
    EXPECT_EQ(channel->status.get(), AudioChannel::statusNoPlugin);
    EXPECT_FALSE(appState->isDirty.get());
    EXPECT_EQ(overlayOpenings, 0);

    // A cancelled open panel changes nothing in the editor either.
    auto& reopened = openFromPicker(strip);
    nextChosenFile = std::nullopt;
    click(reopened.selectFileButton());
    EXPECT_EQ(reopened.fileNameText(), "No audio file selected");
}

TEST_F(PlaybackEditorSheet, AFileThatDoesNotOpenShowsTheErrorAndChangesNothingOnTheStrip)
{
    auto channel = unityChannel("Backing");
    auto& strip = addStrip(channel);
    const auto good = toneFile("good.wav", 1.0);
    engine->loadPlaybackInstrument(*channel, good.getFullPathName().toStdString(), false, 0.2, 0.6, "toggle");
    appState->isDirty = false;

    click(strip.instrumentButton());
    auto& editor = editorOf(strip);
    EXPECT_NEAR(editor.state().startTime.get(), 0.2, 1e-9) << "the editor starts from the channel";
    EXPECT_NEAR(editor.state().endTime.get(), 0.6, 1e-9);

    const auto text = stateFolder.getChildFile("notes.wav");
    text.replaceWithText("these are not samples");
    nextChosenFile = text.getFullPathName().toStdString();
    click(editor.selectFileButton());
    EXPECT_EQ(editor.errorText(), "Could not read this audio file.");
    EXPECT_FALSE(editor.playStopButton().isEnabled());
    EXPECT_TRUE(editor.state().waveformPeaks.get().empty());
    EXPECT_EQ(channel->playbackFilePath.get(), good.getFullPathName().toStdString());
    EXPECT_FALSE(appState->isDirty.get());

    // Applied anyway: the engine's load fails, the strip says so and keeps its file; the sheet still closes.
    editor.state().startTime = 0.1;
    editor.state().endTime = 0.5;
    click(editor.applyButton());
    EXPECT_FALSE(strip.showsPlaybackEditor());
    EXPECT_EQ(channel->status.get(), AudioChannel::statusLoadFailed);
    EXPECT_EQ(channel->playbackFilePath.get(), good.getFullPathName().toStdString());
    EXPECT_EQ(channel->pluginPath.get(), "internal:playback");
    EXPECT_TRUE(appState->isDirty.get());
    EXPECT_FALSE(appState->showLoadingModal.get());
    EXPECT_EQ(strip.instrumentButton().face().text, juce::String::fromUTF8("\u26a0  Error"));
}

// As in a dialog, Escape is Cancel and Return is Apply while Apply is enabled, wherever the keyboard is in the
// sheet: the Select button clicked last does not take Return for itself, also when the keyboard comes back to the
// window after the file panel. Keys and clicks come through the window.
TEST_F(PlaybackEditorSheet, EscapeCancelsAndReturnAppliesWhenApplyIsEnabled)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display (the test command runs this under Xvfb)";
    auto channel = unityChannel("Backing");
    auto& strip = addStrip(channel);
    root.addToDesktop(0);
    root.setVisible(true);
    auto* peer = root.getPeer();
    ASSERT_NE(peer, nullptr);
    const auto press = [&](int key) {
        peer->handleKeyPress(juce::KeyPress(key));
        settle(3);
    };

    openFromPicker(strip);
    press(juce::KeyPress::returnKey);
    EXPECT_TRUE(strip.showsPlaybackEditor()) << "no file: Apply is disabled, and Return does nothing";
    press(juce::KeyPress::escapeKey);
    EXPECT_FALSE(strip.showsPlaybackEditor()) << "Escape cancels";
    EXPECT_TRUE(channel->pluginPath.get().empty());
    EXPECT_FALSE(appState->isDirty.get());

    auto& editor = openFromPicker(strip);
    nextChosenFile = toneFile("tone.wav", 1.0).getFullPathName().toStdString();
    // The file panel is a window of its own: the keyboard leaves this window while the panel is open, and the window
    // manager hands it back once the panel has closed, after the click is through.
    whileAPanelIsOpen = [peer] { peer->handleFocusLoss(); };
    const auto select = root.getLocalPoint(&editor.selectFileButton(),
                                           editor.selectFileButton().getLocalBounds().getCentre()).toFloat();
    const auto now = juce::Time::currentTimeMillis();
    peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, select,
                           juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier),
                           juce::MouseInputSource::defaultPressure, 0.0f, now);
    peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, select, juce::ModifierKeys(),
                           juce::MouseInputSource::defaultPressure, 0.0f, now + 40);
    peer->handleFocusGain();
    settle(3);
    ASSERT_EQ(editor.fileNameText(), "tone.wav");
    press(juce::KeyPress::returnKey);
    EXPECT_EQ(openPanels, 1) << "Return does not open the panel again";
    EXPECT_FALSE(strip.showsPlaybackEditor()) << "Return applies";
    EXPECT_EQ(channel->pluginPath.get(), "internal:playback");
    EXPECT_EQ(channel->pluginName.get(), "Tavo Player - tone.wav");
    root.removeFromDesktop();
}

TEST_F(PlaybackEditorSheet, DraggingTheMarkersMovesTheRangeAndSnapsTheExit)
{
    auto channel = unityChannel("Backing");
    auto& strip = addStrip(channel);
    auto& editor = openFromPicker(strip);
    nextChosenFile = toneFile("tone.wav", 4.0).getFullPathName().toStdString();
    click(editor.selectFileButton());
    auto& wave = editor.waveform();
    ASSERT_GT(wave.getWidth(), 100);
    const float y = wave.getHeight() / 2.0f;

    // A press nearer the exit takes the exit; it snaps to whole beats (0.5 s at 120 BPM) after the entry.
    testing::Pointer pointer(wave);
    pointer.press({ wave.xForTime(3.9), y });
    EXPECT_EQ(wave.activeDragIsStart(), std::optional<bool>(false));
    pointer.drag({ wave.xForTime(1.15), y });
    EXPECT_NEAR(editor.state().endTime.get(), 1.0, 1e-9);
    pointer.release({ wave.xForTime(1.15), y });
    EXPECT_FALSE(wave.activeDragIsStart());

    // The entry dragged past the exit pushes the exit 50 ms on.
    pointer.press({ wave.xForTime(0.0), y });
    pointer.drag({ wave.xForTime(2.0), y });
    EXPECT_NEAR(editor.state().startTime.get(), 2.0, 0.01);
    EXPECT_NEAR(editor.state().endTime.get(), editor.state().startTime.get() + 0.05, 1e-9);
    pointer.release({ wave.xForTime(2.0), y });
    EXPECT_EQ(wave.gridTimes().front(), editor.state().startTime.get()) << "the grid starts at the entry";
}

// The label chips on the markers show whole wherever the markers are: at the ends of the strip they stay inside
// it, elsewhere they are centred on their marker.
TEST_F(PlaybackEditorSheet, TheMarkerLabelsShowWholeWhereverTheMarkersAre)
{
    auto channel = unityChannel("Backing");
    auto& strip = addStrip(channel);
    auto& editor = openFromPicker(strip);
    nextChosenFile = toneFile("tone.wav", 2.0).getFullPathName().toStdString();
    click(editor.selectFileButton());
    auto& wave = editor.waveform();
    const auto accent = channelDisplayColour(*channel);
    // The chips along a row just under their top edge, above their text: runs of opaque accent.
    const auto chips = [&] {
        const auto picture = pictureOf(wave, 1.0f);
        std::vector<juce::Range<int>> runs;
        for (int x = 0; x < picture.getWidth(); ++x)
        {
            const auto pixel = picture.getPixelAt(x, 2);
            if (pixel.getAlpha() < 250 || ! coloursNear(pixel, accent, 8))
                continue;
            if (! runs.empty() && runs.back().getEnd() == x)
                runs.back().setEnd(x + 1);
            else
                runs.emplace_back(x, x + 1);
        }
        return runs;
    };

    editor.state().startTime = 0.5;
    editor.state().endTime = 1.5;
    const auto inside = chips();
    ASSERT_EQ(inside.size(), 2u);
    EXPECT_NEAR(inside[0].getStart() + inside[0].getLength() / 2.0, wave.xForTime(0.5), 1.5) << "centred on the entry";
    EXPECT_NEAR(inside[1].getStart() + inside[1].getLength() / 2.0, wave.xForTime(1.5), 1.5) << "centred on the exit";

    editor.state().startTime = 0.0;
    editor.state().endTime = 2.0;
    const auto atTheEnds = chips();
    ASSERT_EQ(atTheEnds.size(), 2u);
    EXPECT_LE(atTheEnds[0].getStart(), 1);
    EXPECT_NEAR(atTheEnds[0].getLength(), inside[0].getLength(), 2) << "\"Entry\" whole at the left end";
    EXPECT_GE(atTheEnds[1].getEnd(), wave.getWidth() - 1);
    EXPECT_NEAR(atTheEnds[1].getLength(), inside[1].getLength(), 2) << "\"Exit\" whole at the right end";

    // Markers close together, or on one spot (at either end too): both labels whole, side by side, "Entry" first.
    for (const auto& [entry, exit] : { std::pair { 1.0, 1.05 }, std::pair { 1.0, 1.0 }, std::pair { 0.0, 0.0 },
                                      std::pair { 1.97, 2.0 } })
    {
        SCOPED_TRACE(juce::String(entry) + " to " + juce::String(exit));
        editor.state().startTime = entry;
        editor.state().endTime = exit;
        const auto close = chips();
        ASSERT_EQ(close.size(), 2u) << "two chips, apart";
        EXPECT_NEAR(close[0].getLength(), inside[0].getLength(), 2) << "\"Entry\" whole";
        EXPECT_NEAR(close[1].getLength(), inside[1].getLength(), 2) << "\"Exit\" whole";
        EXPECT_GE(close[0].getStart(), 0);
        EXPECT_LE(close[1].getEnd(), wave.getWidth());
    }
}

} // namespace
} // namespace tavo::testing
