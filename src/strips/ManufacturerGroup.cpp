/*
 * Turns a flat component list and a query into sorted manufacturer sections. componentGroups runs
 * the steps in order: filter, group by exact name, sort within each group, then sort the groups.
 */
#include "strips/ManufacturerGroup.h"

#include "model/CaseInsensitiveCompare.h"

#include <algorithm>

namespace tavo {

std::vector<PluginComponent> filterComponents(const std::vector<PluginComponent>& components, std::string_view query)
{
    std::vector<PluginComponent> passed;
    for (const auto& component : components)
        if (caseInsensitiveContains(component.name, query) || caseInsensitiveContains(component.manufacturerName, query))
            passed.push_back(component);
    return passed;
}

std::vector<std::pair<std::string, std::vector<PluginComponent>>>
groupComponentsByManufacturer(std::vector<PluginComponent> components)
{
    std::vector<std::pair<std::string, std::vector<PluginComponent>>> groups;
    for (auto& component : components)
    {
        // A linear search keeps the groups in first-seen order, at the cost of one pass over the
        // groups per component.
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&](const auto& entry) { return entry.first == component.manufacturerName; });
        // insert may reallocate and invalidate the old iterator, so the returned one is used. The
        // name is copied here, before the component is moved from below.
        if (group == groups.end())
            group = groups.insert(groups.end(), { component.manufacturerName, {} });
        group->second.push_back(std::move(component));
    }
    return groups;
}

std::vector<ManufacturerGroup>
manufacturerGroupRows(std::vector<std::pair<std::string, std::vector<PluginComponent>>> groups)
{
    std::vector<ManufacturerGroup> rows;
    rows.reserve(groups.size());
    for (auto& [manufacturer, components] : groups)
    {
        sortComponentsByName(components);
        rows.push_back({ std::move(manufacturer), std::move(components) });
    }
    return rows;
}

void sortComponentsByName(std::vector<PluginComponent>& components)
{
    // Stable, so components whose names compare equal keep their input order.
    std::stable_sort(components.begin(), components.end(), [](const auto& a, const auto& b) {
        return caseInsensitiveCompare(a.name, b.name) < 0;
    });
}

void sortManufacturerGroups(std::vector<ManufacturerGroup>& groups)
{
    // Groups named Acme and ACME compare equal here and stay in the order they were first seen.
    std::stable_sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) {
        return caseInsensitiveCompare(a.manufacturer, b.manufacturer) < 0;
    });
}

std::vector<ManufacturerGroup> componentGroups(const std::vector<PluginComponent>& components, std::string_view query)
{
    auto rows = manufacturerGroupRows(groupComponentsByManufacturer(filterComponents(components, query)));
    sortManufacturerGroups(rows);
    return rows;
}

} // namespace tavo
