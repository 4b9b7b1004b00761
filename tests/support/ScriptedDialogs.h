#pragma once

#include "app/Dialogs.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tavo::testing {

// Dialogs that answer from a script, as a user would, and remember what they were asked. A dialog that is
// shown with no answer scripted fails the test (it would have blocked the app), and answers "cancel"; a notice
// needs no answer (its one button closes it).
class ScriptedDialogs final : public Dialogs
{
public:
    std::deque<AlertAnswer> alertAnswers;
    std::deque<std::optional<std::filesystem::path>> openAnswers;
    std::deque<std::optional<std::filesystem::path>> saveAnswers;

    std::vector<Alert> alertsShown;
    std::vector<Notice> noticesShown;
    std::vector<std::string> openExtensions;
    std::vector<std::string> saveNamesOffered;

    AlertAnswer runAlert(const Alert& alert) override
    {
        alertsShown.push_back(alert);
        if (alertAnswers.empty())
        {
            unexpected("an alert: " + alert.messageText);
            return AlertAnswer::none;
        }
        const auto answer = alertAnswers.front();
        alertAnswers.pop_front();
        return answer;
    }

    void runNotice(const Notice& notice) override { noticesShown.push_back(notice); }

    std::optional<std::filesystem::path> runOpenPanel(const std::string& extension) override
    {
        openExtensions.push_back(extension);
        return next(openAnswers, "an open panel");
    }

    std::optional<std::filesystem::path> runOpenPanelForAny(const std::vector<std::string>& extensions) override
    {
        std::string joined;
        for (const auto& extension : extensions)
            joined += (joined.empty() ? "" : ";") + extension;
        openExtensions.push_back(joined);
        return next(openAnswers, "an open panel");
    }

    std::optional<std::filesystem::path> runSavePanel(const std::string&, const std::string& defaultName) override
    {
        saveNamesOffered.push_back(defaultName);
        return next(saveAnswers, "a save panel");
    }

    std::size_t dialogsShown() const
    {
        return alertsShown.size() + noticesShown.size() + openExtensions.size() + saveNamesOffered.size();
    }

    // Every scripted answer was used.
    bool scriptUsed() const { return alertAnswers.empty() && openAnswers.empty() && saveAnswers.empty(); }

private:
    std::optional<std::filesystem::path> next(std::deque<std::optional<std::filesystem::path>>& answers,
                                              const std::string& what)
    {
        if (answers.empty())
        {
            unexpected(what);
            return std::nullopt;
        }
        auto answer = answers.front();
        answers.pop_front();
        return answer;
    }

    static void unexpected(const std::string& what) { ADD_FAILURE() << "unscripted dialog: " << what; }
};

} // namespace tavo::testing
