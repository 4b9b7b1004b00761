/*
 * Drives the compact controls with simulated pointer moves, typed text and button clicks, then
 * checks what reaches the bound value. Most tests hand a control a Binding to one AudioChannel
 * field, act on the control, and read the field back from the channel. A counter in the change
 * callback shows whether a step wrote, was skipped as unchanged, or was ignored. Positions come
 * from the control's own bounds, so a test that resizes a control must do so before it reads them.
 * The last two tests look at drawn pixels as well as state.
 */
#include "ControlTestSupport.h"

#include "controls/CobaltGainKnob.h"
#include "controls/CobaltNudgeControl.h"
#include "controls/CobaltReverbKnob.h"
#include "controls/CobaltSendToggle.h"
#include "controls/CobaltSlider.h"
#include "controls/CompactPanel.h"
#include "controls/CobaltSplitRangeControl.h"
#include "controls/CobaltTransposeControl.h"
#include "controls/EditableIntBadge.h"
#include "controls/NoteName.h"
#include "controls/TavoLogo.h"
#include "engine/AudioChannel.h"
#include "support/ComponentPictures.h"
#include "support/UniqueTempFolder.h"

#include <cstdint>
#include <vector>

namespace tavo {
namespace {

using testing::Pointer;

class CompactControls : public testing::LookFixture
{
};

TEST_F(CompactControls, FaderWritesEveryDragStepFromThePressedPoint)
{
    auto channel = AudioChannel::create("Strip", {});
    std::vector<float> writes;
    Binding<float> binding = Binding<float>::to(channel->volume);
    // The copy gets a recording setter while the original binding keeps the real one. The setter
    // must call binding.set; calling recording.set there would recurse without end.
    auto recording = binding;
    recording.set = [&](const float& v) {
        writes.push_back(v);
        binding.set(v);
    };
    CobaltSlider fader(recording, juce::Colours::orange);
    const auto bar = fader.barBounds();
    Pointer pointer(fader);

    // The top of the bar is full volume, so the press alone already writes 1.0.
    pointer.press({ bar.getCentreX(), bar.getY() });
    EXPECT_FLOAT_EQ(channel->volume.get(), 1.0f);
    // 25 points below the top lowers the value by 0.25, so the whole range takes 100 points of
    // travel.
    pointer.drag({ bar.getCentreX(), bar.getY() + 25.0f });
    EXPECT_FLOAT_EQ(channel->volume.get(), 0.75f);
    pointer.drag({ bar.getCentreX(), bar.getBottom() + 300.0f });
    pointer.drag({ bar.getCentreX(), bar.getBottom() + 400.0f }); // the same clamped value is written again
    pointer.release({ bar.getCentreX(), bar.getBottom() + 400.0f });
    // One write for the press and one for each of the three drags; the release adds none. Unlike
    // the knobs, the fader does not drop a value equal to the last one.
    EXPECT_EQ(writes, (std::vector<float> { 1.0f, 0.75f, 0.0f, 0.0f }));
    EXPECT_FLOAT_EQ(channel->volume.get(), 0.0f);

    // Only the bar takes presses; hovering it shows the readout.
    EXPECT_FALSE(fader.hitTest(static_cast<int>(bar.getCentreX()), static_cast<int>(bar.getBottom() + 6.0f)));
    EXPECT_FALSE(fader.isHovered());
    pointer.enter(bar.getCentre());
    EXPECT_TRUE(fader.isHovered());
    pointer.exit({ 0, 0 });
    EXPECT_FALSE(fader.isHovered());
}

// A badge on a bound value with a count of onChanged calls.
struct BadgeRig
{
    // An empty display function counts as false, so leaving it out falls back to the plain decimal
    // number.
    explicit BadgeRig(std::int64_t initial, IntBadgeEntry::Range range = { -48, 48 },
                      std::function<std::string(std::int64_t)> display = {})
        : value(Binding<std::int64_t>::holding(initial)),
          badge(value, range, display ? display : [](std::int64_t v) { return std::to_string(v); }, 40.0f, [this] { ++changes; })
    {
    }

    // Opens the editor, replaces its text and, by default, commits as the return key would. With
    // returnKey false the editor stays open, which lets a test cancel the edit instead.
    void type(const juce::String& text, bool returnKey = true)
    {
        badge.beginEditing();
        badge.textField().setText(text, juce::sendNotification);
        if (returnKey)
            badge.commit();
    }

