// libFuzzer target for the setlist reader. Any input must give a setlist or an error, never a crash, a leak or
// undefined behaviour; whatever reads must write again, and the written form must read back to the same bytes.
#include "model/SetlistJson.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto read = tavo::readSetlist(bytes);
    if (!read.ok())
        return 0;

    const auto written = tavo::writeSetlist(read.value().songs, read.value().globalMidiControlAssignments);
    if (!written.ok())
    {
        std::fprintf(stderr, "a setlist that was read cannot be written: %s\n", written.error().c_str());
        std::abort();
    }
    const auto reread = tavo::readSetlist(written.value());
    if (!reread.ok())
    {
        std::fprintf(stderr, "a written setlist does not read back: %s\n", reread.error().c_str());
        std::abort();
    }
    const auto rewritten = tavo::writeSetlist(reread.value().songs, reread.value().globalMidiControlAssignments);
    if (!rewritten.ok() || rewritten.value() != written.value())
    {
        std::fprintf(stderr, "writing a setlist read back does not give the same bytes\n");
        std::abort();
    }
    return 0;
}
