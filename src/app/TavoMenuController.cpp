/*
 * Builds the whole menu bar from the application state and the audio engine, and carries out the
 * item chosen. The bar is never patched: an action writes the state or posts a named command, and
 * where the menus could look different it schedules a complete new build on the engine's main
 * scheduler. State and engine are held weakly and locked for each use, so an action that needs one
 * which has gone leaves it out or does nothing. The projection window reads its settings back
 * through a callback set here, so the state is written before the projection is refreshed.
 */
#include "app/TavoMenuController.h"

#include "app/NotificationCenter.h"
#include "app/TavoCommands.h"
#include "engine/AudioEngine.h"
#include "model/LocalizedText.h"
#include "panels/TavoHelpWindowController.h"
#include "visuals/TavoVisualProjectionWindowController.h"
#include "visuals/VideoFileChooser.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <limits>

namespace tavo {

namespace {

// Empty without an engine or without an open device. install keeps the value it built with, and
// refreshAudioOutputs compares against it to notice a size changed from outside the menus.
std::optional<std::uint32_t> runningBufferSize(const AudioEngine* engine)
{
    const auto sizes = engine != nullptr ? engine->deviceBufferSizes() : std::nullopt;
    return sizes ? std::optional(sizes->current) : std::nullopt;
}

std::string text(TextKey key, Language language)
{
    return std::string(localizedText(key, language));
}

// The key comes from the action alone, so an item's shortcut cannot differ from the command
// TavoMenuBar registers for that action.
MenuItem actionItem(std::string title, MenuAction action)
{
    MenuItem item;
    item.title = std::move(title);
    item.action = action;
    auto [key, modifiers] = keyEquivalentFor(action);
    item.keyEquivalent = std::move(key);
    item.keyModifiers = modifiers;
    return item;
}

// The submenu must not be null: its title is written here, over the one it may already have.
MenuItem submenuItem(std::string title, std::shared_ptr<Menu> submenu)
{
    MenuItem item;
    item.title = std::move(title);
    submenu->title = item.title; // a submenu carries its parent item's title
    item.submenu = std::move(submenu);
    return item;
}

std::shared_ptr<Menu> menuTitled(TextKey key, Language language)
{
    auto menu = std::make_shared<Menu>();
    menu->title = text(key, language);
    return menu;
}

// The fixed English names of the blend modes, in every language.
std::string blendModeTitle(VisualBlendMode mode)
{
    switch (mode)
    {
        case VisualBlendMode::multiply:    return "Multiply";
        case VisualBlendMode::screen:      return "Screen";
        case VisualBlendMode::plusLighter: return "Add";
        case VisualBlendMode::normal:      return "Normal";
    }
    // Reached only by a value that is none of the enumerators.
    return "Add";
}

// Kept in ascending order: makeAudioSettingsMenu finds the place for an odd device size by looking
// for the first larger entry.
constexpr std::array<std::uint32_t, 6> bufferSizes { 32, 64, 128, 256, 512, 1024 };

std::vector<std::string> platformDisplayNames()
{
    // JUCE names no display, so each is listed by its position.
    const auto count = juce::Desktop::getInstance().getDisplays().displays.size();
    // Only the count matters here: the names stay empty, and makeVisualMenu writes "Display 1",
    // "Display 2" and so on in their place.
    return std::vector<std::string>(static_cast<std::size_t>(count));
}

} // namespace

TavoMenuController& TavoMenuController::shared()
{
    // Built at the first call, with the application's own notification center and projection
    // controller; the constructor takes others just as well.
    static TavoMenuController controller(NotificationCenter::defaultCenter(),
                                         TavoVisualProjectionWindowController::shared());
    return controller;
}

// The display list, the video chooser and the help window are callable members, filled here with
// the real ones, so they can be replaced. tavo:: is needed before chooseVideoFile, as the plain
// name would mean the member being initialised.
TavoMenuController::TavoMenuController(NotificationCenter& notificationCenter,
                                       TavoVisualProjectionWindowController& projectionController)
    : displayNames(&platformDisplayNames),
      chooseVideoFile(&tavo::chooseVideoFile),
      showHelpWindow([](Language language, AppState::Colour accent) {
          TavoHelpWindowController::shared().show(language, accent);
      }),
      center(notificationCenter),
      projection(projectionController)
{
    // The projection asks for the settings when it needs them instead of keeping a copy. Without a
    // state the answer is empty, not a set of defaults.
    projection.settingsSource = [this]() -> std::optional<TavoVisualProjectionWindowController::Settings> {
        const auto current = state.lock();
        if (current == nullptr)
            return std::nullopt;
        return TavoVisualProjectionWindowController::Settings { current->visualBlendMode.get(),
                                                                current->visualBackgroundVideoPath.get() };
    };
}

TavoMenuController::~TavoMenuController()
{
    // The callback holds a bare pointer to this controller, so it must go first. The projection
    // controller is kept by reference and has to outlive this one.
    projection.settingsSource = nullptr;
}

// --- Building the bar ---

void TavoMenuController::install(const std::shared_ptr<AppState>& appState,
                                 const std::shared_ptr<AudioEngine>& audioEngine)
{
    // Both are stored before the null check, so a null state also cuts the actions off from the
    // state used before.
    state = appState;
    engine = audioEngine;
    if (appState == nullptr)
        return; // nothing to build the texts and ticks from

    const auto language = appState->language.get();
    // The bar still holds the previous build here. Its application menu is carried over, so items
    // this controller did not make survive a rebuild; the other menus are made anew.
    const auto found = findApplicationMenuItem(*bar, language);
    // Taken as a copy, because the next line empties the vector it comes from.
    MenuItem applicationItem = found ? bar->items[*found] : makeApplicationMenuItem(language);
    bar->items.clear();
    // The audio settings appear twice, inside the application menu and as a menu of their own,
    // each built separately.
    installAudioSettingsItem(applicationItem, *appState);

    bar->items.push_back(std::move(applicationItem));
    bar->items.push_back(submenuItem(text(TextKey::fileMenu, language), makeFileMenu(*appState)));
    bar->items.push_back(submenuItem(text(TextKey::editMenu, language), makeEditMenu(*appState)));
    bar->items.push_back(submenuItem(text(TextKey::modeMenu, language), makeModeMenu(*appState)));
    bar->items.push_back(submenuItem(text(TextKey::visualMenu, language), makeVisualMenu(*appState)));
    bar->items.push_back(submenuItem(text(TextKey::appSettingsMenu, language), makeAudioSettingsMenu(*appState)));
    bar->items.push_back(submenuItem(text(TextKey::helpMenu, language), makeHelpMenu(*appState)));
    // Noted before the callback below, so a look at the outputs started from there compares with
    // this build.
    builtDeviceBufferSize = runningBufferSize(audioEngine.get());
    ++builds;
    // Last, so the listener finds the bar complete.
    if (onRebuildMenuBar)
        onRebuildMenuBar();
}

// Builds at once, unlike scheduleRebuild, so the caller must not be holding a reference to an item
// of the bar.
void TavoMenuController::rebuild()
{
    const auto currentEngine = engine.lock();
    if (currentEngine != nullptr)
        install(state.lock(), currentEngine);
}

void TavoMenuController::refreshAudioOutputs()
{
    const auto currentEngine = engine.lock();
    if (currentEngine == nullptr)
        return;
    // The device may have changed its size since the last build; this is put right at once,
    // without waiting for the scan.
    if (runningBufferSize(currentEngine.get()) != builtDeviceBufferSize)
        rebuild();
    // Expires with this controller. The scan may end after that, and the callback must not touch
    // the captured this then.
    std::weak_ptr<bool> stillHere = alive;
    currentEngine->rescanOutputDevicesInBackground([this, stillHere](bool changed) {
        if (! changed || stillHere.expired())
            return;
        rebuild();
        // An answer that comes during the wait below needs only the rebuild, as the menu has yet
        // to be shown. One that comes later finds the menu perhaps already open, so the listener
        // is told to show it again.
        if (! waitingForOutputs && onOutputsListedLate)
            onOutputsListedLate();
    });
    // Set only for the length of the wait and put back on leaving, also by an exception.
    const juce::ScopedValueSetter<bool> waiting(waitingForOutputs, true);
    currentEngine->finishOutputDeviceScanWithin(outputLookWait);
}

// Puts the build off until the scheduler runs it, so the action that asked for it finishes with
// the old bar still in place. Requests are not merged: two calls give two builds.
void TavoMenuController::scheduleRebuild()
{
    const auto currentState = state.lock();
    const auto currentEngine = engine.lock();
    if (currentState == nullptr || currentEngine == nullptr)
        return; // without the engine a rebuild would do nothing
    std::weak_ptr<bool> stillHere = alive;
    // The state is held strongly and so lives until the job runs. The engine is only looked up
    // again then, so a waiting job does not keep it alive.
    currentEngine->mainScheduler().post([this, stillHere, currentState] {
        if (! stillHere.expired())
            if (const auto currentEngine = engine.lock())
                install(currentState, currentEngine);
    });
}

std::optional<std::size_t> TavoMenuController::findApplicationMenuItem(const Menu& mainMenu, Language language)
{
    // In the language of the coming build, which may differ from that of the bar searched; the
    // fixed application title is what finds our own menu after a change of language.
    const std::vector<std::string> titles { text(TextKey::fileMenu, language), text(TextKey::editMenu, language),
                                            text(TextKey::modeMenu, language), text(TextKey::visualMenu, language),
                                            text(TextKey::helpMenu, language) };
    for (std::size_t i = 0; i < mainMenu.items.size(); ++i)
        if (isApplicationMenuItem(mainMenu.items[i], titles))
            return i;
    return std::nullopt;
}

// The fixed title decides first. Otherwise a menu counts when it holds the quit item directly and
// has none of the titles listed, so a File menu with a quit item of its own is not mistaken for
// it.
bool TavoMenuController::isApplicationMenuItem(const MenuItem& item, const std::vector<std::string>& menuTitles)
{
    if (item.submenu == nullptr)
        return false;
    if (item.title == applicationMenuTitle)
        return true;
    if (std::find(menuTitles.begin(), menuTitles.end(), item.title) != menuTitles.end())
        return false;
    const auto& items = item.submenu->items;
    return std::any_of(items.begin(), items.end(),
                       [](const MenuItem& inner) { return inner.action == MenuAction::terminate; });
}

MenuItem TavoMenuController::makeApplicationMenuItem(Language language)
{
    auto menu = std::make_shared<Menu>();
    // The separator stands ahead of the quit item so that the settings can go above both (see
    // installAudioSettingsItem).
    menu->items.push_back(MenuItem::separator());
    menu->items.push_back(actionItem(text(TextKey::quitApp, language), MenuAction::terminate));
    return submenuItem(applicationMenuTitle, std::move(menu));
}

void TavoMenuController::installAudioSettingsItem(MenuItem& applicationMenuItem, const AppState& appState) const
{
    if (applicationMenuItem.submenu == nullptr)
        return;
    // The kept menu is this controller's from now on: change a copy, so a menu handed in stays as it was.
    applicationMenuItem.submenu = std::make_shared<Menu>(*applicationMenuItem.submenu);
    auto& items = applicationMenuItem.submenu->items;
    // The settings of the build before are removed first, or a carried-over menu would gain one
    // more copy with each build.
    std::erase_if(items, [](const MenuItem& item) { return item.identifier == audioSettingsIdentifier; });

    auto settings = submenuItem(text(TextKey::appSettingsMenu, appState.language.get()), makeAudioSettingsMenu(appState));
    settings.identifier = audioSettingsIdentifier;

    // Looks at the direct items only, as the index is used to insert into this very list.
    const auto indexOf = [&items](MenuAction action) -> std::optional<std::size_t> {
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i].action == action)
                return i;
        return std::nullopt;
    };
    // Without a preferences or a quit item the settings go to the end.
    std::size_t index = items.size();
    // They go ahead of a preferences item if there is one, else ahead of the item before quit,
    // normally its separator. With separator and quit at 0 and 1 the index is 0, giving settings,
    // separator, quit. A quit item at 0 also gives 0, so the index cannot wrap below zero.
    if (const auto preferences = indexOf(MenuAction::showPreferencesWindow))
        index = *preferences;
    else if (const auto quit = indexOf(MenuAction::terminate))
        index = *quit > 0 ? *quit - 1 : 0;
    items.insert(items.begin() + static_cast<std::ptrdiff_t>(index), std::move(settings));
}

