/*
 * Walks a text one sequence at a time, with a shared helper that gives the length of the valid
 * sequence at a position. The check stops at the first failure; the repair writes a replacement
 * and carries on one byte later.
 */
#include "model/Utf8.h"

#include <cstddef>

namespace tavo {

namespace {

// The length of the valid sequence that starts at `i`, or 0 when none does.
std::size_t validSequenceLength(std::string_view text, std::size_t i)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char lead = bytes[i];
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    // Only the second byte's range depends on the lead. E0 80 80 is overlong and fails because 80
    // is below A0; ED A0 80 is a surrogate and fails because A0 is above 9F.
    unsigned char low = 0x80, high = 0xBF; // allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
    {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    }
    else if (lead >= 0xF0 && lead <= 0xF4)
    {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    }
    else
        return 0;
    // Must precede the reads below, which would otherwise run past the end.
    if (text.size() - i < length)
        return 0;
    if (bytes[i + 1] < low || bytes[i + 1] > high)
        return 0;
    for (std::size_t k = 2; k < length; ++k)
        if (bytes[i + k] < 0x80 || bytes[i + k] > 0xBF)
            return 0;
    return length;
}

} // namespace

bool isValidUtf8(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();)
    {
        const auto length = validSequenceLength(text, i);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

std::string validUtf8(std::string_view text)
{
    if (isValidUtf8(text))
        return std::string(text);
    std::string result;
    result.reserve(text.size() + 16);
    for (std::size_t i = 0; i < text.size();)
    {
        if (const auto length = validSequenceLength(text, i))
        {
            result.append(text.substr(i, length));
            i += length;
        }
        else
        {
            result += "\xEF\xBF\xBD";
            // Moves a single byte, so a cut-off E2 82 at the end becomes two replacement
            // characters.
            ++i;
        }
    }
    return result;
}

} // namespace tavo
