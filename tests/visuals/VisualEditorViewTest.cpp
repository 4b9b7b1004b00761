/*
 * Drives the visual clip editor through its own controls and checks both the working copy it holds
 * and what it hands back. Each test opens a view through the fixture, which records Apply and
 * Cancel and answers the file panel from a queue, then clicks buttons or taps rows and reads the
 * view's state. One test works on the state object alone. Tests that need a display or encoded
 * clips skip when those are not there.
 */
#include "StageTestSupport.h"
#include "VisualClipFiles.h"

#include "model/VirtualScheduler.h"
#include "visuals/VisualEditorView.h"

#include <gtest/gtest.h>

#include <deque>

namespace tavo {
namespace {

using testing::VisualClipFiles;

// Holds what the view's callbacks write to, so a view must not outlive the fixture; the tests keep
// theirs as locals.
class VisualEditorViewTest : public ::testing::Test
{
protected:
    // Builds a view on a copy of the given rows. Its callbacks capture the fixture, and tests read
    // their effect from cancels and applied.
    std::unique_ptr<VisualEditorView> open(std::vector<VisualClipMapping> mappings, Language language = Language::english)
    {
        auto view = std::make_unique<VisualEditorView>(
            "Visuals", juce::Colours::orange, language, std::move(mappings), [this] { ++cancels; },
            [this](std::vector<VisualClipMapping> result) { applied.push_back(std::move(result)); },
            TavoVisualClipPlayer::Context { scheduler, inbox, {} });
        // Stands in for the system's file panel, which would wait for a person. With no answers
        // queued it acts like a cancelled panel.
        view->chooseVideoFile = [this]() -> std::optional<std::string> {
            if (panelAnswers.empty())
                return std::nullopt;
            // Copied before the pop, which destroys the queued element.
            auto answer = panelAnswers.front();
            panelAnswers.pop_front();
            return answer;
        };
        return view;
    }

    // A tap on the row where no control is.
    static void tap(VisualEditorRow& row)
    {
        // One click without a drag, at (5, 5) relative to the row. The handler is called directly,
        // so the selection has changed when tap() returns, with no message loop involved.
        const juce::MouseEvent event(juce::Desktop::getInstance().getMainMouseSource(), { 5.0f, 5.0f }, {},
                                     juce::MouseInputSource::defaultPressure, 0, 0, 0, 0, &row, &row, juce::Time(), {},
                                     juce::Time(), 1, false);
        row.mouseUp(event);
    }

    static void click(juce::Button& button)
    {
        button.triggerClick(); // delivered by the message loop, as a real click
        // Runs the loop for 20 ms so that the click's handler is done before the caller checks
        // anything. The button is not touched afterwards, since the click may have deleted its
        // row.
        juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    }

