#include "visuals/TavoVisualStageView.h"

namespace tavo {

TavoVisualStageView::TavoVisualStageView(MainScheduler& clock, RenderPath renderPath)
    : StageSurface(renderPath), clock(clock)
{
}

void TavoVisualStageView::setPlayers(std::vector<std::shared_ptr<TavoVisualClipPlayer>> players)
{
    std::erase(players, nullptr);
    const double now = clock.uptimeSeconds();
    opacitySubscriptions.clear();
    std::vector<Uuid> ids;
    for (const auto& player : players)
    {
        ids.push_back(player->id);
        opacities.enter(player->id, player->opacity.get(), now);
        opacitySubscriptions.push_back(player->opacity.subscribe([this, id = player->id](double value) {
            opacities.retarget(id, value, clock.uptimeSeconds());
        }));
    }
    opacities.keepOnly(ids);
    shownPlayers = std::move(players);
}

void TavoVisualStageView::setBlendMode(VisualBlendMode newMode)
{
    mode = newMode;
}

double TavoVisualStageView::layerOpacity(const TavoVisualClipPlayer& player) const
{
    return opacities.valueAt(player.id, clock.uptimeSeconds());
}

StageLayers TavoVisualStageView::layersForFrame()
{
    StageLayers stage;
    stage.blendMode = mode;
    const double now = clock.uptimeSeconds();
    stage.layers.reserve(shownPlayers.size());
    for (const auto& player : shownPlayers)
        stage.layers.push_back({ player->frameForNow(), static_cast<float>(opacities.valueAt(player->id, now)) });
    return stage;
}

} // namespace tavo
