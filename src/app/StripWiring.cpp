/*
 * Builds the callbacks and bindings through which the strips reach the main view's model, the
 * engine and the dialogs. stripFactory ties the rest together: for each strip it makes a fresh
 * context, and channel strips also get their selection, paste state and commands. The lambdas hold
 * the view, and where needed the clock and the dialogs, by reference, so these must outlive the
 * strips and the factory made here.
 */
#include "app/StripWiring.h"

#include "app/ContentViewModel.h"
#include "app/Dialogs.h"
#include "engine/AudioEngine.h"
#include "strips/AudioFileTypes.h"
#include "strips/MasterChannelStripView.h"
#include "visuals/TavoVisualEngine.h"
#include "visuals/VideoFileChooser.h"
#include "visuals/VisualEditorView.h"

namespace tavo {

StripContext StripWiring::context(ContentViewModel& view, SummitMeterClock& meterClock, Dialogs& dialogs)
{
    return StripContext {
        view.appState,
        view.audioEngine,
        meterClock,
        Binding<std::optional<MidiControlTarget>>::to(view.pendingMidiLearnTarget),
        [&view](const MidiControlTarget& target) { view.selectMidiLearnTarget(target); },
        [&dialogs]() -> std::optional<std::string> {
            const auto file = dialogs.runOpenPanelForAny(AudioFileTypes::readableExtensions());
            // When the panel gives no file, the strip gets an empty optional rather than an empty
            // path.
            return file ? std::optional<std::string>(file->string()) : std::nullopt;
        },
        [&view, &dialogs](VisualEditorRequest request) -> std::unique_ptr<juce::Component> {
            // The request is taken by value, so its name, mappings and callbacks can be moved into
            // the editor instead of copied.
            auto editor = std::make_unique<VisualEditorView>(
                std::move(request.channelName), request.accent, request.language, std::move(request.mappings),
                std::move(request.onCancel), std::move(request.onApply), view.audioEngine.visualEngine().playerContext());
            editor->chooseVideoFile = [&dialogs]() -> std::optional<std::string> {
                const auto file = dialogs.runOpenPanelForAny(videoFileExtensions());
                return file ? std::optional<std::string>(file->string()) : std::nullopt;
            };
            return editor;
        },
    };
}

ChannelStripView::ChannelCommands StripWiring::channelCommands(ContentViewModel& view)
{
    return {
        [&view](AudioChannel& strip) { view.cutChannel(strip); },
        [&view](AudioChannel& strip) { view.copyChannel(strip); },
        [&view](AudioChannel& strip) { view.pasteChannelAfterStrip(strip); },
        [&view](AudioChannel& strip) { view.duplicateChannel(strip); },
        [&view](AudioChannel& strip) { view.deleteChannel(strip); },
    };
}

Binding<std::optional<Uuid>> StripWiring::selection(ContentViewModel& view)
{
    return Binding<std::optional<Uuid>>::to(view.selectedChannelId);
}

Binding<bool> StripWiring::canPasteChannel(ContentViewModel& view)
{
    // The value is derived from the clipboard, so a write through this binding is dropped; only
    // the clipboard's content changes it.
    return { [&view] { return view.channelClipboard.get().has_value(); },
             [](const bool&) {},
             [&view](std::function<void()> listener) {
                 return view.channelClipboard.subscribe([listener = std::move(listener)](const auto&) { listener(); });
             } };
}

namespace {

// The master strip as the row holds it: it lives as long as the row, so it follows the engine's strip list
// itself for its aggregate meter.
class FollowingMasterStrip final : public juce::Component
{
public:
    FollowingMasterStrip(ContentViewModel& view, StripContext context)
        : master(std::move(context), view.audioEngine.channels())
    {
        addAndMakeVisible(master);
        // Takes the size the master has after its construction; the change of size calls resized,
        // which lays the master over the whole component.
        setSize(master.getWidth(), master.getHeight());
        // The constructor passed the channel list as it stood then; each change of the version
        // passes the current one, and the version's own value is not used.
        follow = view.channelsViewVersion.subscribe(
            [this, &view](const auto&) { master.setChannels(view.audioEngine.channels()); });
    }

    void resized() override { master.setBounds(getLocalBounds()); }

private:
    MasterChannelStripView master;
    // Declared after master, so it is destroyed before the view its callback uses.
    Subscription follow;
};

} // namespace

ChannelStripFactory StripWiring::stripFactory(ContentViewModel& view, SummitMeterClock& meterClock, Dialogs& dialogs)
{
    return {
        [&view, &meterClock, &dialogs](const std::shared_ptr<AudioChannel>& channel,
                                       int liveIndex) -> std::unique_ptr<juce::Component> {
            return std::make_unique<ChannelStripView>(context(view, meterClock, dialogs), channel, liveIndex,
                                                      selection(view), canPasteChannel(view), channelCommands(view));
        },
        [](juce::Component& strip, int liveIndex) {
            // The row hands over plain components; one that is not a ChannelStripView, such as the
            // master strip, is left as it is.
            if (auto* channelStrip = dynamic_cast<ChannelStripView*>(&strip))
                channelStrip->setLiveIndex(liveIndex);
        },
        [&view, &meterClock, &dialogs]() -> std::unique_ptr<juce::Component> {
            return std::make_unique<FollowingMasterStrip>(view, context(view, meterClock, dialogs));
        },
    };
}

} // namespace tavo