    VirtualScheduler scheduler;
    std::shared_ptr<MainThreadInbox> inbox = MainThreadInbox::create();
    int cancels = 0;
    // One entry for each Apply, holding the whole list handed back, so its size also shows that
    // Cancel gave nothing.
    std::vector<std::vector<VisualClipMapping>> applied;
    // Used up from the front, one for each opening of the panel; an entry without a value is a
    // panel the user cancelled.
    std::deque<std::optional<std::string>> panelAnswers;
};

TEST_F(VisualEditorViewTest, AddClipReplacesTheEmptyStateWithOneSelectedRow)
{
    auto view = open({});
    EXPECT_TRUE(view->showsEmptyState());
    EXPECT_EQ(view->rowCount(), 0);
    EXPECT_EQ(view->getWidth(), VisualEditorView::sheetWidth);
    // Measured before the click, because the sheet resizes itself when the row replaces the empty
    // state.
    const int emptyHeight = view->getHeight();

    click(view->addClipButton());
    // Stops the test here on failure, since front() and row(0) below need a row.
    ASSERT_EQ(view->rowCount(), 1);
    EXPECT_FALSE(view->showsEmptyState());
    EXPECT_GT(view->getHeight(), emptyHeight);
    const auto& mapping = view->state().mappings().front();
    EXPECT_EQ(mapping.note, 60);
    EXPECT_EQ(mapping.filePath, "");
    EXPECT_EQ(mapping.triggerMode, VisualTriggerMode::hold);
    EXPECT_EQ(view->state().selectedMappingId(), mapping.id);
    EXPECT_TRUE(view->row(0).isSelected());
    // Octaves are counted from C-1 at note 0, so 60 / 12 - 1 gives C4.
    EXPECT_EQ(view->row(0).noteBadge().getButtonText(), "C4");
    EXPECT_EQ(view->row(0).fileNameText(), "No audio file selected");
    EXPECT_TRUE(view->row(0).holdButton().getToggleState());
}

TEST_F(VisualEditorViewTest, ApplyHandsBackOnlyTheRowsWithAFileInOrderAndCancelNothing)
{
    const VisualClipMapping first(62, "/clips/one.mov", VisualTriggerMode::toggle);
    // Placed between the two rows with files, so the result shows both that it is dropped and that
    // the others keep their order.
    const VisualClipMapping empty(64, "", VisualTriggerMode::hold);
    const VisualClipMapping second(62, "/clips/two.mp4", VisualTriggerMode::hold); // the same note is allowed
    const std::vector<VisualClipMapping> channel { first, empty, second };

    auto view = open(channel);
    click(view->applyButton());
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0], (std::vector<VisualClipMapping> { first, second })) << "same ids, notes, paths and modes";

    click(view->cancelButton());
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(applied.size(), 1u) << "cancel hands nothing back";

    // Edits stay in the sheet until Apply; Cancel drops them.
    auto edited = open(channel);
    click(edited->row(0).deleteButton());
    // Row 0 is now the one without a file, because the delete before it moved the rows up.
    click(edited->row(0).toggleButton());
    click(edited->cancelButton());
    EXPECT_EQ(cancels, 2);
    EXPECT_EQ(applied.size(), 1u);

    // With no file in any row, Apply still calls back, with an empty list; that is how a channel's
    // clips can all be removed.
    auto onlyEmpty = open({ empty, VisualClipMapping(70, "", VisualTriggerMode::toggle) });
    click(onlyEmpty->applyButton());
    ASSERT_EQ(applied.size(), 2u);
    EXPECT_TRUE(applied[1].empty());
}

TEST_F(VisualEditorViewTest, RowActionsEditTheWorkingCopy)
{
    const VisualClipMapping a(60, "/clips/a.mov", VisualTriggerMode::hold);
    const VisualClipMapping b(61, "/clips/b.mov", VisualTriggerMode::hold);
    const VisualClipMapping c(127, "", VisualTriggerMode::hold);
    auto view = open({ a, b, c });
    EXPECT_EQ(view->state().selectedMappingId(), a.id) << "the first row starts selected";

    // Deleting a row that is not selected moves the selection to the first remaining row.
    tap(view->row(2));
    EXPECT_EQ(view->state().selectedMappingId(), c.id);
    // Removes b, so c moves up to row 1 and is the row that the stepper and toggle checks below
    // work on.
    click(view->row(1).deleteButton());
    ASSERT_EQ(view->rowCount(), 2);
    EXPECT_EQ(view->state().selectedMappingId(), a.id);

    // The stepper stays within 0 to 127.
    auto& stepper = view->row(1).noteStepper();
    // The synchronous notification runs the listener before the next line reads the state. This
    // row already holds 127, so the value must stay; the step to -1 then has to bring it down to
    // 0, which shows clamping rather than ignoring.
    stepper.setValue(128.0, juce::sendNotificationSync);
    EXPECT_EQ(view->state().mappings()[1].note, 127);
    stepper.setValue(-1.0, juce::sendNotificationSync);
    EXPECT_EQ(view->state().mappings()[1].note, 0);
    EXPECT_EQ(view->row(1).noteBadge().getButtonText(), "C-1");

    click(view->row(1).toggleButton());
    EXPECT_EQ(view->state().mappings()[1].triggerMode, VisualTriggerMode::toggle);
    EXPECT_TRUE(view->row(1).toggleButton().getToggleState());
}

