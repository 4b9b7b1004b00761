/*
 * Looks up libjack's two message setters at run time and points them at handlers that print
 * nothing, one of which counts errors. The count only grows, so a caller reads it before and after
 * a JACK call and compares the two.
 */
#include "engine/output/JackMessages.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdlib>

namespace tavo {

namespace {

std::atomic<std::uint64_t> errors { 0 };

void countError(const char*)
{
    // Relaxed order is enough, since the counter publishes no other data to the thread that reads
    // it.
    errors.fetch_add(1, std::memory_order_relaxed);
}

void ignoreInfo(const char*) {}

using SetMessageFunction = void (*)(void (*)(const char*));

struct Library
{
    SetMessageFunction setError = nullptr;
    SetMessageFunction setInfo = nullptr;
};

// Opened once and kept for the process's life, as JUCE keeps its own handle.
const Library& library()
{
    static const Library loaded = [] {
        Library found;
        void* handle = dlopen("libjack.so.0", RTLD_LAZY);
        if (handle == nullptr)
            handle = dlopen("libjack.so", RTLD_LAZY);
        // Without the library both pointers stay null, and takeOver() then does nothing.
        if (handle == nullptr)
            return found;
        // A symbol the library lacks also comes back null, so takeOver() tests each setter
        // separately.
        found.setError = reinterpret_cast<SetMessageFunction>(dlsym(handle, "jack_set_error_function"));
        found.setInfo = reinterpret_cast<SetMessageFunction>(dlsym(handle, "jack_set_info_function"));
        return found;
    }();
    return loaded;
}

} // namespace

void JackMessages::takeOver()
{
    const auto& jack = library();
    if (jack.setError != nullptr)
        jack.setError(countError);
    if (jack.setInfo != nullptr)
        jack.setInfo(ignoreInfo);
}

std::uint64_t JackMessages::errorCount()
{
    return errors.load(std::memory_order_relaxed);
}

std::string JackMessages::serverName()
{
    const char* name = std::getenv("JACK_DEFAULT_SERVER");
    // A variable that is set but empty counts as unset, so the name returned is never empty;
    // OutputDeviceScan::noteJackLook relies on that.
    return name != nullptr && *name != 0 ? name : "default";
}

} // namespace tavo
