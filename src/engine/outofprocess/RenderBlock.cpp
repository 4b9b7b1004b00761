/*
 * Creates the shared mapping on one side and accepts it on the other, handing out a RenderBlock
 * only when every step succeeded. create() sizes, seals, maps and then fills in the header, while
 * attach() checks the descriptor before mapping it and the header afterwards, because the header
 * can only be read through the mapping. Until a RenderBlock exists, the failure paths close the
 * descriptor themselves; from then on its destructor unmaps the memory and closes it.
 */
#include "engine/outofprocess/RenderBlock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavo {

namespace {

// Reads errno, so it must run before close() or any other call that may overwrite it; the failure
// paths build their text first for that reason.
std::string systemError(const char* what)
{
    return std::string(what) + ": " + std::strerror(errno);
}

// F_SEAL_SEAL freezes the set of seals itself. Write sealing is left out because both sides need a
// writable shared mapping.
constexpr int requiredSeals = F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL;

} // namespace

Result<std::unique_ptr<RenderBlock>> RenderBlock::create()
{
    const int fd = memfd_create("tavo-render-block", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0)
        return Result<std::unique_ptr<RenderBlock>>::failure(systemError("memfd_create"));
    // The size has to come first: a new memfd is empty, and once F_SEAL_GROW is set ftruncate
    // could no longer enlarge it.
    if (ftruncate(fd, static_cast<off_t>(totalBytes)) != 0 || fcntl(fd, F_ADD_SEALS, requiredSeals) != 0)
    {
        const auto error = systemError("sizing the render block");
        close(fd);
        return Result<std::unique_ptr<RenderBlock>>::failure(error);
    }
    void* memory = mmap(nullptr, totalBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (memory == MAP_FAILED)
    {
        const auto error = systemError("mmap");
        close(fd);
        return Result<std::unique_ptr<RenderBlock>>::failure(error);
    }

    // A fresh memfd reads as zeros: only the header's constants and atomics need setting.
    auto* header = new (memory) Header {};
    header->magic = magicValue;
    header->version = layoutVersion;
    header->channelCapacity = maxChannels;
    header->frameCapacity = maxFrames;
    header->midiEventCapacity = midiCapacity;
    return Result<std::unique_ptr<RenderBlock>>::success(std::unique_ptr<RenderBlock>(new RenderBlock(fd, memory)));
}

Result<std::unique_ptr<RenderBlock>> RenderBlock::attach(int fd)
{
    // For failures before a RenderBlock owns the descriptor. The error text is an argument, so it
    // is built before close() runs.
    const auto fail = [fd](std::string error) {
        if (fd >= 0)
            close(fd);
        return Result<std::unique_ptr<RenderBlock>>::failure(std::move(error));
    };
    if (fd < 0)
        return fail("no render block was given");

    struct stat info {};
    if (fstat(fd, &info) != 0)
        return fail(systemError("fstat"));
    if (! S_ISREG(info.st_mode) || info.st_size != static_cast<off_t>(totalBytes))
        return fail("the render block has the wrong size");
    const int seals = fcntl(fd, F_GET_SEALS);
    // Masking lets additional seals pass and insists only on the required ones.
    if (seals < 0 || (seals & requiredSeals) != requiredSeals)
        return fail("the render block is not sealed");

    void* memory = mmap(nullptr, totalBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (memory == MAP_FAILED)
        return fail(systemError("mmap"));

    // The block owns fd from here, so the header check below returns a failure directly; going
    // through fail() would close the descriptor twice.
    std::unique_ptr<RenderBlock> block(new RenderBlock(fd, memory));
    const auto& header = block->header();
    if (header.magic != magicValue || header.version != layoutVersion || header.channelCapacity != maxChannels ||
        header.frameCapacity != maxFrames || header.midiEventCapacity != midiCapacity)
        return Result<std::unique_ptr<RenderBlock>>::failure("the render block has another layout");
    return Result<std::unique_ptr<RenderBlock>>::success(std::move(block));
}

RenderBlock::~RenderBlock()
{
    if (memory != nullptr)
        munmap(memory, totalBytes);
    if (fd >= 0)
        close(fd);
}

} // namespace tavo
