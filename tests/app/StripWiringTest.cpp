/*
 * Puts real channel strips on top of a loaded two-channel song and checks that what is done in a
 * strip arrives in the song control, the engine and the channel. SetUp selects the song, waits for
 * the switch and then builds one strip per engine channel with the hooks StripWiring supplies. The
 * tests act through menu items, flag toggles, the clip editor's buttons or a window's input, and
 * read the result from view, engine, state or the channel. File panels are answered from a queue
 * in dialogs, so an answer has to be queued before the action that asks for it.
 */
#include "SongControlTestSupport.h"

#include "app/StripWiring.h"
#include "controls/SummitMeterClock.h"
#include "strips/MasterChannelStripView.h"
#include "strips/StripMenus.h"
#include "visuals/VisualClipFiles.h"
#include "visuals/VisualEditorView.h"

#include <gtest/gtest.h>

namespace tavo::testing {
namespace {

// Strips wired to the real song control, as the main view wires them.
class StripWiringTest : public SongControlFixture
{
protected:
    void SetUp() override
    {
        SongControlFixture::SetUp();
        setSongs({ song("A", { record("Piano", ""), record("Bass", "") }) });
        capturedStdout([&] { view->selectSong(0); });
        // The loop below reads engine->channels(), so the switch must be over by then. If this
        // fails, Google Test skips the test body but still calls TearDown.
        ASSERT_TRUE(finishSwitch());
        // The strip's number counts from 1 while strips counts from 0: Piano is strips[0] with
        // number 1, Bass is strips[1] with number 2.
        for (std::size_t i = 0; i < engine->channels().size(); ++i)
            strips.push_back(std::make_unique<ChannelStripView>(
                StripWiring::context(*view, clock, dialogs), engine->channels()[i], static_cast<int>(i) + 1,
                StripWiring::selection(*view), StripWiring::canPasteChannel(*view), StripWiring::channelCommands(*view)));
    }

    void TearDown() override
    {
        // The strips were built from view, clock and dialogs, so they go before the base fixture
        // takes its own things down.
        strips.clear();
        SongControlFixture::TearDown();
    }

    // Runs a menu item's action directly, without showing the menu. The item points into the menu,
    // which stays valid when a caller passes a temporary, as that lives until the whole call ends.
    // A failed assertion leaves only this helper; the calling test goes on.
    static void choose(const juce::PopupMenu& menu, const juce::String& text)
    {
        const auto* item = StripMenus::find(menu, text);
        ASSERT_NE(item, nullptr) << text;
        ASSERT_TRUE(item->isEnabled) << text;
        item->action();
    }

