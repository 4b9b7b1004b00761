/*
 * Tests of writeFileAtomically: saving through symbolic links, keeping the mode bits, refusing a
 * read-only target, coping with very long names and flushing the folder. Each test saves inside
 * its own TemporaryFolder and reads the result back, and several list the folder for stray names.
 * The binary also defines its own fsync, which notes flushes of the watched file's folder in
 * shared variables before making the system call. Just the last test switches this on, by setting
 * watchedFile before the save and clearing it afterwards.
 */
#include "AppStateTestSupport.h"

#include "model/FileAccess.h"

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>

// Every fsync of this test binary passes through here, so a test can see which folders a save flushed and what
// the target held at that moment. The call itself goes on to the kernel unchanged.
namespace {
// Null turns the recording off. The pointer is borrowed, so the string behind it must live as long
// as it is set here.
std::atomic<const char*> watchedFile { nullptr }; // a file whose folder's flush is recorded
std::atomic<int> folderFlushes { 0 };
std::string contentAtFolderFlush;
} // namespace

// C linkage gives this definition the C library's symbol name, so calls to fsync in this binary
// bind to it.
extern "C" int fsync(int fd)
{
    struct stat status {};
    // Only folders count: flushing the data file itself passes through without being recorded.
    if (const char* file = watchedFile.load(); file != nullptr && ::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode))
    {
        const auto folder = std::filesystem::path(file).parent_path();
        struct stat folderStatus {};
        // Inode and device together identify a folder, so the match does not depend on how the
        // writer spelled the path.
        if (::stat(folder.c_str(), &folderStatus) == 0 && folderStatus.st_ino == status.st_ino
            && folderStatus.st_dev == status.st_dev)
        {
            contentAtFolderFlush = tavo::testing::readBytes(file);
            ++folderFlushes;
        }
    }
    // A direct system call, because calling fsync by name would enter this function again without
    // end.
    return static_cast<int>(::syscall(SYS_fsync, fd));
}

namespace tavo {
namespace {

using testing::readBytes;
using testing::TemporaryFolder;
using testing::writeBytes;

namespace fs = std::filesystem;

fs::perms permissionsOf(const fs::path& file)
{
    // status follows links, so a link yields the bits of its target.
    return fs::status(file).permissions();
}

// Names in the folder other than the ones given: what a save left behind.
std::vector<std::string> leftovers(const fs::path& folder, std::initializer_list<std::string> expected)
{
    // Only unexpected names are reported; an expected name that is absent goes unnoticed.
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder))
        if (std::find(expected.begin(), expected.end(), entry.path().filename().string()) == expected.end())
            found.push_back(entry.path().filename().string());
    return found;
}

TEST(WriteFileAtomically, ASymbolicLinkIsWrittenThroughToItsFinalTarget)
{
    struct Case
    {
        const char* name;
        bool absolute;
        bool chained;   // link → link → file
        bool dangling;  // the final target does not exist yet
    };
    for (const Case c : { Case { "relative", false, false, false }, Case { "absolute", true, false, false },
                          Case { "chain", false, true, false }, Case { "dangling", false, false, true } })
    {
        SCOPED_TRACE(c.name);
        TemporaryFolder folder;
        fs::create_directories(folder / "real");
        const auto target = folder / "real" / "settings.json";
        if (! c.dangling)
        {
            writeBytes(target, "old");
            fs::permissions(target, fs::perms(0640));
        }
        // A relative link is resolved from the folder holding the link, so real/settings.json is
        // right for both link.json and middle.json.
        const fs::path pointing = c.absolute ? target : fs::path("real") / "settings.json";
        const auto link = folder / "link.json";
        if (c.chained)
        {
            fs::create_symlink(pointing, folder / "middle.json");
            fs::create_symlink("middle.json", link);
        }
        else
        {
            fs::create_symlink(pointing, link);
        }

        ASSERT_EQ(writeFileAtomically(link, "new"), std::nullopt);
        EXPECT_TRUE(fs::is_symlink(link)) << "the link stays a link";
        // read_symlink goes one step only, so in the chained case the first link must still name
        // middle.json.
        EXPECT_EQ(fs::read_symlink(link), c.chained ? fs::path("middle.json") : pointing);
        EXPECT_EQ(readBytes(target), "new");
        EXPECT_EQ(readBytes(link), "new");
        if (! c.dangling)
            EXPECT_EQ(permissionsOf(target), fs::perms(0640));
        EXPECT_TRUE(leftovers(folder / "real", { "settings.json" }).empty());
    }
}

