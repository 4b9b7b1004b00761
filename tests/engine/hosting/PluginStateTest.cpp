/*
 * Covers the text form in which plug-in state is saved, first on plain bytes and then on real LV2
 * plug-ins. Capturing encodes the plug-in's own state bytes as single-line base64; restoring
 * decodes strictly and reports false without touching the plug-in when the text is unusable. The
 * plug-in tests share one format object, created after the temporary folder is redirected, and
 * process a block after parameter changes so that the state keeps up.
 */
#include "support/UniqueTempFolder.h"
#include "engine/hosting/PluginState.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdlib>

namespace tavo {
namespace {

juce::MemoryBlock bytesOf(std::string_view text)
{
    return juce::MemoryBlock(text.data(), text.size());
}

TEST(PluginStateText, EncodesStandardBase64AndDecodesItBack)
{
    // The lengths cover two, one and no padding characters. The last vector consists of the 6-bit
    // values 62, 63, 63, 62 and so exercises both "+" and "/".
    const std::pair<std::string_view, std::string_view> vectors[] = {
        { "f", "Zg==" }, { "fo", "Zm8=" }, { "foo", "Zm9v" }, { "foob", "Zm9vYg==" },
        { "fooba", "Zm9vYmE=" }, { "foobar", "Zm9vYmFy" }, { "\xfb\xff\xfe", "+//+" },
    };
    for (const auto& [plain, encoded] : vectors)
    {
        EXPECT_EQ(PluginState::encode(bytesOf(plain)), encoded);
        const auto decoded = PluginState::decodeBase64(encoded);
        ASSERT_TRUE(decoded.has_value()) << encoded;
        EXPECT_EQ(*decoded, bytesOf(plain)) << encoded;
    }

    juce::MemoryBlock every;
    // Appends one byte of the counter per round, giving 1000 bytes that run through the byte
    // values repeatedly. The text is 1336 characters long, enough to reveal an encoder that wraps
    // its lines.
    for (int i = 0; i < 1000; ++i)
        every.append(&i, 1);
    const auto text = PluginState::encode(every);
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos);
    EXPECT_EQ(PluginState::decodeBase64(text), std::optional<juce::MemoryBlock>(every));
}

TEST(PluginStateText, StrictDecodeRejectsAnythingButCleanBase64)
{
    // Covers line breaks and spaces, missing or excess padding, padding in the middle, foreign
    // characters and the URL-safe alphabet.
    for (const auto* text : { "Zm9v\nYmFy", "Zm9vYmFy\n", " Zm9v", "Zm9", "Zg", "Zg=", "Z===", "====", "Zg==Zg==",
                              "Zm=v", "Zm9v*mFy", "Zm9v-_Fy", "Zg==\r\n" })
        EXPECT_FALSE(PluginState::decodeBase64(text).has_value()) << text;

    EXPECT_FALSE(PluginState::decode(std::optional<std::string> {}).has_value());
    EXPECT_FALSE(PluginState::decode(std::optional<std::string> { "" }).has_value());
}

// Real mda LV2 plug-ins, instantiated as the engine does it: asynchronously, on the message thread.
class PluginStateWithMda : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // LV2 format objects write bundles into the temporary folder: give them one of the test's own.
        if (const char* old = std::getenv("TMPDIR"))
            previousTmpDir = old;
        tmpDir = tavo::testing::makeUniqueTempFolder("tavo-plugin-state-test");
        tmpDir.createDirectory();
        // Has to happen before the format object is created. Teardown runs the other way round:
        // the format goes first, then the variable is put back and the folder deleted.
        setenv("TMPDIR", tmpDir.getFullPathName().toRawUTF8(), 1);
        format = std::make_unique<juce::LV2PluginFormat>();
    }

    static void TearDownTestSuite()
    {
        format.reset();
        if (previousTmpDir.empty())
            unsetenv("TMPDIR");
        else
            setenv("TMPDIR", previousTmpDir.c_str(), 1);
        tmpDir.deleteRecursively();
    }

    static std::unique_ptr<juce::AudioPluginInstance> create(const juce::String& uri)
    {
        // An unknown URI yields an empty list and a null result, which callers assert on before
        // using the plug-in.
        juce::OwnedArray<juce::PluginDescription> found;
        format->findAllTypesForFile(found, uri);
        if (found.isEmpty())
            return nullptr;

        std::unique_ptr<juce::AudioPluginInstance> instance;
        bool done = false;
        format->createPluginInstanceAsync(*found[0], 48000.0, 512,
                                          [&](std::unique_ptr<juce::AudioPluginInstance> made, const juce::String&) {
                                              instance = std::move(made);
                                              done = true;
                                          });
        // The callback needs the message loop to run, so this thread dispatches in 5 ms slices, up
        // to 1000 of them or about five seconds. If creation has failed or not finished by then,
        // the result is null.
        for (int i = 0; i < 1000 && !done; ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
        if (instance != nullptr)
            instance->prepareToPlay(48000.0, 512);
        return instance;
    }

    static void processOneBlock(juce::AudioPluginInstance& plugin)
    {
        // Uses at least two channels, and the same 512 samples the plug-in was prepared for.
        juce::AudioBuffer<float> audio(std::max(2, plugin.getTotalNumOutputChannels()), 512);
        audio.clear();
        juce::MidiBuffer midi;
        plugin.processBlock(audio, midi);
    }

    static inline std::unique_ptr<juce::LV2PluginFormat> format;
    static inline juce::File tmpDir;
    static inline std::string previousTmpDir;
};