std::shared_ptr<Menu> TavoMenuController::makeFileMenu(const AppState& appState) const
{
    const auto language = appState.language.get();
    auto menu = menuTitled(TextKey::fileMenu, language);
    auto recent = std::make_shared<Menu>();
    const auto& files = appState.recentFiles.get();
    if (files.empty())
    {
        // The notice does nothing when chosen, yet it keeps the submenu from being empty.
        recent->items.push_back(actionItem(text(TextKey::noRecentFiles, language), MenuAction::noop));
    }
    else
    {
        for (const auto& file : files)
        {
            auto item = actionItem(file.filename().string(), MenuAction::openRecentSetlist);
            // The title is just the file name, which two files in different folders can share, so
            // the whole path travels with the item.
            item.representedObject = juce::String(file.string());
            recent->items.push_back(std::move(item));
        }
        recent->items.push_back(MenuItem::separator());
        recent->items.push_back(actionItem(text(TextKey::clearRecent, language), MenuAction::clearRecentSetlists));
    }

    menu->items.push_back(actionItem(text(TextKey::newSetlist, language), MenuAction::newSetlist));
    menu->items.push_back(actionItem(text(TextKey::openSetlist, language), MenuAction::openSetlist));
    menu->items.push_back(submenuItem(text(TextKey::openRecent, language), std::move(recent)));
    menu->items.push_back(actionItem(text(TextKey::saveSetlist, language), MenuAction::saveSetlist));
    menu->items.push_back(
        actionItem(text(TextKey::saveSetlistAs, language), MenuAction::saveSetlistAs));
    return menu;
}

