#include "app/TypedPanelName.h"

#include <gtest/gtest.h>

#include <string>

namespace tavo {
namespace {

using Names = TypedPanelName::Names;

// What a name field's text names, with "Untitled.tavo" proposed (its "Untitled" selected, so what is typed
// replaces that and leaves ".tavo" after it) and with nothing proposed (an open panel).
TEST(TypedPanelName, ReadsFoldersDotsAndTheExtensionLeftOfTheNameProposed)
{
    struct Case
    {
        std::string typed, proposed;
        Names names;
        std::string folder = {};
        bool proposedNameFollows = false;
    };
    const Case cases[] {
        { "gig", "Untitled.tavo", Names::aName },
        { "gig.tavo", "Untitled.tavo", Names::aName },
        { "sub/gig", "Untitled.tavo", Names::aName },
        { ".hidden.tavo", "Untitled.tavo", Names::aName }, // a name of the player's own
        { "", "Untitled.tavo", Names::aName },
        // A path ending in a folder, alone or with what is left of the name proposed after it.
        { "sub/", "Untitled.tavo", Names::aFolder, "sub/", false },
        { "sub/.tavo", "Untitled.tavo", Names::aFolder, "sub/", true },
        { "sub/.TAVO", "Untitled.tavo", Names::aFolder, "sub/", true },
        { "/home/player/", "Untitled.tavo", Names::aFolder, "/home/player/", false },
        // "." and ".." typed over all or part of the name proposed, or into an emptied field.
        { "..tavo", "Untitled.tavo", Names::aFolder, ".", true },
        { "...tavo", "Untitled.tavo", Names::aFolder, "..", true },
        { "..led.tavo", "Untitled.tavo", Names::aFolder, "..", true },
        { "..Untitled.tavo", "Untitled.tavo", Names::aFolder, "..", true },
        { ".", "Untitled.tavo", Names::aFolder, ".", false },
        { "..", "Untitled.tavo", Names::aFolder, "..", false },
        { "sub/...tavo", "Untitled.tavo", Names::aFolder, "sub/..", true },
        // Names no setlist can have: only dots, or only the extension.
        { ".tavo", "Untitled.tavo", Names::noFile },
        { "....tavo", "Untitled.tavo", Names::noFile },
        { "...", "Untitled.tavo", Names::noFile },
        { "sub/....", "Untitled.tavo", Names::noFile },
        // An open panel proposes nothing.
        { ".", "", Names::aFolder, ".", false },
        { "..", "", Names::aFolder, "..", false },
        { "alpha", "", Names::aName },
        { "gone/", "", Names::aFolder, "gone/", false },
        { ".tavo", "", Names::aName },
        { "...", "", Names::noFile },
    };
    for (const auto& c : cases)
    {
        const auto read = TypedPanelName::read(c.typed, c.proposed);
        EXPECT_EQ(read.names, c.names) << "\"" << c.typed << "\" with \"" << c.proposed << "\" proposed";
        EXPECT_EQ(read.folder.toStdString(), c.folder) << c.typed;
        EXPECT_EQ(read.proposedNameFollows, c.proposedNameFollows) << c.typed;
    }
}

} // namespace
} // namespace tavo
