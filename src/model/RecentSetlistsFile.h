#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tavo {

// The file form of the recent-setlists list: a compact JSON array of path texts, UTF-8, with the solidus
// written as "\/" (readers accept both forms).
// Thread: any.
struct RecentSetlistsFile
{
    struct DecodeError
    {
        std::string description;
    };

    // Bytes not valid as UTF-8 are written as U+FFFD, so one odd path never fails the whole list.
    static std::string encode(const std::vector<std::filesystem::path>& paths);

    // The texts in file order, or why the bytes are not a JSON array of texts.
    static std::variant<std::vector<std::string>, DecodeError> decode(std::string_view bytes);
};

} // namespace tavo