// These items depend on nothing but the language: they are offered whether or not a channel is
// selected.
std::shared_ptr<Menu> TavoMenuController::makeEditMenu(const AppState& appState) const
{
    const auto language = appState.language.get();
    auto menu = menuTitled(TextKey::editMenu, language);
    menu->items.push_back(actionItem(text(TextKey::copyChannel, language), MenuAction::copyChannel));
    menu->items.push_back(actionItem(text(TextKey::cutChannel, language), MenuAction::cutChannel));
    menu->items.push_back(actionItem(text(TextKey::pasteChannel, language), MenuAction::pasteChannel));
    menu->items.push_back(
        actionItem(text(TextKey::duplicateChannel, language), MenuAction::duplicateChannel));
    return menu;
}

std::shared_ptr<Menu> TavoMenuController::makeModeMenu(const AppState& appState) const
{
    const auto language = appState.language.get();
    // One flag ticks either Edit or Live, so exactly one of the two is ticked. The tick for MIDI
    // Learn comes from its own flag.
    const bool live = appState.isLiveModeEnabled.get();
    auto menu = menuTitled(TextKey::modeMenu, language);
    auto edit = actionItem(text(TextKey::modeEdit, language), MenuAction::modeEdit);
    edit.ticked = ! live;
    auto liveItem = actionItem(text(TextKey::modeLive, language), MenuAction::modeLive);
    liveItem.ticked = live;
    auto learn = actionItem(text(TextKey::midiLearn, language), MenuAction::toggleLearn);
    learn.ticked = appState.isMidiLearnMode.get();
    menu->items.push_back(std::move(edit));
    menu->items.push_back(std::move(liveItem));
    menu->items.push_back(MenuItem::separator());
    menu->items.push_back(std::move(learn));
    menu->items.push_back(actionItem(text(TextKey::clearMidiLearn, language), MenuAction::clearMidiLearn));
    return menu;
}

