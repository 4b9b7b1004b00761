#pragma once

#include "visuals/StageSurface.h"
#include "visuals/TavoVisualClipPlayer.h"
#include "visuals/TavoVisualPlayerView.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string>

namespace tavo {

// One video file, muted and looping: the projection's background and the clip editor's preview. It starts
// playing from the beginning when it comes on screen (with a new player each time) and pauses when it
// leaves the screen. Where no file exists at the path it shows black and says so in one line (once per
// path); a file that is not a playable video shows black too (its decoder says why).
// Thread: message thread.
class TavoVisualBackgroundVideoView : public juce::Component
{
public:
    TavoVisualBackgroundVideoView(std::string filePath, TavoVisualClipPlayer::Context playerContext,
                                  StageSurface::RenderPath renderPath);
    ~TavoVisualBackgroundVideoView() override;

    const std::string filePath;

    // The player now playing, none before the view came on screen or when no file exists.
    const std::shared_ptr<TavoVisualClipPlayer>& player() const { return currentPlayer; }
    TavoVisualPlayerView* playerView() const { return view.get(); }

    // What it shows now, for a surface that hosts it.
    StageLayers layersForFrame();

    void paint(juce::Graphics& g) override;
    void resized() override;
    void visibilityChanged() override;
    void parentHierarchyChanged() override;

private:
    void followScreenPresence();
    void startPlayback();

    const TavoVisualClipPlayer::Context context;
    const StageSurface::RenderPath renderPath;
    std::shared_ptr<TavoVisualClipPlayer> currentPlayer;
    std::unique_ptr<TavoVisualPlayerView> view;
    bool onScreen = false;
};

} // namespace tavo
