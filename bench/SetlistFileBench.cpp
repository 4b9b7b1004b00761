// Reading and writing a large setlist (200 songs x 8 channels, each channel with a 1 KB instrument state and two
// effects with state), against nlohmann-json's own tree parse and dump of the same bytes as the baseline: the
// difference is the cost of the typed reading and of the exact writer.
#include "model/SetlistJson.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <random>
#include <string>

namespace {

// A length divisible by four gives well-formed base64 without padding: 1024 characters stand for
// 768 bytes. The generator's sequence is fixed by the C++ standard, so a given seed yields the
// same text everywhere.
std::string base64Text(std::mt19937& random, std::size_t length)
{
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text(length, 'A');
    for (auto& c : text)
        c = alphabet[random() % 64];
    return text;
}

// Built on the first call and shared afterwards, so the benchmarks work on the same songs. The
// fixed seed keeps the contents equal from run to run.
const std::vector<tavo::SongConfig>& largeSetlist()
{
    static const std::vector<tavo::SongConfig> songs = [] {
        std::mt19937 random(7);
        std::vector<tavo::SongConfig> result;
        for (int s = 0; s < 200; ++s)
        {
            std::vector<tavo::ChannelConfig> channels;
            for (int c = 0; c < 8; ++c)
            {
                // Two effect states and one instrument state of 1024 characters per channel make
                // 200 x 8 x 3 x 1024, about 4.9 million characters, so state text is a large part
                // of the file.
                std::vector<tavo::AudioPluginSlot> slots {
                    tavo::AudioPluginSlot("aucd:1635083896:11:22", "Delay", "Maker", base64Text(random, 1024)),
                    tavo::AudioPluginSlot("aucd:1635083896:33:44", "Chorus", "Maker", base64Text(random, 1024)),
                };
                channels.emplace_back("Channel " + std::to_string(c + 1), 0.1f * static_cast<float>(c), 0.5f, 0.3f,
                                      false, c == 3, "aucd:1635085685:" + std::to_string(c) + ":99",
                                      base64Text(random, 1024), tavo::RecordColour { 1.0f, 0.33f, 0.0f }, 24, 96,
                                      -12, true, true, false, std::move(slots), "/home/player/audio/click.wav",
                                      false, 1.25, 33.5, "toggle", std::vector<tavo::VisualClipMapping> {});
            }
            result.emplace_back("Song " + std::to_string(s + 1), 120, "Verse, chorus, bridge.", 21, 88,
                                std::move(channels), tavo::RecordColour { 0.5f, 0.5f, 0.5f },
                                std::vector<tavo::AudioPluginSlot> {},
                                std::vector<tavo::MidiControlAssignment> {
                                    { { tavo::MidiControlKind::channelMute, 0 }, { 0x90, 0, 36 } } });
        }
        return result;
    }();
    return songs;
}

// Written once on first use, and the size is printed then. The reading benchmarks and both
// baselines take these same bytes, which is what makes their times comparable.
const std::string& largeSetlistBytes()
{
    static const std::string bytes = [] {
        auto written = tavo::writeSetlist(largeSetlist(), {});
        if (!written.ok())
            std::printf("benchmark setlist cannot be written: %s\n", written.error().c_str());
        std::printf("setlist file: %zu bytes\n", written.value().size());
        return written.value();
    }();
    return bytes;
}

void writeSetlist(benchmark::State& state)
{
    // Fetched before the loop, so building the songs is not timed.
    const auto& songs = largeSetlist();
    for (auto _ : state)
    {
        auto bytes = tavo::writeSetlist(songs, {});
        benchmark::DoNotOptimize(bytes);
    }
    // The throughput is based on the size of the finished file. Should this be the first call, the
    // bytes are made here, after the timing has ended.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * largeSetlistBytes().size()));
}

// Each pass also includes destroying the songs it read, just as parseTreeOnly includes destroying
// its tree.
void readSetlist(benchmark::State& state)
{
    const auto& bytes = largeSetlistBytes();
    for (auto _ : state)
    {
        auto read = tavo::readSetlist(bytes);
        // A failed read marks the benchmark as failed with its message, so an error is not
        // reported as a fast read.
        if (!read.ok())
            state.SkipWithError(read.error().c_str());
        benchmark::DoNotOptimize(read);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

// Baselines: the generic tree parse alone, and a generic dump of that tree.
void parseTreeOnly(benchmark::State& state)
{
    const auto& bytes = largeSetlistBytes();
    for (auto _ : state)
    {
        auto tree = nlohmann::json::parse(bytes);
        benchmark::DoNotOptimize(tree);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void dumpTreeOnly(benchmark::State& state)
{
    // The ordered variant keeps object members in file order, where plain nlohmann::json would
    // sort them by key. Parsing happens once, outside the loop, so only the dump with two-space
    // indentation is timed.
    const auto tree = nlohmann::ordered_json::parse(largeSetlistBytes());
    for (auto _ : state)
    {
        auto text = tree.dump(2);
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * largeSetlistBytes().size()));
}

// Each typed function is followed by its baseline, so the two times to compare stand next to each
// other in the output.
BENCHMARK(writeSetlist)->Unit(benchmark::kMillisecond);
BENCHMARK(dumpTreeOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(readSetlist)->Unit(benchmark::kMillisecond);
BENCHMARK(parseTreeOnly)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
