/*
 * Runs plug-in scans in child processes and checks what comes back: the component list, the cache
 * file and the failures blamed on single plug-ins. The fixture gives each test a folder of its
 * own, with TMPDIR pointing into it while the test runs. Tests of the whole scanner use the real
 * executable and read its lists through componentsOfType; tests of crashes, hangs and failed
 * starts hand PluginScanProcess a shell script and a list of identifiers. Instances and the
 * refresh signal arrive through callbacks, so a test must pump the message loop before it looks at
 * what they set.
 */
#include "support/UniqueTempFolder.h"
#include "engine/hosting/InstalledPluginScanner.h"
#include "engine/hosting/PluginComponentCodes.h"
#include "engine/hosting/PluginPath.h"
#include "engine/hosting/PluginScanCache.h"
#include "engine/hosting/PluginScanProcess.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <unistd.h>

namespace tavo {
namespace {

// The LV2 format reports this URI as fileOrIdentifier, and the component's subtype is hashed from
// it behind "LV2:", so one constant serves both checks.
const juce::String jx10Uri = "http://drobilla.net/plugins/mda/JX10";

// Each test gets its own home, cache and temporary folders; LV2 format objects write bundles under TMPDIR.
class PluginScanning : public ::testing::Test
{
protected:
    // An ASSERT that fails here skips the test body, but TearDown still runs, so the old TMPDIR is
    // recorded before anything can fail.
    void SetUp() override
    {
        // Copied into a string because the pointer getenv returns may no longer hold once setenv
        // has changed the variable.
        if (const char* old = std::getenv("TMPDIR"))
            previousTmpDir = old;
        root = tavo::testing::makeUniqueTempFolder("tavo-plugin-scan-test");
        ASSERT_TRUE(root.getChildFile("tmp").createDirectory());
        // The last argument makes setenv overwrite a TMPDIR that is already set. Child processes
        // started later inherit the new value.
        setenv("TMPDIR", root.getChildFile("tmp").getFullPathName().toRawUTF8(), 1);
    }

    // TMPDIR is put back before the folder goes, so it never names a deleted folder. An empty
    // previousTmpDir means the variable was unset or empty; both end as unset.
    void TearDown() override
    {
        if (previousTmpDir.empty())
            unsetenv("TMPDIR");
        else
            setenv("TMPDIR", previousTmpDir.c_str(), 1);
        root.deleteRecursively();
    }

    // Home and cache both lie under root, so a scanner built from these options starts without a
    // cache file unless the test writes one first. The home folder is only named here, not
    // created.
    InstalledPluginScanner::Options options(bool refreshInBackground) const
    {
        InstalledPluginScanner::Options o;
        o.searchPaths.home = root.getChildFile("home").getFullPathName().toStdString();
        o.searchPaths.xdgCacheHome = root.getChildFile("cache").getFullPathName().toStdString();
        o.scannerExecutable = juce::File(TAVO_PLUGIN_SCANNER_EXECUTABLE);
        o.refreshInBackground = refreshInBackground;
        return o;
    }

    // Returns a copy of the first component with exactly this name, so the result outlives a
    // temporary list passed in; nullopt if there is none.
    static std::optional<PluginComponent> named(const std::vector<PluginComponent>& list, const std::string& name)
    {
        for (const auto& c : list)
            if (c.name == name)
                return c;
        return std::nullopt;
    }