    // Declared before strips and so destroyed after them, since the strips are built with this
    // clock.
    SummitMeterClock clock { scheduler };
    std::vector<std::unique_ptr<ChannelStripView>> strips;
};

TEST_F(StripWiringTest, TheContextMenuRunsTheSongControlsChannelCommands)
{
    // Copied as a plain number, so that the later comparison is with the value from before the
    // paste.
    const int version = view->channelsViewVersion;
    auto& bass = *strips[1];
    EXPECT_FALSE(StripMenus::find(bass.contextMenu(), "Paste Channel")->isEnabled) << "the clipboard is empty";

    choose(bass.contextMenu(), "Copy Channel");
    EXPECT_EQ(view->selectedChannelId.get(), bass.channel()->id);
    ASSERT_TRUE(view->channelClipboard.get());
    EXPECT_EQ(view->channelClipboard.get()->name, "Bass");

    // strips is filled once in SetUp, so strips[0] is still Piano's strip after the paste,
    // although the engine then has three channels and only two of them have strips.
    choose(strips[0]->contextMenu(), "Paste Channel");
    settle(20);
    ASSERT_EQ(engine->channels().size(), 3u);
    EXPECT_EQ(engine->channels()[1]->name.get(), "Bass") << "pasted after the strip whose menu was used";
    EXPECT_GT(view->channelsViewVersion.get(), version);

    choose(strips[0]->contextMenu(), "Delete Channel");
    EXPECT_EQ(engine->channels().size(), 2u);
    EXPECT_TRUE(state->isDirty.get());
}

TEST_F(StripWiringTest, LearnTargetsAndTheAudioFilePanelGoThroughTheSongControl)
{
    auto& bass = *strips[1];
    bass.toggleChannelFlag(MidiControlKind::channelMute, true);
    EXPECT_TRUE(bass.channel()->mute.get()) << "outside learn mode the button toggles";
    EXPECT_FALSE(view->pendingMidiLearnTarget.get());

    // From here the same kind of call names a learn target. The target's 1 is the position of Bass
    // counted from 0, not the strip number 2 it was built with.
    view->toggleMidiLearnMode();
    bass.toggleChannelFlag(MidiControlKind::channelSolo, false);
    EXPECT_EQ(view->pendingMidiLearnTarget.get(), (MidiControlTarget { MidiControlKind::channelSolo, 1 }));
    EXPECT_TRUE(bass.learnDecoration(MidiControlKind::channelSolo).showsPending());

    // The playback editor's open panel is the dialogs' panel for the audio types Tavo reads.
    const auto tone = writeTone("tone.wav");
    dialogs.openAnswers.push_back(std::filesystem::path(tone));
    const auto chosen = StripWiring::context(*view, clock, dialogs).chooseAudioFile();
    EXPECT_EQ(chosen, tone);
    // Exactly one panel has been asked for, which also makes the index 0 below valid.
    ASSERT_EQ(dialogs.openExtensions.size(), 1u);
    for (const auto* extension : { "wav", "aiff", "flac", "ogg", "mp3" })
        EXPECT_NE(dialogs.openExtensions[0].find(extension), std::string::npos) << extension;
}

TEST_F(StripWiringTest, TheClipEditorOpensAsASheetAndApplyMakesTheStripAVisualChannel)
{
    if (! VisualClipFiles::available())
        GTEST_SKIP() << "the ffmpeg command-line tool is not installed";
    // The loop has to run after each trigger, or the next check would come before the click had
    // been delivered.
    const auto click = [](juce::Button& button) {
        button.triggerClick(); // delivered by the message loop, as a real click
        juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    };
    auto& piano = *strips[0];
    piano.setShowVisualEditor(true);
    auto* editor = dynamic_cast<VisualEditorView*>(piano.visualEditor());
    ASSERT_NE(editor, nullptr) << "the sheet holds the clip editor";
    EXPECT_TRUE(editor->showsEmptyState());

    click(editor->addClipButton());
    ASSERT_EQ(editor->rowCount(), 1);
    const auto clip = VisualClipFiles::path("red.mp4");
    // Queued before the click, because the click helper runs the message loop in which the button
    // asks for its file.
    dialogs.openAnswers.push_back(std::filesystem::path(clip));
    click(editor->row(0).chooseVideoButton());
    ASSERT_FALSE(dialogs.openExtensions.empty());
    for (const auto* extension : { "mov", "mp4", "m4v" })
        EXPECT_NE(dialogs.openExtensions.back().find(extension), std::string::npos) << extension;
    EXPECT_TRUE(piano.channel()->visualClipMappings.get().empty()) << "nothing reaches the channel before Apply";

    click(editor->applyButton());
    EXPECT_FALSE(piano.showsVisualEditor()) << "Apply closes the sheet";
    const auto mappings = piano.channel()->visualClipMappings.get();
    ASSERT_EQ(mappings.size(), 1u);
    // The test sets no note, so 60 is the one a newly added row carries.
    EXPECT_EQ(mappings[0].note, 60);
    EXPECT_EQ(mappings[0].filePath, clip);
    EXPECT_EQ(piano.channel()->pluginPath.get(), "internal:visual");
    EXPECT_TRUE(state->isDirty.get());

    piano.setShowVisualEditor(true);
    // Apply closed the first sheet, so the editor is fetched anew instead of using the earlier
    // pointer.
    editor = dynamic_cast<VisualEditorView*>(piano.visualEditor());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->rowCount(), 1) << "opened again on the channel's mappings";
    click(editor->cancelButton());
    EXPECT_FALSE(piano.showsVisualEditor());
}

// As in a dialog, Escape is Cancel and Return is Apply, wherever the keyboard is in the sheet: the Add Clip
// button clicked last does not take Return for itself. Keys and clicks come through the window.
TEST_F(StripWiringTest, EscapeCancelsTheClipEditorAndReturnAppliesIt)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display (the test command runs this under Xvfb)";
    auto& piano = *strips[0];
    juce::Component window;
    window.setSize(1400, 900);
    window.addAndMakeVisible(piano);
    // Only a component on the desktop has a peer, and the keys and mouse events below are fed in
    // through it.
    window.addToDesktop(0);
    window.setVisible(true);
    auto* peer = window.getPeer();
    ASSERT_NE(peer, nullptr);
    const auto press = [&](int key) {
        peer->handleKeyPress(juce::KeyPress(key));
        settle(3);
    };

    // The Escape half comes first: it expects an empty plugin path and an unchanged song, and the
    // Return half changes both.
    piano.setShowVisualEditor(true);
    ASSERT_NE(dynamic_cast<VisualEditorView*>(piano.visualEditor()), nullptr);
    press(juce::KeyPress::escapeKey);
    EXPECT_FALSE(piano.showsVisualEditor()) << "Escape cancels";
    EXPECT_TRUE(piano.channel()->pluginPath.get().empty());
    EXPECT_FALSE(state->isDirty.get());

    piano.setShowVisualEditor(true);
    auto* editor = dynamic_cast<VisualEditorView*>(piano.visualEditor());
    ASSERT_NE(editor, nullptr);
    auto& add = editor->addClipButton();
    // The peer takes positions relative to its window, so the button's centre is converted from
    // the button's own coordinates.
    const auto at = window.getLocalPoint(&add, add.getLocalBounds().getCentre()).toFloat();
    const auto now = juce::Time::currentTimeMillis();
    peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at,
                           juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier),
                           juce::MouseInputSource::defaultPressure, 0.0f, now);
    // The same position without a button modifier is the release; 40 ms after the press, the two
    // make one click.
    peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at, juce::ModifierKeys(),
                           juce::MouseInputSource::defaultPressure, 0.0f, now + 40);
    settle(3);
    ASSERT_EQ(editor->rowCount(), 1);
    // The one row has no video chosen, yet Apply is still expected to make the strip a visual
    // channel.
    press(juce::KeyPress::returnKey);
    EXPECT_FALSE(piano.showsVisualEditor()) << "Return applies (and adds no second clip)";
    EXPECT_EQ(piano.channel()->pluginPath.get(), "internal:visual");
    EXPECT_TRUE(state->isDirty.get());
    // The strip belongs to strips, not to the window, so it is detached here and destroyed in
    // TearDown.
    window.removeChildComponent(&piano);
}

} // namespace
} // namespace tavo::testing