    // The order of these members matters: value and changes must be initialised before badge,
    // which is built from value and whose callback increments changes. That callback holds this,
    // so a rig must stay where it was constructed.
    Binding<std::int64_t> value;
    int changes = 0;
    EditableIntBadge badge;
};

TEST_F(CompactControls, BadgeCommitsParsedClampedChangesOnly)
{
    struct Case
    {
        const char* typed;
        std::int64_t initial, expected;
        int changes;
    };
    // 500 is clamped to 48, surrounding whitespace and a leading plus are accepted, and "-0" reads
    // as 0. Retyping 12 over 12 succeeds but reports no change. Text that is not one whole number,
    // such as "abc", nothing at all or "1 2", keeps the initial 5.
    const Case cases[] = {
        { "500", 0, 48, 1 },  { " -7\n", 0, -7, 1 }, { "+7", 0, 7, 1 }, { "12", 12, 12, 0 },
        { "abc", 5, 5, 0 },   { "", 5, 5, 0 },       { "1 2", 5, 5, 0 }, { "-0", 3, 0, 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.typed);
        // A new rig for each case starts the counter at zero, so one case cannot hide a missing or
        // extra callback in another.
        BadgeRig rig(c.initial);
        rig.type(c.typed);
        // Rejected text closes the editor too; the badge does not wait for a valid number.
        EXPECT_FALSE(rig.badge.isEditing());
        EXPECT_EQ(rig.value.get(), c.expected);
        EXPECT_EQ(rig.changes, c.changes);
    }
}

TEST_F(CompactControls, BadgeOpensOnDoubleClickWithThePlainNumberAndEscapeCancels)
{
    // The display function turns 60 into "C4", while the stored value remains the integer.
    BadgeRig rig(60, { 0, 127 }, [](std::int64_t n) { return noteName(static_cast<int>(n)); });
    EXPECT_EQ(rig.badge.displayedText(), "C4");
    Pointer pointer(rig.badge);
    pointer.click({ 5, 5 });
    EXPECT_FALSE(rig.badge.isEditing()); // a single click does not open it
    pointer.doubleClick({ 5, 5 });
    ASSERT_TRUE(rig.badge.isEditing());
    // The editor opens with the raw number rather than the displayed name, because a commit parses
    // numbers only.
    EXPECT_EQ(rig.badge.textField().getText(), "60");

    rig.badge.textField().setText("C5", juce::sendNotification); // only numbers are accepted
    rig.badge.commit();
    EXPECT_EQ(rig.value.get(), 60);

    // 72 is a valid entry that would be stored on commit, so the value staying at 60 shows that
    // Escape dropped it.
    rig.type("72", false);
    // A true result means the badge used the key, so JUCE does not offer it to parent components.
    EXPECT_TRUE(rig.badge.keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)));
    EXPECT_FALSE(rig.badge.isEditing());
    EXPECT_EQ(rig.value.get(), 60);
    EXPECT_EQ(rig.changes, 0);
    rig.badge.commit(); // nothing open: nothing happens
    EXPECT_EQ(rig.changes, 0);
}

TEST_F(CompactControls, TransposeTrackAndBadgeReportEachChangeOnce)
{
    auto channel = AudioChannel::create("Strip", {});
    int changes = 0;
    CobaltTransposeControl control(Binding<std::int8_t>::to(channel->transpose), { -48, 48 }, juce::Colours::orange,
                                   [&] { ++changes; });
    // The track is 12 points narrower than the control. With 96 points for the 96 steps from -48
    // to 48, one point is one step and the centre, 48 points in, is zero.
    control.setSize(96 + 12, CobaltTransposeControl::height); // a 96-point track
    const auto track = control.trackBounds();
    // The offsets below are read as steps, so the test stops here if the track has another width.
    ASSERT_FLOAT_EQ(track.getWidth(), 96.0f);
    Pointer pointer(control);
    const float y = track.getCentreY();

    // 50 points from the left is 50 - 48 = 2, and the press writes it without waiting for a drag.
    pointer.press({ track.getX() + 50.0f, y });
    EXPECT_EQ(channel->transpose.get(), 2);
    pointer.drag({ track.getX() + 50.3f, y }); // the same step: nothing
    // 47 points in gives -1.
    pointer.drag({ track.getX() + 47.0f, y });
    pointer.drag({ track.getX() + 48.5f, y }); // exactly half a step up: 1
    pointer.release({ track.getX() + 48.5f, y });
    EXPECT_EQ(channel->transpose.get(), 1);
    // The three changes are 2, -1 and 1. The drag to 50.3 rounds to 2 again, and the release
    // repeats the last position, so neither counts.
    EXPECT_EQ(changes, 3);

    EXPECT_EQ(control.badge().displayedText(), "+1");
    control.badge().beginEditing();
    // The badge shares the track's range and callback: 60 is clamped to 48 and raises the same
    // counter once.
    control.badge().textField().setText("60", juce::sendNotification);
    control.badge().commit();
    EXPECT_EQ(channel->transpose.get(), 48);
    EXPECT_EQ(changes, 4);

    pointer.press({ track.getX() + 50.0f, track.getY() - 10.0f }); // above the track: not a drag
    EXPECT_EQ(channel->transpose.get(), 48);
    EXPECT_EQ(changes, 4);
}

