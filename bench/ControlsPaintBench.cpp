// Main-thread cost of the moving parts of the main window: 16 level meters fed with moving levels and a full
// 88-key keyboard with split lanes for 3 channels (chords changing several times a second), ticked at 120 Hz
// and painted with the software renderer into a 1920x1080 frame. Two ways in one run: painting only what
// changed (each meter repaints when its lit segments or hold line move; the keyboard when its pressed keys
// change), as the window does, and repainting every meter and the whole keyboard every tick. Printed per
// tick, as a share of one core at 120 ticks a second, and their ratio.

#include "controls/PianoKeyboard.h"
#include "controls/SummitLevelMeter.h"
#include "controls/TavoLookAndFeel.h"
#include "engine/AudioChannel.h"
#include "model/VirtualScheduler.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace tavo;

constexpr int meterCount = 16;
constexpr double ticksPerSecond = 120.0;

// The window's moving parts on a 1920x1080 root, with the state that drives them.
class Scene
{
public:
    Scene()
    {
        root.setSize(1920, 1080);
        for (int i = 0; i < meterCount; ++i)
        {
            auto channel = AudioChannel::create("Strip " + std::to_string(i + 1), {});
            auto meter = std::make_unique<SummitLevelMeter>(clock, channel);
            meter->setTopLeftPosition(100 + i * 110, 600);
            root.addAndMakeVisible(*meter);
            channels.push_back(channel);
            meters.push_back(std::move(meter));
        }

        const std::vector<std::vector<float>> colours { { 1.0f, 0.33f, 0.0f }, { 0.0f, 0.76f, 0.76f }, { 0.7f, 0.2f, 0.8f } };
        const int ranges[3][2] = { { 21, 59 }, { 48, 84 }, { 72, 108 } };
        for (int i = 0; i < 3; ++i)
        {
            auto channel = AudioChannel::create("Split " + std::to_string(i + 1), {});
            channel->minNote = static_cast<std::uint8_t>(ranges[i][0]);
            channel->maxNote = static_cast<std::uint8_t>(ranges[i][1]);
            channel->color = colours[static_cast<std::size_t>(i)];
            splitChannels.push_back(channel);
        }
        selected = std::optional<Uuid>(splitChannels[1]->id);
        keyboard = std::make_unique<PianoKeyboard>(Binding<std::uint8_t>::to(startNote), Binding<std::uint8_t>::to(keyCount),
                                                   Binding<std::set<std::uint8_t>>::to(pressed),
                                                   Binding<std::optional<Uuid>>::to(selected),
                                                   PianoKeyboard::Colours { TavoLookAndFeel::grey(230), TavoLookAndFeel::grey(150),
                                                                            TavoLookAndFeel::accent() });
        keyboard->setChannels(splitChannels);
        keyboard->setBounds(0, 1080 - keyboard->preferredHeight(), 1920, keyboard->preferredHeight());
        root.addAndMakeVisible(*keyboard);
    }

    // Feeds the meters as the audio thread would, changes the chord every 6 ticks, and ticks every meter.
    // Returns the region that changed.
    juce::RectangleList<int> tick()
    {
        ++ticks;
        const double t = ticks / ticksPerSecond;
        for (int i = 0; i < meterCount; ++i)
        {
            const auto level = static_cast<float>(0.5 + 0.45 * std::sin(2.0 * M_PI * (0.7 + 0.13 * i) * t + i));
            channels[static_cast<std::size_t>(i)]->raiseRawMeterPeaks(level, level * 0.8f);
            // The engine's decay (60 Hz) lowers the displayed peaks between ticks.
            auto& peakL = channels[static_cast<std::size_t>(i)]->peakL;
            peakL = std::max(0.0f, peakL.get() * 0.95f - 0.005f);
        }

        juce::RectangleList<int> dirty;
        if (ticks % 6 == 0)
        {
            const std::uint8_t root = static_cast<std::uint8_t>(36 + (ticks / 6 * 5) % 48);
            pressed = std::set<std::uint8_t> { root, static_cast<std::uint8_t>(root + 4), static_cast<std::uint8_t>(root + 7),
                                               static_cast<std::uint8_t>(root + 24) };
            dirty.add(keyboard->getBounds());
        }

        before.resize(meters.size());
        for (std::size_t i = 0; i < meters.size(); ++i)
            before[i] = meters[i]->repaintCount();
        clock.tickAll();
        for (std::size_t i = 0; i < meters.size(); ++i)
            if (meters[i]->repaintCount() != before[i])
                dirty.add(meters[i]->getBounds());
        return dirty;
    }

