// Main-thread cost of the strips. Two measurements, each compared with a second way of doing the same work:
//  - a row of 16 channel strips and the master strip with moving meters, painted whole into a 2560 × 480 frame
//    with the software renderer (what the window does when the row is exposed, rebuilt or scrolled), against
//    what a meter tick alone repaints (the meters whose segments moved);
//  - the effect rack open over 200 installed effects, one keystroke in its search field: the shared search text
//    changes, the list is filtered, grouped and sorted again, laid out and the rack painted; against the
//    filter-and-group pipeline alone.
// Targets: the whole row under 4 ms; a keystroke under 2 ms.

#include "controls/SummitMeterClock.h"
#include "controls/TavoLookAndFeel.h"
#include "engine/AudioEngine.h"
#include "model/AppState.h"
#include "model/PluginScanner.h"
#include "model/SettingsStore.h"
#include "model/VirtualScheduler.h"
#include "strips/AudioEffectRack.h"
#include "strips/ChannelStripView.h"
#include "strips/ManufacturerGroup.h"
#include "strips/MasterChannelStripView.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace tavo;

constexpr int stripCount = 16;
constexpr int installedEffects = 200;

// 200 effects of 25 makers, as a scan lists them.
class ManyEffects final : public PluginScanner
{
public:
    // Names and makers come from the index alone, so the list is the same in each run. For example
    // i = 27 gives "Phaser 27" (27 % 8 = 3) by "Maker C" (27 % 25 = 2). As 8 and 25 share no
    // factor, the 200 effects cover each pairing of kind and maker exactly once, which leaves
    // every maker with eight effects.
    std::vector<PluginComponent> componentsOfType(std::uint32_t type) override
    {
        std::vector<PluginComponent> list;
        // Any other component type gets an empty list, not an error.
        if (type != PluginComponent::typeEffect)
            return list;
        static const char* kinds[] = { "Delay", "Reverb", "Chorus", "Phaser", "Flanger", "Compressor", "EQ", "Drive" };
        for (int i = 0; i < installedEffects; ++i)
        {
            PluginComponent c;
            c.componentType = type;
            c.componentSubType = static_cast<std::uint32_t>(i);
            c.componentManufacturer = static_cast<std::uint32_t>(i % 25);
            // The letter and the manufacturer code above use the same remainder, so they stay in
            // step: 0 is "Maker A" and 24 is "Maker Y".
            c.manufacturerName = "Maker " + std::string(1, static_cast<char>('A' + i % 25));
            c.name = std::string(kinds[i % 8]) + " " + std::to_string(i);
            list.push_back(c);
        }
        return list;
    }
};

// The application state, engine and clock the strips are built on, with a settings file of its own.
struct Rig
{
    // The order matters: the folder must exist before files are placed in it, and the state is
    // built from *settings, so the store comes first. The scanner and scheduler are members
    // declared earlier and are already constructed when this body runs.
    Rig()
    {
        folder.createDirectory();
        settings = std::make_unique<SettingsStore>(folder.getChildFile("settings.json").getFullPathName().toStdString());
        state = std::make_unique<AppState>(AppState::Dependencies {
            *settings, folder.getChildFile("recent.json").getFullPathName().toStdString(), scanner, scheduler });
        EngineGraph::Options options;
        options.rendering = EngineGraph::Options::Rendering::offline;
        engine = AudioEngine::create(scheduler, options);
        scheduler.runDue();
    }
    // Members are destroyed only after this body ends, so the engine and the state are dropped by
    // hand here, before the folder they were set up with is deleted. The engine is a shared
    // pointer: the reset gives up this rig's reference, and any other holder would keep it alive.
    ~Rig()
    {
        engine.reset();
        state.reset();
        folder.deleteRecursively();
    }

    // The context is made from the rig's own objects, with an empty MIDI learn callback, so the
    // rig has to outlive the strips built on it. Row ensures this by declaring its rig first.
    StripContext context()
    {
        return { *state, *engine, clock, Binding<std::optional<MidiControlTarget>>::to(pending), [](const MidiControlTarget&) {},
                 nullptr, nullptr };
    }

