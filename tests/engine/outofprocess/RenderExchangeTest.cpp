// The render exchange between Tavo (RenderClient) and a plug-in host (RenderServer) through a real sealed
// memfd and real futexes, the host side on a thread of its own.

#include "engine/outofprocess/Futex.h"
#include "engine/outofprocess/RenderBlock.h"
#include "engine/outofprocess/RenderClient.h"
#include "engine/outofprocess/RenderServer.h"
#include "engine/transport/HostPlayHead.h"
#include "engine/transport/HostTransport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <fcntl.h>
#include <limits>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>

namespace tavo {
namespace {

constexpr int frames = 64;

// A host stand-in that answers each request with its input plus the request's MIDI note numbers as a DC
// offset on every output channel, after an optional delay.
class EchoHost
{
public:
    explicit EchoHost(RenderBlock& block) : server(block)
    {
        thread = std::thread([this] { run(); });
    }

    ~EchoHost()
    {
        stop = true;
        thread.join();
    }

    std::atomic<int> delayMs { 0 };
    std::atomic<int> served { 0 };
    juce::Optional<juce::AudioPlayHead::PositionInfo> lastPosition; // read after served changes

private:
    void run()
    {
        juce::AudioBuffer<float> work(2, static_cast<int>(RenderBlock::maxFrames));
        juce::MidiBuffer midi;
        while (! stop)
        {
            if (! server.waitForRequest(20'000'000))
                continue;
            RenderServer::Request request;
            if (! server.readRequest(request, midi, work, frames, lastPosition))
            {
                server.reply(RenderBlock::ReplyStatus::rejected, nullptr, request);
                continue;
            }
            float offset = 0.0f;
            for (const auto metadata : midi)
                offset += metadata.data[1];
            for (int i = 0; i < request.numFrames; ++i)
                work.getWritePointer(0)[i] += offset;
            for (int c = 1; c < work.getNumChannels(); ++c)
                work.copyFrom(c, 0, work, 0, 0, request.numFrames);
            if (const int delay = delayMs.load(); delay > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(delay));
            server.reply(RenderBlock::ReplyStatus::rendered, &work, request);
            served.fetch_add(1);
        }
    }

    RenderServer server;
    std::atomic<bool> stop { false };
    std::thread thread;
};

struct Exchange
{
    Exchange() : block(RenderBlock::create().value()), client(*block) {}

    // Sends one block with a DC input and the given notes, collects it; the output's last sample.
    std::pair<bool, float> round(float input, std::initializer_list<int> notes, juce::AudioPlayHead* playHead = nullptr)
    {
        std::vector<float> in(frames, input), left(frames, -1.0f), right(frames, -1.0f);
        const float* inputs[] = { in.data() };
        float* outputs[] = { left.data(), right.data() };
        juce::MidiBuffer midi;
        for (const int note : notes)
            midi.addEvent(juce::MidiMessage::noteOn(1, note, static_cast<juce::uint8>(100)), 3);
        client.start(inputs, 1, frames, 2, midi, playHead, pace);
        const bool rendered = client.finish(outputs, 2, frames, Futex::nowNanos() + replyNanos);
        EXPECT_EQ(left, right);
        return { rendered, left[frames - 1] };
    }

