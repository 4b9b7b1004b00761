#include "visuals/ClipPlaybackClock.h"

#include <gtest/gtest.h>

namespace tavo {
namespace {

TEST(ClipPlaybackClockTest, CountsPlayedTimeFromTheLastRewind)
{
    double now = 100.0;
    ClipPlaybackClock clock([&] { return now; });

    enum Action { advance, play, pause, rewind };
    const struct
    {
        Action action;
        double seconds; // for advance
        double position;
        bool playing;
    } steps[] = {
        { advance, 5.0, 0.0, false }, // a new clock stands at zero
        { play, 0, 0.0, true },
        { advance, 1.5, 1.5, true },
        { play, 0, 1.5, true }, // playing again changes nothing
        { pause, 0, 1.5, false },
        { advance, 2.0, 1.5, false }, // paused time does not count
        { play, 0, 1.5, true },
        { advance, 0.5, 2.0, true },
        { rewind, 0, 0.0, true }, // rewinding keeps it playing
        { advance, 0.25, 0.25, true },
        { pause, 0, 0.25, false },
        { rewind, 0, 0.0, false }, // and keeps it paused
        { advance, 1.0, 0.0, false },
        { play, 0, 0.0, true },
        { advance, 0.75, 0.75, true },
    };

    int step = 0;
    for (const auto& s : steps)
    {
        SCOPED_TRACE(step++);
        switch (s.action)
        {
        case advance: now += s.seconds; break;
        case play: clock.play(); break;
        case pause: clock.pause(); break;
        case rewind: clock.rewind(); break;
        }
        EXPECT_DOUBLE_EQ(clock.seconds(), s.position);
        EXPECT_EQ(clock.isPlaying(), s.playing);
    }
}

} // namespace
} // namespace tavo
