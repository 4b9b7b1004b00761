#pragma once

#include "controls/ControlTestSupport.h"
#include "engine/PluginHostingTestSupport.h"
#include "support/TestAudioFiles.h"

#include "controls/SummitMeterClock.h"
#include "model/AppState.h"
#include "model/SettingsStore.h"
#include "strips/ChannelStripView.h"
#include "strips/MasterChannelStripView.h"
#include "strips/StripMenus.h"
#include "strips/StripText.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string>
#include <vector>

namespace tavo::testing {

// Strips on a real application state and a real engine (rendering offline) whose plug-ins are the installed
// mda-lv2 ones, inside a window-sized root component that holds their popovers and sheets. The owner's side is
// played by plain observables: the selection, the clipboard's state and the pending learn target; the channel
// commands are recorded.
class StripFixture : public HostingFixture
{
protected:
    void SetUp() override
    {
        HostingFixture::SetUp();
        juce::LookAndFeel::setDefaultLookAndFeel(&look);
        stateFolder = makeUniqueTempFolder("tavo-strip-state");
        settings = std::make_unique<SettingsStore>(stateFolder.getChildFile("settings.json").getFullPathName().toStdString());
        appState = std::make_unique<AppState>(AppState::Dependencies {
            *settings, stateFolder.getChildFile("recent.json").getFullPathName().toStdString(), *scanner, scheduler });
        root.setSize(1400, 900);
    }

    void TearDown() override
    {
        strips.clear();
        master.reset();
        // Popovers and sheets closed by the strips are deleted by the message loop.
        settle(5);
        appState.reset();
        HostingFixture::TearDown();
        juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
        stateFolder.deleteRecursively();
    }

    StripContext context()
    {
        return StripContext { *appState,
                              *engine,
                              meterClock,
                              Binding<std::optional<MidiControlTarget>>::to(pendingTarget),
                              [this](const MidiControlTarget& target) {
                                  if (appState->isMidiLearnMode)
                                      pendingTarget = target;
                              },
                              [this]() -> std::optional<std::string> {
                                  ++openPanels;
                                  if (whileAPanelIsOpen)
                                      whileAPanelIsOpen();
                                  return nextChosenFile;
                              },
                              nullptr };
    }

    // A strip for the channel at its position in the engine (1-based), shown in the root.
    ChannelStripView& addStrip(const std::shared_ptr<AudioChannel>& channel)
    {
        const auto& list = engine->channels();
        const int index = static_cast<int>(std::find(list.begin(), list.end(), channel) - list.begin()) + 1;
        ChannelStripView::ChannelCommands commands {
            [this](AudioChannel& c) { record("cut", c); },       [this](AudioChannel& c) { record("copy", c); },
            [this](AudioChannel& c) { record("paste", c); },     [this](AudioChannel& c) { record("duplicate", c); },
            [this](AudioChannel& c) { record("delete", c); },
        };
        auto strip = std::make_unique<ChannelStripView>(context(), channel, index, Binding<std::optional<Uuid>>::to(selected),
                                                        Binding<bool>::to(canPaste), std::move(commands));
        strip->setTopLeftPosition(10 + 160 * (index - 1), 10);
        root.addAndMakeVisible(*strip);
        strips.push_back(std::move(strip));
        return *strips.back();
    }

    MasterChannelStripView& addMaster()
    {
        master = std::make_unique<MasterChannelStripView>(context(), engine->channels());
        master->setTopLeftPosition(1200, 10);
        root.addAndMakeVisible(*master);
        return *master;
    }

    void record(const std::string& command, AudioChannel& channel) { commands.push_back(command + " " + channel.name.get()); }

    // Clicks a button as a user would: the click is delivered by the message loop.
    void click(juce::Button& button)
    {
        ASSERT_TRUE(button.isEnabled()) << button.getName();
        button.triggerClick();
        settle(3);
    }

    // A plain click (press and release without moving) at a point of the component, with the given modifiers.
    static void clickAt(juce::Component& component, juce::Point<float> at,
                        juce::ModifierKeys modifiers = juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier))
    {
        const auto now = juce::Time::getCurrentTime();
        const auto event = [&](int clicks) {
            return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at, modifiers,
                                    juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &component,
                                    &component, now, at, now, clicks, false);
        };
        component.mouseDown(event(1));
        component.mouseUp(event(1));
    }

    // Types a whole text into a field; the field reports it on the next turn of the message loop.
    void type(juce::TextEditor& field, const juce::String& newText)
    {
        field.setText(newText, true);
        settle(3);
    }

    // Runs a menu item as choosing it would; fails when it is missing or disabled.
    static void choose(const juce::PopupMenu& menu, const juce::String& text)
    {
        const auto* item = StripMenus::find(menu, text);
        ASSERT_NE(item, nullptr) << text;
        ASSERT_TRUE(item->isEnabled) << text;
        item->action();
    }

    juce::String text(TextKey key) const { return stripText(key, appState->language); }

    // Waits (pumping) until the load the strip started has finished and the overlay closed.
    void waitForLoads()
    {
        pump([this] { return ! appState->showLoadingModal.get(); });
        EXPECT_FALSE(appState->showLoadingModal.get());
    }

    // A mono file of a steady tone level at 48 kHz.
    juce::File toneFile(const std::string& name, double seconds, float level = 0.5f)
    {
        std::vector<std::vector<float>> data(1, std::vector<float>(static_cast<std::size_t>(seconds * 48000.0), level));
        return writeTestAudioFile(stateFolder.getChildFile(name), data, 48000.0, 16);
    }

    TavoLookAndFeel look;
    juce::File stateFolder;
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<AppState> appState;
    SummitMeterClock meterClock { scheduler };
    Observable<std::optional<Uuid>> selected;
    Observable<bool> canPaste { false };
    Observable<std::optional<MidiControlTarget>> pendingTarget;
    std::optional<std::string> nextChosenFile;
    int openPanels = 0;
    std::function<void()> whileAPanelIsOpen; // runs as the panel shows, before it answers
    std::vector<std::string> commands;
    juce::Component root;
    std::vector<std::unique_ptr<ChannelStripView>> strips;
    std::unique_ptr<MasterChannelStripView> master;
};

} // namespace tavo::testing
