#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace tavo {

// A small plain value that one writer thread publishes and a reader reads whole, without locks, allocation or
// waiting: never half of one write and half of another.
//
// The writer fills the slot that is not published and then publishes it, so a write in progress (even one whose
// thread is preempted midway) leaves the published slot whole and readers go on reading it. A read retries only
// when the writer has published again meanwhile and is rewriting the slot being read, or has rewritten it and not
// yet published it (so reads never go back in time); after a bounded number of
// such attempts (a writer publishing without pause) the reader takes the last value it read whole. The value is
// kept as atomic words, so no access is a data race.
// Thread: set() from one writer thread at a time; get() from any thread, one reading thread at a time (the
// audio thread, say): the last value read whole is the reading thread's.
template <typename T>
class SeqLockValue
{
    static_assert(std::is_trivially_copyable_v<T>);
    static constexpr std::size_t wordCount = (sizeof(T) + sizeof(std::uint64_t) - 1) / sizeof(std::uint64_t);
    using Words = std::array<std::uint64_t, wordCount>;

public:
    static constexpr int maxReadAttempts = 64;

    explicit SeqLockValue(const T& initial = {}) noexcept
    {
        set(initial);
        store(lastWhole, toWords(initial));
    }

    void set(const T& value) noexcept
    {
        const auto source = toWords(value);
        const int next = 1 - published.load(std::memory_order_relaxed);
        Slot& slot = slots[static_cast<std::size_t>(next)];
        const auto sequence = slot.sequence.load(std::memory_order_relaxed);
        slot.sequence.store(sequence + 1, std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_release);
        store(slot.words, source);
        slot.sequence.store(sequence + 2, std::memory_order_release);
        published.store(next, std::memory_order_release);
    }

    T get() const noexcept
    {
        Words copy {};
        for (int attempt = 0; attempt < maxReadAttempts; ++attempt)
        {
            const int index = published.load(std::memory_order_acquire);
            const Slot& slot = slots[static_cast<std::size_t>(index)];
            const auto before = slot.sequence.load(std::memory_order_acquire);
            if ((before & 1) != 0)
                continue;
            for (std::size_t i = 0; i < wordCount; ++i)
                copy[i] = slot.words[i].load(std::memory_order_relaxed);
            std::atomic_thread_fence(std::memory_order_acquire);
            // The slot must also still be the published one: between this read's look at the index and its look
            // at the slot, the writer may have published the other slot and filled this one again with a value it
            // has not published yet; a later read would then find the published, older value.
            if (slot.sequence.load(std::memory_order_relaxed) == before
                && published.load(std::memory_order_relaxed) == index)
            {
                store(lastWhole, copy);
                return fromWords(copy);
            }
        }
        for (std::size_t i = 0; i < wordCount; ++i)
            copy[i] = lastWhole[i].load(std::memory_order_relaxed);
        return fromWords(copy);
    }

private:
    using AtomicWords = std::array<std::atomic<std::uint64_t>, wordCount>;
    struct Slot
    {
        std::atomic<std::uint64_t> sequence { 0 }; // odd while the slot is being written
        AtomicWords words {};
    };

    static Words toWords(const T& value) noexcept
    {
        Words words {};
        std::memcpy(words.data(), &value, sizeof(T));
        return words;
    }
    static T fromWords(const Words& words) noexcept
    {
        T value;
        std::memcpy(static_cast<void*>(&value), words.data(), sizeof(T));
        return value;
    }
    static void store(AtomicWords& target, const Words& words) noexcept
    {
        for (std::size_t i = 0; i < wordCount; ++i)
            target[i].store(words[i], std::memory_order_relaxed);
    }

    std::array<Slot, 2> slots {};
    std::atomic<int> published { 0 };
    mutable AtomicWords lastWhole {};
};

} // namespace tavo
