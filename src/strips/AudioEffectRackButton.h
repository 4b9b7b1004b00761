#pragma once

#include "controls/CachedPicture.h"
#include "controls/Binding.h"
#include "model/AudioPluginSlot.h"
#include "model/Language.h"
#include "model/PluginComponent.h"
#include "strips/StripPopover.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace tavo {

class AudioEffectRack;

// The effects badge of a strip: a plug symbol and the number of loaded effects (in the strip's colour when there
// is at least one), which opens the effect rack as a popover. Opening scans the installed effects again (the
// strip's `loadAvailableComponents`, which answers from the scan already held), so effects installed meanwhile
// appear. The badge knows nothing of the engine: the strip hands it the slots and the actions.
// Thread: message thread only.
class AudioEffectRackButton final : public juce::Button
{
public:
    static constexpr int width = 30;
    static constexpr int height = 18;

    struct Actions
    {
        std::function<std::vector<PluginComponent>()> loadAvailableComponents;
        std::function<void(const Uuid& slotId, const PluginComponent&)> loadPlugin; // a new id appends a slot
        std::function<void(const Uuid& slotId)> openPlugin;
        std::function<void(const Uuid& slotId)> removeSlot;
        // Positions of the rack's list, and the position they land before (counted before the move).
        std::function<void(const std::vector<std::size_t>& positions, std::size_t destination)> moveSlot;
    };

    AudioEffectRackButton(juce::String title, juce::Colour accent, Binding<std::string> filterText, Actions actions);
    ~AudioEffectRackButton() override;

    // The slots to list: those with a plugin path, in chain order.
    void setSlots(std::vector<AudioPluginSlot> slots);
    void setTitle(const juce::String& title);
    void setAccent(juce::Colour accent);
    void setLiveMode(bool live);
    void setLanguage(Language language);

    const std::vector<AudioPluginSlot>& slots() const { return listed; }
    std::size_t activeSlotCount() const { return listed.size(); }
    const std::vector<PluginComponent>& localComponents() const { return components; }

    // Scans and shows the rack; nothing more when it is open.
    void openRack();
    bool isRackOpen() const { return popover.isOpen(); }
    AudioEffectRack* rack() const;

    // The rack's actions as the badge carries them out (live mode and the ends of the list checked again).
    void moveSlotUp(std::size_t position);
    void moveSlotDown(std::size_t position);
    void removeSlotIfNotLive(const Uuid& slotId);
    void addEffectSlot(const PluginComponent& component);

    void paintButton(juce::Graphics&, bool highlighted, bool down) override;
    void clicked() override { openRack(); }

private:
    // What the badge's face is drawn from; it is kept as a picture and drawn again when any of it changes.
    struct Look
    {
        std::size_t count = 0;
        juce::Colour accent;
        bool highlighted = false;
        bool down = false;
        friend bool operator==(const Look&, const Look&) = default;
    };

    void loadComponentsIfEmpty();
    void drawFace(juce::Graphics& g, juce::Rectangle<int> area, const Look& look) const;

    juce::String title;
    juce::Colour accent;
    Binding<std::string> filter;
    Actions actions;
    std::vector<AudioPluginSlot> listed;
    std::vector<PluginComponent> components;
    bool isLive = false;
    Language language = Language::english;
    StripPopover popover;
    juce::Path plug; // the symbol, made once
    CachedPicture<Look> picture;
};

} // namespace tavo
