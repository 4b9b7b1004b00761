#include "app/TavoMenuController.h"

#include "engine/AudioEngine.h"
#include "model/AppState.h"
#include "visuals/TavoVisualProjectionWindowController.h"
#include "visuals/VideoFileChooser.h"

namespace tavo {

TavoMenuController& TavoMenuController::shared()
{
    static TavoMenuController controller(TavoVisualProjectionWindowController::shared());
    return controller;
}

TavoMenuController::TavoMenuController(TavoVisualProjectionWindowController& projectionController)
    : chooseVideoFile(&tavo::chooseVideoFile), projection(projectionController)
{
    projection.settingsSource = [this]() -> std::optional<TavoVisualProjectionWindowController::Settings> {
        const auto current = state.lock();
        if (current == nullptr)
            return std::nullopt;
        return TavoVisualProjectionWindowController::Settings { current->visualBlendMode.get(),
                                                                current->visualBackgroundVideoPath.get() };
    };
}

TavoMenuController::~TavoMenuController()
{
    projection.settingsSource = nullptr;
}

void TavoMenuController::install(const std::shared_ptr<AppState>& appState,
                                 const std::shared_ptr<AudioEngine>& audioEngine)
{
    state = appState;
    engine = audioEngine;
    rebuild();
}

void TavoMenuController::rebuild()
{
    if (engine.expired())
        return;
    if (onRebuildMenuBar)
        onRebuildMenuBar();
}

void TavoMenuController::scheduleRebuild()
{
    const auto current = engine.lock();
    if (state.expired() || current == nullptr)
        return; // a rebuild without the engine would do nothing
    std::weak_ptr<bool> stillHere = alive;
    current->mainScheduler().post([this, stillHere] {
        if (! stillHere.expired())
            rebuild();
    });
}

void TavoMenuController::refreshProjection()
{
    const auto currentState = state.lock();
    const auto currentEngine = engine.lock();
    if (currentState != nullptr && currentEngine != nullptr)
        projection.refresh(*currentEngine, currentState->language.get());
}

void TavoMenuController::openVisualProjection(const juce::var& representedObject)
{
    const auto currentState = state.lock();
    const auto currentEngine = engine.lock();
    if (currentState == nullptr || currentEngine == nullptr)
        return;
    const int index = representedObject.isInt() || representedObject.isInt64() ? static_cast<int>(representedObject) : 0;
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    std::optional<juce::Displays::Display> display;
    if (index >= 0 && index < displays.displays.size())
        display = displays.displays.getReference(index);
    else if (const auto* main = displays.getPrimaryDisplay())
        display = *main;
    projection.show(*currentEngine, currentState->language.get(), display, true);
}

void TavoMenuController::toggleVisualProjectionFullscreen()
{
    const auto currentState = state.lock();
    const auto currentEngine = engine.lock();
    if (currentState == nullptr || currentEngine == nullptr)
        return;
    projection.show(*currentEngine, currentState->language.get(), std::nullopt, false);
    if (auto* window = projection.window())
        window->toggleFullScreen();
}

void TavoMenuController::closeVisualProjection()
{
    projection.closeWindow();
}

void TavoMenuController::selectVisualBlendMode(const juce::var& representedObject)
{
    if (! representedObject.isString())
        return;
    const auto mode = visualBlendModeFromText(representedObject.toString().toStdString());
    if (! mode.has_value())
        return;
    if (const auto currentState = state.lock())
        currentState->visualBlendMode = *mode;
    refreshProjection();
    scheduleRebuild();
}

void TavoMenuController::chooseVisualBackgroundVideo()
{
    const auto currentState = state.lock();
    if (currentState == nullptr || ! chooseVideoFile)
        return;
    const auto chosen = chooseVideoFile();
    if (! chosen.has_value())
        return;
    currentState->visualBackgroundVideoPath = chosen;
    refreshProjection();
    scheduleRebuild();
}

void TavoMenuController::clearVisualBackgroundVideo()
{
    if (const auto currentState = state.lock())
        currentState->visualBackgroundVideoPath = std::optional<std::string> {};
    refreshProjection();
    scheduleRebuild();
}

} // namespace tavo
