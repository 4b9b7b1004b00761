/*
 * Checks how settings pass between the application state and its JSON file. In one direction a
 * test writes the file, starts a state and looks at the property; in the other it assigns the
 * property and parses the file. Restarts are played through by dropping the state and starting
 * another on the same rig. The last tests use the store directly, for writes that fail and for
 * keys it does not know.
 */
#include "AppStateTestSupport.h"

#include <nlohmann/json.hpp>

namespace tavo {
namespace {

using testing::AppStateRig;
using testing::capturedOutput;
using testing::readBytes;
using testing::writeBytes;

// Goes to the file itself and not through the state, so it shows what was really stored; parsing
// throws if the file is missing or is not JSON.
nlohmann::json storedSettings(const AppStateRig& rig)
{
    return nlohmann::json::parse(readBytes(rig.settingsFile()));
}

TEST(AppStateSettings, StoredBufferSizesOutsideTheListReadAs128)
{
    // The left side is raw JSON pasted into the file. 512.0 is accepted since it is a whole
    // number, while the quoted 256 is text and falls back. The two huge values must fall back to
    // 128 as well, not wrap into some other size.
    const std::vector<std::pair<std::string, std::uint32_t>> cases {
        { "32", 32 },     { "64", 64 },   { "128", 128 }, { "256", 256 }, { "512", 512 },  { "1024", 1024 },
        { "2048", 128 },  { "100", 128 }, { "-64", 128 }, { "0", 128 },   { "512.0", 512 }, { "\"256\"", 128 },
        { "1e30", 128 },  { "18446744073709551615", 128 }, { "null", 128 },
    };
    for (const auto& [stored, expected] : cases)
    {
        // A new rig for each case, so that no stored value carries over from the one before.
        AppStateRig rig;
        writeBytes(rig.settingsFile(), R"({"tavo.audio.ioBufferFrameSize": )" + stored + "}");
        EXPECT_EQ(rig.start()->audioIOBufferFrameSize.get(), expected) << stored;
    }
}

TEST(AppStateSettings, OnlyTheFourExactBlendModeTextsAreRead)
{
    // The match is case-sensitive, and a number is not taken as an index into the modes; whatever
    // does not match gives plusLighter.
    const std::vector<std::pair<std::string, VisualBlendMode>> cases {
        { R"("multiply")", VisualBlendMode::multiply }, { R"("screen")", VisualBlendMode::screen },
        { R"("normal")", VisualBlendMode::normal },     { R"("plusLighter")", VisualBlendMode::plusLighter },
        { R"("Multiply")", VisualBlendMode::plusLighter }, { R"("")", VisualBlendMode::plusLighter },
        { "2", VisualBlendMode::plusLighter },
    };
    for (const auto& [stored, expected] : cases)
    {
        AppStateRig rig;
        writeBytes(rig.settingsFile(), R"({"tavo.visual.blendMode": )" + stored + "}");
        EXPECT_EQ(rig.start()->visualBlendMode.get(), expected) << stored;
    }
}

TEST(AppStateSettings, EveryAssignmentIsWrittenEvenWhenNothingPublishes)
{
    AppStateRig rig;
    auto state = rig.start();
    EXPECT_FALSE(std::filesystem::exists(rig.settingsFile())) << "nothing is written at start";

    int published = 0;
    auto subscription = state->visualBlendMode.subscribe([&](VisualBlendMode) { ++published; });
    // Equal to the default, so no subscriber hears of it, but the file is still written. It then
    // holds this one key: the other defaults are not stored along with it.
    state->visualBlendMode = VisualBlendMode::plusLighter;
    EXPECT_EQ(published, 0);
    EXPECT_EQ(storedSettings(rig), (nlohmann::json { { "tavo.visual.blendMode", "plusLighter" } }));

    state->audioIOBufferFrameSize = 128;
    state->visualBlendMode = VisualBlendMode::screen;
    EXPECT_EQ(published, 1);
    const auto stored = storedSettings(rig);
    EXPECT_EQ(stored.at("tavo.visual.blendMode"), "screen");
    EXPECT_TRUE(stored.at("tavo.audio.ioBufferFrameSize").is_number_integer());
    EXPECT_EQ(stored.at("tavo.audio.ioBufferFrameSize"), 128);

    // The first state is dropped before the restart, so the value can come only from the file.
    state.reset();
    const auto restarted = rig.start();
    EXPECT_EQ(restarted->visualBlendMode.get(), VisualBlendMode::screen);
}

TEST(AppStateSettings, ClearedBackgroundVideoRemovesTheKey)
{
    AppStateRig rig;
    auto state = rig.start();
    state->visualBackgroundVideoPath = std::string("/videos/loop.mov");
    EXPECT_EQ(storedSettings(rig).at("tavo.visual.backgroundVideoPath"), "/videos/loop.mov");

    // An empty path removes the key, yet the running state keeps the empty text. After a restart
    // the property is none, so the two differ until then.
    state->visualBackgroundVideoPath = std::string();
    EXPECT_FALSE(storedSettings(rig).contains("tavo.visual.backgroundVideoPath"));
    EXPECT_EQ(state->visualBackgroundVideoPath.get(), std::optional<std::string>(""));
    state.reset();
    EXPECT_FALSE(rig.start()->visualBackgroundVideoPath.get());

    auto again = rig.start();
    again->visualBackgroundVideoPath = std::string("/videos/loop.mov");
    // Clearing with nullopt removes the key just as the empty path did.
    again->visualBackgroundVideoPath = std::nullopt;
    EXPECT_FALSE(storedSettings(rig).contains("tavo.visual.backgroundVideoPath"));
}

TEST(AppStateSettings, AnEmptyDeviceIdIsStoredAndNoneRemovesIt)
{
    AppStateRig rig;
    auto state = rig.start();
    // Unlike the video path, an empty device id is a value of its own: it is stored and comes back
    // as empty text after a restart. Assigning nullopt is what removes the key.
    state->audioOutputDeviceUID = std::string();
    EXPECT_EQ(storedSettings(rig).at("tavo.audio.outputDeviceUID"), "");
    state.reset();
    state = rig.start();
    EXPECT_EQ(state->audioOutputDeviceUID.get(), std::optional<std::string>(""));

    state->audioOutputDeviceUID = std::string("JACK:system");
    EXPECT_EQ(storedSettings(rig).at("tavo.audio.outputDeviceUID"), "JACK:system");
    state->audioOutputDeviceUID = std::nullopt;
    EXPECT_FALSE(storedSettings(rig).contains("tavo.audio.outputDeviceUID"));
    state.reset();
    EXPECT_FALSE(rig.start()->audioOutputDeviceUID.get());
}

TEST(AppStateSettings, ADamagedFileGivesTheDefaultsAndIsReplacedByTheNextWrite)
{
    // An object cut off before its closing brace, valid JSON that is not an object, bytes that are
    // not JSON, and an empty file.
    for (const std::string damaged : { "{\"tavo.visual.blendMode\": \"screen\"", "[1, 2]", "\xff\xfe", "" })
    {
        AppStateRig rig;
        writeBytes(rig.settingsFile(), damaged);
        std::unique_ptr<AppState> state;
        // The state is declared outside the lambda so that it outlives the capture and can be used
        // below.
        const auto output = capturedOutput([&] { state = rig.start(); });
        EXPECT_EQ(output.rfind("Failed to load settings: ", 0), 0u) << output;
        EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
        EXPECT_EQ(state->visualBlendMode.get(), VisualBlendMode::plusLighter);
        EXPECT_EQ(state->audioIOBufferFrameSize.get(), 128u);

        state->audioIOBufferFrameSize = 256;
        // The file holds the new key alone: the blend mode that could be made out in the cut-off
        // object is not carried over.
        EXPECT_EQ(storedSettings(rig), (nlohmann::json { { "tavo.audio.ioBufferFrameSize", 256 } }));
    }
}

TEST(SettingsStore, AWriteThatFailsLeavesTheStoreAsItWas)
{
    testing::TemporaryFolder folder;
    // The parent folder does not exist, so the write fails, and the store does not create it.
    SettingsStore store(folder / "missing" / "settings.json");
    const auto output = capturedOutput([&] { store.setText("tavo.audio.outputDeviceUID", "JACK:system"); });
    EXPECT_EQ(output.rfind("Failed to save settings: ", 0), 0u) << output;
    EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
    // The value must not stay in memory either, or the store would report a setting that is not in
    // the file.
    EXPECT_FALSE(store.text("tavo.audio.outputDeviceUID"));

    std::filesystem::create_directories(folder / "missing");
    // The same store works again once the folder is there, and the file it writes has no trace of
    // the device id that failed.
    store.setInteger("tavo.audio.ioBufferFrameSize", 64);
    EXPECT_EQ(store.integer("tavo.audio.ioBufferFrameSize"), 64);
    EXPECT_EQ(nlohmann::json::parse(testing::readBytes(store.file())),
              (nlohmann::json { { "tavo.audio.ioBufferFrameSize", 64 } }));
    // Counts the entries in the folder: exactly one, the settings file itself.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder / "missing"),
                            std::filesystem::directory_iterator()),
              1)
        << "no temporary file is left behind";
}

TEST(SettingsStore, KeysOutsideOurOwnAreKeptAcrossWrites)
{
    testing::TemporaryFolder folder;
    writeBytes(folder / "settings.json", R"({"other.key": [1, 2], "tavo.visual.blendMode": "screen"})");
    SettingsStore store(folder / "settings.json");
    // Removing one key rewrites the file, and the unknown key must come through with its array
    // intact.
    store.remove("tavo.visual.blendMode");
    EXPECT_EQ(nlohmann::json::parse(readBytes(folder / "settings.json")),
              nlohmann::json::parse(R"({"other.key": [1, 2]})"));
}

} // namespace
} // namespace tavo