TEST_F(PluginStateWithMda, CapturedStateRestoresAChangedParameter)
{
    for (const auto* uri : { "http://drobilla.net/plugins/mda/JX10", "http://drobilla.net/plugins/mda/Delay" })
    {
        SCOPED_TRACE(uri);
        auto plugin = create(uri);
        ASSERT_NE(plugin, nullptr);
        ASSERT_FALSE(plugin->getParameters().isEmpty());
        auto& parameter = *plugin->getParameters()[0];

        processOneBlock(*plugin);
        const auto saved = PluginState::captureAudioUnitState(*plugin);
        ASSERT_TRUE(saved.has_value());
        EXPECT_EQ(saved->find_first_of("\r\n"), std::string::npos);
        juce::MemoryBlock direct;
        plugin->getStateInformation(direct);
        // The decoded text must equal the bytes the plug-in itself reports, so nothing is added
        // around them.
        EXPECT_EQ(PluginState::decode(saved), std::optional<juce::MemoryBlock>(direct));

        const auto original = parameter.getValue();
        // Moves the value by at least 0.4, for example from 0.2 to 0.9, well beyond the 0.01
        // tolerance used when reading it back.
        const auto changed = original < 0.5f ? 0.9f : 0.1f;
        parameter.setValueNotifyingHost(changed);
        processOneBlock(*plugin);
        EXPECT_NEAR(parameter.getValue(), changed, 0.01f);
        EXPECT_NE(PluginState::captureInstrumentState(*plugin, "Piano Lead"), saved);

        EXPECT_TRUE(PluginState::restore(*plugin, saved));
        plugin->reset();
        // The block after the restore lets the parameter take on the restored value before it is
        // read.
        processOneBlock(*plugin);
        EXPECT_NEAR(parameter.getValue(), original, 0.01f);
    }
}

TEST_F(PluginStateWithMda, MalformedOrEmptyTextLeavesThePluginAsItWasAndPrintsNothing)
{
    auto plugin = create("http://drobilla.net/plugins/mda/JX10");
    ASSERT_NE(plugin, nullptr);
    auto& parameter = *plugin->getParameters()[0];
    processOneBlock(*plugin);
    const auto saved = PluginState::captureAudioUnitState(*plugin);
    ASSERT_TRUE(saved.has_value());
    const auto original = parameter.getValue();

    parameter.setValueNotifyingHost(original < 0.5f ? 0.9f : 0.1f);
    processOneBlock(*plugin);
    const auto changed = parameter.getValue();

    const auto half = saved->size() / 2;
    // A single line break in the middle of otherwise valid text. A lenient decoder would skip it
    // and restore the original value, which the loop below would notice.
    const auto broken = saved->substr(0, half) + "\n" + saved->substr(half);
    for (const auto& text : { std::optional<std::string> { broken }, std::optional<std::string> { "" },
                              std::optional<std::string> {} })
    {
        ::testing::internal::CaptureStdout();
        EXPECT_FALSE(PluginState::restore(*plugin, text));
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
        processOneBlock(*plugin);
        // Compared exactly, without a tolerance, because a rejected text must not write to the
        // parameter at all.
        EXPECT_EQ(parameter.getValue(), changed);
    }
}

} // namespace
} // namespace tavo
