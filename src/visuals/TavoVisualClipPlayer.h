#pragma once

#include "model/MainScheduler.h"
#include "model/Observable.h"
#include "model/Uuid.h"

#include <memory>

namespace tavo {

// One looping, muted video clip of a visual channel. For now only what showing and hiding needs: identity,
// opacity and visibility; decoding comes with the clip decoder.
// Thread: main.
class TavoVisualClipPlayer : public std::enable_shared_from_this<TavoVisualClipPlayer>
{
public:
    static constexpr double hideDelaySeconds = 0.18;

    explicit TavoVisualClipPlayer(MainScheduler& scheduler) : scheduler(scheduler) {}
    virtual ~TavoVisualClipPlayer() = default;

    const Uuid id;
    Observable<float> opacity { 0.0f };
    Observable<bool> isVisible { false };

    // Restarts from the first frame, visible, fully opaque.
    virtual void show();

    // Opacity 0 at once; hidden shortly after unless shown again meanwhile.
    virtual void fadeOut();

private:
    MainScheduler& scheduler;
};

} // namespace tavo
