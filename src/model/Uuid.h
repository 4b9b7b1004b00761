#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace tavo {

// A random (version 4) UUID. Values compare by their bytes; the text form is upper-case with dashes.
class Uuid
{
public:
    Uuid(); // fresh random id
    static Uuid fromBytes(const std::array<std::uint8_t, 16>& bytes);

    std::string toString() const;
    const std::array<std::uint8_t, 16>& bytes() const { return data; }

    friend bool operator==(const Uuid&, const Uuid&) = default;
    friend auto operator<=>(const Uuid&, const Uuid&) = default;

private:
    struct NoInit {};
    explicit Uuid(NoInit) {}
    std::array<std::uint8_t, 16> data {};
};

} // namespace tavo
