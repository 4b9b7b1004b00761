#pragma once

#include "visuals/StageSurface.h"
#include "visuals/TavoVisualClipPlayer.h"

#include <memory>

namespace tavo {

// One clip player on screen: its video aspect-fit on black, filling the view and following its size.
// Thread: message thread.
class TavoVisualPlayerView : public StageSurface
{
public:
    TavoVisualPlayerView(std::shared_ptr<TavoVisualClipPlayer> player, RenderPath renderPath);
    ~TavoVisualPlayerView() override;

    const std::shared_ptr<TavoVisualClipPlayer> player;

    StageLayers layersForFrame() override;
};

} // namespace tavo