    // Gives up after 2000 turns of 5 ms, about 10 s, and does not report it, so callers check the
    // outcome themselves. The condition is tested before each turn: if it already holds, no
    // message is dispatched.
    static void pumpUntil(const std::function<bool()>& condition)
    {
        for (int i = 0; i < 2000 && !condition(); ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    }

    juce::File root;
    std::string previousTmpDir;
};

// There is no cache file yet, so the first request has to scan before it can answer, and the lists
// are checked without any pumping.
TEST_F(PluginScanning, FirstScanListsMdaPluginsByTypeWritesTheCacheAndInstantiates)
{
    InstalledPluginScanner scanner(options(false));
    const auto instruments = scanner.componentsOfType(PluginComponent::typeInstrument);
    const auto effects = scanner.componentsOfType(PluginComponent::typeEffect);

    for (const auto* name : { "MDA JX10", "MDA DX10", "MDA Piano", "MDA ePiano" })
        EXPECT_TRUE(named(instruments, name).has_value()) << name;
    for (const auto* name : { "MDA Delay", "MDA Ambience", "MDA Overdrive" })
        EXPECT_TRUE(named(effects, name).has_value()) << name;
    // A plug-in is listed under its own type only: the synth must not turn up among the effects.
    EXPECT_FALSE(named(effects, "MDA JX10").has_value());
    EXPECT_TRUE(scanner.result().failed.isEmpty());

    const auto jx10 = named(instruments, "MDA JX10");
    ASSERT_TRUE(jx10.has_value());
    EXPECT_EQ(jx10->componentSubType, PluginComponentCodes::fnv1a(("LV2:" + jx10Uri).toStdString()));
    EXPECT_EQ(jx10->componentManufacturer, PluginComponentCodes::fnv1a(jx10->manufacturerName));
    // A round trip: the path built from the component must lead back to an equal component, picked
    // out of all the instruments found.
    EXPECT_EQ(resolvePluginComponent(componentIdentifier(*jx10), instruments), jx10);

    EXPECT_TRUE(root.getChildFile("cache/Tavo/plugin-scan.xml").existsAsFile());
    // Reading the file back through the cache's own reader shows that it is complete, not merely
    // present.
    const auto cached = PluginScanCache::read(scanner.cacheFile());
    ASSERT_TRUE(cached.has_value());
    EXPECT_EQ(cached->plugins.size(), scanner.result().plugins.size());

    std::unique_ptr<juce::AudioPluginInstance> instance;
    bool done = false;
    scanner.createInstance(*jx10, 48000.0, 512,
                           [&](std::unique_ptr<juce::AudioPluginInstance> made, const juce::String&) {
                               instance = std::move(made);
                               done = true;
                           });
    // Waits for done and not for the instance: a failed creation delivers null, and then the wait
    // ends at once and the assertion below reports it.
    pumpUntil([&] { return done; });
    ASSERT_NE(instance, nullptr);
    EXPECT_TRUE(instance->acceptsMidi());
    EXPECT_EQ(instance->getPluginDescription().fileOrIdentifier, jx10Uri);

    // Only the identifier is changed; name and codes are still those of a plug-in that exists.
    // Creation must fail all the same, so it may not fall back on them.
    PluginComponent missing = *jx10;
    missing.identifier = "nothing";
    // Still true from the first creation; without the reset the next wait would end before the
    // callback came.
    done = false;
    juce::String error;
    scanner.createInstance(missing, 48000.0, 512,
                           [&](std::unique_ptr<juce::AudioPluginInstance> made, const juce::String& e) {
                               EXPECT_EQ(made, nullptr);
                               error = e;
                               done = true;
                           });
    EXPECT_FALSE(done); // failures call back later too, like every instantiation
    pumpUntil([&] { return done; });
    EXPECT_TRUE(error.isNotEmpty());
}

// The cache names a plug-in that is not installed, which tells the two sources apart: only the
// file can supply it, and only a real scan can remove it.
TEST_F(PluginScanning, CachedListAnswersAtOnceAndTheBackgroundRefreshReplacesIt)
{
    juce::PluginDescription stale;
    stale.name = "Stale Synth";
    stale.manufacturerName = "Gone";
    stale.pluginFormatName = "LV2";
    stale.fileOrIdentifier = "urn:tavo:test:stale";
    stale.isInstrument = true;
    const auto cacheFile = root.getChildFile("cache/Tavo/plugin-scan.xml");
    ASSERT_TRUE(PluginScanCache::write(cacheFile, { { { stale, true } }, {} }));

    InstalledPluginScanner scanner(options(true));
    int refreshes = 0;
    const auto subscription = scanner.refreshed.subscribe([&] { ++refreshes; });

    // Exactly one entry proves that the answer came from the file: a scan would have listed the
    // MDA instruments as well.
    const auto fromCache = scanner.componentsOfType(PluginComponent::typeInstrument);
    ASSERT_EQ(fromCache.size(), 1u);
    EXPECT_EQ(fromCache[0].name, "Stale Synth");

    // The scan is waited for first, so the time limit of pumpUntil has to cover only the delivery
    // of the signal, not the scan itself.
    scanner.waitForBackgroundRefresh();
    pumpUntil([&] { return refreshes > 0; });
    EXPECT_EQ(refreshes, 1);
    const auto fresh = scanner.componentsOfType(PluginComponent::typeInstrument);
    EXPECT_FALSE(named(fresh, "Stale Synth").has_value());
    EXPECT_TRUE(named(fresh, "MDA JX10").has_value());
    // The refresh must rewrite the file too. It held one plug-in before, so more than one shows
    // the new list was saved.
    EXPECT_GT(PluginScanCache::read(cacheFile)->plugins.size(), 1u);
}

TEST_F(PluginScanning, UnreadableCacheIsReplacedByAFreshScan)
{
    const auto cacheFile = root.getChildFile("cache/Tavo/plugin-scan.xml");
    ASSERT_TRUE(cacheFile.getParentDirectory().createDirectory());
    // The text breaks off inside a tag, so it cannot be parsed as XML.
    ASSERT_TRUE(cacheFile.replaceWithText("<TAVOPLUGINSCAN version=\"1\"><KNOWNPL"));

    InstalledPluginScanner scanner(options(true));
    // Background refresh is on, yet there is no usable list to answer from, so this first call has
    // to wait for a scan instead of returning nothing.
    EXPECT_TRUE(named(scanner.componentsOfType(PluginComponent::typeInstrument), "MDA JX10").has_value());
    EXPECT_TRUE(PluginScanCache::read(cacheFile).has_value());
}

// A stand-in for the scanner executable that behaves like the real one, except that it crashes on an
// identifier containing "crash" and stops answering on one containing "hang", as faulty plug-ins do.
const char* faultyScannerScript = R"(#!/bin/sh
for argument in "$@"; do
  case "$argument" in
    --jobs=*) jobs="${argument#--jobs=}" ;;
    --results=*) results="${argument#--results=}" ;;
  esac
done
printf 'READY\n' >> "$results"
i=0
while IFS= read -r id; do
  case "$id" in
    *crash*) kill -SEGV $$ ;;
    *hang*) exec sleep 600 ;;
  esac
  printf 'PLUGIN\t%d\t0\t<PLUGIN name="%s" format="LV2" manufacturer="Test" file="%s" uniqueId="1"/>\n' $i "$id" "$id" >> "$results"
  printf 'DONE\t%d\n' $i >> "$results"
  i=$((i+1))
