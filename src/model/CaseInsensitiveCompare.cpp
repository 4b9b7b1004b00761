#include "model/CaseInsensitiveCompare.h"

#include <cstddef>
#include <cstdint>

namespace tavo {

namespace {

// Invalid bytes become code points beyond Unicode, so they never equal a real character.
constexpr std::uint32_t invalidByteBase = 0x110000;

// Decodes the character at text[i] and moves i past it.
std::uint32_t nextCodePoint(std::string_view text, std::size_t& i) noexcept
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const auto lead = byte(i);
    if (lead < 0x80)
    {
        ++i;
        return lead;
    }
    std::size_t length = 0;
    std::uint32_t minimum = 0;
    std::uint32_t codePoint = 0;
    if ((lead & 0xe0) == 0xc0)
        length = 2, minimum = 0x80, codePoint = lead & 0x1f;
    else if ((lead & 0xf0) == 0xe0)
        length = 3, minimum = 0x800, codePoint = lead & 0x0f;
    else if ((lead & 0xf8) == 0xf0)
        length = 4, minimum = 0x10000, codePoint = lead & 0x07;

    bool valid = length > 0 && i + length <= text.size();
    for (std::size_t k = 1; valid && k < length; ++k)
    {
        valid = (byte(i + k) & 0xc0) == 0x80;
        codePoint = (codePoint << 6) | (byte(i + k) & 0x3f);
    }
    valid = valid && codePoint >= minimum && codePoint <= 0x10ffff && ! (codePoint >= 0xd800 && codePoint <= 0xdfff);
    if (! valid)
    {
        ++i;
        return invalidByteBase + lead;
    }
    i += length;
    return codePoint;
}

std::uint32_t foldCase(std::uint32_t c) noexcept
{
    if (c >= 'A' && c <= 'Z')
        return c + 0x20;
    if (c < 0xc0)
        return c;
    if (c <= 0xde)
        return c == 0xd7 ? c : c + 0x20; // Latin-1 capitals, except the multiplication sign
    if (c >= 0x100 && c <= 0x17f)
    {
        if (c == 0x130)
            return 'i'; // capital I with dot above
        if (c == 0x178)
            return 0xff; // capital Y with diaeresis
        if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17e))
            return (c & 1) ? c + 1 : c; // capitals at odd positions
        if (c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17f)
            return c;
        return (c & 1) ? c : c + 1; // capitals at even positions
    }
    if (c >= 0x391 && c <= 0x3a9 && c != 0x3a2)
        return c + 0x20; // Greek capitals
    if (c >= 0x410 && c <= 0x42f)
        return c + 0x20; // Cyrillic capitals
    if (c >= 0x400 && c <= 0x40f)
        return c + 0x50; // Cyrillic capitals with marks
    return c;
}

// The base letter of an accented Latin letter (already case-folded); other characters unchanged.
std::uint32_t removeAccent(std::uint32_t c) noexcept
{
    // U+00E0 to U+00FF; '~' keeps the character itself.
    static constexpr char latin1[] = "aaaaaaaceeeeiiiidnooooo~ouuuuy~y";
    // U+0100 to U+017F.
    static constexpr char extendedA[] = "aaaaaacccccccc" "dddd" "eeeeeeeeee" "gggggggg" "hhhh" "iiiiiiiiii" "ii"
                                        "jj" "kkk" "llllllllll" "nnnnnnnnn" "oooooo" "oo" "rrrrrr" "ssssssss"
                                        "tttttt" "uuuuuuuuuuuu" "ww" "yyy" "zzzzzz" "s";
    static_assert(sizeof latin1 - 1 == 0x20);
    static_assert(sizeof extendedA - 1 == 0x80);
    if (c == 0xdf)
        return 's'; // sharp s
    if (c >= 0xe0 && c <= 0xff)
        return latin1[c - 0xe0] == '~' ? c : static_cast<std::uint32_t>(latin1[c - 0xe0]);
    if (c >= 0x100 && c <= 0x17f)
        return static_cast<std::uint32_t>(extendedA[c - 0x100]);
    return c;
}

template <typename Key>
int compareBy(std::string_view a, std::string_view b, Key key) noexcept
{
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size())
    {
        const auto x = key(nextCodePoint(a, i));
        const auto y = key(nextCodePoint(b, j));
        if (x != y)
            return x < y ? -1 : 1;
    }
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}

// Whether the query matches the text from byte `start` on, character by character after case folding.
bool matchesAt(std::string_view text, std::size_t start, std::string_view query) noexcept
{
    std::size_t i = start;
    std::size_t j = 0;
    while (j < query.size())
    {
        if (i >= text.size() || foldCase(nextCodePoint(text, i)) != foldCase(nextCodePoint(query, j)))
            return false;
    }
    return true;
}

} // namespace

bool caseInsensitiveContains(std::string_view text, std::string_view query) noexcept
{
    if (query.empty())
        return true;
    for (std::size_t start = 0; start < text.size();)
    {
        if (matchesAt(text, start, query))
            return true;
        nextCodePoint(text, start); // on to the next character
    }
    return false;
}

int caseInsensitiveCompare(std::string_view a, std::string_view b) noexcept
{
    if (const int primary = compareBy(a, b, [](std::uint32_t c) { return removeAccent(foldCase(c)); }))
        return primary;
    return compareBy(a, b, foldCase);
}

} // namespace tavo
