/*
 * Turns a list of clip players into the layers a StageSurface draws, each with the player's
 * current frame and an opacity that follows the player's own. setPlayers() takes the list and
 * subscribes to the opacities; layersForFrame() reads both for one frame.
 */
#include "visuals/TavoVisualStageView.h"

#include <algorithm>

namespace tavo {

TavoVisualStageView::TavoVisualStageView(MainScheduler& clock, RenderPath renderPath)
    : StageSurface(renderPath), clock(clock)
{
}

TavoVisualStageView::~TavoVisualStageView()
{
    // Drawing stops here, while the players and opacities that layersForFrame() reads still exist;
    // the base destructor runs after they are gone.
    stopDrawing();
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
        // A player already known keeps its running ramp.
        if (opacities.knows(player->id))
            continue;
        opacities.enter(player->id, player->opacity.get(), now);
        enteredSinceLastFrame.insert(player->id);
    }
    for (const auto& player : players)
        opacitySubscriptions.push_back(player->opacity.subscribe([this, id = player->id](double value) {
            // A player new since the last frame has not been on the stage yet, so its opacity
            // jumps; after the next layersForFrame() its changes ramp.
            if (enteredSinceLastFrame.count(id) != 0)
                opacities.jump(id, value, clock.uptimeSeconds());
            else
                opacities.retarget(id, value, clock.uptimeSeconds());
        }));
    opacities.keepOnly(ids);
    std::erase_if(enteredSinceLastFrame, [&ids](const Uuid& id) { return std::find(ids.begin(), ids.end(), id) == ids.end(); });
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
    enteredSinceLastFrame.clear();
    stage.layers.reserve(shownPlayers.size());
    for (const auto& player : shownPlayers)
        stage.layers.push_back({ player->frameForNow(), static_cast<float>(opacities.valueAt(player->id, now)) });
    return stage;
}

} // namespace tavo