    void paint(juce::Graphics& g, const juce::RectangleList<int>& region)
    {
        if (region.isEmpty())
            return;
        juce::Graphics::ScopedSaveState state(g);
        g.reduceClipRegion(region);
        g.fillAll(TavoLookAndFeel::grey(20));
        root.paintEntireComponent(g, false);
    }

    juce::Rectangle<int> bounds() const { return root.getLocalBounds(); }

    // Every meter and the keyboard, changed or not.
    juce::RectangleList<int> everyControl() const
    {
        juce::RectangleList<int> all(keyboard->getBounds());
        for (const auto& m : meters)
            all.add(m->getBounds());
        return all;
    }

private:
    VirtualScheduler scheduler;
    SummitMeterClock clock { scheduler };
    juce::Component root;
    std::vector<std::shared_ptr<AudioChannel>> channels;
    std::vector<std::unique_ptr<SummitLevelMeter>> meters;
    std::vector<std::shared_ptr<AudioChannel>> splitChannels;
    Observable<std::uint8_t> startNote { 21 };
    Observable<std::uint8_t> keyCount { 88 };
    Observable<std::set<std::uint8_t>> pressed;
    Observable<std::optional<Uuid>> selected;
    std::unique_ptr<PianoKeyboard> keyboard;
    std::vector<int> before;
    long ticks = 0;
};

void tickAndPaint(benchmark::State& state, bool everything)
{
    TavoLookAndFeel look;
    juce::LookAndFeel::setDefaultLookAndFeel(&look);
    {
        Scene scene;
        juce::Image frame(juce::Image::RGB, 1920, 1080, true, juce::SoftwareImageType());
        juce::Graphics g(frame);
        scene.paint(g, scene.bounds()); // the first full paint is not part of the steady state
        for (auto _ : state)
        {
            auto dirty = scene.tick();
            scene.paint(g, everything ? scene.everyControl() : dirty);
            benchmark::DoNotOptimize(frame.getPixelAt(5, 5));
        }
    }
    juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
}

void BM_TickPaintChanged(benchmark::State& state)
{
    tickAndPaint(state, false);
}

void BM_TickPaintEverything(benchmark::State& state)
{
    tickAndPaint(state, true);
}

BENCHMARK(BM_TickPaintChanged)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_TickPaintEverything)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

class ShareReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const auto& run : runs)
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
            {
                const auto name = run.benchmark_name();
                micros[name.substr(0, name.find('/'))] = run.GetAdjustedCPUTime(); // main-thread time, in µs
            }
        ConsoleReporter::ReportRuns(runs);
    }

    void printShares() const
    {
        std::printf("\n16 meters + 88-key keyboard with 3 split lanes, 1920x1080, software renderer, 120 ticks/s:\n");
        std::printf("%-26s %14s %20s\n", "way", "us per tick", "share of one core");
        for (const auto& [name, label] : { std::pair<std::string, const char*> { "BM_TickPaintChanged", "paint what changed" },
                                           std::pair<std::string, const char*> { "BM_TickPaintEverything", "paint every control" } })
        {
            const auto found = micros.find(name);
            if (found != micros.end())
                std::printf("%-26s %14.1f %19.1f%%\n", label, found->second, found->second * ticksPerSecond / 1e4);
        }
        const auto changed = micros.find("BM_TickPaintChanged");
        const auto every = micros.find("BM_TickPaintEverything");
        if (changed != micros.end() && every != micros.end() && changed->second > 0)
            std::printf("every control / what changed: %.1f\n", every->second / changed->second);
    }

private:
    std::map<std::string, double> micros;
};

} // namespace

int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize(&argc, argv);
    ShareReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printShares();
    benchmark::Shutdown();
    return 0;
}
