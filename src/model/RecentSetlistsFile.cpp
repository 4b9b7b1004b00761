/*
 * Turns a list of paths into the compact text of a JSON array of strings and reads such text back.
 * Encoding is done by hand: each path goes through the quoting helper, which checks every
 * non-ASCII sequence so that the output is valid UTF-8 whatever bytes a path holds. Decoding
 * leaves the syntax to nlohmann::json, then checks the shape itself, and yields either all the
 * texts or one error, never a partial list.
 */
#include "model/RecentSetlistsFile.h"

#include <cstdint>

#include <nlohmann/json.hpp>

namespace tavo {

namespace {

// Length of the valid UTF-8 sequence starting at text[i], or 0 when it is not one.
std::size_t validSequenceLength(std::string_view text, std::size_t i)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const auto lead = byte(i);
    std::size_t length = 0;
    std::uint32_t minimum = 0;
    std::uint32_t codePoint = 0;
    if (lead < 0x80)
        return 1;
    if ((lead & 0xe0) == 0xc0)
        length = 2, minimum = 0x80, codePoint = lead & 0x1f;
    else if ((lead & 0xf0) == 0xe0)
        length = 3, minimum = 0x800, codePoint = lead & 0x0f;
    else if ((lead & 0xf8) == 0xf0)
        length = 4, minimum = 0x10000, codePoint = lead & 0x07;
    else
        return 0;
    // Must come before the loop below, which would otherwise read past the end of a text cut off
    // in mid-sequence.
    if (i + length > text.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k)
    {
        if ((byte(i + k) & 0xc0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
        codePoint = (codePoint << 6) | (byte(i + k) & 0x3f);
    }
    // Rejects overlong forms, surrogates and values beyond Unicode: C0 AF decodes to 0x2F, below
    // the two-byte minimum of 0x80.
    if (codePoint < minimum || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff))
        return 0;
    return length;
}

void appendQuoted(std::string& out, std::string_view text)
{
    static constexpr char hex[] = "0123456789abcdef";
    out.push_back('"');
    for (std::size_t i = 0; i < text.size();)
    {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80)
        {
            if (const auto length = validSequenceLength(text, i))
            {
                out.append(text.substr(i, length));
                i += length;
            }
            else
            {
                // Writes U+FFFD and skips a single byte, so a valid character right after a bad
                // byte survives; a trailing E2 82 becomes two replacements.
                out.append("\xef\xbf\xbd");
                ++i;
            }
            continue;
        }
        switch (c)
        {
            case '"':  out.append("\\\""); break;
            case '\\': out.append("\\\\"); break;
            case '/':  out.append("\\/"); break;
            case '\b': out.append("\\b"); break;
            case '\f': out.append("\\f"); break;
            case '\n': out.append("\\n"); break;
            case '\r': out.append("\\r"); break;
            case '\t': out.append("\\t"); break;
            default:
                if (c < 0x20)
                {
                    out.append("\\u00");
                    out.push_back(hex[c >> 4]);
                    out.push_back(hex[c & 0x0f]);
                }
                else
                    out.push_back(static_cast<char>(c));
        }
        ++i;
    }
    out.push_back('"');
}

std::string_view typeName(const nlohmann::json& value)
{
    return value.type_name();
}

} // namespace

std::string RecentSetlistsFile::encode(const std::vector<std::filesystem::path>& paths)
{
    std::string out = "[";
    for (std::size_t i = 0; i < paths.size(); ++i)
    {
        if (i > 0)
            out.push_back(',');
        appendQuoted(out, paths[i].native());
    }
    out.push_back(']');
    return out;
}

std::variant<std::vector<std::string>, RecentSetlistsFile::DecodeError>
RecentSetlistsFile::decode(std::string_view bytes)
{
    nlohmann::json document;
    try
    {
        // Malformed input, empty input included, throws here and is returned as an error value.
        document = nlohmann::json::parse(bytes);
    }
    catch (const nlohmann::json::exception& e)
    {
        return DecodeError { e.what() };
    }
    if (! document.is_array())
        return DecodeError { "expected an array of texts but found " + std::string(typeName(document)) };

    std::vector<std::string> texts;
    texts.reserve(document.size());
    for (std::size_t i = 0; i < document.size(); ++i)
    {
        const auto& element = document[i];
        // One wrong element rejects the whole list: ["a", 3] fails with "expected a text at index
        // 1 but found number".
        if (! element.is_string())
            return DecodeError { "expected a text at index " + std::to_string(i) + " but found "
                                 + std::string(typeName(element)) };
        texts.push_back(element.get<std::string>());
    }
    return texts;
}

} // namespace tavo