TEST_F(CompactControls, SplitRangeThumbsAndBadgesKeepTheRangeOrdered)
{
    auto channel = AudioChannel::create("Strip", {});
    int changes = 0;
    CobaltSplitRangeControl control(Binding<std::uint8_t>::to(channel->minNote), Binding<std::uint8_t>::to(channel->maxNote),
                                    juce::Colours::orange, [&] { ++changes; }, { 0, 127 });
    // 127 points for notes 0 to 127 make the offset from the track's left edge equal to the note
    // number.
    control.setSize(127 + 12, CobaltSplitRangeControl::height); // one note per point
    const auto track = control.trackBounds();
    Pointer pointer(control);
    EXPECT_EQ(control.lowBadge().displayedText(), "C-1");
    EXPECT_EQ(control.highBadge().displayedText(), "G9");

    // thumbX(false) gives the low thumb and thumbX(true) the high one. Pressing exactly on a thumb
    // changes nothing, so the whole gesture counts as one change.
    pointer.press({ control.thumbX(false), track.getCentreY() });
    pointer.drag({ track.getX() + 60.0f, track.getCentreY() });
    pointer.release({ track.getX() + 60.0f, track.getCentreY() });
    EXPECT_EQ(channel->minNote.get(), 60);
    EXPECT_EQ(changes, 1);

    pointer.press({ control.thumbX(true), track.getCentreY() });
    // The pointer reaches note 10, but the low note is 60, so the high note goes from 127 to 60
    // and no further.
    pointer.drag({ track.getX() + 10.0f, track.getCentreY() }); // below the low thumb: stops at it
    pointer.release({ track.getX() + 10.0f, track.getCentreY() });
    EXPECT_EQ(channel->maxNote.get(), 60);
    EXPECT_EQ(changes, 2);

    // Typing a high note below the low note stores the low note, and still reports the write.
    channel->minNote = 40;
    control.highBadge().beginEditing();
    control.highBadge().textField().setText("20", juce::sendNotification);
    control.highBadge().commit();
    EXPECT_EQ(channel->maxNote.get(), 40);
    EXPECT_EQ(changes, 3);

    control.highBadge().beginEditing();
    // Above the range the limit is the range's end, so 200 becomes 127. This is the fourth change.
    control.highBadge().textField().setText("200", juce::sendNotification);
    control.highBadge().commit();
    EXPECT_EQ(channel->maxNote.get(), 127);
    EXPECT_EQ(control.highBadge().displayedText(), "G9");

    // The thumbs now stand at 40 and 127, well away from a press at 100.
    pointer.press({ track.getX() + 100.0f, track.getCentreY() }); // the track beside the thumbs takes no drag
    pointer.drag({ track.getX() + 110.0f, track.getCentreY() });
    EXPECT_EQ(changes, 4);
}