std::shared_ptr<Menu> TavoMenuController::makeVisualMenu(const AppState& appState) const
{
    const auto language = appState.language.get();
    auto menu = menuTitled(TextKey::visualMenu, language);

    auto screens = std::make_shared<Menu>();
    // A caller may have cleared the hook; that counts as having no display.
    const auto names = displayNames ? displayNames() : std::vector<std::string> {};
    for (std::size_t i = 0; i < names.size(); ++i)
    {
        auto title = names[i].empty() ? "Display " + std::to_string(i + 1) : names[i];
        auto item = actionItem(std::move(title), MenuAction::openVisualProjection);
        // The title counts from 1 and the object from 0: "Display 2" carries 1, which
        // openVisualProjection uses as an index.
        item.representedObject = static_cast<int>(i);
        screens->items.push_back(std::move(item));
    }
    // A single display is taken to be the main one, so the notice follows it; with no display the
    // notice is there all the same.
    if (names.size() <= 1)
    {
        screens->items.push_back(MenuItem::separator());
        screens->items.push_back(actionItem(text(TextKey::visualNoExternalDisplays, language), MenuAction::noop));
    }

    auto blendModes = std::make_shared<Menu>();
    for (const auto mode : allVisualBlendModes)
    {
        auto item = actionItem(blendModeTitle(mode), MenuAction::selectVisualBlendMode);
        // The mode's stored text, not its title, since selectVisualBlendMode has to turn it back
        // into a mode.
        item.representedObject = juce::String(std::string(toText(mode)));
        item.ticked = appState.visualBlendMode.get() == mode;
        blendModes->items.push_back(std::move(item));
    }

    auto background = std::make_shared<Menu>();
    background->items.push_back(
        actionItem(text(TextKey::visualChooseBackgroundVideo, language), MenuAction::chooseVisualBackgroundVideo));
    // An empty path counts as no video. With one set, its file name is shown as a plain label and
    // the item to clear it is added.
    if (const auto& path = appState.visualBackgroundVideoPath.get(); path && ! path->empty())
    {
        background->items.push_back(actionItem(std::filesystem::path(*path).filename().string(), MenuAction::noop));
        background->items.push_back(MenuItem::separator());
        background->items.push_back(
            actionItem(text(TextKey::visualClearBackgroundVideo, language), MenuAction::clearVisualBackgroundVideo));
    }

    menu->items.push_back(submenuItem(text(TextKey::visualOpenProjection, language), std::move(screens)));
    menu->items.push_back(submenuItem(text(TextKey::visualBlendMode, language), std::move(blendModes)));
    menu->items.push_back(submenuItem(text(TextKey::visualBackgroundVideo, language), std::move(background)));
    menu->items.push_back(actionItem(text(TextKey::visualToggleFullscreen, language),
                                     MenuAction::toggleVisualProjectionFullscreen));
    menu->items.push_back(MenuItem::separator());
    menu->items.push_back(actionItem(text(TextKey::visualCloseProjection, language), MenuAction::closeVisualProjection));
    return menu;
}

