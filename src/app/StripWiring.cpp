#include "app/StripWiring.h"

#include "app/ContentViewModel.h"
#include "app/Dialogs.h"
#include "strips/AudioFileTypes.h"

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
            return file ? std::optional<std::string>(file->string()) : std::nullopt;
        },
        nullptr,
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
    return { [&view] { return view.channelClipboard.get().has_value(); },
             [](const bool&) {},
             [&view](std::function<void()> listener) {
                 return view.channelClipboard.subscribe([listener = std::move(listener)](const auto&) { listener(); });
             } };
}

} // namespace tavo
