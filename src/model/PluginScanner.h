#pragma once

#include "model/PluginComponent.h"

#include <cstdint>
#include <vector>

namespace tavo {

// The registry of installed plug-ins, asked by component type. The engine provides the real one.
// Thread: the main thread; a query blocks until the registry answers.
class PluginScanner
{
public:
    virtual ~PluginScanner() = default;

    // Every installed component of the type, in the registry's own order; none when there are none.
    virtual std::vector<PluginComponent> componentsOfType(std::uint32_t componentType) = 0;
};

} // namespace tavo
