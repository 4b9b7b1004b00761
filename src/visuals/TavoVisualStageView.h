#pragma once

#include "model/MainScheduler.h"
#include "model/Observable.h"
#include "model/VisualBlendMode.h"
#include "visuals/StageOpacityAnimator.h"
#include "visuals/StageSurface.h"
#include "visuals/TavoVisualClipPlayer.h"

#include <memory>
#include <set>
#include <vector>

namespace tavo {

// The stage the audience sees: the given clip players stacked on black in list order (the first at the
// bottom), the first drawn normally and every later one blended onto what lies below with the blend mode.
// Each layer is its clip aspect-fit on black over the whole stage, at the player's opacity, which follows
// changes with a linear ramp of 0.16 s. A player that enters the list shows at its opacity at once, and so
// does a change of its opacity before the next frame (the engine appends a clip and then shows it: one step).
// The opacity ramps run on the scheduler's clock.
// Thread: message thread.
class TavoVisualStageView : public StageSurface
{
public:
    TavoVisualStageView(MainScheduler& clock, RenderPath renderPath);
    ~TavoVisualStageView() override;

    void setPlayers(std::vector<std::shared_ptr<TavoVisualClipPlayer>> players);
    const std::vector<std::shared_ptr<TavoVisualClipPlayer>>& players() const { return shownPlayers; }
    void setBlendMode(VisualBlendMode mode);
    VisualBlendMode blendMode() const { return mode; }

    // The opacity the layer of that player shows now.
    double layerOpacity(const TavoVisualClipPlayer& player) const;

    StageLayers layersForFrame() override;

private:
    MainScheduler& clock;
    VisualBlendMode mode = VisualBlendMode::plusLighter;
    std::vector<std::shared_ptr<TavoVisualClipPlayer>> shownPlayers;
    std::vector<Subscription> opacitySubscriptions;
    StageOpacityAnimator opacities;
    std::set<Uuid> enteredSinceLastFrame;
};

} // namespace tavo
