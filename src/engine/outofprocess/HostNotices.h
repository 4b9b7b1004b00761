#pragma once

#include "engine/outofprocess/ControlMessage.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tavo {

// The notices of one plug-in host on their way to the message thread, coalesced while they wait: the latest
// value and text of each parameter, whether any of them was edited (changed by the plug-in's editor or the plug-in
// itself, not by a request of Tavo's such as a state restored), and the latest latency; whether the plug-in's
// editor came to the front; and the keys pressed in the plug-in's editor that it had no use for, in order, as many
// as a player types between two turns of the message thread. However many a host sends, what waits stays bounded
// by the plug-in's parameter count, and one wake-up of the message thread is pending at a time. The plug-in's
// latest state is kept here too, from the host's state notices and from the replies that carry a state
// (keepState), all in the order the host sent them (the monitor thread reads them in that order), so an older
// state never replaces a newer one. A host that sends more notices within a second than a well-behaved one ever
// does (it reports each changed parameter, and its latency, at most 20 times a second, and its state at most
// about 11 times) is flooding: add() says so, and the caller treats the host as misbehaving.
// Thread: setParameterCount, add and keepState on the monitor thread; take and latestState on any thread (the
// message thread).
class HostNotices
{
public:
    enum class Added
    {
        kept,    // kept; nothing for the message thread to do (a state)
        waiting, // kept; the message thread has been told already
        wake,    // kept; the message thread must be told to take() them
        dropped, // not a notice for the message thread, or malformed
        flood,   // the host is flooding: nothing more is kept
    };

    struct Parameter
    {
        std::uint32_t index;
        float value;      // 0..1
        std::string text; // as the host sent it: not yet checked as UTF-8
    };

    // A key as the host's JUCE gave it: not yet checked as a key.
    struct Key
    {
        std::int32_t code;
        std::uint32_t modifiers;
        std::uint32_t character;
    };

    struct Batch
    {
        std::vector<Parameter> parameters; // by index
        bool edited = false;               // some parameter changed other than by a request of Tavo's
        std::optional<std::int32_t> latency;
        bool editorActivated = false; // the editor came to the front since the last batch
        std::vector<Key> keys;        // in the order they were pressed
    };

    // Keys kept while they wait; more are dropped.
    static constexpr std::size_t mostWaitingKeys = 32;

    // Notices a host may send within one second, for a plug-in of this many parameters.
    static std::uint64_t floodLimit(std::uint32_t parameters) { return 40ull * (parameters + 10ull); }

    // Notices of parameters at or beyond the count are dropped (0 until the plug-in has been described).
    void setParameterCount(std::uint32_t count) { parameterCount.store(count, std::memory_order_release); }

    Added add(const ControlMessage& message, std::int64_t nowMs);
    Batch take();

    // The plug-in's state as a reply from the host carried it (saved, or restored into the plug-in).
    void keepState(std::vector<std::uint8_t> bytes);
    std::optional<std::vector<std::uint8_t>> latestState();

private:
    std::atomic<std::uint32_t> parameterCount { 0 };
    std::int64_t windowStartMs = 0; // monitor thread: the second notices are counted in
    std::uint64_t inWindow = 0;
    bool flooded = false;

    std::mutex lock;
    std::map<std::uint32_t, Parameter> parameters;
    bool edited = false;
    std::optional<std::int32_t> latency;
    bool editorActivated = false;
    std::vector<Key> keys;
    std::optional<std::vector<std::uint8_t>> state;
    bool wakePending = false;
};

} // namespace tavo