    // A fresh Uuid in the name keeps runs at the same time from sharing or deleting each other's
    // folder.
    juce::File folder = juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("tavo-strips-bench-" + juce::Uuid().toString());
    ManyEffects scanner;
    // Declared before the state, the engine and the clock because all three are built from it;
    // members are destroyed in reverse order, so it also goes after them.
    VirtualScheduler scheduler;
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<AppState> state;
    std::shared_ptr<AudioEngine> engine;
    SummitMeterClock clock { scheduler };
    Observable<std::optional<MidiControlTarget>> pending;
};

// The strip row: 16 channel strips (each with a name, a source name and two effects), then the master.
class Row
{
public:
    // Builds the channels and their strips in the same order, so index i means the same strip in
    // the engine's list and in the strips vector; tick() relies on that. Strips stand 158 pixels
    // apart from x = 10: the first at 10, the sixteenth at 10 + 15 * 158 = 2380, the master at
    // 2538.
    Row()
    {
        root.setSize(stripCount * 158 + 170, ChannelStripView::preferredHeight + 20);
        for (int i = 0; i < stripCount; ++i)
        {
            auto channel = rig.engine->addChannel("Instrument " + std::to_string(i + 1));
            // Path, name, status and effects are written straight to the channel; no plugin load
            // is requested here, the strip only needs something to show.
            channel->pluginPath = "aucd:1635085685:" + std::to_string(i) + ":1";
            channel->pluginName = "Synth " + std::to_string(i + 1);
            channel->status = AudioChannel::statusRunning;
            channel->effectSlots = std::vector<AudioPluginSlot> { AudioPluginSlot("aucd:1:1:1", "Delay", "Maker", std::nullopt),
                                                                  AudioPluginSlot("aucd:1:2:1", "Drive", "Maker", std::nullopt) };
            auto strip = std::make_unique<ChannelStripView>(rig.context(), channel, i + 1,
                                                            Binding<std::optional<Uuid>>::to(selected),
                                                            Binding<bool>::holding(false), ChannelStripView::ChannelCommands {});
            strip->setTopLeftPosition(10 + i * 158, 10);
            root.addAndMakeVisible(*strip);
            strips.push_back(std::move(strip));
        }
        // Selects the third channel once all strips are bound to the selection, so one strip of
        // the row is the selected one.
        selected = rig.engine->channels()[2]->id;
        // The master is given the engine's channel list, so it is made after the last addChannel.
        master = std::make_unique<MasterChannelStripView>(rig.context(), rig.engine->channels());
        master->setTopLeftPosition(10 + stripCount * 158, 10);
        root.addAndMakeVisible(*master);
    }

    // Feeds every meter as the audio thread would and ticks them; returns what they repainted.
    juce::RectangleList<int> tick()
    {
        ++ticks;
        // Time advances by 1/120 s a call, whatever the real time, so the meter movement does not
        // depend on how fast the benchmark runs.
        const double t = ticks / 120.0;
        for (int i = 0; i < stripCount; ++i)
        {
            auto& channel = *rig.engine->channels()[static_cast<std::size_t>(i)];
            // The level swings between 0.05 and 0.95. Each strip has its own rate, from 0.7 Hz for
            // the first to 0.7 + 0.13 * 15 = 2.65 Hz for the last, and its own phase, so the
            // meters do not move in step.
            const auto level = static_cast<float>(0.5 + 0.45 * std::sin(2.0 * M_PI * (0.7 + 0.13 * i) * t + i));
            channel.raiseRawMeterPeaks(level, level * 0.8f);
            // One decay step: 0.5 becomes 0.5 * 0.95 - 0.005 = 0.47. The fixed part brings small
            // values down to zero instead of letting them shrink forever, and max stops them
            // there: 0.004 becomes 0.
            channel.peakL = std::max(0.0f, channel.peakL.get() * 0.95f - 0.005f);
            channel.peakR = std::max(0.0f, channel.peakR.get() * 0.95f - 0.005f);
        }
        juce::RectangleList<int> dirty;
        // The repaint counts are noted after the levels are fed and before the meters tick, so
        // only repaints asked for by the tick itself show up as a difference.
        std::vector<int> before;
        for (const auto& strip : strips)
            before.push_back(strip->meter().repaintCount());
        const int masterBefore = master->meter().repaintCount();
        // The shared clock ticks only showing meters; this row is painted into an image, so each is ticked here.
        for (const auto& strip : strips)
            strip->meter().tick();
        master->meter().tick();
        // A meter whose count did not change adds nothing. The bounds of the others are converted
        // from the strip's coordinates to those of root, which paint() uses for its clip.
        for (std::size_t i = 0; i < strips.size(); ++i)
            if (strips[i]->meter().repaintCount() != before[i])
                dirty.add(root.getLocalArea(strips[i].get(), strips[i]->meter().getBounds()));
        if (master->meter().repaintCount() != masterBefore)
            dirty.add(root.getLocalArea(master.get(), master->meter().getBounds()));
        return dirty;
    }

