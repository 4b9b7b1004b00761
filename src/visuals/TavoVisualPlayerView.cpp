/*
 * Supplies the stage surface with one full-opacity layer holding the player's current frame, or
 * with no layers when there is no player.
 */
#include "visuals/TavoVisualPlayerView.h"

namespace tavo {

TavoVisualPlayerView::TavoVisualPlayerView(std::shared_ptr<TavoVisualClipPlayer> shownPlayer, RenderPath renderPath)
    : StageSurface(renderPath), player(std::move(shownPlayer))
{
}

TavoVisualPlayerView::~TavoVisualPlayerView()
{
    // Ends drawing while the player member still exists for layersForFrame.
    stopDrawing();
}

StageLayers TavoVisualPlayerView::layersForFrame()
{
    StageLayers stage;
    stage.blendMode = VisualBlendMode::normal;
    if (player != nullptr)
        stage.layers.push_back({ player->frameForNow(), 1.0f });
    return stage;
}

} // namespace tavo