done < "$jobs"
printf 'END\n' >> "$results"
)";

// How long the stand-in scanners may go without finishing an identifier.
constexpr int patientTimeoutMs = 8000;

// The script writes DONE after each identifier, so the one without it is to blame when a child
// dies or stalls. Here urn:a is done, then the child kills itself on urn:crash; the scan must go
// on with urn:b, stall on urn:hang until the timeout, and still reach urn:c.
TEST_F(PluginScanning, CrashingAndHangingPluginsAreRecordedAsFailedAndTheRestStillScans)
{
    const auto script = root.getChildFile("faulty-scanner");
    // Plain text without a byte order mark and with "\n" line ends: a mark before "#!" or a
    // carriage return after "/bin/sh" would keep the system from finding the interpreter.
    ASSERT_TRUE(script.replaceWithText(faultyScannerScript, false, false, "\n"));
    ASSERT_TRUE(script.setExecutePermission(true));

    // The hung child is killed only after this long without progress, so the test waits it out once; it is long
    // enough that a shell starting on a loaded machine is never taken for a hung plug-in.
    PluginScanProcess process({ script, root.getChildFile("work"), patientTimeoutMs, nullptr });
    ::testing::internal::CaptureStdout();
    const auto result = process.scan("LV2", {}, { "urn:a", "urn:crash", "urn:b", "urn:hang", "urn:c" });
    const auto printed = ::testing::internal::GetCapturedStdout();

    std::vector<juce::String> found;
    for (const auto& plugin : result.plugins)
        found.push_back(plugin.description.fileOrIdentifier);
    // The results gathered before and after each failure are joined in the order of the request,
    // with nothing lost or listed twice.
    EXPECT_EQ(found, (std::vector<juce::String> { "urn:a", "urn:b", "urn:c" }));
    EXPECT_EQ(result.failed, juce::StringArray({ "urn:crash", "urn:hang" }));
    EXPECT_NE(printed.find("Plug-in scan failed for urn:crash"), std::string::npos);
    EXPECT_NE(printed.find("Plug-in scan failed for urn:hang"), std::string::npos);
}