    void paint(juce::Graphics& g, const juce::RectangleList<int>& region)
    {
        // With no meter moved there is nothing to draw, so such an iteration costs only the tick.
        if (region.isEmpty())
            return;
        // The caller reuses one Graphics for all iterations. Without the saved state each clip
        // would cut into the one before, and soon nothing would be painted.
        juce::Graphics::ScopedSaveState save(g);
        g.reduceClipRegion(region);
        // The background is filled again within the clip, so see-through parts of the strips blend
        // with it and not with the last frame.
        g.fillAll(TavoLookAndFeel::grey(20));
        root.paintEntireComponent(g, false);
    }

    juce::Rectangle<int> bounds() const { return root.getLocalBounds(); }

private:
    // The rig is declared first and so destroyed last, after the strips and the master that use
    // it. Likewise root and the selection outlive the components attached to them.
    Rig rig;
    juce::Component root;
    Observable<std::optional<Uuid>> selected;
    std::vector<std::unique_ptr<ChannelStripView>> strips;
    std::unique_ptr<MasterChannelStripView> master;
    long ticks = 0;
};

// Shared body of the two row benchmarks. Both tick the meters inside the timed loop, so their
// difference is the painting. The inner scope destroys the row before the default look and feel is
// reset and the object itself goes.
void rowPaint(benchmark::State& state, bool wholeRow)
{
    TavoLookAndFeel look;
    juce::LookAndFeel::setDefaultLookAndFeel(&look);
    {
        Row row;
        juce::Image frame(juce::Image::RGB, row.bounds().getWidth(), row.bounds().getHeight(), true, juce::SoftwareImageType());
        juce::Graphics g(frame);
        // Painted once in full before timing: first-use work stays out of the loop, and the
        // meters-only variant starts from a complete frame.
        row.paint(g, row.bounds());
        for (auto _ : state)
        {
            const auto dirty = row.tick();
            row.paint(g, wholeRow ? juce::RectangleList<int>(row.bounds()) : dirty);
            benchmark::DoNotOptimize(frame.getPixelAt(5, 5));
        }
    }
    juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
}

void BM_RowOf16StripsWhole(benchmark::State& state)
{
    rowPaint(state, true);
}

void BM_RowOf16StripsMetersOnly(benchmark::State& state)
{
    rowPaint(state, false);
}

// The queries a player types, one character at a time, and deletes again.
std::vector<std::string> keystrokes()
{
    std::vector<std::string> texts;
    for (const std::string word : { "delay", "maker c", "rev", "drive 1" })
    {
        // For "rev" the two loops give "r", "re", "rev", then "re", "r" and the empty text, so a
        // word of n letters gives 2n entries and the four words give 44.
        for (std::size_t n = 1; n <= word.size(); ++n)
            texts.push_back(word.substr(0, n));
        // The test lowers n before the body runs, so this starts one letter short of the word and
        // ends at 0 without the unsigned counter wrapping inside the loop.
        for (std::size_t n = word.size(); n-- > 0;)
            texts.push_back(word.substr(0, n));
    }
    return texts;
}

