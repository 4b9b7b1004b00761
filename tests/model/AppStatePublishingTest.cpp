/*
 * Checks when an assignment to a property of the application state is announced to subscribers. A
 * counter subscribes both to one property and to the signal of the whole state; the tests then
 * assign equal, different and NaN values and compare the counts. Assignments publish when the new
 * value compares unequal to the old one, while changes made in place publish without a comparison.
 * The starting values and the derived loading progress are covered as well.
 */
#include "AppStateTestSupport.h"

#include <cmath>
#include <limits>

namespace tavo {
namespace {

using testing::AppStateRig;

ChannelConfig makeChannel(std::string name, RecordColour colour)
{
    return ChannelConfig { std::move(name), 0.75f, 0.5f, 0.0f, false, false, "internal:playback", std::nullopt,
                           std::move(colour), 0, 127, 0, true, true, false, {}, "", false, 0.0, 0.0, "toggle", {} };
}

// Two channels with different colours, so that a test can change one field deep inside a song and
// leave the rest equal.
SongConfig makeSong(std::string name)
{
    return SongConfig { std::move(name), 120, "", 21, 88,
                        { makeChannel("Piano", { 1.0f, 0.0f, 0.0f }), makeChannel("Pad", { 0.0f, 1.0f, 0.0f }) },
                        { 0.5f, 0.5f, 0.5f }, {}, {} };
}

// Counts what a property publishes and what the object-wide signal fires.
template <typename Property>
struct PublishCounter
{
    // Both callbacks hold this, so a counter has to stay where it was built; a copy or a moved one
    // would leave them counting in the old object.
    PublishCounter(Property& property, AppState& state)
        : own(property.subscribe([this](const auto&) { ++ownCount; })),
          objectWide(state.changed.subscribe([this] { ++objectCount; }))
    {
    }
    int ownCount = 0;
    int objectCount = 0;
    // Declared after the counts, so that these are already zero when the subscriptions are made.
    Subscription own;
    Subscription objectWide;
};

TEST(AppStateCreation, StartsWithTheDefaults)
{
    AppStateRig rig;
    const auto state = rig.start();
    EXPECT_EQ(state->language.get(), Language::english);
    EXPECT_TRUE(state->songs.get().empty());
    EXPECT_FALSE(state->selectedSongIndex.get());
    EXPECT_FALSE(state->currentFilePath.get());
    EXPECT_TRUE(state->recentFiles.get().empty());
    EXPECT_FALSE(state->isDirty.get());
    EXPECT_EQ(state->tempoBpm.get(), 120u);
    EXPECT_EQ(state->activeMidiPortName.get(), "Disconnected");
    EXPECT_EQ(state->keyboardStartNote.get(), 21);
    EXPECT_EQ(state->keyboardKeyCount.get(), 88);
    EXPECT_FALSE(state->showLoadingModal.get());
    EXPECT_EQ(state->remainingLoadsCount.get(), 0);
    EXPECT_FALSE(state->loadingProgress());
    // The two load tokens must differ from the start, or one kind of load could be taken for the
    // other.
    EXPECT_NE(state->loadingSessionToken.get(), state->songSwitchLoadToken.get());
    EXPECT_FALSE(state->songSwitchElapsedMs.get());
    EXPECT_EQ(state->visualBlendMode.get(), VisualBlendMode::plusLighter);
    EXPECT_FALSE(state->visualBackgroundVideoPath.get());
    EXPECT_EQ(state->audioIOBufferFrameSize.get(), 128u);
    EXPECT_FALSE(state->audioOutputDeviceUID.get());
    EXPECT_EQ(state->recentFilesPath, rig.recentFile());
    EXPECT_DOUBLE_EQ(AppState::accentColor.green, 85.0 / 255.0);
    EXPECT_DOUBLE_EQ(AppState::secondaryColor.blue, 194.0 / 255.0);
}

TEST(AppStatePublishing, PlainValuesPublishOnlyWhenTheyDiffer)
{
    AppStateRig rig;
    const auto state = rig.start();

    PublishCounter tempo(state->tempoBpm, *state);
    // 120 is the default tempo, so this assigns an equal value and nothing may fire.
    state->tempoBpm = 120;
    EXPECT_EQ(tempo.ownCount, 0);
    EXPECT_EQ(tempo.objectCount, 0);
    state->tempoBpm = 121;
    EXPECT_EQ(tempo.ownCount, 1);
    EXPECT_EQ(tempo.objectCount, 1);

    PublishCounter index(state->selectedSongIndex, *state);
    // Of these three assignments the middle one counts: none to none and 0 to 0 are equal, none to
    // 0 is not.
    state->selectedSongIndex = std::nullopt;
    state->selectedSongIndex = 0;
    state->selectedSongIndex = 0;
    EXPECT_EQ(index.ownCount, 1);

    PublishCounter port(state->activeMidiPortName, *state);
    state->activeMidiPortName = "Disconnected";
    EXPECT_EQ(port.ownCount, 0);
}

TEST(AppStatePublishing, NotANumberAlwaysCountsAsAChange)
{
    AppStateRig rig;
    const auto state = rig.start();
    PublishCounter bend(state->pitchBendValue, *state);
    // NaN compares unequal even to itself, so the second assignment publishes like the first.
    state->pitchBendValue = std::numeric_limits<float>::quiet_NaN();
    state->pitchBendValue = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(bend.ownCount, 2);
    EXPECT_TRUE(std::isnan(state->pitchBendValue.get()));
}

TEST(AppStatePublishing, ListsOfRecordsCompareElementByElementIdsIncluded)
{
    AppStateRig rig;
    const auto state = rig.start();
    // Assigned before the counter exists, so this change is not part of the counts below.
    state->songs = { makeSong("Intro"), makeSong("Ballad") };
    PublishCounter songs(state->songs, *state);

    // A copy keeps the ids; building the songs anew with makeSong would not test equality of the
    // same records.
    auto same = state->songs.get();
    state->songs = same;
    EXPECT_EQ(songs.ownCount, 0) << "an equal list, ids included";

    auto recoloured = state->songs.get();
    recoloured[1].channels[0].color = { 1.0f, 0.0f, 0.5f };
    state->songs = recoloured;
    EXPECT_EQ(songs.ownCount, 1) << "one channel's colour changed";

    auto freshIds = state->songs.get();
    freshIds[0].id = Uuid();
    state->songs = freshIds;
    EXPECT_EQ(songs.ownCount, 2) << "same fields under a new id";

    auto nanVolume = state->songs.get();
    nanVolume[0].channels[0].volume = std::numeric_limits<float>::quiet_NaN();
    // Two assignments of the very same list raise the count from 2 to 4, because one volume deep
    // inside it is NaN.
    state->songs = nanVolume;
    state->songs = nanVolume;
    EXPECT_EQ(songs.ownCount, 4) << "a NaN field never equals itself";

    PublishCounter assignments(state->globalMidiControlAssignments, *state);
    const MidiControlAssignment volume { { MidiControlKind::channelVolume, 0 }, { 0xB0, 0, 7 } };
    state->globalMidiControlAssignments = { volume };
    state->globalMidiControlAssignments = { volume };
    auto moved = volume;
    // The first assignment and this changed target publish, the repeated one between them does
    // not: 2 in all.
    moved.target.channelIndex = 1;
    state->globalMidiControlAssignments = { moved };
    EXPECT_EQ(assignments.ownCount, 2);
}

TEST(AppStatePublishing, SetsCompareByMembersAndInPlaceChangesAlwaysPublish)
{
    AppStateRig rig;
    const auto state = rig.start();
    PublishCounter notes(state->pressedNotes, *state);
    state->pressedNotes.modify([](auto& held) { held.insert(60); });
    // The note is already held and the set stays { 60 }, yet modify() publishes again; the
    // assignment of an equal set below does not.
    state->pressedNotes.modify([](auto& held) { held.insert(60); });
    EXPECT_EQ(notes.ownCount, 2);
    state->pressedNotes = std::set<std::uint8_t> { 60 };
    EXPECT_EQ(notes.ownCount, 2);
    state->pressedNotes = std::set<std::uint8_t> { 60, 64 };
    EXPECT_EQ(notes.ownCount, 3);
}

TEST(AppStatePublishing, LoadingProgressFollowsBothCounters)
{
    AppStateRig rig;
    const auto state = rig.start();
    // Progress is the finished share of the total: (4 - 1) / 4 = 0.75, and 0 while all 4 remain.
    state->totalLoadsCount = 4;
    state->remainingLoadsCount = 1;
    // A missing value becomes -1, which fails the comparison instead of throwing.
    EXPECT_DOUBLE_EQ(state->loadingProgress().value_or(-1), 0.75);
    state->remainingLoadsCount = 4;
    EXPECT_DOUBLE_EQ(state->loadingProgress().value_or(-1), 0.0);
    // With a total of 0 there is no share to work out, so the result is empty although 4 loads
    // still count as remaining.
    state->totalLoadsCount = 0;
    EXPECT_FALSE(state->loadingProgress());
}

} // namespace
} // namespace tavo
