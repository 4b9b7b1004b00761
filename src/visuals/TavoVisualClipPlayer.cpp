/*
 * Joins a decoder, a clock and a few observable values into one clip that can be shown, faded and
 * paused. show() and fadeOut() change the state at once, while frameForNow() moves playback on
 * each time the stage draws. The generation counter ties the delayed hide step to the fade that
 * scheduled it, so a later show or fade cancels it.
 */
#include "visuals/TavoVisualClipPlayer.h"

#include <atomic>
#include <exception>
#include <filesystem>
#include <iostream>
#include <system_error>

namespace tavo {

// One preload's completion, called once: by the decoder's report or by the player going first.
struct TavoVisualClipPlayer::PendingCompletion
{
    PendingCompletion(std::function<void()> work, std::shared_ptr<MainThreadInbox> to)
        : completion(std::move(work)), inbox(std::move(to))
    {
    }

    void fire()
    {
        // Both the decoder's report and the player's destructor may get here; the exchange lets
        // only the first one post.
        if (done.exchange(true))
            return;
        inbox->post([work = std::move(completion)] {
            if (work)
                work();
        });
    }

    std::atomic<bool> done { false };
    std::function<void()> completion;
    const std::shared_ptr<MainThreadInbox> inbox;
};

namespace {
ClipDecoder::Options inactive(ClipDecoder::Options options)
{
    // Makes the decoder start idle, so a clip that has only been prepared does not decode ahead
    // until show() activates it.
    options.active = false;
    return options;
}
} // namespace

std::shared_ptr<TavoVisualClipPlayer> TavoVisualClipPlayer::make(const VisualClipMapping& mapping,
                                                                 const Context& context)
{
    if (mapping.filePath.empty())
        return nullptr;
    std::error_code error;
    if (! std::filesystem::exists(std::filesystem::path(mapping.filePath), error))
        return nullptr;
    try
    {
        // The constructor is private, which rules out make_shared.
        return std::shared_ptr<TavoVisualClipPlayer>(new TavoVisualClipPlayer(mapping, context));
    }
    catch (const std::exception& e)
    {
        std::cout << "Visual clip could not be prepared: " << mapping.filePath << " (" << e.what() << ")"
                  << std::endl;
        return nullptr;
    }
}

TavoVisualClipPlayer::TavoVisualClipPlayer(const VisualClipMapping& mapping, const Context& context)
    : note(mapping.note),
      filePath(mapping.filePath),
      scheduler(context.scheduler),
      inbox(context.inbox),
      clock([&clockSource = context.scheduler] { return clockSource.uptimeSeconds(); }),
      decoder(std::make_unique<ClipDecoder>(mapping.filePath, inactive(context.decoderOptions)))
{
}

TavoVisualClipPlayer::~TavoVisualClipPlayer()
{
    // Runs while the decoder still exists; a report that comes after this finds done set and posts
    // nothing.
    for (const auto& pending : pendingCompletions)
        pending->fire();
}

void TavoVisualClipPlayer::preload(std::function<void()> completion)
{
    // Drops the completions already fired, so repeated preloads do not make the list grow.
    std::erase_if(pendingCompletions, [](const auto& earlier) { return earlier->done.load(); });
    auto pending = std::make_shared<PendingCompletion>(std::move(completion), inbox);
    pendingCompletions.push_back(pending);
    decoder->whenOpened([pending](bool) { pending->fire(); });
}

void TavoVisualClipPlayer::show()
{
    // Outdates any hide step still waiting, which would otherwise stop the clip just shown.
    ++generation;
    decoder->rewind();
    decoder->activate();
    clock.rewind();
    clock.play();
    holdingFirstFrame = true;
    isVisible = true;
    opacity = 1.0;
}

void TavoVisualClipPlayer::fadeOut()
{
    // If this fade gets generation 4 and a show() then makes it 5, the step scheduled with 4 does
    // nothing.
    const std::uint64_t scheduled = ++generation;
    opacity = 0.0;
    std::weak_ptr<TavoVisualClipPlayer> weakSelf = weak_from_this();
    scheduler.post(MainScheduler::Duration { hideDelaySeconds }, [weakSelf, scheduled] {
        if (auto self = weakSelf.lock())
            self->hideIfStill(scheduled);
    });
}

void TavoVisualClipPlayer::hideIfStill(std::uint64_t scheduledGeneration)
{
    if (generation != scheduledGeneration || opacity.get() != 0.0)
        return;
    clock.pause();
    clock.rewind();
    holdingFirstFrame = false;
    decoder->deactivate();
    isVisible = false;
}

void TavoVisualClipPlayer::pause()
{
    clock.pause();
    // Without this, frameForNow() could rewind the paused clock and lose the place where the clip
    // stopped.
    holdingFirstFrame = false;
    decoder->deactivate();
}

ClipDecoder::FramePtr TavoVisualClipPlayer::frameForNow()
{
    if (holdingFirstFrame)
    {
        // After a show from rest the decoder starts from the file; the clock starts over once the frame after
        // the first is there, so the clip moves on from its first frame instead of jumping ahead. A decoder
        // that takes too long is not waited for.
        const double held = clock.seconds();
        // The clock runs during the hold and so measures it. If a later frame is queued at 0.2 s,
        // the clock rewinds and the clip goes on from 0; if none has come by 0.5 s, it goes on
        // from 0.5 without a rewind.
        if (held < longestStartHoldSeconds && decoder->status() != ClipDecoder::Status::failed)
        {
            if (decoder->queuedUntil() <= 0.0)
                return decoder->frameAt(0.0);
            clock.rewind();
        }
        holdingFirstFrame = false;
    }
    return decoder->frameAt(clock.seconds());
}

ClipDecoder::FramePtr TavoVisualClipPlayer::currentFrame() const
{
    return decoder->currentFrame();
}

} // namespace tavo
