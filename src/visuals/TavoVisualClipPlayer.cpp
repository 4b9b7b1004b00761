#include "visuals/TavoVisualClipPlayer.h"

namespace tavo {

void TavoVisualClipPlayer::show()
{
    isVisible = true;
    opacity = 1.0f;
}

void TavoVisualClipPlayer::fadeOut()
{
    opacity = 0.0f;
    std::weak_ptr<TavoVisualClipPlayer> weakSelf = weak_from_this();
    scheduler.post(MainScheduler::Duration { hideDelaySeconds }, [weakSelf] {
        if (auto self = weakSelf.lock(); self && self->opacity.get() == 0.0f)
            self->isVisible = false;
    });
}

} // namespace tavo
