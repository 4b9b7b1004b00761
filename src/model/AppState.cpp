/*
 * Fills the application's properties at start-up and holds the logic that ties several of them
 * together. Construction binds the properties to one shared member, then restores the settings,
 * loads the recent setlists and scans for plug-ins. Later changes to the four persisted settings
 * reach the store through handlers installed while restoring, whereas the recent list is written
 * to its file by the methods that edit it. A loading run is identified by a token, so a timeout
 * left over from an earlier run has no effect.
 */
#include "model/AppState.h"

#include "model/CaseInsensitiveCompare.h"
#include "model/FileAccess.h"
#include "model/PluginScanner.h"
#include "model/RecentSetlistsFile.h"
#include "model/SettingsStore.h"

#include <algorithm>
#include <iostream>
#include <map>
#include <tuple>

namespace tavo {

AppState::AppState(Dependencies dependencies)
    : recentFilesPath(std::move(dependencies.recentFilesPath)),
      settings(dependencies.settings),
      scanner(dependencies.scanner),
      scheduler(dependencies.scheduler)
{
    // The fold calls bindTo on each property passed, in order. This comes before the three loading
    // steps below, so the values they set land in properties that are already bound.
    const auto bindAll = [this](auto&... property) { (property.bindTo(changed), ...); };
    bindAll(language, songs, selectedSongIndex, newSongName, currentFilePath, recentFiles, isDirty, pressedNotes,
            sustainPedalValue, expressionValue, modulationValue, pitchBendValue, songNotes, tempoBpm,
            scannedPlugins, scannedAudioEffectPlugins, pluginSelectorFilter, audioEffectSelectorFilter,
            showLoadingModal, loadingMessage, remainingLoadsCount, totalLoadsCount, loadingSessionToken,
            activeMidiPortName, isLiveModeEnabled, isMidiLearnMode, globalMidiControlAssignments,
            visualBlendMode, visualBackgroundVideoPath, audioIOBufferFrameSize, audioOutputDeviceUID,
            audioOutputStatus, songSwitchInProgress, songSwitchElapsedMs, songSwitchStartedAtUptime,
            songSwitchPendingLoads, songSwitchLoadToken, keyboardStartNote, keyboardKeyCount);

    readSettings();
    loadRecentFiles();
    scanPlugins();
}

// --- persisted settings ---

bool AppState::isAllowedBufferFrameSize(std::int64_t frames)
{
    return frames == 32 || frames == 64 || frames == 128 || frames == 256 || frames == 512 || frames == 1024;
}

void AppState::readSettings()
{
    // Stored values are restored before persistWith installs the handlers below, so reading the
    // settings does not write them back through those handlers. A missing or unknown blend mode
    // becomes plusLighter.
    const auto storedMode = settings.text(blendModeKey);
    visualBlendMode.restore(storedMode ? visualBlendModeFromText(*storedMode).value_or(VisualBlendMode::plusLighter)
                                       : VisualBlendMode::plusLighter);
    visualBackgroundVideoPath.restore(settings.text(backgroundVideoPathKey));
    const auto frames = settings.integer(ioBufferFrameSizeKey);
    // A stored size that is not one of the allowed ones, such as 100, becomes 128. The check runs
    // on the 64-bit value, before the cast could cut a large number down to one that looks valid.
    audioIOBufferFrameSize.restore(isAllowedBufferFrameSize(frames) ? static_cast<std::uint32_t>(frames) : 128u);
    audioOutputDeviceUID.restore(settings.text(outputDeviceUIDKey));

    visualBlendMode.persistWith(
        [this](VisualBlendMode mode) { settings.setText(blendModeKey, std::string(toText(mode))); });
    visualBackgroundVideoPath.persistWith([this](const std::optional<std::string>& path) {
        // An empty path counts as no path and removes the key. The device UID below differs: an
        // empty text there is stored, and just an absent one removes the key.
        if (path && ! path->empty())
            settings.setText(backgroundVideoPathKey, *path);
        else
            settings.remove(backgroundVideoPathKey);
    });
    audioIOBufferFrameSize.persistWith(
        [this](std::uint32_t frames) { settings.setInteger(ioBufferFrameSizeKey, frames); });
    audioOutputDeviceUID.persistWith([this](const std::optional<std::string>& uid) {
        if (uid)
            settings.setText(outputDeviceUIDKey, *uid);
        else
            settings.remove(outputDeviceUIDKey);
    });
}

// --- plug-in scans ---

void AppState::scanPlugins()
{
    scannedPlugins = scanTypes(PluginComponent::typeInstrument, PluginComponent::typeGenerator);
    scannedAudioEffectPlugins = scanAudioEffectPlugins();
}

std::vector<PluginComponent> AppState::scanAudioEffectPlugins()
{
    // Returns the list without storing it; scanPlugins is what assigns it to the property.
    return scanTypes(PluginComponent::typeEffect, PluginComponent::typeMusicEffect);
}

std::vector<PluginComponent> AppState::scanTypes(std::uint32_t firstType, std::uint32_t secondType)
{
    // One entry per type, subtype and manufacturer; a later answer replaces an earlier one.
    std::map<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>, PluginComponent> byKey;
    for (const auto type : { firstType, secondType })
        for (auto& component : scanner.componentsOfType(type))
        {
            const auto key = std::make_tuple(component.componentType, component.componentSubType,
                                             component.componentManufacturer);
            // When both types are scanned, the key includes the type, so an effect and a music
            // effect that share subtype and manufacturer remain two entries.
            byKey.insert_or_assign(key, std::move(component));
        }

    std::vector<PluginComponent> list;
    list.reserve(byKey.size());
    for (auto& entry : byKey)
        list.push_back(std::move(entry.second));
    // The map's order is by numeric codes, so the list is sorted again into the order people read:
    // manufacturer, then name.
    std::stable_sort(list.begin(), list.end(), compareComponents);
    return list;
}

bool AppState::compareComponents(const PluginComponent& a, const PluginComponent& b)
{
    // A strict weak ordering (a total one, in fact), so sorting is defined: manufacturers equal apart from case
    // go on to the names, and texts equal apart from case are told apart by their exact form, then by what
    // identifies the component.
    if (const int byManufacturer = caseInsensitiveCompare(a.manufacturerName, b.manufacturerName); byManufacturer != 0)
        return byManufacturer < 0;
    if (const int byName = caseInsensitiveCompare(a.name, b.name); byName != 0)
        return byName < 0;
    return std::tie(a.manufacturerName, a.name, a.identifier, a.componentType, a.componentSubType,
                    a.componentManufacturer) <
           std::tie(b.manufacturerName, b.name, b.identifier, b.componentType, b.componentSubType,
                    b.componentManufacturer);
}

// --- loading overlay ---

std::optional<double> AppState::loadingProgress() const
{
    const int total = totalLoadsCount;
    if (total < 1)
        return std::nullopt;
    // With 4 loads in total and 1 remaining this gives 0.75. The test above also keeps the
    // division away from a total of 0.
    return static_cast<double>(total - remainingLoadsCount.get()) / static_cast<double>(total);
}

void AppState::beginAudioUnitLoading(int count, std::string message)
{
    // A count below 1 leaves a run in progress as it is. Otherwise the new counts replace those of
    // the earlier run; they are not added to them.
    if (count < 1)
        return;
    const Uuid token;
    loadingSessionToken = token;
    loadingMessage = std::move(message);
    totalLoadsCount = count;
    remainingLoadsCount = count;
    // The timeout captures the token by value, so it compares the run it was started for with
    // whichever run is current when it fires.
    showLoadingModal = true;
    // Replacing the handle drops the previous run's timeout, which could no longer match anyway.
    loadingTimeout = scheduler.after(MainScheduler::Duration { loadingTimeoutSeconds },
                                     [this, token] { handleLoadingTimeout(token); });
}

void AppState::audioUnitLoadDidFinish()
{
    // Clamped at 0, so a finish reported after the run has ended cannot make the count negative;
    // it just resets the same fields again.
    remainingLoadsCount = std::max(0, remainingLoadsCount.get() - 1);
    if (remainingLoadsCount.get() == 0)
        endAudioUnitLoading();
}

void AppState::endAudioUnitLoading()
{
    // The scheduled timeout is not cancelled here. Changing the token is what makes it stale,
    // together with the hidden overlay.
    loadingSessionToken = Uuid();
    showLoadingModal = false;
    loadingMessage = std::string();
    remainingLoadsCount = 0;
    totalLoadsCount = 0;
}

void AppState::handleLoadingTimeout(const Uuid& token)
{
    // Both conditions matter: the token rules out a timeout from an earlier run, and the flag one
    // whose overlay is already hidden.
    if (loadingSessionToken.get() != token || ! showLoadingModal.get())
        return;
    std::cout << "Audio unit loading timed out after 30 seconds" << std::endl;
    endAudioUnitLoading();
}

// --- recent setlists ---

void AppState::loadRecentFiles()
{
    std::error_code error;
    // No file yet, as on a first start, is not reported. Here and on the failures below
    // recentFiles keeps its present value.
    if (! std::filesystem::exists(recentFilesPath, error))
        return;

    auto content = readWholeFile(recentFilesPath);
    if (const auto* failure = std::get_if<FileReadError>(&content))
    {
        std::cout << "Failed to load recent files: " << failure->description << std::endl;
        return;
    }
    auto decoded = RecentSetlistsFile::decode(std::get<std::string>(content));
    if (const auto* failure = std::get_if<RecentSetlistsFile::DecodeError>(&decoded))
    {
        std::cout << "Failed to load recent files: " << failure->description << std::endl;
        return;
    }

    // Entries whose files have gone are dropped silently; no limit and no duplicate removal here.
    std::vector<std::filesystem::path> existing;
    for (auto& text : std::get<std::vector<std::string>>(decoded))
    {
        std::filesystem::path file { std::move(text) };
        // The overload with an error code does not throw; a path that cannot be checked yields
        // false and is dropped like a missing one.
        if (! file.empty() && std::filesystem::exists(file, error))
            existing.push_back(std::move(file));
    }
    recentFiles = std::move(existing);
}

void AppState::saveRecentFiles()
{
    // A failed write is reported but not undone in memory, so the list on screen can be newer than
    // the file until a later save succeeds.
    if (auto failure = writeFileAtomically(recentFilesPath, RecentSetlistsFile::encode(recentFiles)))
        std::cout << "Failed to save recent files: " << *failure << std::endl;
}

void AppState::addRecentFile(const std::filesystem::path& file)
{
    // Exact text comparison: paths differing only in letter case stay separate entries.
    recentFiles.modify([&](auto& list) { std::erase_if(list, [&](const auto& p) { return p.native() == file.native(); }); });
    // Erasing first and then inserting moves a known file to the front: adding C to A, B, C gives
    // C, A, B.
    recentFiles.modify([&](auto& list) { list.insert(list.begin(), file); });
    constexpr std::size_t maximumEntries = 5;
    if (recentFiles.get().size() > maximumEntries)
    {
        auto kept = recentFiles.get();
        // The newest entries are at the front, so resizing drops the oldest: adding F to A, B, C,
        // D, E leaves F, A, B, C, D. A longer list loaded from disk is also cut here, at the next
        // addition.
        kept.resize(maximumEntries);
        recentFiles = std::move(kept);
    }
    saveRecentFiles();
}

void AppState::clearRecentFiles()
{
    recentFiles.modify([](auto& list) { list.clear(); });
    // Saves the empty list over the old one, so the cleared entries do not return at the next
    // start.
    saveRecentFiles();
}

} // namespace tavo
