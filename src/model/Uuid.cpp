/*
 * Fills 16 bytes from a per-thread random engine, then overwrites the six bits that mark the kind
 * of UUID.
 */
#include "model/Uuid.h"

#include <random>

namespace tavo {

namespace {
std::mt19937_64& generator()
{
    // One seeded generator per thread: ids are made on any thread and need no lock.
    thread_local std::mt19937_64 engine { [] {
        std::random_device device;
        std::seed_seq seed { device(), device(), device(), device(), device(), device(), device(), device() };
        return std::mt19937_64 { seed };
    }() };
    return engine;
}
} // namespace

Uuid::Uuid()
{
    auto& engine = generator();
    // Two 64-bit draws cover the 16 bytes, each split lowest byte first.
    for (std::size_t i = 0; i < data.size(); i += 8)
    {
        const auto word = engine();
        for (std::size_t b = 0; b < 8; ++b)
            data[i + b] = static_cast<std::uint8_t>(word >> (8 * b));
    }
    // Has to follow the fill. The low four bits stay random: AB becomes 4B here, and FF becomes BF
    // below.
    data[6] = static_cast<std::uint8_t>((data[6] & 0x0f) | 0x40); // version 4
    data[8] = static_cast<std::uint8_t>((data[8] & 0x3f) | 0x80); // RFC 4122 variant
}

Uuid Uuid::fromBytes(const std::array<std::uint8_t, 16>& bytes)
{
    // Skips the random constructor, so no engine output is spent on bytes about to be replaced.
    Uuid id { NoInit {} };
    id.data = bytes;
    return id;
}

std::string Uuid::toString() const
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(36);
    for (std::size_t i = 0; i < data.size(); ++i)
    {
        // Gives digit groups of 8-4-4-4-12, 36 characters with the dashes.
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text.push_back('-');
        text.push_back(hex[data[i] >> 4]);
        text.push_back(hex[data[i] & 0x0f]);
    }
    return text;
}

} // namespace tavo
