#pragma once

#include "model/Language.h"
#include "model/Observable.h"
#include "model/VisualBlendMode.h"
#include "visuals/StageSurface.h"
#include "visuals/TavoVisualBackgroundVideoView.h"
#include "visuals/TavoVisualStageView.h"

#include <memory>
#include <optional>
#include <string>

namespace tavo {

class TavoVisualEngine;

// The projection window's content. It shows exactly one of:
//   the stage of the visual engine's active clips, with the blend mode, while any clip is active;
//   else the background video (muted, looping, from its beginning each time it comes back), when a
//   background path is given and not empty;
//   else the dim title "TAVO Stage" on black.
// It follows every change of the active clips. The blend mode and the background path are fixed for the
// view's life: the window controller makes a new view when they change.
// One OpenGL context (or the software path) draws whatever is shown; the stage and background views inside
// are hosted by it, so switching content never makes a new context.
// Thread: message thread.
class TavoVisualProjectionView : public StageSurface
{
public:
    enum class Content
    {
        stage,
        background,
        title,
    };

    static constexpr int minimumWidth = 640;
    static constexpr int minimumHeight = 360;
    static constexpr const char* titleText = "TAVO Stage";

    TavoVisualProjectionView(TavoVisualEngine& visualEngine, Language language, VisualBlendMode blendMode,
                             std::optional<std::string> backgroundVideoPath, RenderPath renderPath);
    ~TavoVisualProjectionView() override;

    TavoVisualEngine& visualEngine;
    const Language language;
    const VisualBlendMode blendMode;
    const std::optional<std::string> backgroundVideoPath;

    Content content() const { return shown; }
    TavoVisualStageView* stageView() const { return stage.get(); }
    TavoVisualBackgroundVideoView* backgroundView() const { return background.get(); }

    StageLayers layersForFrame() override;
    void resized() override;

    // The title on black at the given size, as the projection draws it.
    static juce::Image drawTitle(int width, int height, float scale);

private:
    void followActivePlayers();
    void show(Content next);
    StageLayers titleLayers();

    Content shown = Content::title;
    std::unique_ptr<TavoVisualStageView> stage;
    std::unique_ptr<TavoVisualBackgroundVideoView> background;
    std::shared_ptr<ClipFrame> title;
    Subscription activePlayersSubscription;
};

} // namespace tavo
