/*
 * Tests of the recent setlists in AppState and of the JSON file that keeps them between starts.
 * Adding or clearing changes the list in memory, publishes it and saves the whole of it at once;
 * starting reads the file back and drops paths that no longer exist. A failed load or save prints
 * one line and the state stays usable. Some tests spell out the bytes of the file, while others
 * build them with the encoder to check which entries are kept and in what order.
 */
#include "AppStateTestSupport.h"

#include "model/RecentSetlistsFile.h"

namespace tavo {
namespace {

using testing::AppStateRig;
using testing::capturedOutput;
using testing::readBytes;
using testing::writeBytes;

// Real setlist files in the rig's temporary folder, named one.tavo, two.tavo, ...
std::vector<std::filesystem::path> makeSetlists(const AppStateRig& rig, std::initializer_list<const char*> names)
{
    // Start drops paths with nothing behind them, so entries meant to survive a load need real
    // files. The result keeps the order of the names.
    std::vector<std::filesystem::path> files;
    for (const auto* name : names)
    {
        files.push_back(rig.root / name);
        writeBytes(files.back(), "{}");
    }
    return files;
}

// This uses the encoder itself, so comparing with it shows which entries were saved and in what
// order, not that the escaping is right.
std::string encodedList(const std::vector<std::filesystem::path>& files)
{
    return RecentSetlistsFile::encode(files);
}

TEST(RecentSetlists, AFileIsWrittenAsACompactArrayWithEscapedSolidus)
{
    AppStateRig rig;
    const auto state = rig.start();
    // Neither path has to exist, since adding does not drop missing files as loading does.
    state->addRecentFile("/home/ana/Setlists/Gira 2024.tavo");
    state->addRecentFile("/home/ana/Se\xc3\xb1or \"B\"\\x.tavo");
    // The newest entry comes first. The solidus, quote and backslash are escaped, while the two
    // bytes of \xc3\xb1 stay as they are.
    EXPECT_EQ(readBytes(rig.recentFile()),
              "[\"\\/home\\/ana\\/Se\xc3\xb1or \\\"B\\\"\\\\x.tavo\",\"\\/home\\/ana\\/Setlists\\/Gira 2024.tavo\"]");

    state->clearRecentFiles();
    // Clearing writes an empty array and does not delete the file.
    EXPECT_EQ(readBytes(rig.recentFile()), "[]");
    EXPECT_TRUE(state->recentFiles.get().empty());
}

TEST(RecentSetlists, ControlCharactersAndInvalidBytesStillGiveValidJson)
{
    const auto bytes = RecentSetlistsFile::encode({ "/a\tb\x01\xff.tavo" });
    // The byte \xff is not valid UTF-8 and becomes the replacement character, bytes ef bf bd.
    // Decoding therefore gives a valid text but not the original path.
    EXPECT_EQ(bytes, "[\"\\/a\\tb\\u0001\xef\xbf\xbd.tavo\"]");
    const auto decoded = RecentSetlistsFile::decode(bytes);
    // decode returns a variant, and std::get would throw if it held the other alternative.
    ASSERT_TRUE(std::holds_alternative<std::vector<std::string>>(decoded));
    EXPECT_EQ(std::get<std::vector<std::string>>(decoded).front(), "/a\tb\x01\xef\xbf\xbd.tavo");
}

TEST(RecentSetlists, AddingMovesToTheFrontWithoutDuplicatesAndKeepsFive)
{
    AppStateRig rig;
    const auto state = rig.start();
    const auto files = makeSetlists(rig, { "1.tavo", "2.tavo", "3.tavo", "4.tavo", "5.tavo", "6.tavo" });
    for (const auto& file : files)
        state->addRecentFile(file);
    const std::vector<std::filesystem::path> newestFive { files[5], files[4], files[3], files[2], files[1] };
    EXPECT_EQ(state->recentFiles.get(), newestFive) << "the oldest is dropped";

    state->addRecentFile(files[3]);
    // From 6, 5, 4, 3, 2, adding 4 again gives 4, 6, 5, 3, 2. The earlier entry is taken out, so
    // nothing falls off the end.
    const std::vector<std::filesystem::path> moved { files[3], files[5], files[4], files[2], files[1] };
    EXPECT_EQ(state->recentFiles.get(), moved);
    EXPECT_EQ(readBytes(rig.recentFile()), encodedList(moved));

    // Paths differing only in case are different entries.
    auto upper = files[3].parent_path() / "4.TAVO";
    state->addRecentFile(upper);
    EXPECT_EQ(state->recentFiles.get()[0], upper);
    EXPECT_EQ(state->recentFiles.get()[1], files[3]);
}

TEST(RecentSetlists, EveryAdditionAndClearPublishesEvenWhenTheListLooksTheSame)
{
    AppStateRig rig;
    const auto state = rig.start();
    int published = 0;
    auto subscription = state->recentFiles.subscribe([&](const auto&) { ++published; });
    state->addRecentFile("/a.tavo");
    const int afterFirst = published;
    // One addition may publish more than once, so only a minimum is required here; each clear
    // below must publish exactly once.
    EXPECT_GE(afterFirst, 1);
    state->addRecentFile("/a.tavo");
    EXPECT_GT(published, afterFirst);
    const int beforeClear = published;
    state->clearRecentFiles();
    state->clearRecentFiles();
    EXPECT_EQ(published, beforeClear + 2);
}

TEST(RecentSetlists, ALongerFileLoadsWholeAndIsCutAtTheNextAddition)
{
    AppStateRig rig;
    const auto files = makeSetlists(rig, { "1.tavo", "2.tavo", "3.tavo", "4.tavo", "5.tavo", "6.tavo", "7.tavo" });
    auto withGoneAndDuplicate = files;
    // The file now lists 1, 2, gone, 3, 4, 5, 6, 7 and, after the next line, 1 again: nine
    // entries, of which eight exist.
    withGoneAndDuplicate.insert(withGoneAndDuplicate.begin() + 2, rig.root / "gone.tavo");
    withGoneAndDuplicate.push_back(files[0]);
    writeBytes(rig.recentFile(), encodedList(withGoneAndDuplicate));

    const auto state = rig.start();
    auto expected = files;
    expected.push_back(files[0]);
    EXPECT_EQ(state->recentFiles.get(), expected) << "all existing entries, duplicates kept, the gone one dropped";

    state->addRecentFile(files[0]);
    // Adding file 1 removes both of its copies and puts it in front, giving 1 to 7, and the cut to
    // five leaves 1 to 5.
    const std::vector<std::filesystem::path> cut { files[0], files[1], files[2], files[3], files[4] };
    EXPECT_EQ(state->recentFiles.get(), cut);
    EXPECT_EQ(readBytes(rig.recentFile()), encodedList(cut));
}

TEST(RecentSetlists, UnescapedSolidusAndFoldersAreAccepted)
{
    AppStateRig rig;
    const auto files = makeSetlists(rig, { "a.tavo" });
    // Written by hand because the encoder would escape each solidus and leave out the spaces. The
    // second entry is a folder: a path only has to exist to be kept.
    writeBytes(rig.recentFile(), "[ \"" + files[0].string() + "\", \"" + rig.root.path().string() + "\" ]");
    const auto state = rig.start();
    EXPECT_EQ(state->recentFiles.get(), (std::vector<std::filesystem::path> { files[0], rig.root.path() }));
}

TEST(RecentSetlists, ADamagedFileWritesOneLineAndLeavesTheListEmpty)
{
    // In order: an object, an array with a number in it, an unclosed array, an empty file and a
    // bare string. One element of the wrong type spoils the whole array.
    const std::vector<std::string> damaged { R"({"paths": ["/a.tavo"]})", R"(["/a.tavo", 3])", "[\"/a.tavo\"",
                                             "", "\"/a.tavo\"" };
    for (const auto& bytes : damaged)
    {
        AppStateRig rig;
        writeBytes(rig.recentFile(), bytes);
        std::unique_ptr<AppState> state;
        const auto output = capturedOutput([&] { state = rig.start(); });
        // Searching backwards from position 0 can only match at the very start, so this tests for
        // a prefix.
        EXPECT_EQ(output.rfind("Failed to load recent files: ", 0), 0u) << output;
        EXPECT_GT(output.size(), std::string("Failed to load recent files: \n").size()) << "with the error";
        EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
        EXPECT_TRUE(state->recentFiles.get().empty());
        EXPECT_EQ(readBytes(rig.recentFile()), bytes) << "left alone until the next save";

        // The list in memory is empty, so this save replaces the damaged content with the new
        // entry alone.
        state->addRecentFile("/b.tavo");
        EXPECT_EQ(readBytes(rig.recentFile()), R"(["\/b.tavo"])");
    }
}

TEST(RecentSetlists, AMissingFileIsSilentAndClearedListsStayClearedAcrossStarts)
{
    AppStateRig rig;
    std::unique_ptr<AppState> state;
    // A missing file is the normal case at a first start and must not be reported as a failure.
    EXPECT_EQ(capturedOutput([&] { state = rig.start(); }), "");
    // The file really exists, so an empty list after the second start can only come from the saved
    // clear, not from dropping a missing path.
    state->addRecentFile(makeSetlists(rig, { "a.tavo" })[0]);
    state->clearRecentFiles();
    state.reset();
    EXPECT_TRUE(rig.start()->recentFiles.get().empty());
}

TEST(RecentSetlists, AFailedSaveWritesOneLineAndKeepsTheListInMemory)
{
    AppStateRig rig;
    std::filesystem::remove_all(rig.dataFolder); // the writer creates no folders
    const auto state = rig.start();
    const auto output = capturedOutput([&] { state->addRecentFile("/a.tavo"); });
    EXPECT_EQ(output.rfind("Failed to save recent files: ", 0), 0u) << output;
    EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
    // The entry stays in memory although it could not be saved.
    EXPECT_EQ(state->recentFiles.get(), (std::vector<std::filesystem::path> { "/a.tavo" }));
    EXPECT_FALSE(std::filesystem::exists(rig.dataFolder));

    // A folder in place of the file: the old content is never half-replaced.
    std::filesystem::create_directories(rig.recentFile());
    // Creating the folder just above also brought the data folder back, so this save fails for
    // another reason: a file cannot be renamed over a folder.
    const auto again = capturedOutput([&] { state->addRecentFile("/b.tavo"); });
    EXPECT_EQ(again.rfind("Failed to save recent files: ", 0), 0u) << again;
    EXPECT_TRUE(std::filesystem::is_directory(rig.recentFile()));
    // A default-constructed iterator marks the end, so the distance is the number of entries, and
    // the one allowed is the folder standing at the file's path.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(rig.dataFolder),
                            std::filesystem::directory_iterator()),
              1)
        << "no temporary file is left behind";
}

TEST(RecentSetlists, AnUnreadableFileReportsTheReadError)
{
    AppStateRig rig;
    std::filesystem::create_directories(rig.recentFile()); // exists, but cannot be read as a file
    std::unique_ptr<AppState> state;
    // Something exists at the path, so unlike a missing file this must be reported, and the list
    // still starts out empty.
    const auto output = capturedOutput([&] { state = rig.start(); });
    EXPECT_EQ(output.rfind("Failed to load recent files: ", 0), 0u) << output;
    EXPECT_TRUE(state->recentFiles.get().empty());
}

} // namespace
} // namespace tavo
