#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tavo {

// The 32-bit value of a four-character code, first character in the high byte ('aumu' is 1635085685).
constexpr std::uint32_t fourCharCode(std::string_view code)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value = (value << 8) | static_cast<std::uint8_t>(i < code.size() ? code[i] : ' ');
    return value;
}

// One installed plug-in as found by a scan. A plain value; two components are equal when every field is.
struct PluginComponent
{
    static constexpr std::uint32_t typeInstrument = fourCharCode("aumu");   // music device
    static constexpr std::uint32_t typeGenerator = fourCharCode("augn");    // no audio or MIDI input
    static constexpr std::uint32_t typeEffect = fourCharCode("aufx");
    static constexpr std::uint32_t typeMusicEffect = fourCharCode("aumf");  // effect that takes MIDI

    std::uint32_t componentType = 0;
    std::uint32_t componentSubType = 0;
    std::uint32_t componentManufacturer = 0;
    std::string name;
    std::string manufacturerName;
    std::string identifier; // opaque to the model: what the engine needs to instantiate the plug-in

    friend bool operator==(const PluginComponent&, const PluginComponent&) = default;
};

} // namespace tavo
