#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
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

// The first component of a type inside a component, in the same order, that matches; null when none does.
template <typename T>
T* findFirst(juce::Component& root, const std::function<bool(T&)>& matches = [](T&) { return true; })
{
    for (auto* candidate : findAll<T>(root))
        if (matches(*candidate))
            return candidate;
    return nullptr;
}

} // namespace tavo::testing