// In a strip's 120-point frame the caption must stay readable, and every note name must still fit its badge.
TEST_F(CompactControls, SplitRangeCaptionAndNoteNamesFitANarrowFrame)
{
    auto channel = AudioChannel::create("Strip", {});
    CobaltSplitRangeControl control(Binding<std::uint8_t>::to(channel->minNote), Binding<std::uint8_t>::to(channel->maxNote),
                                    juce::Colours::orange, {}, { 0, 127 });
    // Measured with the panel's own caption font, so the check follows a change of that font.
    const auto captionWidth = CompactPanel::captionFont().getStringWidthFloat("Split");
    for (const int width : { 120, 200 })
    {
        SCOPED_TRACE(width);
        control.setSize(width, CobaltSplitRangeControl::height);
        const auto header = CompactPanel::headerArea(control.getLocalBounds().toFloat());
        // The low badge is the left one, so its left edge decides whether the caption keeps its
        // room plus a gap of 4 points.
        EXPECT_GE(static_cast<float>(control.lowBadge().getX()), header.getX() + captionWidth + 4.0f);
        EXPECT_LE(control.highBadge().getRight(), static_cast<int>(header.getRight()));
        // "C#-1" stands for the longest names: a sharp together with the negative octave takes
        // four characters.
        EXPECT_GE(static_cast<float>(control.lowBadge().getWidth()), EditableIntBadge::widthToShow("C#-1"));
    }
    // The control still has the loop's last width, 200, so the wide frame must stay last in the
    // list.
    EXPECT_EQ(control.lowBadge().getWidth(), 42) << "a wide frame keeps the full badges";
}

TEST_F(CompactControls, SendToggleFlipsOncePerClick)
{
    auto channel = AudioChannel::create("Strip", {});
    int changes = 0;
    CobaltSendToggle toggle("Sust", Binding<bool>::to(channel->sendSustain), juce::Colours::orange, [&] { ++changes; });
    // The expectations below count flips from on, so a different starting value would make them
    // meaningless.
    ASSERT_TRUE(channel->sendSustain.get());
    toggle.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20); // triggerClick is delivered asynchronously
    EXPECT_FALSE(channel->sendSustain.get());
    // The first click has been delivered by now, so the two flips are checked one at a time
    // instead of cancelling out unseen.
    toggle.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    EXPECT_TRUE(channel->sendSustain.get());
    EXPECT_EQ(changes, 2);
    // Writing to the channel directly updates what the toggle shows but does not call its
    // callback, which is kept for the user's clicks.
    channel->sendSustain = false; // the owner's change only redraws
    EXPECT_FALSE(toggle.isOn());
    EXPECT_EQ(changes, 2);
}

TEST_F(CompactControls, NudgeButtonsOnlyReportPresses)
{
    int down = 0, up = 0;
    CobaltNudgeControl nudge("Oct", "1", [&] { ++down; }, [&] { ++up; });
    // All three clicks are queued first and delivered by the single run of the message loop below.
    nudge.minusButton().triggerClick();
    nudge.plusButton().triggerClick();
    nudge.plusButton().triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    EXPECT_EQ(down, 1);
    EXPECT_EQ(up, 2);
    // The presses leave the text alone; the owner has to work out and supply a new value.
    EXPECT_EQ(nudge.valueText(), "1");
}

TEST_F(CompactControls, KnobsDragResetAndSkipUnchangedValues)
{
    auto channel = AudioChannel::create("Strip", {});
    int changes = 0;
    channel->gain = 0.0f;
    CobaltGainKnob gain(Binding<float>::to(channel->gain), juce::Colours::orange, [&] { ++changes; });
    Pointer pointer(gain);
    const auto centre = gain.dialBounds().getCentre();

    pointer.press(centre); // a click is a drag of zero: nothing written
    pointer.release(centre);
    EXPECT_EQ(changes, 0);

    pointer.press(centre);
    // A full turn takes 160 points: 80 to the right gives 0.5 and 160 gives 1.0. At 240 the value
    // is clamped to 1.0 again, which is no change, so two changes are counted.
    pointer.drag(centre + juce::Point<float>(80.0f, 0.0f));
    pointer.drag(centre + juce::Point<float>(160.0f, 0.0f));
    pointer.drag(centre + juce::Point<float>(240.0f, 0.0f)); // past the end: nothing more to change
    pointer.release(centre + juce::Point<float>(240.0f, 0.0f));
    EXPECT_FLOAT_EQ(channel->gain.get(), 1.0f);
    EXPECT_EQ(changes, 2);
    // The start value must be cleared on release, or the next drag could continue from an old one.
    EXPECT_FALSE(gain.dragStartValue().has_value());

    pointer.press(centre);
    // Right adds and down subtracts, so 50 - 50 leaves the value at 1.0.
    pointer.drag(centre + juce::Point<float>(50.0f, 50.0f)); // right and down cancel
    pointer.release(centre + juce::Point<float>(50.0f, 50.0f));
    EXPECT_EQ(changes, 2);

    // The gain knob resets to 0.5, its middle, whereas the reverb knob further down resets to 0.
    pointer.doubleClick(centre);
    EXPECT_FLOAT_EQ(channel->gain.get(), 0.5f);
    EXPECT_EQ(changes, 3);
    pointer.doubleClick(centre); // already at the reset value
    EXPECT_EQ(changes, 3);

    // A new drag starts from the value bound at its first step, overriding an outside change.
    channel->reverb = 0.5f;
    CobaltReverbKnob reverb(Binding<float>::to(channel->reverb), juce::Colours::orange, [&] { ++changes; });
    Pointer reverbPointer(reverb);
    const auto reverbCentre = reverb.dialBounds().getCentre();
    reverbPointer.press(reverbCentre);
    channel->reverb = 0.9f;
    // 16 points up adds 16 / 160 = 0.1 to the 0.5 present at the press. Starting from the later
    // 0.9 would give 1.0 instead.
    reverbPointer.drag(reverbCentre + juce::Point<float>(0.0f, -16.0f));
    EXPECT_NEAR(channel->reverb.get(), 0.6f, 1e-6);
    reverbPointer.release(reverbCentre);
    reverbPointer.doubleClick(reverbCentre);
    EXPECT_FLOAT_EQ(channel->reverb.get(), 0.0f);
}

