#pragma once

#include "engine/concurrency/SeqLockValue.h"
#include "model/Observable.h"
#include "model/Uuid.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>

namespace tavo {

// What the playback queue reads of a strip's run while the main thread may change it: the run token, the stop
// request and the loop setting, mirrored from the strip's published fields at every change (whoever makes
// it), so the queue reads whole values without a lock. Also keeps, for the main thread, how the active run
// repeats.
// Thread: follow() and the run flag on the main thread; stopRequested() and loop() on any thread; runToken() on
// one reading thread at a time (the playback queue).
class PlaybackRunMirror
{
public:
    PlaybackRunMirror() = default;
    PlaybackRunMirror(const PlaybackRunMirror&) = delete;
    PlaybackRunMirror& operator=(const PlaybackRunMirror&) = delete;

    void follow(Observable<std::optional<Uuid>>& runToken, Observable<bool>& stopRequested, Observable<bool>& loop)
    {
        token.set(stored(runToken.get()));
        stop.store(stopRequested.get());
        looping.store(loop.get());
        tokenSubscription = runToken.subscribe([this](const std::optional<Uuid>& value) { token.set(stored(value)); });
        stopSubscription = stopRequested.subscribe([this](const bool& value) { stop.store(value); });
        loopSubscription = loop.subscribe([this](const bool& value) { looping.store(value); });
    }

    std::optional<Uuid> runToken() const
    {
        const auto value = token.get();
        if (value.present == 0)
            return std::nullopt;
        return Uuid::fromBytes(value.bytes);
    }
    bool stopRequested() const noexcept { return stop.load(); }
    bool loop() const noexcept { return looping.load(); }

    // Main thread: the active run repeats pass by pass and a note arms its stop (decided when it started).
    bool runStopsAtRangeEnd = false;

private:
    // A token as whole words (no padding), so the seqlock copies every byte it keeps.
    struct StoredToken
    {
        std::array<std::uint8_t, 16> bytes {};
        std::uint64_t present = 0;
    };
    static StoredToken stored(const std::optional<Uuid>& value)
    {
        StoredToken result;
        if (value)
        {
            result.bytes = value->bytes();
            result.present = 1;
        }
        return result;
    }

    SeqLockValue<StoredToken> token;
    std::atomic<bool> stop { false };
    std::atomic<bool> looping { false };
    Subscription tokenSubscription;
    Subscription stopSubscription;
    Subscription loopSubscription;
};

} // namespace tavo
