#pragma once

#include "model/MainScheduler.h"
#include "model/Observable.h"
#include "model/Uuid.h"
#include "model/VisualClipMapping.h"
#include "visuals/ClipDecoder.h"
#include "visuals/ClipPlaybackClock.h"
#include "visuals/MainThreadInbox.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace tavo {

// One clip of a visual channel: a muted video that loops without end, shown and hidden by its note. The
// decoder opens the clip when the player is made, so its first frame is ready before the note comes; the
// stage draws frameForNow() with `opacity`.
//
// A hidden player holds only that first frame and no decoding thread. show() presents the first frame at
// once and sets decoding going; the clip holds its first frame until the next one is decoded, then plays
// on without skipping. The hide step stops decoding again.
//
//   hidden  opacity 0, not visible, paused at the clip's start (after creation or a completed fade)
//   shown   opacity 1, visible, playing from the start
//   fading  opacity 0, still visible and playing, until the hide step 0.18 s later
//
// Every show and fade-out starts a new fade generation; a delayed step (the hide step here, the engine's
// removal step) acts only while the generation it was scheduled in is still current, so a quick
// off → on → off runs the second fade in full.
// Thread: made on any thread (the engine builds players in the background); used only on the message
// thread from then on.
class TavoVisualClipPlayer : public std::enable_shared_from_this<TavoVisualClipPlayer>
{
public:
    static constexpr double hideDelaySeconds = 0.18;

    // What a player needs of its surroundings. The scheduler outlives every player and its uptime is the
    // clip's clock (virtual time in tests); the inbox brings decoder reports to the message thread.
    struct Context
    {
        MainScheduler& scheduler;
        std::shared_ptr<MainThreadInbox> inbox;
        ClipDecoder::Options decoderOptions;
    };

    // The player of one mapping, paused at the clip's start, transparent and not visible; none when the path
    // is empty or no file exists there. A file that is not a playable video still gives a player: it shows
    // nothing, and its decoder writes one line.
    static std::shared_ptr<TavoVisualClipPlayer> make(const VisualClipMapping& mapping, const Context& context);

    ~TavoVisualClipPlayer();
    TavoVisualClipPlayer(const TavoVisualClipPlayer&) = delete;
    TavoVisualClipPlayer& operator=(const TavoVisualClipPlayer&) = delete;

    const Uuid id;
    const std::uint8_t note;
    const std::string filePath;

    Observable<double> opacity { 0.0 };
    Observable<bool> isVisible { false };

    // Calls back once on the message thread (never inside this call) when the clip has opened or failed to,
    // and also when the player goes before that.
    void preload(std::function<void()> completion);

    // Restarts from the first frame, visible, fully opaque, playing.
    void show();
    // Opacity 0 at once; 0.18 s later paused at the start and not visible, unless shown or faded again since.
    void fadeOut();
    std::uint64_t fadeGeneration() const { return generation; }
    // Holds the clip where it is and stops decoding (for a view that leaves the screen); show() restarts it.
    void pause();

    // --- For the stage ---
    // The frame to draw now (advances the clip's timeline; null until the first frame is decoded and for a
    // clip that failed). Call on every paint, from one view at a time.
    ClipDecoder::FramePtr frameForNow();
    static constexpr double longestStartHoldSeconds = 0.5; // a clip whose decoding stalls plays on anyway
    // The frame last given, without advancing.
    ClipDecoder::FramePtr currentFrame() const;
    bool isPlaying() const { return clock.isPlaying(); }
    double playbackSeconds() const { return clock.seconds(); }
    ClipDecoder::Status status() const { return decoder->status(); }
    ClipInfo info() const { return decoder->info(); }
    // Whether the decoder is decoding ahead (from show to the end of the hide step).
    bool isDecodingAhead() const { return decoder->isActive(); }
    const ClipDecoder& clipDecoder() const { return *decoder; }

private:
    struct PendingCompletion;

    TavoVisualClipPlayer(const VisualClipMapping& mapping, const Context& context);
    void hideIfStill(std::uint64_t scheduledGeneration);

    MainScheduler& scheduler;
    const std::shared_ptr<MainThreadInbox> inbox;
    ClipPlaybackClock clock;
    std::uint64_t generation = 0;
    bool holdingFirstFrame = false; // shown, waiting for the decoder's second frame to start the clock
    std::vector<std::shared_ptr<PendingCompletion>> pendingCompletions;
    std::unique_ptr<ClipDecoder> decoder; // last: its thread starts once the rest exists
};

} // namespace tavo
