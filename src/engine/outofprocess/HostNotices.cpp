/*
 * Merges a host's notices under one lock until a reader takes them as a batch. add() counts the
 * message against the flood limit, then decodes it and stores it by type; take() empties
 * everything but the state and allows the next wake-up. The state asks for no wake-up and stays
 * after being read.
 */
#include "engine/outofprocess/HostNotices.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace tavo {

HostNotices::Added HostNotices::add(const ControlMessage& message, std::int64_t nowMs)
{
    using Type = ControlMessage::Type;
    if (flooded)
        return Added::flood;
    if (nowMs - windowStartMs >= 1000)
    {
        windowStartMs = nowMs;
        inWindow = 0;
    }
    // Messages dropped further down count too. With 10 parameters the limit is 800, so the 801st
    // in a window floods, and that is permanent.
    if (++inWindow > floodLimit(parameterCount.load(std::memory_order_acquire)))
    {
        flooded = true;
        return Added::flood;
    }

    MessageReader in(message.payload);
    const std::scoped_lock guard(lock);
    if (message.type == Type::parameterChanged)
    {
        const auto index = in.u32();
        const float value = in.f32();
        auto text = in.text(1024);
        const auto byEdit = in.u32();
        // The index check also bounds the map, since a parameter's newer notice replaces its older
        // one.
        if (! in.ok() || index >= parameterCount.load(std::memory_order_acquire) || byEdit > 1)
            return Added::dropped;
        // 1.3 becomes 1, but NaN and both infinities become 0; clamp alone would let NaN through.
        parameters[index] = Parameter { index, std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 0.0f,
                                        std::move(text) };
        edited = edited || byEdit == 1;
    }
    else if (message.type == Type::latencyChanged)
    {
        const auto samples = in.i32();
        if (! in.ok())
            return Added::dropped;
        latency = samples;
    }
    else if (message.type == Type::keyPressed)
    {
        // Braces evaluate left to right, which keeps the reads in payload order; function
        // arguments would not guarantee that.
        const Key key { in.i32(), in.u32(), in.u32() };
        if (! in.ok() || keys.size() >= mostWaitingKeys)
            return Added::dropped;
        keys.push_back(key);
    }
    else if (message.type == Type::editorActivated)
    {
        if (! message.payload.empty())
            return Added::dropped;
        editorActivated = true;
    }
    else if (message.type == Type::stateChanged)
    {
        auto bytes = in.bytes();
        if (! in.ok() || bytes.empty())
            return Added::dropped;
        state = std::move(bytes);
        return Added::kept;
    }
    else
        return Added::dropped;
    // Only the first notice since the last take() finds the flag clear and returns wake.
    return std::exchange(wakePending, true) ? Added::waiting : Added::wake;
}

HostNotices::Batch HostNotices::take()
{
    Batch batch;
    const std::scoped_lock guard(lock);
    // Cleared under the same lock that empties the batch, so a notice arriving afterwards asks for
    // a new wake-up.
    wakePending = false;
    batch.parameters.reserve(parameters.size());
    for (auto& [index, parameter] : parameters)
        batch.parameters.push_back(std::move(parameter));
    parameters.clear();
    batch.edited = std::exchange(edited, false);
    batch.latency = std::exchange(latency, std::nullopt);
    batch.editorActivated = std::exchange(editorActivated, false);
    batch.keys = std::exchange(keys, {});
    return batch;
}

void HostNotices::keepState(std::vector<std::uint8_t> bytes)
{
    const std::scoped_lock guard(lock);
    state = std::move(bytes);
}

std::optional<std::vector<std::uint8_t>> HostNotices::latestState()
{
    const std::scoped_lock guard(lock);
    return state;
}

} // namespace tavo
