#pragma once

#include "model/Result.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace tavo {

// The block of shared memory through which one plug-in host renders for Tavo: a request (frame and channel
// counts, the block's MIDI, tempo and transport, input audio) written by Tavo, and a reply (output audio)
// written by the host, with one futex word each way (see RenderClient and RenderServer).
//
// The memory is a memfd that Tavo creates, sizes and seals against shrinking and growing before the host gets
// it over their private socket: it has no name any other process could open, and the host cannot truncate it
// under Tavo (which would make Tavo's reads fault). Neither side trusts what the other wrote: every count and
// index is copied out once and checked against the fixed capacities below before it is used.
// Thread: creation and attachment on any thread; the mapped block is shared by the two processes' rendering
// threads, which take turns through the sequence words.
class RenderBlock
{
public:
    static constexpr std::uint32_t magicValue = 0x54415642; // "TAVB"
    static constexpr std::uint32_t layoutVersion = 1;
    static constexpr std::uint32_t maxChannels = 32;
    static constexpr std::uint32_t maxFrames = 4096;
    static constexpr std::uint32_t midiCapacity = 2048;

    struct MidiEvent
    {
        std::uint32_t frame;
        std::uint8_t size;
        std::uint8_t bytes[3];
    };

    // The play head's position for the block; a flag says which optional fields hold a value.
    struct Transport
    {
        enum Flags : std::uint32_t
        {
            hasPosition = 1u << 0, // the play head gave a position at all
            hasBpm = 1u << 1,
            hasTimeSignature = 1u << 2,
            hasPpqPosition = 1u << 3,
            hasPpqPositionOfLastBarStart = 1u << 4,
            hasTimeInSamples = 1u << 5,
            hasTimeInSeconds = 1u << 6,
            hasBarCount = 1u << 7,
            hasHostTimeNs = 1u << 8,
            hasLoopPoints = 1u << 9,
            isPlaying = 1u << 16,
            isRecording = 1u << 17,
            isLooping = 1u << 18,
        };
        std::uint32_t flags;
        std::int32_t timeSignatureNumerator;
        std::int32_t timeSignatureDenominator;
        std::uint32_t reserved;
        double bpm;
        double ppqPosition;
        double ppqPositionOfLastBarStart;
        double timeInSeconds;
        double loopStart;
        double loopEnd;
        std::int64_t timeInSamples;
        std::int64_t barCount;
        std::uint64_t hostTimeNs;
    };

    enum class ReplyStatus : std::uint32_t
    {
        rendered = 0,
        rejected = 1, // the request failed validation: the output is silence
        paused = 2,   // the host was changing the plug-in's state: the output is silence
    };

    struct Header
    {
        std::uint32_t magic;
        std::uint32_t version;
        std::uint32_t channelCapacity;
        std::uint32_t frameCapacity;
        std::uint32_t midiEventCapacity;

        // The request, written by Tavo; requestSequence changes last.
        alignas(64) std::atomic<std::uint32_t> requestSequence;
        std::atomic<std::uint32_t> hostSleeping; // the host is about to wait on requestSequence
        std::uint32_t numFrames;
        std::uint32_t numInputChannels;
        std::uint32_t numOutputChannels;
        std::uint32_t numMidiEvents;
        std::int32_t schedulingPolicy;   // of Tavo's rendering thread, which the host's follows
        std::int32_t schedulingPriority;
        Transport transport;

        // The reply, written by the host; replySequence changes last.
        alignas(64) std::atomic<std::uint32_t> replySequence;
        std::atomic<std::uint32_t> clientSleeping; // Tavo is about to wait on replySequence
        std::uint32_t replyStatus;
    };

    static_assert(std::atomic<std::uint32_t>::is_always_lock_free, "the sequence words are shared between processes");

    static constexpr std::size_t midiOffset = (sizeof(Header) + 63) / 64 * 64;
    static constexpr std::size_t audioOffset = (midiOffset + sizeof(MidiEvent) * midiCapacity + 63) / 64 * 64;
    static constexpr std::size_t totalBytes = audioOffset + sizeof(float) * maxChannels * maxFrames;

    // Tavo's side: a new sealed memfd of totalBytes, mapped and initialised.
    static Result<std::unique_ptr<RenderBlock>> create();

    // The host's side: maps a memfd received from Tavo after checking its size, its seals and its header.
    // Takes ownership of the descriptor in every case.
    static Result<std::unique_ptr<RenderBlock>> attach(int fd);

    ~RenderBlock();
    RenderBlock(const RenderBlock&) = delete;
    RenderBlock& operator=(const RenderBlock&) = delete;

    // The memfd, for handing to the host (Tavo's side).
    int descriptor() const noexcept { return fd; }

    Header& header() const noexcept { return *static_cast<Header*>(memory); }
    MidiEvent* midi() const noexcept { return reinterpret_cast<MidiEvent*>(bytes() + midiOffset); }
    // Channel 0 <= index < maxChannels, maxFrames samples each.
    float* channel(std::uint32_t index) const noexcept
    {
        return reinterpret_cast<float*>(bytes() + audioOffset) + std::size_t { index } * maxFrames;
    }

private:
    RenderBlock(int fd, void* memory) noexcept : fd(fd), memory(memory) {}
    unsigned char* bytes() const noexcept { return static_cast<unsigned char*>(memory); }

    int fd = -1;
    void* memory = nullptr;
};

} // namespace tavo
