/*
 * Converts plug-in state to and from base64 text and carries it between that text and a live
 * plug-in. capture asks the plug-in for its bytes and encodes them; restore decodes the whole text
 * before it touches the plug-in. Exceptions the plug-in throws on the way are caught, printed and
 * turned into a failed result. A counter raised during restore lets isRestoring answer for code
 * the plug-in calls back on the same thread.
 */
#include "engine/hosting/PluginState.h"

#include <array>
#include <exception>
#include <iostream>

namespace tavo {

namespace {

constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Maps each byte to its six-bit value, or to -1 outside the alphabet. "=" is -1 as well, so
// decodeBase64 has to allow padding explicitly.
constexpr std::array<int, 256> makeDecodeTable()
{
    std::array<int, 256> table {};
    for (auto& entry : table)
        entry = -1;
    for (std::size_t i = 0; i < alphabet.size(); ++i)
        table[static_cast<unsigned char>(alphabet[i])] = static_cast<int>(i);
    return table;
}

constexpr auto decodeTable = makeDecodeTable();

// A count rather than a flag, so that a nested restore does not end the outer one; per thread, so
// that other threads are unaffected.
thread_local int restoresUnderWay = 0;

// Lowers the count on every way out of restore. A copy would lower it twice for one raise, so
// copying is deleted.
struct RestoreUnderWay
{
    RestoreUnderWay() { ++restoresUnderWay; }
    ~RestoreUnderWay() { --restoresUnderWay; }
    RestoreUnderWay(const RestoreUnderWay&) = delete;
    RestoreUnderWay& operator=(const RestoreUnderWay&) = delete;
};

void printLine(std::string_view prefix, std::string_view reason)
{
    std::cout << prefix << reason << std::endl;
}

} // namespace

std::string PluginState::encode(const juce::MemoryBlock& bytes)
{
    const auto* data = static_cast<const unsigned char*>(bytes.getData());
    const auto size = bytes.getSize();

    std::string text;
    // Rounds up to whole groups of four: 4 bytes take 8 characters.
    text.reserve((size + 2) / 3 * 4);
    for (std::size_t i = 0; i < size; i += 3)
    {
        const auto remaining = size - i;
        // Three bytes form 24 bits, with missing ones as zero. The single byte 0x4D gives
        // 0x4D0000, whose first two six-bit values are 19 and 16, so the text is "TQ==".
        const std::uint32_t chunk = (std::uint32_t { data[i] } << 16)
                                    | (remaining > 1 ? std::uint32_t { data[i + 1] } << 8 : 0)
                                    | (remaining > 2 ? std::uint32_t { data[i + 2] } : 0);
        text += alphabet[(chunk >> 18) & 63];
        text += alphabet[(chunk >> 12) & 63];
        text += remaining > 1 ? alphabet[(chunk >> 6) & 63] : '=';
        text += remaining > 2 ? alphabet[chunk & 63] : '=';
    }
    return text;
}

std::optional<juce::MemoryBlock> PluginState::decode(const std::optional<std::string>& text)
{
    if (!text)
        return std::nullopt;
    return decodeBase64(*text);
}

std::optional<juce::MemoryBlock> PluginState::decodeBase64(std::string_view text)
{
    if (text.empty() || text.size() % 4 != 0)
        return std::nullopt;

    // The text has at least four characters here, so looking at the last two is in range.
    std::size_t padding = 0;
    if (text.back() == '=')
        padding = text[text.size() - 2] == '=' ? 2 : 1;

    juce::MemoryBlock bytes;
    // Sized up front because the loop writes through a raw pointer: 8 characters with one "=" need
    // 5 bytes.
    bytes.ensureSize(text.size() / 4 * 3 - padding);
    auto* out = static_cast<unsigned char*>(bytes.getData());
    std::size_t written = 0;

    for (std::size_t i = 0; i < text.size(); i += 4)
    {
        const bool lastGroup = i + 4 == text.size();
        std::uint32_t chunk = 0;
        for (std::size_t j = 0; j < 4; ++j)
        {
            const auto c = static_cast<unsigned char>(text[i + j]);
            int value = decodeTable[c];
            // "=" passes only in the places counted as padding at the very end. In "AB=C" the last
            // character is not "=", so padding is 0 and the text is refused.
            if (c == '=' && lastGroup && j >= 4 - padding)
                value = 0;
            if (value < 0)
                return std::nullopt;
            chunk = (chunk << 6) | static_cast<std::uint32_t>(value);
        }
        const std::size_t count = lastGroup ? 3 - padding : 3;
        // Takes the bytes from the top of the 24 bits down; with two "=" only the first is real.
        for (std::size_t k = 0; k < count; ++k)
            out[written++] = static_cast<unsigned char>((chunk >> (16 - 8 * k)) & 0xff);
    }
    bytes.setSize(written);
    return bytes;
}

std::optional<std::string> PluginState::capture(juce::AudioPluginInstance& plugin, std::string_view failurePrefix)
{
    try
    {
        juce::MemoryBlock bytes;
        plugin.getStateInformation(bytes);
        // A plug-in without state is not a failure, so nothing is printed.
        if (bytes.isEmpty())
            return std::nullopt;
        return encode(bytes);
    }
    catch (const std::exception& e)
    {
        printLine(failurePrefix, e.what());
    }
    catch (...)
    {
        printLine(failurePrefix, "unknown error");
    }
    return std::nullopt;
}

std::optional<std::string> PluginState::captureAudioUnitState(juce::AudioPluginInstance& plugin)
{
    return capture(plugin, "Failed to capture audio unit state: ");
}

std::optional<std::string> PluginState::captureInstrumentState(juce::AudioPluginInstance& plugin,
                                                               std::string_view channelName)
{
    return capture(plugin, "Failed to capture plugin state for " + std::string(channelName) + ": ");
}

bool PluginState::restore(juce::AudioPluginInstance& plugin, const std::optional<std::string>& text)
{
    const auto bytes = decode(text);
    if (!bytes)
        return false;

    // Lives until restore returns, through the handlers too. Changes the plug-in reports later,
    // after that, no longer count as the state's.
    const RestoreUnderWay underWay;
    try
    {
        // setStateInformation returns nothing, so true means the bytes were handed over, not that
        // the plug-in accepted them.
        plugin.setStateInformation(bytes->getData(), static_cast<int>(bytes->getSize()));
        return true;
    }
    catch (const std::exception& e)
    {
        printLine("Failed to decode audio unit state: ", e.what());
    }
    catch (...)
    {
        printLine("Failed to decode audio unit state: ", "unknown error");
    }
    return false;
}

bool PluginState::isRestoring()
{
    return restoresUnderWay > 0;
}

} // namespace tavo
