#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace tavo {

// A small plain value that one writer thread publishes and any thread reads whole, without locks or
// allocation: readers retry while a write is in progress, so they never see half of one write and half of
// another. The value is kept as atomic words, so no access is a data race.
// Thread: set() from one writer thread at a time; get() from any thread, the audio thread included.
template <typename T>
class SeqLockValue
{
    static_assert(std::is_trivially_copyable_v<T>);
    static constexpr std::size_t wordCount = (sizeof(T) + sizeof(std::uint64_t) - 1) / sizeof(std::uint64_t);

public:
    explicit SeqLockValue(const T& initial = {}) noexcept { set(initial); }

    void set(const T& value) noexcept
    {
        std::array<std::uint64_t, wordCount> source {};
        std::memcpy(source.data(), &value, sizeof(T));

        const auto sequence = sequenceNumber.load(std::memory_order_relaxed);
        sequenceNumber.store(sequence + 1, std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_release);
        for (std::size_t i = 0; i < wordCount; ++i)
            words[i].store(source[i], std::memory_order_relaxed);
        sequenceNumber.store(sequence + 2, std::memory_order_release);
    }

    T get() const noexcept
    {
        std::array<std::uint64_t, wordCount> copy {};
        for (;;)
        {
            const auto before = sequenceNumber.load(std::memory_order_acquire);
            if ((before & 1) != 0)
                continue;
            for (std::size_t i = 0; i < wordCount; ++i)
                copy[i] = words[i].load(std::memory_order_relaxed);
            std::atomic_thread_fence(std::memory_order_acquire);
            if (sequenceNumber.load(std::memory_order_relaxed) == before)
                break;
        }
        T value;
        std::memcpy(static_cast<void*>(&value), copy.data(), sizeof(T));
        return value;
    }

private:
    std::atomic<std::uint64_t> sequenceNumber { 0 };
    std::array<std::atomic<std::uint64_t>, wordCount> words {};
};

} // namespace tavo