// A fine drag turns the knob by fractions of a point: the law has no rounding, and a pointer on a high-density
// screen moves in steps smaller than a point.
TEST_F(CompactControls, KnobDragCountsMovementsUnderOnePoint)
{
    struct Case
    {
        const char* name;
        juce::Point<float> translation;
        float expected;
    };
    // Each expected value is 0.5 plus (right - down) / 160. In the last case 0.75 - 0.25 leaves
    // half a point.
    const Case cases[] = {
        { "0.4 right", { 0.4f, 0.0f }, 0.5f + 0.4f / 160.0f },
        { "half a point up", { 0.0f, -0.5f }, 0.5f + 0.5f / 160.0f },
        { "1.4 left", { -1.4f, 0.0f }, 0.5f - 1.4f / 160.0f },
        { "0.75 right and 0.25 down", { 0.75f, 0.25f }, 0.5f + 0.5f / 160.0f },
    };
    for (const auto& c : cases)
    {
        auto channel = AudioChannel::create("Strip", {});
        channel->gain = 0.5f;
        int changes = 0;
        CobaltGainKnob knob(Binding<float>::to(channel->gain), juce::Colours::orange, [&] { ++changes; });
        Pointer pointer(knob);
        // Pressing a fraction away from the centre makes the result depend on the distance between
        // press and drag, not on the distance from the dial's centre.
        const auto pressed = knob.dialBounds().getCentre() + juce::Point<float>(0.3f, 0.2f);
        pointer.press(pressed);
        pointer.drag(pressed + c.translation);
        pointer.release(pressed + c.translation);
        // The smallest step here, 0.4 / 160 = 0.0025, is far larger than the tolerance, so a
        // movement rounded away would fail.
        EXPECT_NEAR(channel->gain.get(), c.expected, 1e-6f) << c.name;
        EXPECT_EQ(changes, 1) << c.name;
    }
}

