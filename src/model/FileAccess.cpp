#include "model/FileAccess.h"

#include "model/Uuid.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavo {

namespace {

std::string systemError(int error) { return std::strerror(error); }

constexpr int maxLinkHops = 40;              // as many as the kernel follows itself
constexpr std::size_t temporaryPrefixBytes = 32; // of the target's name, in the temporary file's name

// The file a save really replaces: symbolic links followed to their final target, which may not exist yet.
// An errno value when a link cannot be read or the links loop.
std::variant<std::filesystem::path, int> finalTarget(std::filesystem::path file)
{
    for (int hop = 0; hop < maxLinkHops; ++hop)
    {
        struct stat status {};
        if (::lstat(file.c_str(), &status) != 0)
        {
            if (errno == ENOENT)
                return file; // a new file (or a dangling link's target), made by the save
            return errno;
        }
        if (! S_ISLNK(status.st_mode))
            return file;
        std::string target(PATH_MAX, '\0');
        const auto length = ::readlink(file.c_str(), target.data(), target.size());
        if (length < 0)
            return errno;
        if (static_cast<std::size_t>(length) >= target.size())
            return ENAMETOOLONG;
        target.resize(static_cast<std::size_t>(length));
        const std::filesystem::path next(target);
        file = next.is_absolute() ? next : file.parent_path() / next;
    }
    return ELOOP;
}

// A hidden name in the target's folder, unique enough that two writers never share it, and short enough for
// any file system whatever the target's name: a cut start of that name (whole UTF-8 characters) and a tag.
std::filesystem::path temporaryFor(const std::filesystem::path& target)
{
    std::string start = target.filename().string();
    if (start.size() > temporaryPrefixBytes)
    {
        std::size_t cut = temporaryPrefixBytes;
        while (cut > 0 && (static_cast<unsigned char>(start[cut]) & 0xc0) == 0x80)
            --cut;
        start.resize(cut);
    }
    auto temporary = target;
    temporary.replace_filename("." + start + ".tmp-" + Uuid().toString().substr(0, 8));
    return temporary;
}

// A target that an ordinary save must not replace: one without write permission. Returns the errno to report,
// or 0. A file with no write bit at all is read-only for the superuser too, though the kernel would let it write.
int refusesWriting(const std::filesystem::path& target, const struct stat& status)
{
    if ((status.st_mode & 0222) == 0)
        return EACCES;
    if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
        return errno;
    return 0;
}

// Makes the rename itself durable. A file system that cannot flush a folder is left at that.
int flushFolder(const std::filesystem::path& target)
{
    const auto folder = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const int result = ::fsync(fd) == 0 || errno == EINVAL ? 0 : errno;
    ::close(fd);
    return result;
}

} // namespace

std::variant<std::string, FileReadError> readWholeFile(const std::filesystem::path& file)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return FileReadError { "cannot open " + file.string() + ": " + systemError(errno) };

    std::string content;
    char buffer[16384];
    for (;;)
    {
        const auto count = ::read(fd, buffer, sizeof buffer);
        if (count == 0)
            break;
        if (count < 0)
        {
            if (errno == EINTR)
                continue;
            const int error = errno;
            ::close(fd);
            return FileReadError { "cannot read " + file.string() + ": " + systemError(error) };
        }
        content.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(fd);
    return content;
}

std::optional<std::string> writeFileAtomically(const std::filesystem::path& file, std::string_view bytes)
{
    const auto failure = [&file](int error) {
        return std::optional<std::string> { "cannot write " + file.string() + ": " + systemError(error) };
    };

    const auto resolved = finalTarget(file);
    if (const auto* error = std::get_if<int>(&resolved))
        return failure(*error);
    const auto& target = std::get<std::filesystem::path>(resolved);

    struct stat existing {};
    const bool replacing = ::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode);
    if (replacing)
        if (const int error = refusesWriting(target, existing))
            return failure(error);

    const auto temporary = temporaryFor(target);
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return failure(errno);

    const auto abandon = [&](int error) {
        ::close(fd);
        ::unlink(temporary.c_str());
        return failure(error);
    };

    if (replacing)
        ::fchmod(fd, existing.st_mode & 07777);

    std::size_t written = 0;
    while (written < bytes.size())
    {
        const auto count = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (count < 0)
        {
            if (errno == EINTR)
                continue;
            return abandon(errno);
        }
        written += static_cast<std::size_t>(count);
    }
    if (::fsync(fd) != 0)
        return abandon(errno);
    if (::close(fd) != 0)
    {
        const int error = errno;
        ::unlink(temporary.c_str());
        return failure(error);
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0)
    {
        const int error = errno;
        ::unlink(temporary.c_str());
        return failure(error);
    }
    if (const int error = flushFolder(target))
        return failure(error);
    return std::nullopt;
}

} // namespace tavo
