#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace tavo {

// The whole content of a file, or a description of why it could not be read.
struct FileReadError
{
    std::string description;
};
std::variant<std::string, FileReadError> readWholeFile(const std::filesystem::path& file);

// Replaces the file's content: the bytes go to a temporary file in the same folder, which is then renamed
// over the target, so a failure or a crash never leaves a half-written file. No folder is created.
// Returns a description of the failure, or nothing on success; on failure the target is untouched.
// Thread: any (the folder's other writers must be on the same thread).
std::optional<std::string> writeFileAtomically(const std::filesystem::path& file, std::string_view bytes);

} // namespace tavo
