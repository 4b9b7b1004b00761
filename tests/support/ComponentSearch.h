#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace tavo::testing {

// Every component of a type inside a component, in depth-first order.
template <typename T>
std::vector<T*> findAll(juce::Component& root)
{
    std::vector<T*> found;
    for (auto* child : root.getChildren())
    {
        if (auto* match = dynamic_cast<T*>(child))
            found.push_back(match);
        const auto inner = findAll<T>(*child);
        found.insert(found.end(), inner.begin(), inner.end());
    }
    return found;
}

} // namespace tavo::testing
