#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

struct AVDictionary;
struct AVFormatContext;
struct AVIOContext;

namespace tavo {

// What a clip's demuxer reads: a regular file, through a descriptor of our own. Only a regular file opens (a
// FIFO or a device could keep the opening waiting for ever), and every read and seek gives up as soon as the
// decoder is stopping, so a clip always closes promptly. The files a demuxer opens by itself (the parts of a
// playlist) come through here too; FFmpeg's own protocols open nothing.
// Thread: the decoding thread that opened it.
class ClipFileInput
{
public:
    // nullptr, with the reason, when the path names nothing that can be read as a regular file.
    static std::unique_ptr<ClipFileInput> open(const std::string& path, const std::atomic<bool>& stopping,
                                               std::string& error);
    ~ClipFileInput();

    ClipFileInput(const ClipFileInput&) = delete;
    ClipFileInput& operator=(const ClipFileInput&) = delete;

    AVIOContext* context() const { return io; }

    // Makes the format context read this input, and open any further file through ClipFileInput only.
    // Call before avformat_open_input; the input must outlive the context.
    void serve(AVFormatContext& format);

private:
    ClipFileInput(int fd, const std::atomic<bool>& stopping) : fd(fd), stopping(stopping) {}

    static int read(void* opaque, std::uint8_t* buffer, int size);
    static std::int64_t seek(void* opaque, std::int64_t offset, int whence);
    static int openNested(AVFormatContext* format, AVIOContext** io, const char* url, int flags,
                          AVDictionary** options);
    static int closeNested(AVFormatContext* format, AVIOContext* io);

    const int fd;
    const std::atomic<bool>& stopping;
    AVIOContext* io = nullptr;
};

} // namespace tavo