std::shared_ptr<Menu> TavoMenuController::makeAudioSettingsMenu(const AppState& appState) const
{
    const auto language = appState.language.get();
    auto menu = menuTitled(TextKey::appSettingsMenu, language);

    // With a device open, the size it really runs at is ticked, and sizes it cannot run at are not offered (a
    // JACK server runs at its own size, shown even when it is none of ours); without one, the stored choice.
    const auto currentEngine = engine.lock();
    // Asked once, so that ticks, enabled sizes and the extra entry below all go by the same
    // answer.
    const auto running = currentEngine ? currentEngine->deviceBufferSizes() : std::nullopt;
    const auto sizeItem = [&](std::uint32_t frames) {
        auto item = actionItem(std::to_string(frames) + " " + text(TextKey::audioSamples, language),
                               MenuAction::selectAudioBufferSize);
        // Stored as 64 bits, because a 32-bit unsigned value need not fit the int a var would
        // otherwise hold.
        item.representedObject = static_cast<juce::int64>(frames);
        // The device's size wins over the stored one: with 128 stored and a device running at 256,
        // 256 is ticked.
        item.ticked = (running ? running->current : appState.audioIOBufferFrameSize.get()) == frames;
        item.enabled = ! running || std::find(running->settable.begin(), running->settable.end(), frames)
                                        != running->settable.end();
        return item;
    };
    auto sizes = std::make_shared<Menu>();
    for (const auto frames : bufferSizes)
        sizes->items.push_back(sizeItem(frames));
    // A size outside the list gets an entry in its numeric place. At 48, the first larger size is
    // 64 at position 1, so it goes between 32 and 64; at 2048 there is none and it goes last.
    // Positions agree because one item was made for each listed size, in the same order.
    if (running && std::find(bufferSizes.begin(), bufferSizes.end(), running->current) == bufferSizes.end())
    {
        const auto before = std::find_if(bufferSizes.begin(), bufferSizes.end(),
                                         [&](std::uint32_t frames) { return frames > running->current; });
        auto item = sizeItem(running->current);
        item.enabled = false; // shown, not a choice of ours
        sizes->items.insert(sizes->items.begin() + (before - bufferSizes.begin()), std::move(item));
    }

    auto outputs = std::make_shared<Menu>();
    auto systemDefault = actionItem(text(TextKey::audioSystemDefault, language), MenuAction::selectSystemAudioOutput);
    // Ticked only when no device is stored. A stored device that is absent from the list leaves
    // nothing ticked, which shows that the choice is kept but not available.
    systemDefault.ticked = ! appState.audioOutputDeviceUID.get().has_value();
    outputs->items.push_back(std::move(systemDefault));
    const auto devices = currentEngine ? currentEngine->availableOutputDevices() : std::vector<AudioOutputDevice> {};
    if (devices.empty())
    {
        outputs->items.push_back(actionItem(text(TextKey::audioNoOutputs, language), MenuAction::noop));
    }
    else
    {
        outputs->items.push_back(MenuItem::separator());
        for (const auto& device : devices)
        {
            auto item = actionItem(device.name, MenuAction::selectAudioOutput);
            // Devices are told apart by uid; the name is for display, so two devices with the same
            // name remain separate choices.
            item.representedObject = juce::String(device.uid);
            item.ticked = appState.audioOutputDeviceUID.get() == device.uid;
            outputs->items.push_back(std::move(item));
        }
    }

    menu->items.push_back(submenuItem(text(TextKey::audioBufferSize, language), std::move(sizes)));
    menu->items.push_back(submenuItem(text(TextKey::audioOutput, language), std::move(outputs)));
    return menu;
}

