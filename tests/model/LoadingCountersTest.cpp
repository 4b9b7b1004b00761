/*
 * Tests of the loading overlay in AppState, which opens with a number of loads, counts down as
 * they finish and closes on the last finish, on an explicit end or after 30 seconds. The session
 * token ties each timeout to its run: once the run has ended or another has begun, the old timeout
 * does nothing. Time is virtual and moves only through the rig's scheduler, and a timeout that
 * acts is recognised by the line it prints.
 */
#include "AppStateTestSupport.h"

namespace tavo {
namespace {

using testing::AppStateRig;
using testing::capturedOutput;

constexpr const char* timeoutLine = "Audio unit loading timed out after 30 seconds\n";

// A copy of the four published values, so that a test can check them together at one moment.
struct Counters
{
    bool shown;
    std::string message;
    int remaining;
    int total;
};

Counters countersOf(const AppState& state)
{
    return { state.showLoadingModal.get(), state.loadingMessage.get(), state.remainingLoadsCount.get(),
             state.totalLoadsCount.get() };
}

// The token is left out because closing gives it a new value rather than a fixed one.
void expectClosed(const AppState& state)
{
    const auto counters = countersOf(state);
    EXPECT_FALSE(counters.shown);
    EXPECT_EQ(counters.message, "");
    EXPECT_EQ(counters.remaining, 0);
    EXPECT_EQ(counters.total, 0);
}

TEST(LoadingCounters, BeginningWithNoLoadsChangesNothing)
{
    // A negative count is treated like zero.
    for (const int count : { 0, -3 })
    {
        AppStateRig rig;
        const auto state = rig.start();
        const auto token = state->loadingSessionToken.get();
        int published = 0;
        auto subscription = state->changed.subscribe([&] { ++published; });
        state->beginAudioUnitLoading(count, "Loading");
        EXPECT_EQ(published, 0);
        EXPECT_EQ(rig.scheduler.pendingCount(), 0u) << "no timeout scheduled";
        EXPECT_EQ(state->loadingSessionToken.get(), token);
        expectClosed(*state);
    }
}

TEST(LoadingCounters, TheLastFinishClosesTheOverlayAndItsTimeoutDoesNothing)
{
    AppStateRig rig;
    const auto state = rig.start();
    state->beginAudioUnitLoading(3, "Loading Audio Units");
    const auto open = countersOf(*state);
    EXPECT_TRUE(open.shown);
    EXPECT_EQ(open.message, "Loading Audio Units");
    EXPECT_EQ(open.remaining, 3);
    EXPECT_EQ(open.total, 3);
    const auto runToken = state->loadingSessionToken.get();

    state->audioUnitLoadDidFinish();
    state->audioUnitLoadDidFinish();
    EXPECT_TRUE(state->showLoadingModal.get());
    EXPECT_EQ(state->remainingLoadsCount.get(), 1);
    // Two of three loads are done, so progress is (3 - 1) / 3. An absent progress becomes -1 and
    // fails the comparison.
    EXPECT_DOUBLE_EQ(state->loadingProgress().value_or(-1), 2.0 / 3.0);
    state->audioUnitLoadDidFinish();
    expectClosed(*state);
    EXPECT_NE(state->loadingSessionToken.get(), runToken);

    // This passes the 30 second deadline of the run that has already ended.
    EXPECT_EQ(capturedOutput([&] { rig.scheduler.advance(31); }), "");
    expectClosed(*state);
}

TEST(LoadingCounters, ALoadThatNeverReportsIsClosedAfterThirtySeconds)
{
    AppStateRig rig;
    const auto state = rig.start();
    state->beginAudioUnitLoading(3, "Loading");
    state->audioUnitLoadDidFinish();
    // Stops just short of the deadline; the next step of 0.1 brings the time to 30, where the
    // timeout must act.
    EXPECT_EQ(capturedOutput([&] { rig.scheduler.advance(29.9); }), "");
    EXPECT_TRUE(state->showLoadingModal.get());
    EXPECT_EQ(capturedOutput([&] { rig.scheduler.advance(0.1); }), timeoutLine);
    expectClosed(*state);
    EXPECT_EQ(capturedOutput([&] { rig.scheduler.advance(60); }), "") << "it fires once";
}

TEST(LoadingCounters, ANewRunVoidsTheEarlierRunsTimeout)
{
    AppStateRig rig;
    const auto state = rig.start();
    state->beginAudioUnitLoading(2, "first");
    rig.scheduler.advance(10);
    state->beginAudioUnitLoading(5, "second");
    const auto counters = countersOf(*state);
    EXPECT_EQ(counters.total, 5);
    EXPECT_EQ(counters.remaining, 5);
    EXPECT_EQ(counters.message, "second");

    // Time goes from 10 to 35, past the first run's deadline at 30. The second run began at 10, so
    // its own deadline is 40, reached by the next step of 5.
    EXPECT_EQ(capturedOutput([&] { rig.scheduler.advance(25); }), "") << "30 s after the first begin";
    EXPECT_TRUE(state->showLoadingModal.get());
    EXPECT_EQ(capturedOutput([&] { rig.scheduler.advance(5); }), timeoutLine) << "30 s after the second";
    expectClosed(*state);
}

TEST(LoadingCounters, TheTimeoutActsOnlyWhileItsRunIsCurrentAndShown)
{
    AppStateRig rig;
    const auto state = rig.start();

    state->beginAudioUnitLoading(1, "ended by the caller");
    state->endAudioUnitLoading();
    EXPECT_EQ(capturedOutput([&] { rig.scheduler.advance(30); }), "");

    // The overlay hidden by someone else while the run's token is still current.
    state->beginAudioUnitLoading(2, "hidden");
    // Setting the flag directly leaves the count alone, so the 2 checked below shows that the
    // timeout did not reset anything.
    state->showLoadingModal = false;
    EXPECT_EQ(capturedOutput([&] { rig.scheduler.advance(30); }), "");
    EXPECT_EQ(state->remainingLoadsCount.get(), 2);
}

TEST(LoadingCounters, LateFinishesNeverGoBelowZeroAndEndAgain)
{
    AppStateRig rig;
    const auto state = rig.start();
    state->beginAudioUnitLoading(1, "one");
    state->audioUnitLoadDidFinish();
    // Taken after the run has closed, so the change seen below comes from the late finishes alone.
    const auto token = state->loadingSessionToken.get();
    state->audioUnitLoadDidFinish();
    state->audioUnitLoadDidFinish();
    expectClosed(*state);
    EXPECT_NE(state->loadingSessionToken.get(), token) << "each late finish ends the run again";
}

TEST(LoadingCounters, ATimeoutAfterTheStateIsGoneDoesNothing)
{
    AppStateRig rig;
    auto state = rig.start();
    state->beginAudioUnitLoading(2, "Loading");
    // The scheduler belongs to the rig and outlives the state, so a callback still waiting there
    // must not touch the destroyed object.
    state.reset();
    EXPECT_EQ(capturedOutput([&] { rig.scheduler.advance(31); }), "");
}

} // namespace
} // namespace tavo
