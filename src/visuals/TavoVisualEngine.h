#pragma once

#include "model/MainScheduler.h"
#include "model/Observable.h"
#include "visuals/TavoVisualClipPlayer.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tavo {

class AudioChannel;

// The visual engine of the rig: the clip players of every visual channel, kept by channel and note, and the
// ordered list of the clips on screen, which the stage draws bottom to top. The audio engine owns the one
// instance and asks it to drop a channel's clips when the channel leaves or its source is unloaded.
// Thread: main.
class TavoVisualEngine
{
public:
    explicit TavoVisualEngine(MainScheduler& scheduler) : scheduler(scheduler) {}

    // The clips on screen or fading out, in the order they were first shown. Publishes on every change.
    Observable<std::vector<std::shared_ptr<TavoVisualClipPlayer>>> activePlayers;

    // Every prepared player, under playerKey(channel id, note). Changes publish nothing.
    std::map<std::string, std::shared_ptr<TavoVisualClipPlayer>> playersByChannelAndNote;

    // The channel id's upper-case text, ":" and the note in decimal.
    static std::string playerKey(const std::string& channelIdText, std::uint8_t note);

    // Fades out every kept player of the channel, forgets them, and takes them off the screen at once (one
    // published change). A channel with no kept players changes nothing.
    void removeClips(const AudioChannel& channel);

    MainScheduler& mainScheduler() const { return scheduler; }

private:
    MainScheduler& scheduler;
};

} // namespace tavo
