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

// Replaces the file's content: the bytes go to a temporary file in the same folder, which is flushed and then
// renamed over the target, and the folder is flushed too, so neither a failure nor a crash or power loss leaves
// a half-written file. No folder is created.
// Behaves as an ordinary save would: a symbolic link is written through (its final target is replaced; the
// link stays), the target keeps its permission bits, and a read-only target is not replaced (a target with
// no write permission bit counts as read-only even for the superuser).
// Returns a description of the failure, or nothing on success. On failure the target is untouched, unless only
// the last step failed (the folder could not be flushed): the new content is then in place but may not be on disk.
// Thread: any (the folder's other writers must be on the same thread).
std::optional<std::string> writeFileAtomically(const std::filesystem::path& file, std::string_view bytes);

} // namespace tavo
