#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tavo {

// The modal dialogs the song control asks the user with: a three-button alert, a one-button notice, an open panel and
// a save panel.
// Each call blocks until the user has answered. The app shows real windows (JuceDialogs); tests answer from a
// script.
// Thread: the main thread.
class Dialogs
{
public:
    enum class AlertStyle
    {
        warning,
        informational,
    };

    struct Alert
    {
        AlertStyle style = AlertStyle::informational;
        std::string messageText;
        std::string informativeText;
        std::array<std::string, 3> buttons;

        friend bool operator==(const Alert&, const Alert&) = default;
    };

    // Which button answered an alert; closing it any other way answers none.
    enum class AlertAnswer
    {
        first,
        second,
        third,
        none,
    };

    virtual ~Dialogs() = default;

    virtual AlertAnswer runAlert(const Alert& alert) = 0;

    // Something the player is told, with one button that closes it.
    struct Notice
    {
        AlertStyle style = AlertStyle::warning;
        std::string messageText;
        std::string informativeText;
        std::string button;

        friend bool operator==(const Notice&, const Notice&) = default;
    };

    virtual void runNotice(const Notice& notice) = 0;

    // One existing file whose name ends in "." + extension (no folders, no hidden files); none when cancelled.
    virtual std::optional<std::filesystem::path> runOpenPanel(const std::string& extension) = 0;

    // One existing file whose name ends in "." + any of the extensions, letter case ignored (no folders, no hidden
    // files); none when cancelled. The playback editor's panel for audio files.
    virtual std::optional<std::filesystem::path> runOpenPanelForAny(const std::vector<std::string>& extensions) = 0;

    // A file to write, its name field preset to defaultName; the name gets "." + extension when it has none (and
    // the player is asked before a file of that name is overwritten, as for the name typed). None when cancelled.
    virtual std::optional<std::filesystem::path> runSavePanel(const std::string& extension,
                                                              const std::string& defaultName) = 0;
};

} // namespace tavo