std::shared_ptr<Menu> TavoMenuController::makeHelpMenu(const AppState& appState) const
{
    const auto language = appState.language.get();
    auto menu = menuTitled(TextKey::helpMenu, language);
    menu->items.push_back(actionItem(text(TextKey::helpCommand, language), MenuAction::showHelp));
    return menu;
}

// --- Actions ---

void TavoMenuController::perform(const MenuItem& item)
{
    // A reference into the item, so the caller's item must last through the action. That is why
    // TavoMenuBar hands in a copy and not an item of the bar.
    const auto& object = item.representedObject;
    // There is no default case, so a compiler that warns about unhandled enumerators can point out
    // a new action left out here.
    switch (item.action)
    {
        case MenuAction::none:
        case MenuAction::noop:
        case MenuAction::showPreferencesWindow: return;
        case MenuAction::newSetlist: return newSetlist();
        case MenuAction::openSetlist: return openSetlist();
        case MenuAction::openRecentSetlist: return openRecentSetlist(object);
        case MenuAction::clearRecentSetlists: return clearRecentSetlists();
        case MenuAction::saveSetlist: return saveSetlist();
        case MenuAction::saveSetlistAs: return saveSetlistAs();
        case MenuAction::copyChannel: return copyChannel();
        case MenuAction::cutChannel: return cutChannel();
        case MenuAction::pasteChannel: return pasteChannel();
        case MenuAction::duplicateChannel: return duplicateChannel();
        case MenuAction::modeEdit: return modeEdit();
        case MenuAction::modeLive: return modeLive();
        case MenuAction::toggleLearn: return toggleLearn();
        case MenuAction::clearMidiLearn: return clearMidiLearn();
        case MenuAction::selectVisualBlendMode: return selectVisualBlendMode(object);
        case MenuAction::chooseVisualBackgroundVideo: return chooseVisualBackgroundVideo();
        case MenuAction::clearVisualBackgroundVideo: return clearVisualBackgroundVideo();
        case MenuAction::openVisualProjection: return openVisualProjection(object);
        case MenuAction::toggleVisualProjectionFullscreen: return toggleVisualProjectionFullscreen();
        case MenuAction::closeVisualProjection: return closeVisualProjection();
        case MenuAction::selectAudioBufferSize: return selectAudioBufferSize(object);
        case MenuAction::selectSystemAudioOutput: return selectSystemAudioOutput();
        case MenuAction::selectAudioOutput: return selectAudioOutput(object);
        case MenuAction::showHelp: return showHelp();
        case MenuAction::terminate:
            // The application supplies the quit; until it has, the item does nothing.
            if (terminate)
                terminate();
            return;
    }
}

