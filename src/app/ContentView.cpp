/*
 * Lays out the main view and connects it to the rest of the application. Commands arrive as
 * notifications and are passed to the view model; changes of the application state come back
 * through subscriptions, which update the legend, the loading overlay, the keyboard focus and the
 * layout. The handlers read the current state again instead of using the value they are sent, so
 * it does not matter which change came first. All subscriptions are held in one list, which the
 * destructor empties before any member goes.
 */
#include "app/ContentView.h"

#include "app/ModifierKeysSync.h"
#include "app/NotificationCenter.h"
#include "app/TavoCommands.h"
#include "controls/TavoLookAndFeel.h"
#include "engine/AudioEngine.h"
#include "model/AppState.h"

#include <any>
#include <filesystem>
#include <utility>

namespace tavo {

// The header is built from *viewModel, so the view model must be declared before it. The legend
// and the overlay are added hidden and appear only when the state asks for them.
ContentView::ContentView(Dependencies dependencies)
    : scheduler(dependencies.scheduler),
      replyToTermination(std::move(dependencies.replyToTermination)),
      dialogs(dependencies.dialogs),
      viewModel(std::make_unique<ContentViewModel>(dependencies.appState, std::move(dependencies.audioEngine),
                                                   dependencies.scheduler, dependencies.dialogs)),
      meterClock(dependencies.scheduler),
      header(*viewModel)
{
    setOpaque(true);
    liveKeys.onKeyDown = [this](const LiveKeyEvent& event) { return viewModel->handleLiveKeyDown(event); };
    addAndMakeVisible(liveKeys); // behind everything else
    addAndMakeVisible(header);
    addChildComponent(legend);
    sidebar = makeSetlistSidebar();
    workArea = makeWorkArea();
    addAndMakeVisible(*sidebar);
    addAndMakeVisible(*workArea);
    addChildComponent(overlay); // in front of everything else

    observeCommands(dependencies.notifications);
    // Comes after the sidebar and work area are made, because it calls resized(), which uses both
    // without a null check.
    followState();
    setSize(1440, 900);
}

ContentView::~ContentView()
{
    subscriptions.clear(); // no command reaches the controller while it goes
}

void ContentView::handleAppear()
{
    viewModel->handleAppear();
}

// The handlers hold a plain reference to the view model, so they may be called only while it
// exists. The returned subscriptions are kept for that reason and cleared first in the destructor.
void ContentView::observeCommands(NotificationCenter& notifications)
{
    auto& model = *viewModel;
    const auto observe = [&](const char* name, std::function<void(const Notification&)> handler) {
        subscriptions.push_back(notifications.addObserver(name, std::move(handler)));
    };
    observe(TavoCommands::newSetlist, [&model](const Notification&) { model.newSetlist(true); });
    observe(TavoCommands::openSetlist, [&model](const Notification&) { model.openSetlist(); });
    observe(TavoCommands::openRecentSetlist, [&model](const Notification& notification) {
        // Only a file names a setlist; live mode is checked by the operation.
        if (const auto* file = std::any_cast<std::filesystem::path>(&notification.object))
            model.openRecentSetlist(*file);
    });
    observe(TavoCommands::clearRecentSetlists, [&model](const Notification&) { model.appState.clearRecentFiles(); });
    observe(TavoCommands::saveSetlist, [&model](const Notification&) { model.saveSetlist(); });
    observe(TavoCommands::saveSetlistAs, [&model](const Notification&) { model.saveSetlistAs(false); });
    observe(TavoCommands::clearMidiLearn, [&model](const Notification&) { model.clearAllMidiLearn(); });
    observe(TavoCommands::cutChannel, [&model](const Notification&) {
        model.withSelectedChannel([&model](const AudioChannel& strip) { model.cutChannel(strip); });
    });
    observe(TavoCommands::copyChannel, [&model](const Notification&) {
        model.withSelectedChannel([&model](const AudioChannel& strip) { model.copyChannel(strip); });
    });
    observe(TavoCommands::pasteChannel, [&model](const Notification&) { model.pasteChannel(std::nullopt); });
    observe(TavoCommands::duplicateChannel, [&model](const Notification&) {
        model.withSelectedChannel([&model](const AudioChannel& strip) { model.duplicateChannel(strip); });
    });
    observe(TavoCommands::requestTermination, [this](const Notification&) {
        // The question is asked even if nobody waits for the answer. The reply is sent for a
        // refusal as well, so the side that asked learns that quitting was called off.
        const bool mayQuit = viewModel->confirmSaveBeforeQuit();
        if (replyToTermination)
            replyToTermination(mayQuit);
    });
}

// Subscribes first and then applies the present state once at the end, so the view is right from
// the start and not only after the first change.
void ContentView::followState()
{
    auto& state = viewModel->appState;
    const auto onChange = [this](auto& property, std::function<void()> action) {
        // Wraps an action without parameters for properties of different types; the new value is
        // dropped.
        subscriptions.push_back(property.subscribe([action = std::move(action)](const auto&) { action(); }));
    };
    onChange(state.showLoadingModal, [this] { updateOverlay(); });
    onChange(state.loadingMessage, [this] { updateOverlay(); });
    onChange(state.remainingLoadsCount, [this] { updateOverlay(); });
    onChange(state.totalLoadsCount, [this] { updateOverlay(); });
    onChange(state.language, [this] {
        legend.setLanguage(viewModel->appState.language.get());
        updateOverlay();
    });
    onChange(state.isLiveModeEnabled, [this] { liveModeChanged(); });

    // While live mode is on, the key catcher also takes the focus back after every change (never from a text
    // field the player is typing into).
    subscriptions.push_back(state.changed.subscribe([this] {
        // The argument false asks about the key catcher itself, not its children, so nothing is
        // requested while it already has the focus.
        if (viewModel->appState.isLiveModeEnabled.get() && ! liveKeys.hasKeyboardFocus(false))
            keyFocus.takeFocusSoon();
    }));

    legend.setLanguage(state.language.get());
    liveModeChanged();
    updateOverlay();
}

void ContentView::focusOfChildComponentChanged(FocusChangeType)
{
    // The argument true includes children: the sync runs when focus arrives in this view or moves
    // within it, not when it leaves for elsewhere.
    if (hasKeyboardFocus(true))
        ModifierKeysSync::followServer();
}

// No value means that the overlay is to be hidden. Otherwise all fields are read together, so
// message, counts and progress belong to the same moment.
std::optional<AudioUnitLoadingModal::Parameters> ContentView::loadingModalParameters() const
{
    const auto& state = viewModel->appState;
    if (! state.showLoadingModal.get())
        return std::nullopt;
    const auto accent = AppState::accentColor;
    return AudioUnitLoadingModal::Parameters {
        state.loadingMessage.get(),
        state.language.get(),
        state.remainingLoadsCount.get(),
        state.totalLoadsCount.get(),
        state.loadingProgress(),
        TavoLookAndFeel::fromFloats(static_cast<float>(accent.red), static_cast<float>(accent.green),
                                    static_cast<float>(accent.blue)),
    };
}

void ContentView::updateOverlay()
{
    const auto parameters = loadingModalParameters();
    // The contents are set before the overlay is shown, so it does not appear with those of an
    // earlier load. Passing false to toFront raises it without taking the keyboard focus.
    if (parameters)
        overlay.setParameters(*parameters);
    overlay.setVisible(parameters.has_value());
    if (parameters)
        overlay.toFront(false);
}

void ContentView::liveModeChanged()
{
    const bool live = viewModel->appState.isLiveModeEnabled.get();
    // Has to come before resized(), which gives the legend a strip of its own only if it is
    // visible.
    legend.setVisible(live);
    liveKeys.setEnabledForLiveMode(live);
    if (live) // from a text field too
        keyFocus.takeFocusSoon(LiveKeyboardCaptureView::FromTextField::yes);
    // The size of this view has not changed, so the layout must be requested by hand; the repaint
    // is for the divider, whose colour depends on live mode.
    resized();
    repaint();
}

juce::Colour ContentView::dividerColour() const
{
    return viewModel->appState.isLiveModeEnabled.get() ? TavoLookAndFeel::standardRed().withAlpha(0.85f)
                                                       : TavoLookAndFeel::grey(40);
}

// Each step cuts its part off the remaining area, so the order of the calls is the layout: header,
// legend if shown, a one-pixel line, then sidebar, another line and the work area. The key catcher
// and the overlay are set first because they cover the full area.
void ContentView::resized()
{
    auto area = getLocalBounds();
    liveKeys.setBounds(area);
    overlay.setBounds(area);

    header.setBounds(area.removeFromTop(HeaderBarView::height));
    if (legend.isVisible())
        legend.setBounds(area.removeFromTop(legend.preferredHeight()));
    headerDivider = area.removeFromTop(1);

    sidebar->setBounds(area.removeFromLeft(sidebarWidth));
    columnDivider = area.removeFromLeft(1);
    workArea->setBounds(area);
}

void ContentView::paint(juce::Graphics& g)
{
    // The view is declared opaque, so it must fill all of its area. The two lines lie in the gaps
    // that resized() left between the children.
    g.fillAll(TavoLookAndFeel::grey(20));
    g.setColour(dividerColour());
    g.fillRect(headerDivider);
    g.setColour(TavoLookAndFeel::grey(40));
    g.fillRect(columnDivider);
}

void ContentView::paintOverChildren(juce::Graphics&)
{
    if (onFirstPaint)
        std::exchange(onFirstPaint, nullptr)();
    if (onPainted)
        onPainted();
}

} // namespace tavo