// The children of this process whose program has that name (at most 15 characters), zombies included.
int childrenNamed(const std::string& name)
{
    int found = 0;
    for (const auto& entry : juce::RangedDirectoryIterator(juce::File("/proc"), false, "*", juce::File::findDirectories))
    {
        // Folders in /proc that are no process, and processes that end during the walk, give an
        // empty text here. Their parent id then reads as 0, which matches no process of ours.
        const auto status = entry.getFile().getChildFile("status").loadFileAsString();
        const auto field = [&](const char* key) {
            // Cuts out what follows "key:" up to the end of that line, so "Name:" followed by a
            // tab and "slow-to-exit" gives "slow-to-exit".
            return status.fromFirstOccurrenceOf(juce::String(key) + ":", false, false).upToFirstOccurrenceOf("\n", false, false).trim();
        };
        // A zombie keeps its status entry, name and parent id included, until its parent waits for
        // it, so it is counted like a running child. A script started through "#!" carries the
        // name of its own file, not that of the shell.
        if (field("PPid").getIntValue() == static_cast<int>(getpid()) && field("Name") == juce::String(name))
            ++found;
    }
    return found;
}

// A scanner that has written its end line may take a moment to shut its plug-in formats down: it is waited
// for, so no zombie of it stays behind for the rest of Tavo's life.
TEST_F(PluginScanning, AScannerThatEndsIsReapedAndLeavesNothingBehind)
{
    const auto script = root.getChildFile("slow-to-exit");
    // The added sleep comes after the END line, so the child lives on for 0.3 s once all results
    // are written.
    ASSERT_TRUE(script.replaceWithText(juce::String(faultyScannerScript) + "sleep 0.3\nexit 0\n", false, false, "\n"));
    ASSERT_TRUE(script.setExecutePermission(true));

    PluginScanProcess process({ script, root.getChildFile("work"), patientTimeoutMs, nullptr });
    const auto result = process.scan("LV2", {}, { "urn:a", "urn:b" });
    EXPECT_EQ(result.plugins.size(), 2u);
    // Counted straight after scan returns, with no grace time: scan itself must have waited for
    // the child.
    EXPECT_EQ(childrenNamed("slow-to-exit"), 0) << "the scanner still runs, or is left a zombie";
}

// Neither scanner gets as far as READY, so the fault lies with the scanner and not with an
// identifier. Both result lists must stay empty, or good plug-ins would be recorded as failed.
TEST_F(PluginScanning, ScannerThatCannotRunBlamesNoPlugin)
{
    const auto failing = root.getChildFile("failing-scanner");
    ASSERT_TRUE(failing.replaceWithText("#!/bin/sh\nexit 1\n", false, false, "\n"));
    ASSERT_TRUE(failing.setExecutePermission(true));

    const std::pair<juce::File, std::string> cases[] = {
        { root.getChildFile("no-such-scanner"), "Plug-in scanner could not be started" },
        { failing, "Plug-in scanner failed before scanning" },
    };
    for (const auto& [executable, line] : cases)
    {
        PluginScanProcess process({ executable, root.getChildFile("work"), patientTimeoutMs, nullptr });
        ::testing::internal::CaptureStdout();
        // Output is captured anew for each case, so a message from the first cannot satisfy the
        // second.
        const auto result = process.scan("LV2", {}, { jx10Uri, "urn:other" });
        const auto printed = ::testing::internal::GetCapturedStdout();
        EXPECT_TRUE(result.plugins.empty()) << line;
        EXPECT_TRUE(result.failed.isEmpty()) << line;
        EXPECT_NE(printed.find(line), std::string::npos) << printed;
    }
}

} // namespace
} // namespace tavo