TEST(WriteFileAtomically, TheTargetKeepsItsPermissionBits)
{
    // Creation defaults cannot explain a pass: under the common umask 022 a new file loses the
    // group write bit that 0664 needs.
    for (const auto mode : { 0600, 0640, 0664, 0755 })
    {
        TemporaryFolder folder;
        const auto file = folder / "recent_setlists.json";
        writeBytes(file, "[]");
        fs::permissions(file, fs::perms(mode));
        ASSERT_EQ(writeFileAtomically(file, "[\"\\/a.tavo\"]"), std::nullopt);
        EXPECT_EQ(permissionsOf(file), fs::perms(mode));
        EXPECT_EQ(readBytes(file), "[\"\\/a.tavo\"]");
    }
}

TEST(WriteFileAtomically, AReadOnlyTargetIsAFailedWriteAndStaysAsItWas)
{
    // Renaming over a file needs write permission on the folder, not on the file, so a plain
    // rename would replace this 0444 target. The writer has to refuse by itself.
    for (const bool throughLink : { false, true })
    {
        SCOPED_TRACE(throughLink ? "through a link" : "direct");
        TemporaryFolder folder;
        const auto file = folder / "settings.json";
        writeBytes(file, "kept");
        fs::permissions(file, fs::perms(0444));
        if (throughLink)
            fs::create_symlink("settings.json", folder / "link.json");

        const auto failure = writeFileAtomically(throughLink ? folder / "link.json" : file, "lost");
        ASSERT_TRUE(failure.has_value());
        EXPECT_NE(failure->find("Permission denied"), std::string::npos) << *failure;
        EXPECT_EQ(readBytes(file), "kept");
        EXPECT_EQ(permissionsOf(file), fs::perms(0444));
        EXPECT_TRUE(leftovers(folder.path(), { "settings.json", "link.json" }).empty());
    }
}

TEST(WriteFileAtomically, TheLongestNamesStillSave)
{
    std::string accented;
    for (int i = 0; i < 125; ++i)
        accented += "\xc3\xa9"; // é: 250 bytes
    // The names take 250 + 5 = 255, 255 and 125 × 2 = 250 bytes. With 255 bytes as the usual limit
    // for a name, a temporary name made by adding a suffix to the longest ones could not be
    // created.
    for (const auto& name : { std::string(250, 's') + ".tavo", std::string(255, 'x'), accented })
    {
        TemporaryFolder folder;
        const auto file = folder / name;
        ASSERT_EQ(writeFileAtomically(file, "first"), std::nullopt) << name.size() << " bytes";
        ASSERT_EQ(writeFileAtomically(file, "second"), std::nullopt);
        EXPECT_EQ(readBytes(file), "second");
        EXPECT_TRUE(leftovers(folder.path(), { name }).empty());
    }
}

TEST(WriteFileAtomically, TheFolderIsFlushedOnceTheNewContentIsInPlace)
{
    TemporaryFolder folder;
    const auto file = (folder / "settings.json").string();
    writeBytes(file, "old");
    // The counter outlives the test, so a repeated run in the same process would otherwise start
    // above zero.
    folderFlushes = 0;
    watchedFile = file.c_str();
    const auto failure = writeFileAtomically(file, "new");
    // Cleared before the first assertion that can return early, since the pointer refers to the
    // local string file.
    watchedFile = nullptr;
    ASSERT_EQ(failure, std::nullopt);
    EXPECT_EQ(folderFlushes.load(), 1);
    EXPECT_EQ(contentAtFolderFlush, "new") << "the folder is flushed after the rename";
}

} // namespace
} // namespace tavo
