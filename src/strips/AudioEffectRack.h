#pragma once

#include "model/AudioPluginSlot.h"
#include "model/Language.h"
#include "strips/ComponentSearchList.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace tavo {

// The effect rack, the popover of a strip's effects badge: the loaded effects in chain order (each opens its
// editor, moves up or down, or is removed), and below them the installed effects, searchable and grouped by
// manufacturer, where a click adds one at the end of the chain. Live mode leaves only opening editors and
// searching. The rack keeps its own copies of what it shows and acts only through its actions, so it can
// outlive its strip by a moment without reaching it.
// Thread: message thread only.
class AudioEffectRack final : public juce::Component
{
public:
    static constexpr int width = 324;

    struct Actions
    {
        std::function<void(const Uuid& slotId)> openSlot;
        std::function<void(std::size_t position)> moveUp;
        std::function<void(std::size_t position)> moveDown;
        std::function<void(const Uuid& slotId)> removeSlot;
        std::function<void(const PluginComponent&)> addEffect;
    };

    AudioEffectRack(juce::String title, juce::Colour accent, Binding<std::string> filterText, Actions actions);

    // The slots the rack lists (only those with an effect).
    void setSlots(std::vector<AudioPluginSlot> slots);
    void setComponents(std::vector<PluginComponent> components);
    void setLiveMode(bool live);
    void setLanguage(Language language);
    void setTitle(const juce::String& title);
    void setAccent(juce::Colour accent);

    // One row of the loaded list.
    class SlotRow final : public juce::Component
    {
    public:
        SlotRow(AudioEffectRack& rack, std::size_t position, AudioPluginSlot slot);
        juce::Button& titleButton() { return title; }
        juce::Button& upButton() { return *up; }
        juce::Button& downButton() { return *down; }
        juce::Button& removeButton() { return *remove; }
        const AudioPluginSlot& slot() const { return shown; }
        void paint(juce::Graphics&) override;
        void resized() override;

    private:
        class Title final : public juce::Button
        {
        public:
            explicit Title(const AudioPluginSlot& slot);
            void paintButton(juce::Graphics&, bool highlighted, bool down) override;

        private:
            juce::String name, manufacturer;
        };

        AudioPluginSlot shown;
        Title title;
        std::unique_ptr<juce::Button> up, down, remove;
    };

    int slotRowCount() const { return static_cast<int>(rows.size()); }
    SlotRow& slotRow(int index) { return *rows[static_cast<std::size_t>(index)]; }
    ComponentSearchList& search() { return searchList; }
    bool showsNoSlots() const { return slots.empty(); }

    void paint(juce::Graphics&) override;
    void resized() override;

private:
    void rebuildRows();
    void layOut();
    int slotListHeight() const;

    juce::String title;
    juce::Colour accent;
    Actions actions;
    std::vector<AudioPluginSlot> slots;
    bool isLive = false;
    Language language = Language::english;
    juce::Viewport slotScroller;
    juce::Component slotColumn;
    std::vector<std::unique_ptr<SlotRow>> rows;
    ComponentSearchList searchList;
};

} // namespace tavo
