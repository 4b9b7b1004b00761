#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace tavo::testing {

// Sets an environment variable for as long as it lives, then puts back what was there (or nothing).
// Set it before starting threads that read the variable, and let those end before it goes.
class ScopedEnvironmentVariable
{
public:
    ScopedEnvironmentVariable(std::string variableName, const std::string& value) : name(std::move(variableName))
    {
        if (const char* old = std::getenv(name.c_str()))
            previous = old;
        set(value);
    }

    ~ScopedEnvironmentVariable()
    {
        if (previous)
            ::setenv(name.c_str(), previous->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }

    ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
    ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) = delete;

    void set(const std::string& value) { ::setenv(name.c_str(), value.c_str(), 1); }
    // What was there before, if anything.
    const std::optional<std::string>& original() const { return previous; }

private:
    std::string name;
    std::optional<std::string> previous;
};

} // namespace tavo::testing