TEST_F(CompactControls, LogoShowsThePictureLetterboxedOrTheText)
{
    const auto folder = testing::makeUniqueTempFolder("tavo-logo-test");
    TavoLogo missing(Language::english, folder);
    EXPECT_FALSE(missing.showsPicture());
    EXPECT_EQ(missing.getWidth(), 110);
    EXPECT_EQ(missing.getHeight(), 42);
    // The fallback text is checked by counting bright pixels, which does not depend on the exact
    // letter shapes.
    const auto text = snapshot(missing);
    int whitePixels = 0;
    for (int y = 0; y < text.getHeight(); ++y)
        for (int x = 0; x < text.getWidth(); ++x)
            whitePixels += text.getPixelAt(x, y).getBrightness() > 0.8f ? 1 : 0;
    EXPECT_GT(whitePixels, 30); // "TAVO" is drawn

    // The file now exists but cannot be decoded, which must lead to the same fallback as no file.
    folder.getChildFile(TavoLogo::resourceName).replaceWithText("not a picture");
    TavoLogo unreadable(Language::english, folder);
    EXPECT_FALSE(unreadable.showsPicture());

    juce::Image wide(juce::Image::ARGB, 400, 100, true); // 4:1 in a box of about 2.6:1
    juce::Graphics(wide).fillAll(juce::Colours::red);
    // A JUCE file output stream continues at the end of an existing file, so the bad text has to
    // go first or it would precede the PNG data.
    folder.getChildFile(TavoLogo::resourceName).deleteFile();
    {
        // The inner block closes the stream, so the whole picture is on disk before the next logo
        // loads it.
        juce::FileOutputStream out(folder.getChildFile(TavoLogo::resourceName));
        ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(wide, out));
    }
    TavoLogo picture(Language::english, folder);
    ASSERT_TRUE(picture.showsPicture());
    const auto bounds = picture.pictureBounds();
    // Width is the limit: 110 / 400 = 0.275, so the height is 100 * 0.275 = 27.5, centred in the
    // 42-point box at 21.
    EXPECT_FLOAT_EQ(bounds.getWidth(), 110.0f);
    EXPECT_FLOAT_EQ(bounds.getHeight(), 27.5f);
    EXPECT_FLOAT_EQ(bounds.getCentreY(), 21.0f);
    folder.deleteRecursively();
}

// The knob keeps its unchanging parts as a picture; after every change of what that picture depends on (hover,
// pixel scale, size) or of what is drawn over it (value, colour), it must draw exactly what a new knob in the same
// state draws.
TEST_F(CompactControls, KnobDrawsWhatANewKnobDrawsAfterEachChange)
{
    const auto draw = [](CobaltKnob& knob, float scale) { return testing::pictureOf(knob, scale); };
    const auto same = testing::samePixels;

    struct State
    {
        const char* change;
        bool hovered;
        float scale;
        float value;
        juce::Colour colour;
        int width;
    };
    const auto orange = juce::Colours::orange, blue = juce::Colours::dodgerblue;
    // Each step differs from the one before in just the named property. A failure therefore points
    // at one cause, and a new row should keep to this.
    const std::vector<State> steps {
        { "first drawing", false, 1.0f, 0.3f, orange, CobaltKnob::contentWidth },
        { "hover", true, 1.0f, 0.3f, orange, CobaltKnob::contentWidth },
        { "pixel scale", true, 2.0f, 0.3f, orange, CobaltKnob::contentWidth },
        { "hover ends", false, 2.0f, 0.3f, orange, CobaltKnob::contentWidth },
        { "value", false, 2.0f, 0.8f, orange, CobaltKnob::contentWidth },
        { "colour", false, 2.0f, 0.8f, blue, CobaltKnob::contentWidth },
        { "size", false, 2.0f, 0.8f, blue, CobaltKnob::contentWidth + 11 },
        { "pixel scale back", false, 1.0f, 0.8f, blue, CobaltKnob::contentWidth + 11 },
    };

    auto channel = AudioChannel::create("Strip", {});
    // This one knob lives through all the steps, so a kept picture that was not renewed would show
    // up in a later one.
    CobaltGainKnob knob(Binding<float>::to(channel->gain), orange, {});
    juce::Image previous;
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.change);
        channel->gain = step.value;
        knob.setArcColour(step.colour);
        knob.setSize(step.width, CobaltKnob::contentHeight);
        Pointer pointer(knob);
        step.hovered ? pointer.enter(knob.dialBounds().getCentre()) : pointer.exit({});
        const auto drawn = draw(knob, step.scale);

        // The reference knob is built anew in each step and has no earlier picture to reuse.
        auto freshChannel = AudioChannel::create("Fresh", {});
        freshChannel->gain = step.value;
        CobaltGainKnob fresh(Binding<float>::to(freshChannel->gain), step.colour, {});
        fresh.setSize(step.width, CobaltKnob::contentHeight);
        if (step.hovered)
            Pointer(fresh).enter(fresh.dialBounds().getCentre());

        EXPECT_TRUE(same(drawn, draw(fresh, step.scale)));
        // Without this check, a change that had no visible effect would pass the comparison above.
        // The first step has no earlier picture and skips it.
        if (previous.isValid())
            EXPECT_FALSE(same(drawn, previous));
        previous = drawn;
    }
}

} // namespace
} // namespace tavo
