#include "visuals/TavoVisualProjectionWindowController.h"

#include "engine/AudioEngine.h"
#include "visuals/LocalizedString.h"
#include "visuals/ProjectionPlacement.h"
#include "visuals/TavoVisualEngine.h"

namespace tavo {

TavoVisualProjectionWindowController& TavoVisualProjectionWindowController::shared()
{
    static TavoVisualProjectionWindowController controller;
    return controller;
}

TavoVisualProjectionWindowController::~TavoVisualProjectionWindowController()
{
    projectionWindow.reset();
}

std::unique_ptr<TavoVisualProjectionView> TavoVisualProjectionWindowController::makeView(AudioEngine& audioEngine,
                                                                                          Language language) const
{
    Settings settings;
    if (settingsSource)
        if (const auto current = settingsSource())
            settings = *current;
    return std::make_unique<TavoVisualProjectionView>(audioEngine.visualEngine(), language, settings.blendMode,
                                                      settings.backgroundVideoPath, renderPath);
}

void TavoVisualProjectionWindowController::show(AudioEngine& audioEngine, Language language,
                                                std::optional<juce::Displays::Display> display, bool enterFullScreen)
{
    if (projectionWindow == nullptr)
    {
        projectionWindow = std::make_unique<TavoVisualProjectionWindow>(
            localizedString(TextKey::visualProjectionWindow, language));
        projectionWindow->setProjectionView(makeView(audioEngine, language));
        projectionWindow->onKeyNoControlUsed = [this](const juce::KeyPress& key) {
            return keysForTheMainWindow && keysForTheMainWindow(key);
        };
        projectionWindow->onKeyReleased = [this] {
            if (keyReleasesForTheMainWindow)
                keyReleasesForTheMainWindow();
        };
    }
    else if (projectionWindow->projectionView() != nullptr)
        projectionWindow->setProjectionView(makeView(audioEngine, language));

    if (display.has_value())
        projectionWindow->placeOn(display->userArea);
    else if (! projectionWindow->hasBeenPlaced())
    {
        // A new window goes to the main display; with none it keeps the size it was made with.
        if (const auto main = ProjectionPlacement::mainDisplay(ProjectionPlacement::currentDisplays()))
            projectionWindow->placeOn(main->userArea);
    }

    // Full screen first, so a window not yet shown is mapped in it (see DisplayFullScreen::request).
    if (enterFullScreen && ! projectionWindow->isInFullScreen())
        projectionWindow->toggleFullScreen();
    projectionWindow->showWithoutTakingTheKeyboard();
}

void TavoVisualProjectionWindowController::refresh(AudioEngine& audioEngine, Language language)
{
    if (projectionWindow == nullptr || projectionWindow->projectionView() == nullptr)
        return;
    projectionWindow->setProjectionView(makeView(audioEngine, language));
}

void TavoVisualProjectionWindowController::closeWindow()
{
    if (projectionWindow == nullptr)
        return;
    projectionWindow->setVisible(false);
    projectionWindow.reset();
    redrawTheWindowsItCovered();
}

void TavoVisualProjectionWindowController::redrawTheWindowsItCovered()
{
    // Without a compositor the X server leaves the projection's pixels where it was until the windows under it
    // draw themselves again. They are told to when uncovered, but under openbox on a busy machine the main
    // window was seen to keep the stage's picture until it next changed: they are redrawn as the window manager
    // takes the projection's frame away, and once more later.
    for (const int delayMs : { 100, 500, 1500 })
        juce::Timer::callAfterDelay(delayMs, [] {
            auto& desktop = juce::Desktop::getInstance();
            for (int i = 0; i < desktop.getNumComponents(); ++i)
                desktop.getComponent(i)->repaint();
        });
}

} // namespace tavo
