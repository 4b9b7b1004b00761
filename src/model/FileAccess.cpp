#include "model/FileAccess.h"

#include "model/Uuid.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavo {

namespace {
std::string systemError(int error) { return std::strerror(error); }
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

    // A hidden name in the same folder, unique enough that two writers never share it.
    std::string name = file.filename().string();
    name.insert(0, 1, '.');
    name.append(".tmp-").append(Uuid().toString(), 0, 8);
    auto temporary = file;
    temporary.replace_filename(name);

    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return failure(errno);

    const auto abandon = [&](int error) {
        ::close(fd);
        ::unlink(temporary.c_str());
        return failure(error);
    };

    // Keep the permissions of the file being replaced.
    struct stat existing {};
    if (::stat(file.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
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
    if (::rename(temporary.c_str(), file.c_str()) != 0)
    {
        const int error = errno;
        ::unlink(temporary.c_str());
        return failure(error);
    }
    return std::nullopt;
}

} // namespace tavo
