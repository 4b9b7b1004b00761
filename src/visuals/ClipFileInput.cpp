/*
 * Feeds FFmpeg's demuxer from a file descriptor through a custom AVIOContext whose opaque pointer
 * is the ClipFileInput itself. open() sets up both, serve() installs the context in a format
 * context, and libavformat then calls back into read() and seek(). Further files the demuxer asks
 * for pass through openNested() and closeNested(), which find the same stop flag in
 * format->opaque. The flag is held by reference, so it must outlive the inputs that use it.
 */
#include "visuals/ClipFileInput.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
}

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace tavo {

namespace {
constexpr int bufferBytes = 64 * 1024;
// A protocol list that names no protocol: a nested demuxer that opens a file its own way is refused.
constexpr const char* noProtocol = "none";
} // namespace

std::unique_ptr<ClipFileInput> ClipFileInput::open(const std::string& path, const std::atomic<bool>& stopping,
                                                   std::string& error)
{
    // Non-blocking, so that opening a FIFO does not wait for a writer; the type is checked on what was opened.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
    {
        error = std::strerror(errno);
        return nullptr;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || ! S_ISREG(status.st_mode))
    {
        ::close(fd);
        error = "not a regular file";
        return nullptr;
    }

    // The input owns fd from here on, so the early return below closes it through the destructor.
    std::unique_ptr<ClipFileInput> input(new ClipFileInput(fd, stopping));
    auto* buffer = static_cast<unsigned char*>(av_malloc(bufferBytes));
    if (buffer != nullptr)
        input->io = avio_alloc_context(buffer, bufferBytes, 0, input.get(), &ClipFileInput::read, nullptr,
                                       &ClipFileInput::seek);
    if (input->io == nullptr)
    {
        // The context takes the buffer over only if its own allocation succeeds. Until then it is
        // ours to free, and av_free accepts null.
        av_free(buffer);
        error = "out of memory";
        return nullptr;
    }
    return input;
}

ClipFileInput::~ClipFileInput()
{
    if (io != nullptr)
    {
        av_freep(&io->buffer); // the context may have replaced the buffer it was given
        // This frees the context alone, which is why its buffer had to go first.
        avio_context_free(&io);
    }
    ::close(fd);
}

void ClipFileInput::serve(AVFormatContext& format)
{
    format.pb = io;
    format.flags |= AVFMT_FLAG_CUSTOM_IO;
    format.opaque = const_cast<std::atomic<bool>*>(&stopping); // nested contexts share it
    format.io_open = &ClipFileInput::openNested;
    format.io_close2 = &ClipFileInput::closeNested;
    av_freep(&format.protocol_whitelist);
    format.protocol_whitelist = av_strdup(noProtocol);
}

int ClipFileInput::read(void* opaque, std::uint8_t* buffer, int size)
{
    auto& input = *static_cast<ClipFileInput*>(opaque);
    // Goes round again only after EINTR, and looks at the stop flag before each new attempt.
    for (;;)
    {
        if (input.stopping.load(std::memory_order_relaxed))
            return AVERROR_EXIT;
        const auto count = ::read(input.fd, buffer, static_cast<std::size_t>(size));
        if (count > 0)
            return static_cast<int>(count);
        // FFmpeg expects the end of the file as AVERROR_EOF, not as a count of zero.
        if (count == 0)
            return AVERROR_EOF;
        if (errno != EINTR)
            return AVERROR(errno);
    }
}

std::int64_t ClipFileInput::seek(void* opaque, std::int64_t offset, int whence)
{
    auto& input = *static_cast<ClipFileInput*>(opaque);
    if (input.stopping.load(std::memory_order_relaxed))
        return AVERROR_EXIT;
    // AVSEEK_SIZE asks for the file size and must leave the read position alone.
    if ((whence & AVSEEK_SIZE) != 0)
    {
        struct stat status {};
        return ::fstat(input.fd, &status) == 0 ? static_cast<std::int64_t>(status.st_size) : AVERROR(errno);
    }
    // AVSEEK_FORCE is FFmpeg's own flag; lseek would reject a whence that still carried it.
    const auto position = ::lseek(input.fd, static_cast<off_t>(offset), whence & ~AVSEEK_FORCE);
    return position >= 0 ? static_cast<std::int64_t>(position) : AVERROR(errno);
}

int ClipFileInput::openNested(AVFormatContext* format, AVIOContext** io, const char* url, int flags,
                              AVDictionary**)
{
    if ((flags & AVIO_FLAG_WRITE) != 0 || format->opaque == nullptr)
        return AVERROR(EACCES);
    std::string_view path(url);
    // "file:/clips/a.ts" becomes "/clips/a.ts". Any other scheme stays in the string and is looked
    // up as a plain file name.
    if (path.rfind("file:", 0) == 0)
        path.remove_prefix(5);
    std::string error;
    auto input = open(std::string(path), *static_cast<const std::atomic<bool>*>(format->opaque), error);
    if (input == nullptr)
        return AVERROR(EACCES);
    *io = input.release()->io; // freed by closeNested
    return 0;
}

int ClipFileInput::closeNested(AVFormatContext*, AVIOContext* io)
{
    // The opaque pointer is the input released in openNested; its destructor frees io as well, so
    // io must not be freed here.
    if (io != nullptr)
        delete static_cast<ClipFileInput*>(io->opaque);
    return 0;
}

} // namespace tavo
