#pragma once

#include "app/ContentViewModel.h"
#include "app/HeaderBarView.h"
#include "app/LiveKeyFocus.h"
#include "app/LiveKeyboardCaptureView.h"
#include "app/LiveModeLegendView.h"
#include "controls/SummitMeterClock.h"
#include "panels/AudioUnitLoadingModal.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tavo {

class AudioEngine;
class Dialogs;
class NotificationCenter;

// The main window's root view. It owns the main view's controller (ContentViewModel) and lays out the whole
// window from it: the header bar, the live-mode legend (only in live mode), a divider (red in live mode), and
// the two columns, the setlist sidebar (240 wide) and the work area; behind them the live-mode key catcher,
// over them the loading overlay while plug-ins load. While it exists it answers the twelve "tavo.*" commands
// of the menu bar and the application delegate by calling the controller's operations; the quit request is
// answered through replyToTermination after the save-before-quit alert.
// Thread: message thread only.
class ContentView final : public juce::Component
{
public:
    struct Dependencies
    {
        AppState& appState;
        std::shared_ptr<AudioEngine> audioEngine;
        MainScheduler& scheduler;
        Dialogs& dialogs;
        NotificationCenter& notifications;
        std::function<void(bool)> replyToTermination; // the delegate's deferred answer
    };

    static constexpr int sidebarWidth = 240;

    explicit ContentView(Dependencies dependencies);
    ~ContentView() override;

    ContentViewModel& model() { return *viewModel; }

    // When the view is first shown: wires the engine, makes a default setlist when none is loaded, selects a
    // strip (the controller's appearance sequence).
    void handleAppear();

    // The overlay's parameters while AppState.showLoadingModal is set; none otherwise.
    std::optional<AudioUnitLoadingModal::Parameters> loadingModalParameters() const;

    HeaderBarView& headerBar() { return header; }
    LiveModeLegendView& liveModeLegend() { return legend; }
    LiveKeyboardCaptureView& liveKeyCatcher() { return liveKeys; }
    LiveKeyFocus& liveKeyFocus() { return keyFocus; }
    AudioUnitLoadingModal& loadingOverlay() { return overlay; }
    juce::Component& sidebarColumn() { return *sidebar; }
    juce::Component& workAreaColumn() { return *workArea; }
    juce::Rectangle<int> dividerBelowHeader() const { return headerDivider; }
    juce::Colour dividerColour() const;

    // Called after the view has painted (the start-up benchmark waits for the first).
    std::function<void()> onPainted;
    // Called once, after the view's first paint (never from inside a later one); it must only hand work on.
    std::function<void()> onFirstPaint;

    void paint(juce::Graphics&) override;
    void paintOverChildren(juce::Graphics&) override;
    void resized() override;

private:
    void observeCommands(NotificationCenter& notifications);
    void followState();
    void updateOverlay();
    void liveModeChanged();
    // The column contents: the setlist sidebar and the work area.
    std::unique_ptr<juce::Component> makeSetlistSidebar();
    std::unique_ptr<juce::Component> makeWorkArea();

    MainScheduler& scheduler;
    std::function<void(bool)> replyToTermination;
    Dialogs& dialogs;
    std::unique_ptr<ContentViewModel> viewModel;
    SummitMeterClock meterClock; // every strip meter's shared 120 Hz sampling; outlives the columns
    LiveKeyboardCaptureView liveKeys;
    LiveKeyFocus keyFocus { *this, liveKeys, scheduler };
    HeaderBarView header;
    LiveModeLegendView legend;
    std::unique_ptr<juce::Component> sidebar;
    std::unique_ptr<juce::Component> workArea;
    AudioUnitLoadingModal overlay;
    juce::Rectangle<int> headerDivider, columnDivider;
    std::vector<Subscription> subscriptions;

    // The keyboard coming into the view from outside it (the window activated again) reads which of Shift, Ctrl
    // and Alt are held from the X server: their releases may have gone to a window that had closed.
    void focusOfChildComponentChanged(FocusChangeType) override;
};

} // namespace tavo