// The scan, the rack, the frame and the list of texts are made before the loop, so none of them is
// timed.
void BM_RackKeystroke(benchmark::State& state)
{
    TavoLookAndFeel look;
    juce::LookAndFeel::setDefaultLookAndFeel(&look);
    {
        Rig rig;
        AudioEffectRack rack("Keys FX", TavoLookAndFeel::accent(), Binding<std::string>::to(rig.state->audioEffectSelectorFilter), {});
        rack.setSlots({ AudioPluginSlot("aucd:1:1:1", "Delay 1", "Maker B", std::nullopt) });
        rack.setComponents(rig.state->scanAudioEffectPlugins());
        juce::Image frame(juce::Image::RGB, AudioEffectRack::width, 700, true, juce::SoftwareImageType());
        juce::Graphics g(frame);
        const auto texts = keystrokes();
        std::size_t next = 0;
        for (auto _ : state)
        {
            // Neighbouring texts always differ, also where one word follows another and where the
            // list wraps round from the empty text to "d", so each iteration is a real change of
            // the filter.
            rig.state->audioEffectSelectorFilter = texts[next++ % texts.size()];
            rack.paintEntireComponent(g, false);
            benchmark::DoNotOptimize(frame.getPixelAt(5, 5));
        }
    }
    juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
}

// Takes the effects straight from the scanner and steps through the same texts in the same order
// as the rack benchmark, but without state, components or painting.
void BM_RackFilterAndGroupOnly(benchmark::State& state)
{
    ManyEffects scanner;
    const auto components = scanner.componentsOfType(PluginComponent::typeEffect);
    const auto texts = keystrokes();
    std::size_t next = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(componentGroups(components, texts[next++ % texts.size()]));
}

// printSummary() looks results up by these function names and prints them as microseconds, so a
// renamed benchmark or another unit has to be changed there too.
BENCHMARK(BM_RowOf16StripsWhole)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_RowOf16StripsMetersOnly)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_RackKeystroke)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_RackFilterAndGroupOnly)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

class SummaryReporter : public benchmark::ConsoleReporter
{
public:
    // Keeps one time per benchmark for the summary, then hands the runs to the base class, which
    // still prints the usual table. Aggregates such as mean and median are left out; if a
    // benchmark is repeated, the last repetition stays.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const auto& run : runs)
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
            {
                const auto name = run.benchmark_name();
                // Options are appended to the name after a slash, so
                // "BM_RackKeystroke/min_time:1.000" is stored as "BM_RackKeystroke". The time is
                // per iteration, in the unit the benchmark was registered with.
                micros[name.substr(0, name.find('/'))] = run.GetAdjustedCPUTime();
            }
        ConsoleReporter::ReportRuns(runs);
    }

    // A benchmark that did not run, for example because of a filter on the command line, shows as
    // 0.0, and its ratio is guarded against division by zero. With 3000 us for the whole row and
    // 200 us for the meters the ratio reads 15.0.
    void printSummary() const
    {
        const auto at = [this](const char* name) {
            const auto found = micros.find(name);
            return found == micros.end() ? 0.0 : found->second;
        };
        const double whole = at("BM_RowOf16StripsWhole"), meters = at("BM_RowOf16StripsMetersOnly");
        const double keystroke = at("BM_RackKeystroke"), pipeline = at("BM_RackFilterAndGroupOnly");
        std::printf("\nRow of 16 strips and the master, moving meters, software renderer:\n");
        std::printf("  whole row repainted:  %8.1f us (target under 4000 us)\n", whole);
        std::printf("  meters only (a tick): %8.1f us; whole row / meters only: %.1f\n", meters, meters > 0 ? whole / meters : 0.0);
        std::printf("Effect rack over %d installed effects, one keystroke:\n", installedEffects);
        std::printf("  filter, group, lay out and paint: %8.1f us (target under 2000 us)\n", keystroke);
        std::printf("  filter and group alone:           %8.1f us; keystroke / pipeline: %.1f\n", pipeline,
                    pipeline > 0 ? keystroke / pipeline : 0.0);
    }

private:
    std::map<std::string, double> micros;
};

} // namespace

int main(int argc, char** argv)
{
    // Has to live as long as any component or image does, so it is created before the benchmarks
    // run and released when main returns.
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize(&argc, argv);
    SummaryReporter reporter;
    // The reporter passed here takes the place of the default console output; its figures are
    // complete only when this call returns, so the summary comes after it.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printSummary();
    benchmark::Shutdown();
    return 0;
}