void TavoMenuController::post(const char* name)
{
    center.post(name);
}

// For commands whose outcome the menus may show, such as the recent files.
void TavoMenuController::postAndRebuild(const char* name)
{
    post(name);
    scheduleRebuild();
}

void TavoMenuController::newSetlist() { postAndRebuild(TavoCommands::newSetlist); }
void TavoMenuController::openSetlist() { postAndRebuild(TavoCommands::openSetlist); }
void TavoMenuController::clearRecentSetlists() { postAndRebuild(TavoCommands::clearRecentSetlists); }
void TavoMenuController::saveSetlist() { postAndRebuild(TavoCommands::saveSetlist); }
void TavoMenuController::saveSetlistAs() { postAndRebuild(TavoCommands::saveSetlistAs); }
// The channel commands post without a rebuild, since no menu shows anything about the channels.
void TavoMenuController::copyChannel() { post(TavoCommands::copyChannel); }
void TavoMenuController::cutChannel() { post(TavoCommands::cutChannel); }
void TavoMenuController::pasteChannel() { post(TavoCommands::pasteChannel); }
void TavoMenuController::duplicateChannel() { post(TavoCommands::duplicateChannel); }
void TavoMenuController::clearMidiLearn() { postAndRebuild(TavoCommands::clearMidiLearn); }

// The file is posted as a path object along with the name. The rebuild is scheduled even when the
// object is refused and nothing is posted.
void TavoMenuController::openRecentSetlist(const juce::var& representedObject)
{
    // Only an absolute path names a file; anything else posts nothing.
    if (representedObject.isString())
        if (const std::filesystem::path file(representedObject.toString().toStdString()); file.is_absolute())
            center.post(TavoCommands::openRecentSetlist, file);
    scheduleRebuild();
}

void TavoMenuController::modeEdit()
{
    if (const auto current = state.lock())
        current->isLiveModeEnabled = false;
    // The mode ticks were fixed when the bar was built, so they move only with the new build.
    scheduleRebuild();
}

void TavoMenuController::modeLive()
{
    if (const auto current = state.lock())
        current->isLiveModeEnabled = true;
    scheduleRebuild();
}

void TavoMenuController::toggleLearn()
{
    // Unlike the two modes this turns its flag over, so the one item switches learning on and off.
    if (const auto current = state.lock())
        current->isMidiLearnMode = ! current->isMidiLearnMode.get();
    scheduleRebuild();
}

// Hands over only the engine and the language; the blend mode and video are read through
// settingsSource. Callers therefore write the state first, or the projection would be refreshed
// with the old values.
void TavoMenuController::refreshProjection()
{
    const auto currentState = state.lock();
    const auto currentEngine = engine.lock();
    if (currentState != nullptr && currentEngine != nullptr)
        projection.refresh(*currentEngine, currentState->language.get());
}

void TavoMenuController::selectVisualBlendMode(const juce::var& representedObject)
{
    if (! representedObject.isString())
        return;
    const auto mode = visualBlendModeFromText(representedObject.toString().toStdString());
    // Text that names no mode leaves everything as it was, without a refresh or a rebuild.
    if (! mode)
        return;
    if (const auto current = state.lock())
        current->visualBlendMode = *mode;
    refreshProjection();
    scheduleRebuild();
}

