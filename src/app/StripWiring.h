#pragma once

#include "panels/ChannelStripFactory.h"
#include "strips/ChannelStripView.h"
#include "strips/StripContext.h"

namespace tavo {

class ContentViewModel;
class Dialogs;
class SummitMeterClock;

// How the main view hands its song control to the strips: the context every strip shares (the state, the engine,
// the meters' clock, the MIDI Learn target, the audio-file open panel, the clip editor with the dialogs' panel for
// video files) and, for each channel strip, the channel commands, the selection and whether Paste is offered.
// Thread: message thread only.
struct StripWiring
{
    static StripContext context(ContentViewModel& view, SummitMeterClock& meterClock, Dialogs& dialogs);
    static ChannelStripView::ChannelCommands channelCommands(ContentViewModel& view);
    static Binding<std::optional<Uuid>> selection(ContentViewModel& view);
    static Binding<bool> canPasteChannel(ContentViewModel& view);
    // The strip row's maker: full channel strips, and the master strip whose meter follows the engine's list.
    static ChannelStripFactory stripFactory(ContentViewModel& view, SummitMeterClock& meterClock, Dialogs& dialogs);
};

} // namespace tavo