    std::unique_ptr<RenderBlock> block;
    RenderClient client;
    RenderClient::Pace pace = RenderClient::Pace::inStep;
    std::int64_t replyNanos = 30'000'000'000; // answers are never late, however loaded the machine
};

TEST(RenderExchange, ABlockCarriesInputAudioMidiAndThePlayHeadAcrossAndTheOutputBack)
{
    Exchange exchange;
    EchoHost host(*exchange.block);
    HostTransport transport;
    transport.setSampleRate(48000.0);
    transport.setTempo(97);
    HostPlayHead playHead(transport);

    EXPECT_EQ(exchange.round(0.25f, { 60, 2 }, &playHead), std::make_pair(true, 62.25f));
    ASSERT_TRUE(host.lastPosition.hasValue());
    const auto expected = playHead.getPosition();
    EXPECT_EQ(host.lastPosition->getBpm(), expected->getBpm());
    EXPECT_EQ(host.lastPosition->getTimeSignature(), expected->getTimeSignature());
    EXPECT_EQ(host.lastPosition->getIsPlaying(), expected->getIsPlaying());
    EXPECT_TRUE(host.lastPosition->getPpqPosition().hasValue());

    for (int i = 0; i < 200; ++i) // many quick rounds: the spinning and sleeping paths both hold
        ASSERT_EQ(exchange.round(static_cast<float>(i), {}), std::make_pair(true, static_cast<float>(i)));
    EXPECT_EQ(exchange.client.missedBlocks(), 0u);
    EXPECT_EQ(exchange.client.renderedBlocks(), 201u);
}

TEST(RenderExchange, ALateReplyCostsSilenceForItsBlocksOnlyAndAHostThatNeverAnswersIsReportedHung)
{
    Exchange exchange;
    RenderClient::Timing timing;
    timing.hangBlocks = 4;
    timing.hangNanos = 0;
    exchange.client.setTiming(timing);
    constexpr std::int64_t shortWait = 5'000'000;
    constexpr std::int64_t longWait = 30'000'000'000; // a loaded machine must not turn an answer into a miss
    EchoHost host(*exchange.block);

    exchange.replyNanos = shortWait;
    host.delayMs = 500; // far past the deadline
    EXPECT_EQ(exchange.round(1.0f, {}), std::make_pair(false, 0.0f)) << "silence, not the stale block";
    EXPECT_EQ(exchange.round(1.0f, {}), std::make_pair(false, 0.0f)) << "still busy: silent";
    EXPECT_FALSE(exchange.client.requestSent()) << "the busy block's request waits for the next";
    EXPECT_EQ(exchange.client.missedBlocks(), 2u);
    host.delayMs = 0;
    while (host.served.load() < 1)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    exchange.replyNanos = longWait;
    EXPECT_EQ(exchange.round(2.0f, {}), std::make_pair(true, 2.0f)) << "the late reply ends the streak";
    EXPECT_FALSE(exchange.client.hangDetected());

    exchange.replyNanos = shortWait;
    host.delayMs = 1000;
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(exchange.round(1.0f, {}).first);
    EXPECT_TRUE(exchange.client.hangDetected());

    exchange.client.markLost();
    exchange.replyNanos = longWait;
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(exchange.round(1.0f, {}), std::make_pair(false, 0.0f));
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(20)) << "a lost host is not waited for";
}

// One block ahead: each block plays the reply to the block before, so the host has a whole period for each;
// a reply too late for its block is played by the next one, which costs one block of silence and loses nothing
// the host rendered.
TEST(RenderExchange, OneBlockAheadEachBlockPlaysTheBlockBeforeAndALateReplyCostsOneBlockOfSilence)
{
    Exchange exchange;
    exchange.pace = RenderClient::Pace::oneBlockAhead;
    EchoHost host(*exchange.block);
    EXPECT_EQ(exchange.round(1.0f, {}), std::make_pair(false, 0.0f)) << "the pace's one block of latency";
    for (int i = 2; i <= 20; ++i)
        ASSERT_EQ(exchange.round(static_cast<float>(i), {}), std::make_pair(true, static_cast<float>(i - 1)));
    EXPECT_EQ(exchange.client.missedBlocks(), 0u);

    host.delayMs = 300;
    EXPECT_EQ(exchange.round(21.0f, {}), std::make_pair(true, 20.0f)); // sends 21, which the host is slow with
    exchange.replyNanos = 5'000'000;
    EXPECT_EQ(exchange.round(22.0f, {}), std::make_pair(false, 0.0f)) << "21 is late: silence";
    EXPECT_FALSE(exchange.client.requestSent()) << "the host is busy: 22's MIDI waits for the next block";
    host.delayMs = 0;
    while (host.served.load() < 21)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    exchange.replyNanos = 30'000'000'000;
    EXPECT_EQ(exchange.round(23.0f, {}), std::make_pair(true, 21.0f)) << "the late reply, played by the next block";
    EXPECT_EQ(exchange.round(24.0f, {}), std::make_pair(true, 23.0f));
    EXPECT_EQ(exchange.client.missedBlocks(), 1u) << "one block lost, counted once";
    EXPECT_EQ(exchange.client.renderedBlocks(), 22u);
}

// The host learns a device's period from its requests and stays awake across the next one; anything that
// does not look like a device's blocks makes it forget what it learnt.
TEST(RenderExchange, TheHostPredictsRequestsThatComeOncePerBlockAndForgetsAnIrregularOne)
{
    constexpr std::int64_t period = 1'333'333; // 64 frames at 48 kHz
    RenderServer::RequestClock clock;
    std::int64_t now = 1'000'000'000;
    clock.observe(now);
    EXPECT_EQ(clock.expectedAt(), 0) << "one request says nothing";
    const std::int64_t jitter[] = { 0, 4'000, -3'000, 2'000, -5'000, 1'000 };
    for (int i = 0; i < 60; ++i)
        clock.observe(now += period + jitter[i % 6]);
    EXPECT_NEAR(static_cast<double>(clock.expectedAt() - now), static_cast<double>(period), 10'000.0);
    EXPECT_GE(clock.leadNanos(), RenderServer::RequestClock::minLead);
    EXPECT_LE(clock.leadNanos(), 100'000) << "a steady device keeps the spinning short";

    // A late block widens the window at once.
    const auto steadyLead = clock.leadNanos();
    clock.observe(now += period + 200'000);
    EXPECT_GT(clock.leadNanos(), steadyLead);
    EXPECT_LE(clock.leadNanos(), (period + 200'000) / 4) << "never more than a quarter of the period";

    struct Case
    {
        const char* what;
        std::int64_t gap;
    };
    for (const auto& [what, gap] : { Case { "a pause", 50 * period }, Case { "requests back to back", 20'000 },
                                     Case { "a half block", period / 2 } })
    {
        RenderServer::RequestClock learnt = clock;
        std::int64_t t = now;
        learnt.observe(t += gap);
        EXPECT_EQ(learnt.expectedAt(), 0) << what;
        EXPECT_EQ(learnt.leadNanos(), 0) << what;
    }
}

// Requests once per period, as a device asks; then one early and one after a pause: each is answered, and
// none is taken for another.
TEST(RenderExchange, RequestsAtADevicesPaceAndOutOfStepAreAllAnswered)
{
    Exchange exchange;
    EchoHost host(*exchange.block);
    auto next = std::chrono::steady_clock::now();
    for (int i = 0; i < 150; ++i)
    {
        next += std::chrono::microseconds(1333);
        std::this_thread::sleep_until(next);
        ASSERT_EQ(exchange.round(static_cast<float>(i), {}), std::make_pair(true, static_cast<float>(i)));
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200)); // well before the next is due
    EXPECT_EQ(exchange.round(-1.0f, {}), std::make_pair(true, -1.0f));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(exchange.round(-2.0f, { 5 }), std::make_pair(true, 3.0f));
    EXPECT_EQ(exchange.client.missedBlocks(), 0u);
}

TEST(RenderExchange, AWaitingClientIsWokenAtOnceWhenItsHostIsLost)
{
    Exchange exchange;
    exchange.replyNanos = 10'000'000'000; // nothing but the loss ends this wait
    std::thread loser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        exchange.client.markLost();
    });
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(exchange.round(1.0f, {}), std::make_pair(false, 0.0f));
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
    loser.join();
}

// What a broken or hostile Tavo could write: the host refuses it, or drops what is wrong.
TEST(RenderExchange, TheHostRefusesRequestsBeyondItsBuffersAndDropsMalformedMidi)
{
    auto block = RenderBlock::create().value();
    auto& header = block->header();
    RenderServer server(*block);
    juce::AudioBuffer<float> work(2, static_cast<int>(RenderBlock::maxFrames));
    juce::MidiBuffer midi;
    juce::Optional<juce::AudioPlayHead::PositionInfo> position;

    struct Case
    {
        const char* what;
        std::uint32_t frames, inputs, outputs, events;
        bool accepted;
    };
    const Case cases[] = {
        { "a plain block", 64, 2, 2, 0, true },
        { "no frames", 0, 0, 2, 0, false },
        { "more frames than prepared", 65, 0, 2, 0, false },
        { "more frames than the block holds", RenderBlock::maxFrames + 1, 0, 2, 0, false },
        { "more inputs than the host's buffer", 64, 3, 2, 0, false },
        { "more outputs than the block holds", 64, 0, RenderBlock::maxChannels + 1, 0, false },
        { "more MIDI than the block holds", 64, 0, 2, RenderBlock::midiCapacity + 1, false },
        { "a huge count", 64, 0xffffffffu, 2, 0, false },
    };
    for (const auto& c : cases)
    {
        header.numFrames = c.frames;
        header.numInputChannels = c.inputs;
        header.numOutputChannels = c.outputs;
        header.numMidiEvents = c.events;
        RenderServer::Request request;
        EXPECT_EQ(server.readRequest(request, midi, work, 64, position), c.accepted) << c.what;
    }

    // MIDI: sizes outside 1..3 and data bytes in the status position are dropped; frames are clamped.
    const RenderBlock::MidiEvent events[] = {
        { 5, 3, { 0x90, 60, 100 } },  // kept
        { 999, 3, { 0x80, 60, 0 } },  // kept, at the last frame
        { 0, 0, { 0x90, 61, 100 } },  // no bytes
        { 0, 9, { 0x90, 62, 100 } },  // too long
        { 0, 3, { 0x10, 63, 100 } },  // not a status byte
    };
    std::memcpy(block->midi(), events, sizeof events);
    header.numFrames = 64;
    header.numInputChannels = 0;
    header.numMidiEvents = 5;
    header.transport = {};
    header.transport.flags = RenderBlock::Transport::hasPosition | RenderBlock::Transport::hasBpm |
                             RenderBlock::Transport::hasTimeSignature | RenderBlock::Transport::hasPpqPosition;
    header.transport.bpm = std::numeric_limits<double>::quiet_NaN();
    header.transport.timeSignatureNumerator = 3;
    header.transport.timeSignatureDenominator = 5; // not a power of two
    header.transport.ppqPosition = 12.5;
    RenderServer::Request request;
    ASSERT_TRUE(server.readRequest(request, midi, work, 64, position));
    std::vector<std::pair<int, int>> kept;
    for (const auto metadata : midi)
        kept.emplace_back(metadata.samplePosition, metadata.data[0]);
    EXPECT_EQ(kept, (std::vector<std::pair<int, int>> { { 5, 0x90 }, { 63, 0x80 } }));
    ASSERT_TRUE(position.hasValue());
    EXPECT_FALSE(position->getBpm().hasValue()) << "a NaN tempo is left out";
    EXPECT_FALSE(position->getTimeSignature().hasValue());
    EXPECT_EQ(position->getPpqPosition(), juce::Optional<double>(12.5));
}

TEST(RenderExchange, AHostOnlyMapsASealedBlockOfTheRightSizeAndLayout)
{
    const auto attachCopy = [](auto prepare) {
        const int fd = memfd_create("test-block", MFD_CLOEXEC | MFD_ALLOW_SEALING);
        prepare(fd);
        return RenderBlock::attach(fd);
    };
    const auto sized = [](int fd) { EXPECT_EQ(ftruncate(fd, static_cast<off_t>(RenderBlock::totalBytes)), 0); };
    const auto sealed = [](int fd) { fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL); };

    EXPECT_FALSE(attachCopy([&](int fd) { sized(fd); })) << "unsealed: could be shrunk under the reader";
    EXPECT_FALSE(attachCopy([&](int fd) {
        EXPECT_EQ(ftruncate(fd, 4096), 0);
        sealed(fd);
    })) << "too small";
    EXPECT_FALSE(attachCopy([&](int fd) {
        sized(fd);
        sealed(fd);
    })) << "sealed and sized, but no header";
    EXPECT_FALSE(RenderBlock::attach(-1));

    auto made = RenderBlock::create();
    ASSERT_TRUE(made);
    auto attached = RenderBlock::attach(dup(made.value()->descriptor()));
    ASSERT_TRUE(attached) << attached.error();
    made.value()->channel(RenderBlock::maxChannels - 1)[RenderBlock::maxFrames - 1] = 0.5f;
    EXPECT_EQ(attached.value()->channel(RenderBlock::maxChannels - 1)[RenderBlock::maxFrames - 1], 0.5f)
        << "both map the same memory, to its last sample";
}

} // namespace
} // namespace tavo
