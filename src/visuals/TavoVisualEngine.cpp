/*
 * Maps notes on visual channels to clip players and keeps the list of those on stage in
 * activePlayers. Players come from prepareClips(), which builds them on a background queue and
 * installs them on the message thread through the inbox, or from noteOn() when none is kept yet.
 * Delayed or queued work carries a fade generation or preparation number and does nothing once a
 * newer one has replaced it. Such work also holds a weak reference to alive, which tells it
 * whether the engine still exists.
 */
#include "visuals/TavoVisualEngine.h"

#include "engine/AudioChannel.h"
#include "engine/hosting/PluginPath.h"
#include "engine/concurrency/SerialQueue.h"
#include "model/VisualClipMapping.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <system_error>

namespace tavo {

namespace {

using PlayerList = std::vector<std::shared_ptr<TavoVisualClipPlayer>>;

const VisualClipMapping* firstMapping(const std::vector<VisualClipMapping>& mappings, std::uint8_t note)
{
    // When several mappings share a note, the first in the list wins. The result points into the
    // given vector and is valid only while that vector is unchanged.
    const auto found = std::find_if(mappings.begin(), mappings.end(),
                                    [note](const VisualClipMapping& mapping) { return mapping.note == note; });
    return found == mappings.end() ? nullptr : &*found;
}

bool isVisualChannel(const AudioChannel& channel)
{
    return channel.pluginPath.get() == PluginPath::visual;
}

} // namespace

TavoVisualEngine::TavoVisualEngine(MainScheduler& mainScheduler)
    : scheduler(mainScheduler), buildQueue(std::make_unique<SerialQueue>("tavo.visual.clips"))
{
    // A clip is drawn at most at the stage's size; until the stage says, 720p bounds keep large clips small.
    decoderOptions.maxWidth = 1280;
    decoderOptions.maxHeight = 720;
}

TavoVisualEngine::~TavoVisualEngine()
{
    // Builds still queued find the inbox closed and make nothing; finished ones are dropped with it.
    inbox->close();
    buildQueue.reset();
}

std::string TavoVisualEngine::playerKey(const std::string& channelIdText, std::uint8_t note)
{
    // Note 60 gives the channel's id followed by ":60". removeClips() relies on this form to find
    // all players of one channel.
    return channelIdText + ":" + std::to_string(static_cast<unsigned>(note));
}

TavoVisualClipPlayer::Context TavoVisualEngine::playerContext() const
{
    // The decoder options are copied, so a queued build keeps the bounds that held when it was
    // requested.
    return { scheduler, inbox, decoderOptions };
}

void TavoVisualEngine::setClipFrameBounds(int maxWidth, int maxHeight)
{
    // Negative bounds become 0. Players already made keep the options they were built with.
    decoderOptions.maxWidth = std::max(0, maxWidth);
    decoderOptions.maxHeight = std::max(0, maxHeight);
}

bool TavoVisualEngine::containsPlayer(const TavoVisualClipPlayer& player, const PlayerList& list)
{
    return std::any_of(list.begin(), list.end(), [&player](const auto& other) { return other->id == player.id; });
}

void TavoVisualEngine::noteOn(std::uint8_t note, const AudioChannel& channel)
{
    const auto& mappings = channel.visualClipMappings.get();
    const VisualClipMapping* mapping = firstMapping(mappings, note);
    const std::string key = playerKey(channel.id.toString(), note);

    std::shared_ptr<TavoVisualClipPlayer> player;
    // A kept player is used even when its mapping is gone; a mapping is needed only to make a new
    // one.
    if (const auto kept = playersByChannelAndNote.find(key); kept != playersByChannelAndNote.end())
        player = kept->second;
    else
    {
        if (mapping == nullptr)
            return;
        player = TavoVisualClipPlayer::make(*mapping, playerContext());
        if (player == nullptr)
            return;
        playersByChannelAndNote[key] = player;
        // Nobody waits for this opening, so the completion is empty, which PendingCompletion
        // accepts.
        player->preload({});
    }

    // For a toggle clip already in the active list, the note switches it off instead of restarting
    // it.
    if (mapping != nullptr && mapping->triggerMode == VisualTriggerMode::toggle
        && containsPlayer(*player, activePlayers.get()))
    {
        deactivate(player);
        return;
    }
    // A player still in the list, such as a held clip that is fading out, keeps its place there
    // and just starts over.
    if (! containsPlayer(*player, activePlayers.get()))
    {
        auto list = activePlayers.get();
        list.push_back(player);
        activePlayers = std::move(list);
    }
    player->show();
}

void TavoVisualEngine::noteOff(std::uint8_t note, const AudioChannel& channel)
{
    const VisualClipMapping* mapping = firstMapping(channel.visualClipMappings.get(), note);
    // A toggle clip ignores the release and stays until its next note on. When no mapping is left,
    // the release still takes the player off.
    if (mapping != nullptr && mapping->triggerMode == VisualTriggerMode::toggle)
        return;
    if (const auto kept = playersByChannelAndNote.find(playerKey(channel.id.toString(), note));
        kept != playersByChannelAndNote.end())
        deactivate(kept->second);
}

void TavoVisualEngine::deactivate(const std::shared_ptr<TavoVisualClipPlayer>& player)
{
    player->fadeOut();
    // Read after fadeOut(), which raises the generation. If the fade makes it 8 and a new note
    // makes it 9, the step carrying 8 leaves the clip on stage.
    const std::uint64_t scheduled = player->fadeGeneration();
    std::weak_ptr<bool> engineAlive = alive;
    std::weak_ptr<TavoVisualClipPlayer> weakPlayer = player;
    scheduler.post(MainScheduler::Duration { removalDelaySeconds }, [this, engineAlive, weakPlayer, scheduled] {
        auto stillThere = weakPlayer.lock();
        // The engine is checked before any member is used, because the scheduler may run this step
        // after the engine has gone.
        if (engineAlive.expired() || stillThere == nullptr)
            return;
        removeIfHidden(stillThere, scheduled);
    });
}

void TavoVisualEngine::removeIfHidden(const std::shared_ptr<TavoVisualClipPlayer>& player,
                                      std::uint64_t scheduledGeneration)
{
    // Shown or faded again since this step was scheduled: that later show or fade decides.
    if (player->fadeGeneration() != scheduledGeneration || player->isVisible.get())
        return;
    if (! containsPlayer(*player, activePlayers.get()))
        return;
    auto list = activePlayers.get();
    // Only the stage list lets go of the player; playersByChannelAndNote keeps it ready for the
    // next note.
    std::erase_if(list, [&player](const auto& other) { return other->id == player->id; });
    activePlayers = std::move(list);
}

// The openings still awaited of one installed preparation's clips, and how many of those ended can play.
// Message thread only.
struct TavoVisualEngine::OpeningTally
{
    std::size_t waiting = 0;
    std::size_t playable = 0;
    ClipsPrepared whenPrepared;
};

void TavoVisualEngine::prepareClips(const std::shared_ptr<AudioChannel>& channel, ClipsPrepared whenPrepared)
{
    if (channel == nullptr)
        return;
    // Runs before the channel type is checked, so a channel that is no longer visual still loses
    // its old clips. In that case whenPrepared is not called.
    removeClips(*channel);
    if (! isVisualChannel(*channel))
        return;

    const Uuid channelId = channel->id;
    // Numbers rise across all channels. If a channel is prepared as 3 and again as 4, the result
    // of 3 is dropped in installPlayers().
    const std::uint64_t preparation = ++preparations;
    latestPreparation[channelId] = preparation;

    std::weak_ptr<AudioChannel> weakChannel = channel;
    std::weak_ptr<bool> engineAlive = alive;
    // The mappings and the context are copied here, on the calling thread, so the background build
    // never reads the channel itself.
    buildQueue->async([this, engineAlive, weakChannel, channelId, preparation, whenPrepared = std::move(whenPrepared),
                       mappings = channel->visualClipMappings.get(), context = playerContext()]() mutable {
        std::vector<BuiltPlayer> built;
        for (const auto& mapping : mappings)
        {
            // The engine's destructor closes the inbox, which ends a long build before its next
            // clip.
            if (context.inbox->isClosed())
                return;
            // make() also gives null for an empty path or a decoder that threw. Only a missing
            // file is reported here, since make() prints the decoder's error itself.
            if (auto player = TavoVisualClipPlayer::make(mapping, context))
                built.push_back({ mapping.note, std::move(player) });
            else if (std::error_code error; ! mapping.filePath.empty()
                                            && ! std::filesystem::exists(mapping.filePath, error))
                std::cout << "Visual clip file not found: " << mapping.filePath << std::endl;
        }
        context.inbox->post([this, engineAlive, weakChannel, channelId, preparation, built = std::move(built),
                             whenPrepared = std::move(whenPrepared)]() mutable {
            // Checked inside the posted work, so on the thread that also destroys the engine, and
            // before this is used.
            if (! engineAlive.expired())
                installPlayers(weakChannel, channelId, preparation, std::move(built), std::move(whenPrepared));
        });
    });
}

void TavoVisualEngine::installPlayers(const std::weak_ptr<AudioChannel>& weakChannel, const Uuid& channelId,
                                      std::uint64_t preparation, std::vector<BuiltPlayer> built,
                                      ClipsPrepared whenPrepared)
{
    // Only the channel's latest preparation installs: its clips may have been removed or prepared anew since.
    if (const auto latest = latestPreparation.find(channelId);
        latest == latestPreparation.end() || latest->second != preparation)
        return;
    // The building stage is over for this channel; from here openingPreparation says whether the
    // result is still wanted.
    latestPreparation.erase(channelId);
    const auto channel = weakChannel.lock();
    if (channel == nullptr || channel->id != channelId || ! isVisualChannel(*channel))
        return;
    if (built.empty())
    {
        if (whenPrepared)
            whenPrepared(0); // every file missing, or none given
        return;
    }

    // Each clip's opening reports once (also when its player goes first); the last one tells how many can play.
    openingPreparation[channelId] = preparation;
    // The count starts at the full number of clips before the first preload, so it reaches zero
    // only at the last opening. With three clips of which one fails, the callback gets 2.
    auto tally = std::make_shared<OpeningTally>(OpeningTally { built.size(), 0, std::move(whenPrepared) });
    std::weak_ptr<bool> engineAlive = alive;

    const std::string idText = channelId.toString();
    auto list = activePlayers.get();
    std::vector<std::shared_ptr<TavoVisualClipPlayer>> toShow;
    for (auto& [note, player] : built)
    {
        auto& slot = playersByChannelAndNote[playerKey(idText, note)];
        // A player made on demand by a note while the build ran: its replacement takes its place on screen,
        // or leaves with it when it was already fading.
        if (slot != nullptr && slot != player)
        {
            const auto onScreen = std::find_if(list.begin(), list.end(),
                                               [&slot](const auto& other) { return other->id == slot->id; });
            if (onScreen != list.end())
            {
                // A player installed earlier in this loop still has opacity 0, because show() runs
                // only at the end. Looking in toShow as well recognises it as one that is to be
                // seen.
                const bool shown = std::find(toShow.begin(), toShow.end(), slot) != toShow.end()
                                   || slot->opacity.get() > 0.0;
                if (shown)
                {
                    *onScreen = player;
                    toShow.push_back(player);
                }
                else
                    list.erase(onScreen);
            }
            // The replaced player must not be started below, now that its successor has taken
            // over.
            std::erase(toShow, slot);
        }
        // This may drop the last reference to the old player, whose destructor then fires any
        // completion it still owes.
        slot = player;
        std::weak_ptr<TavoVisualClipPlayer> weakPlayer = player;
        player->preload([this, engineAlive, tally, weakPlayer, channelId, preparation] {
            if (engineAlive.expired())
                return;
            // A player that has gone counts as ended but not as playable, so the tally still
            // reaches zero.
            if (const auto opened = weakPlayer.lock(); opened && opened->status() == ClipDecoder::Status::ready)
                ++tally->playable;
            if (--tally->waiting == 0)
                reportOpened(channelId, preparation, tally->playable, tally->whenPrepared);
        });
    }
    // The list is assigned once, after all replacements, so the stage never sees a half-replaced
    // set. Membership is tested again before each show, in case the list has changed since.
    activePlayers = std::move(list);
    for (const auto& player : toShow)
        if (containsPlayer(*player, activePlayers.get()))
            player->show();
}

void TavoVisualEngine::reportOpened(const Uuid& channelId, std::uint64_t preparation, std::size_t playable,
                                    const ClipsPrepared& whenPrepared)
{
    const auto opening = openingPreparation.find(channelId);
    if (opening == openingPreparation.end() || opening->second != preparation)
        return; // removed or prepared again since
    // Erased before the callback, which may call prepareClips() for the same channel and enter a
    // new number that must survive.
    openingPreparation.erase(opening);
    if (whenPrepared)
        whenPrepared(playable);
}

void TavoVisualEngine::removeClips(const AudioChannel& channel)
{
    // Erasing both entries cancels work under way: a build that finishes later is not installed,
    // and openings still awaited are not reported.
    latestPreparation.erase(channel.id);
    openingPreparation.erase(channel.id);

    // The colon ends the id, so a channel "ab" does not match the key "abc:60".
    const std::string prefix = channel.id.toString() + ":";
    PlayerList removed;
    for (auto it = playersByChannelAndNote.begin(); it != playersByChannelAndNote.end();)
    {
        if (it->first.compare(0, prefix.size(), prefix) == 0)
        {
            // Holds the players until this method returns, so they can be faded and compared after
            // leaving the map.
            removed.push_back(it->second);
            it = playersByChannelAndNote.erase(it);
        }
        else
            ++it;
    }
    if (removed.empty())
        return;

    for (const auto& player : removed)
        player->fadeOut();

    const auto wasRemoved = [&removed](const std::shared_ptr<TavoVisualClipPlayer>& player) {
        return std::any_of(removed.begin(), removed.end(),
                           [&player](const auto& gone) { return gone->id == player->id; });
    };
    const auto& active = activePlayers.get();
    // The list is assigned only when it loses a player, so removing clips that were not on stage
    // leaves it untouched.
    if (std::any_of(active.begin(), active.end(), wasRemoved))
    {
        auto remaining = active;
        std::erase_if(remaining, wasRemoved);
        activePlayers = std::move(remaining);
    }
}

void TavoVisualEngine::finishPendingWork()
{
    // The order matters: draining lets each queued build post its result, and running the inbox
    // then installs it. The other way round, those results would still be waiting on return.
    buildQueue->drain();
    inbox->runPending();
}

} // namespace tavo