// Only a clip that plays is taken: any other file leaves the row as it was and the sheet says why, in its language.
TEST_F(VisualEditorViewTest, AChosenFileIsTakenOnlyWhenItPlays)
{
    if (! VisualClipFiles::available())
        GTEST_SKIP() << "needs the ffmpeg command-line tool";
    juce::MemoryBlock noise(40000);
    // The fixed seed gives the same bytes on every run, so a failure can be repeated.
    juce::Random(45).fillBitsRandomly(noise.getData(), noise.getSize());
    const auto randomBytes = VisualClipFiles::path("random.mp4");
    juce::File(randomBytes).replaceWithData(noise.getData(), noise.getSize());

    // The row starts with a clip that plays, so a refused file that slipped in would show as a
    // changed path and name.
    const VisualClipMapping kept(60, VisualClipFiles::path("red.mp4"), VisualTriggerMode::hold);
    auto view = open({ kept }, Language::german);
    // The refused files are random bytes, a movie cut short, plain text, an empty file, sound
    // without a picture and a path where nothing exists. All have to end in the same message.
    for (const auto& refused : { randomBytes, VisualClipFiles::path("cut.mp4"), VisualClipFiles::path("text.mp4"),
                                 VisualClipFiles::path("empty.mp4"), VisualClipFiles::path("sound-only.mp4"),
                                 std::string("/no/such/clip.mp4") })
    {
        // Replaces the whole queue, so each round has exactly one answer and nothing is left from
        // the round before.
        panelAnswers = { refused };
        click(view->row(0).chooseVideoButton());
        EXPECT_EQ(view->state().mappings()[0].filePath, kept.filePath) << refused;
        EXPECT_EQ(view->row(0).fileNameText(), "red.mp4") << refused;
        EXPECT_EQ(view->errorText(), "Diese Videodatei kann nicht abgespielt werden.") << refused;
    }

    // A clip that plays is taken and the message goes; one chosen is kept when a later panel is cancelled.
    panelAnswers = { VisualClipFiles::path("blue.mp4"), std::nullopt };
    click(view->row(0).chooseVideoButton());
    // Takes the second answer, the cancelled panel. It must neither clear the path just chosen nor
    // bring the message back.
    click(view->row(0).chooseVideoButton());
    EXPECT_EQ(view->state().mappings()[0].filePath, VisualClipFiles::path("blue.mp4"));
    EXPECT_EQ(view->row(0).fileNameText(), "blue.mp4");
    EXPECT_EQ(view->errorText(), "");
    click(view->applyButton());
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0][0].filePath, VisualClipFiles::path("blue.mp4"));
}

// The state's rules on their own, where the controls cannot reach (a stepper's out-of-range values).
TEST_F(VisualEditorViewTest, TheWorkingCopyClampsNotesAndFollowsTheSelectionRules)
{
    const VisualClipMapping a(0, "/a.mov", VisualTriggerMode::hold);
    const VisualClipMapping b(127, "/b.mov", VisualTriggerMode::hold);
    VisualEditorState state({ a, b });
    // Both notes already sit at the ends of the range, so going past either end must leave them
    // where they are.
    state.stepNote(b.id, 128);
    state.stepNote(a.id, -1);
    EXPECT_EQ(state.mappings()[0].note, 0);
    EXPECT_EQ(state.mappings()[1].note, 127);
    state.select(Uuid {}); // names no row: the first stands in
    EXPECT_EQ(state.selectedMapping()->id, a.id);
    state.openNotePicker(b.id);
    state.dismissNotePicker(a.id);
    EXPECT_EQ(state.notePickerMappingId(), b.id) << "only the row's own popover is dismissed";
    state.deleteMapping(a.id);
    // The picker is still open for b here, so deleting the last row has to clear both the
    // selection and the picker.
    state.deleteMapping(b.id);
    EXPECT_FALSE(state.selectedMappingId().has_value());
    EXPECT_FALSE(state.notePickerMappingId().has_value());
    EXPECT_EQ(state.selectedMapping(), nullptr);
}

