/*
 * Turns a scan result into an XML tree and back, and moves that tree to and from disk. write
 * stores what toXml builds and read hands the parsed file to fromXml, so those two must agree on
 * the tags and attributes. A file that is absent, unparsable or of another version reads as no
 * result, which a caller can tell apart from a scan that found nothing.
 */
#include "engine/hosting/PluginScanCache.h"

namespace tavo {

namespace {

constexpr const char* rootTag = "TAVOPLUGINSCAN";
constexpr const char* listTag = "KNOWNPLUGINS";
constexpr const char* failedTag = "BLACKLISTED";
constexpr const char* midiTag = "MIDIINPUT";
constexpr const char* pluginTag = "PLUGIN";
// fromXml accepts this number alone, so changing it makes files written before read as no result.
constexpr int formatVersion = 1;

} // namespace

std::unique_ptr<juce::XmlElement> PluginScanCache::toXml(const PluginScanResult& result)
{
    auto root = std::make_unique<juce::XmlElement>(rootTag);
    root->setAttribute("version", formatVersion);

    // The same form as JUCE's KnownPluginList XML, in the order found.
    auto* list = root->createNewChildElement(listTag);
    // addChildElement takes ownership of the raw pointer, hence the release.
    for (const auto& plugin : result.plugins)
        list->addChildElement(plugin.description.createXml().release());
    for (const auto& failed : result.failed)
        list->createNewChildElement(failedTag)->setAttribute("id", failed);

    // takesMidi is not part of the JUCE description, so it is kept beside the list as identifier
    // strings, which fromXml matches up again.
    auto* midi = root->createNewChildElement(midiTag);
    for (const auto& plugin : result.plugins)
        if (plugin.takesMidi)
            midi->createNewChildElement(pluginTag)->setAttribute("id", plugin.description.createIdentifierString());
    return root;
}

std::optional<PluginScanResult> PluginScanCache::fromXml(const juce::XmlElement& xml)
{
    // A missing version attribute reads as 0 and is refused too.
    if (!xml.hasTagName(rootTag) || xml.getIntAttribute("version") != formatVersion)
        return std::nullopt;
    const auto* listXml = xml.getChildByName(listTag);
    if (listXml == nullptr)
        return std::nullopt;

    juce::StringArray midiIds;
    if (const auto* midi = xml.getChildByName(midiTag))
        for (const auto* plugin : midi->getChildWithTagNameIterator(pluginTag))
            midiIds.add(plugin->getStringAttribute("id"));

    PluginScanResult result;
    for (const auto* child : listXml->getChildIterator())
    {
        juce::PluginDescription description;
        // A failed entry is refused by loadFromXml and reaches the second branch; an element of
        // neither kind is skipped.
        if (description.loadFromXml(*child))
            result.plugins.push_back({ description, midiIds.contains(description.createIdentifierString()) });
        else if (child->hasTagName(failedTag))
            result.failed.add(child->getStringAttribute("id"));
    }
    return result;
}

std::optional<PluginScanResult> PluginScanCache::read(const juce::File& file)
{
    if (!file.existsAsFile())
        return std::nullopt;
    const auto xml = juce::parseXML(file);
    if (xml == nullptr)
        return std::nullopt;
    return fromXml(*xml);
}

bool PluginScanCache::write(const juce::File& file, const PluginScanResult& result)
{
    if (!file.getParentDirectory().createDirectory())
        return false;

    // On an early return the temporary file is deleted by its destructor and the old cache stays
    // as it was.
    juce::TemporaryFile temporary(file);
    if (!toXml(result)->writeTo(temporary.getFile()))
        return false;
    return temporary.overwriteTargetFileWithTemporary();
}

} // namespace tavo
