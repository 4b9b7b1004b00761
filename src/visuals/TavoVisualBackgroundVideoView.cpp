/*
 * Plays one video file for as long as its component is on screen. Visibility changes, parent
 * changes and a host's request for layers all lead to followScreenPresence(), which acts only when
 * isShowing() differs from onScreen: appearing builds a new player and view, disappearing pauses
 * the player.
 */
#include "visuals/TavoVisualBackgroundVideoView.h"

#include <filesystem>
#include <iostream>
#include <set>
#include <system_error>

namespace tavo {

namespace {
void reportMissingOnce(const std::string& path)
{
    static std::set<std::string> reported; // message thread only
    // insert() reports true only for a path not yet in the set, which limits the message to once
    // per path.
    if (reported.insert(path).second)
        std::cout << "Video file not found: " << path << std::endl;
}
} // namespace

TavoVisualBackgroundVideoView::TavoVisualBackgroundVideoView(std::string path,
                                                             TavoVisualClipPlayer::Context playerContext,
                                                             StageSurface::RenderPath surfacePath)
    : filePath(std::move(path)), context(std::move(playerContext)), renderPath(surfacePath)
{
    setInterceptsMouseClicks(false, false);
    setOpaque(renderPath != StageSurface::RenderPath::hosted);
}

TavoVisualBackgroundVideoView::~TavoVisualBackgroundVideoView()
{
    view.reset();
}

void TavoVisualBackgroundVideoView::startPlayback()
{
    view.reset();
    currentPlayer.reset();
    std::error_code error;
    if (filePath.empty() || ! std::filesystem::exists(std::filesystem::path(filePath), error))
    {
        if (! filePath.empty())
            reportMissingOnce(filePath);
        repaint();
        return;
    }
    // The player takes only the note and the path from this mapping, so the trigger mode has no
    // effect here.
    currentPlayer = TavoVisualClipPlayer::make(VisualClipMapping(0, filePath, VisualTriggerMode::hold), context);
    // Without a player there is no view either, and paint() fills an unhosted component with
    // black.
    if (currentPlayer == nullptr)
        return;
    currentPlayer->show();
    view = std::make_unique<TavoVisualPlayerView>(currentPlayer, renderPath);
    addAndMakeVisible(*view);
    view->setBounds(getLocalBounds());
}

void TavoVisualBackgroundVideoView::followScreenPresence()
{
    const bool showing = isShowing();
    if (showing == onScreen)
        return;
    onScreen = showing;
    if (showing)
        startPlayback();
    else if (currentPlayer != nullptr)
        currentPlayer->pause();
}

void TavoVisualBackgroundVideoView::visibilityChanged()
{
    followScreenPresence();
}

void TavoVisualBackgroundVideoView::parentHierarchyChanged()
{
    followScreenPresence();
}

StageLayers TavoVisualBackgroundVideoView::layersForFrame()
{
    // Hiding an ancestor does not call visibilityChanged() on this component, so presence is
    // checked again whenever a host asks for layers.
    followScreenPresence();
    if (view != nullptr)
        return view->layersForFrame();
    return {};
}

void TavoVisualBackgroundVideoView::paint(juce::Graphics& g)
{
    if (renderPath != StageSurface::RenderPath::hosted && view == nullptr)
        g.fillAll(juce::Colours::black);
}

void TavoVisualBackgroundVideoView::resized()
{
    if (view != nullptr)
        view->setBounds(getLocalBounds());
}

} // namespace tavo
