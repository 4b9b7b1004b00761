#pragma once

#include "model/MainScheduler.h"
#include "model/Observable.h"
#include "model/Uuid.h"
#include "visuals/ClipDecoder.h"
#include "visuals/MainThreadInbox.h"
#include "visuals/TavoVisualClipPlayer.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tavo {

class AudioChannel;
class SerialQueue;
struct VisualClipMapping;

// The visual engine of the rig: turns the notes of visual channels into shown and hidden clips. It keeps one
// clip player per channel and note, builds a channel's players in the background when the channel becomes a
// visual channel, and keeps the ordered list of the clips on screen, which the stage draws bottom to top.
// The audio engine owns the one instance, forwards the notes its MIDI routing gives to visual channels, and
// asks for a channel's clips to be dropped when the channel leaves or its source is unloaded.
//
// Hold mode: note-on shows the clip, note-off fades it. Toggle mode: a note-on shows a clip not in the list
// and fades one that is; note-offs are ignored. A faded clip leaves the list 0.2 s later unless shown again.
// Thread: message thread for everything; only the building of players runs on the engine's own queue.
class TavoVisualEngine
{
public:
    static constexpr double removalDelaySeconds = 0.2;

    explicit TavoVisualEngine(MainScheduler& scheduler);
    ~TavoVisualEngine();
    TavoVisualEngine(const TavoVisualEngine&) = delete;
    TavoVisualEngine& operator=(const TavoVisualEngine&) = delete;

    // The clips on screen or fading out, in the order they were first shown. Publishes on every change.
    Observable<std::vector<std::shared_ptr<TavoVisualClipPlayer>>> activePlayers;

    // Every prepared player, under playerKey(channel id, note). Changes publish nothing.
    std::map<std::string, std::shared_ptr<TavoVisualClipPlayer>> playersByChannelAndNote;

    // The channel id's upper-case text, ":" and the note in decimal.
    static std::string playerKey(const std::string& channelIdText, std::uint8_t note);

    // Notes routed to a visual channel (the raw note, no transpose).
    void noteOn(std::uint8_t note, const AudioChannel& channel);
    void noteOff(std::uint8_t note, const AudioChannel& channel);

    // Called on the message thread once every clip of a preparation has opened or failed to open, with how many
    // can play; not called for a preparation that does not install (see prepareClips) or whose clips are removed
    // or prepared again first.
    using ClipsPrepared = std::function<void(std::size_t playable)>;

    // Drops the channel's clips, then, for a visual channel, builds a player for each of its mappings in the
    // background and installs them on the message thread, unless by then the channel is gone, is no longer a
    // visual channel, or its clips were removed or prepared again. An installed player that replaces one on
    // screen takes that one's place in the list and is shown.
    void prepareClips(const std::shared_ptr<AudioChannel>& channel, ClipsPrepared whenPrepared = {});

    // Fades out every kept player of the channel, forgets them, and takes them off the screen at once (one
    // published change). A channel with no kept players changes nothing. A build under way for the channel
    // is dropped.
    void removeClips(const AudioChannel& channel);

    // Bounds of the frames of players made from now on: the stage's size in pixels (0 for none).
    void setClipFrameBounds(int maxWidth, int maxHeight);
    TavoVisualClipPlayer::Context playerContext() const;

    // Tests and benchmarks: waits until the builds started so far have handed their players over, then runs
    // the message-thread work waiting in the inbox (installs, preload completions). Blocks; message thread.
    void finishPendingWork();
    MainThreadInbox& mainThreadInbox() const { return *inbox; }
    MainScheduler& mainScheduler() const { return scheduler; }

private:
    struct BuiltPlayer
    {
        std::uint8_t note;
        std::shared_ptr<TavoVisualClipPlayer> player;
    };
    struct OpeningTally;

    void deactivate(const std::shared_ptr<TavoVisualClipPlayer>& player);
    void removeIfHidden(const std::shared_ptr<TavoVisualClipPlayer>& player, std::uint64_t scheduledGeneration);
    void installPlayers(const std::weak_ptr<AudioChannel>& weakChannel, const Uuid& channelId,
                        std::uint64_t preparation, std::vector<BuiltPlayer> built, ClipsPrepared whenPrepared);
    void reportOpened(const Uuid& channelId, std::uint64_t preparation, std::size_t playable,
                      const ClipsPrepared& whenPrepared);
    static bool containsPlayer(const TavoVisualClipPlayer& player,
                               const std::vector<std::shared_ptr<TavoVisualClipPlayer>>& list);

    MainScheduler& scheduler;
    const std::shared_ptr<MainThreadInbox> inbox = MainThreadInbox::create();
    // Only the latest preparation of a channel installs; removeClips ends the one under way.
    std::map<Uuid, std::uint64_t> latestPreparation;
    // The installed preparation whose clips are still opening, until it reports; removeClips ends it.
    std::map<Uuid, std::uint64_t> openingPreparation;
    std::uint64_t preparations = 0;
    ClipDecoder::Options decoderOptions;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true); // weak handle for delayed steps
    std::unique_ptr<SerialQueue> buildQueue;                     // last: stops first
};

} // namespace tavo