TEST_F(VisualEditorViewTest, PickingANoteInThePopoverClosesItAndSelectsTheRow)
{
    if (! testing::hasDisplay())
        GTEST_SKIP() << "the popover needs a display (the test command runs this under Xvfb)";
    const VisualClipMapping a(60, "/clips/a.mov", VisualTriggerMode::hold);
    const VisualClipMapping b(61, "/clips/b.mov", VisualTriggerMode::hold);
    auto view = open({ a, b });
    // Declared after the view, so it is destroyed first and the view is still alive while it is
    // taken off the desktop.
    testing::OnDesktop shown(*view, view->getWidth(), view->getHeight());

    click(view->row(1).noteBadge());
    ASSERT_NE(view->notePicker(), nullptr);
    EXPECT_EQ(view->state().notePickerMappingId(), b.id);
    EXPECT_EQ(view->notePicker()->selectedNote, 61);
    // Together with the key count, the popover offers notes 24 to 95.
    EXPECT_EQ(view->notePicker()->startNote, 24);
    EXPECT_EQ(view->notePicker()->keyCount, 72);

    // Calls the keyboard's callback as a click on the key for note 72 would. The state changes
    // during the call, while the popover component goes away later through the message loop, hence
    // the wait below.
    view->notePicker()->onSelect(72);
    EXPECT_EQ(view->state().mappings()[1].note, 72);
    EXPECT_EQ(view->state().selectedMappingId(), b.id);
    EXPECT_FALSE(view->state().notePickerMappingId().has_value());
    EXPECT_TRUE(testing::runUntil([&] { return view->notePicker() == nullptr; })) << "the popover closes";
    EXPECT_EQ(view->row(1).noteBadge().getButtonText(), "C5");
}

TEST_F(VisualEditorViewTest, APreviewLoopsTheSelectedClipAndAMovedFileStaysBlackWithItsName)
{
    if (! testing::hasDisplay() || ! VisualClipFiles::available())
        GTEST_SKIP() << "needs a display and the ffmpeg command-line tool";
    // Put first because the first row starts selected, so the preview opens on the missing file
    // without a tap.
    const VisualClipMapping moved(60, "/no/such/folder/moved-away.mov", VisualTriggerMode::hold);
    const VisualClipMapping red(61, VisualClipFiles::path("red.mp4"), VisualTriggerMode::toggle);
    auto view = open({ moved, red });
    testing::OnDesktop shown(*view, view->getWidth(), view->getHeight());
    EXPECT_EQ(view->row(0).fileNameText(), "moved-away.mov");
    EXPECT_EQ(view->row(0).missingText(), "File missing") << "the row says its file is missing";
    EXPECT_EQ(view->row(1).missingText(), "");
    ASSERT_NE(view->preview(), nullptr);
    EXPECT_EQ(view->preview()->player(), nullptr) << "no file there: black";

    tap(view->row(1)); // selects the red clip
    // Asked for again after the tap, as the selection decides what the preview shows.
    ASSERT_NE(view->preview(), nullptr);
    EXPECT_EQ(view->preview()->filePath, red.filePath);
    // The player does not have to exist as soon as the row is selected, so the loop runs until it
    // does; the checks below dereference it.
    ASSERT_TRUE(testing::runUntil([&] { return view->preview()->player() != nullptr; }));
    EXPECT_TRUE(view->preview()->player()->isPlaying()) << "playing while shown";
    EXPECT_TRUE(testing::runUntil([&] {
        // Runs the inbox on each try so that work posted for the message thread gets done while
        // waiting. The frame can be null until a picture has been decoded.
        inbox->runPending();
        const auto frame = view->preview()->player()->currentFrame();
        return frame != nullptr && VisualClipFiles::near(VisualClipFiles::centre(*frame), VisualClipFiles::red);
    }));
}

} // namespace
} // namespace tavo