void TavoMenuController::chooseVisualBackgroundVideo()
{
    // This strong reference keeps the state alive while the chooser is open, so the result can
    // still be stored.
    const auto current = state.lock();
    if (current == nullptr || ! chooseVideoFile)
        return;
    const auto chosen = chooseVideoFile();
    // No file chosen keeps the video set before.
    if (! chosen)
        return;
    current->visualBackgroundVideoPath = chosen;
    refreshProjection();
    scheduleRebuild();
}

void TavoMenuController::clearVisualBackgroundVideo()
{
    // An empty optional, not an empty string, is the stored form of no video.
    if (const auto current = state.lock())
        current->visualBackgroundVideoPath = std::optional<std::string> {};
    refreshProjection();
    scheduleRebuild();
}

void TavoMenuController::openVisualProjection(const juce::var& representedObject)
{
    const auto currentState = state.lock();
    const auto currentEngine = engine.lock();
    if (currentState == nullptr || currentEngine == nullptr)
        return;
    // The item's index into the displays, in the order the Visual menu lists them; past the list: the main one.
    const int index = representedObject.isInt() || representedObject.isInt64() ? static_cast<int>(representedObject) : 0;
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    // A copy of the display is passed on. It stays empty when the index fits no display and there
    // is no main one either.
    std::optional<juce::Displays::Display> display;
    if (index >= 0 && index < displays.displays.size())
        display = displays.displays.getReference(index);
    else if (const auto* main = displays.getPrimaryDisplay())
        display = *main;
    projection.show(*currentEngine, currentState->language.get(), display, true);
}

void TavoMenuController::toggleVisualProjectionFullscreen()
{
    const auto currentState = state.lock();
    const auto currentEngine = engine.lock();
    if (currentState == nullptr || currentEngine == nullptr)
        return;
    // Called first so that there can be a window to toggle; no display is named. The result is
    // still checked, since window() may give none.
    projection.show(*currentEngine, currentState->language.get(), std::nullopt, false);
    if (auto* window = projection.window())
        window->toggleFullScreen();
}

// Needs neither state nor engine, so the window can be closed after both have gone.
void TavoMenuController::closeVisualProjection()
{
    projection.closeWindow();
}

// Size and output are always applied together, both read from the state, so a caller writes its
// change there before calling this.
void TavoMenuController::applyAudioSettings()
{
    const auto currentState = state.lock();
    const auto currentEngine = engine.lock();
    if (currentState != nullptr && currentEngine != nullptr)
        currentEngine->applyAudioSettings(currentState->audioIOBufferFrameSize.get(),
                                          currentState->audioOutputDeviceUID.get());
}

void TavoMenuController::selectAudioBufferSize(const juce::var& representedObject)
{
    if (! representedObject.isInt() && ! representedObject.isInt64())
        return;
    const auto frames = static_cast<juce::int64>(representedObject);
    // Checked before narrowing to 32 bits: 4294967296 would otherwise become 0, and -1 would
    // become 4294967295.
    if (frames < 0 || frames > std::numeric_limits<std::uint32_t>::max())
        return;
    if (const auto current = state.lock())
        current->audioIOBufferFrameSize = static_cast<std::uint32_t>(frames);
    applyAudioSettings();
    scheduleRebuild();
}

void TavoMenuController::selectSystemAudioOutput()
{
    // The empty value is what makeAudioSettingsMenu reads as the system default and ticks.
    if (const auto current = state.lock())
        current->audioOutputDeviceUID = std::optional<std::string> {};
    applyAudioSettings();
    scheduleRebuild();
}

void TavoMenuController::selectAudioOutput(const juce::var& representedObject)
{
    if (! representedObject.isString())
        return;
    // The uid is stored as it comes, without a check that the device is still there, as it may
    // have been unplugged since the menu was built.
    if (const auto current = state.lock())
        current->audioOutputDeviceUID = std::optional(representedObject.toString().toStdString());
    applyAudioSettings();
    scheduleRebuild();
}

void TavoMenuController::showHelp()
{
    // The state is needed for the language alone; without it no help window opens.
    if (const auto current = state.lock(); current != nullptr && showHelpWindow)
        showHelpWindow(current->language.get(), AppState::accentColor);
}

} // namespace tavo
