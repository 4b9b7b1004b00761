#pragma once

#include "model/PluginComponent.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavo {

// One manufacturer's installed components as the instrument picker and the effect rack list them, under a
// heading with the manufacturer's name exactly as the components report it.
struct ManufacturerGroup
{
    std::string manufacturer;
    std::vector<PluginComponent> components;

    friend bool operator==(const ManufacturerGroup&, const ManufacturerGroup&) = default;
};

// The pipeline from a flat component list and a search text to the grouped, sorted rows both lists draw.
// Matching and ordering ignore letter case but not accents; the query is used as typed. Groups are made by
// exact manufacturer name (two names that differ only in case make two groups, in the order first seen).
// Pure; run again for every change of the list or the search text. Thread: any.

// The components whose name, or else manufacturer name, contains the query; in input order.
std::vector<PluginComponent> filterComponents(const std::vector<PluginComponent>& components, std::string_view query);

// The components by manufacturer name, in the order each name is first seen; each list in input order.
std::vector<std::pair<std::string, std::vector<PluginComponent>>>
groupComponentsByManufacturer(std::vector<PluginComponent> components);

// One group per entry, its components sorted by name.
std::vector<ManufacturerGroup>
manufacturerGroupRows(std::vector<std::pair<std::string, std::vector<PluginComponent>>> groups);

// Stable, ascending, case-insensitive.
void sortComponentsByName(std::vector<PluginComponent>& components);
void sortManufacturerGroups(std::vector<ManufacturerGroup>& groups);

// Filter, group, sort: what the lists draw.
std::vector<ManufacturerGroup> componentGroups(const std::vector<PluginComponent>& components, std::string_view query);

} // namespace tavo
