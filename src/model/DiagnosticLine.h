#pragma once

#include <iostream>
#include <string_view>

namespace tavo {

// Writes one diagnostic line to standard output and flushes it, so it is seen even if the process dies next.
// Thread: any (lines from two threads may interleave whole).
inline void printDiagnosticLine(std::string_view line)
{
    std::cout << line << std::endl;
}

} // namespace tavo
