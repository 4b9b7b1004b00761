#pragma once

#include <cstdio>
#include <string>

namespace tavo::testing {

// What a shell command printed on its standard output.
inline std::string commandOutput(const std::string& command)
{
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r"))
    {
        char buffer[256];
        while (const auto n = fread(buffer, 1, sizeof buffer, pipe))
            text.append(buffer, n);
        pclose(pipe);
    }
    return text;
}

} // namespace tavo::testing
