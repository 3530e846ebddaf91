/*
 * Runs the platform file layer against real files on disk: opening, reading, writing, copying,
 * renaming, listing and the translation of names. The fixture gives a test an empty scratch
 * folder, the test builds its paths from it, and teardown deletes it again. Names go to the
 * platform calls in Windows-1252, while std::filesystem works beside them on the UTF-8 names
 * really on disk, so the two views can be compared. Creation failures, the write budget and the
 * temporary folder are switches that outlive a test, so teardown puts them back.
 */
#include "platform/files.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// A fresh folder of the test's own under the build folder.
class FilesTest : public testing::Test {
protected:
    void SetUp() override
    {
        root_ = fs::path(GAME_BINARY_DIR) / "scratch" / "platform" /
                testing::UnitTest::GetInstance()->current_test_info()->name();
        // A run that died before its teardown leaves files behind, and the CreateNew and
        // MakeFolder checks need names that do not exist yet.
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    void TearDown() override
    {
        // Teardown runs after a failed ASSERT too, so a test may leave these switches set. A
        // budget of -1 lifts the limit and an empty folder name brings back the default.
        platform::SetFileCreationFails(false);
        platform::SetFileWriteBudget(-1);
        platform::SetTemporaryFolder("");
        fs::remove_all(root_);
    }
    // Bytes are joined as they are, so a Windows-1252 name reaches the platform call untranslated.
    std::string Path(const std::string& name) const { return root_.string() + "/" + name; }

    fs::path root_;
};

// A file that did not open has size -1, which max turns into 0 rather than a huge string length.
// Read then gives -1 instead of 0 and the check fails, so a missing file does not pass for an
// empty one.
std::string Contents(const std::string& path)
{
    platform::File f = platform::File::OpenExisting(path, false);
    std::string text(static_cast<size_t>(std::max<int64_t>(f.Size(), 0)), '\0');
    EXPECT_EQ(f.Read(text.data(), text.size()), static_cast<int64_t>(text.size()));
    return text;
}

}  // namespace

TEST_F(FilesTest, ReadWriteSeek)
{
    std::string path = Path("data");
    EXPECT_FALSE(platform::File::OpenExisting(path, false).IsOpen());
    platform::File f = platform::File::Create(path);
    ASSERT_TRUE(f.IsOpen());
    EXPECT_TRUE(f.Write("hello world", 11));
    EXPECT_EQ(f.Size(), 11);
    EXPECT_EQ(f.Position(), 11);
    // Writing left the position at the end, 11; going back to 6 leaves the five bytes of "world"
    // to read.
    EXPECT_TRUE(f.Seek(6));
    char buffer[16] = {};
    EXPECT_EQ(f.Read(buffer, sizeof buffer), 5);  // short at the end
    EXPECT_EQ(std::string(buffer), "world");
    EXPECT_EQ(f.Read(buffer, sizeof buffer), 0);
    EXPECT_FALSE(f.Seek(-1));
    EXPECT_TRUE(f.Flush());
    EXPECT_TRUE(f.Close());
    EXPECT_EQ(f.Read(buffer, 1), -1);
    EXPECT_FALSE(f.Write("x", 1));
    EXPECT_EQ(f.Size(), -1);

    // Create empties an existing file; CreateNew refuses it.
    EXPECT_FALSE(platform::File::CreateNew(path).IsOpen());
    EXPECT_EQ(platform::File::Create(path).Size(), 0);
    EXPECT_TRUE(platform::File::CreateNew(Path("fresh")).IsOpen());

    platform::File readOnly = platform::File::OpenExisting(path, false);
    EXPECT_FALSE(readOnly.Write("x", 1));

    platform::File moved = std::move(readOnly);
    EXPECT_TRUE(moved.IsOpen());
    EXPECT_FALSE(readOnly.IsOpen());

    platform::SetFileCreationFails(true);
    EXPECT_FALSE(platform::File::Create(Path("blocked")).IsOpen());
    EXPECT_FALSE(platform::File::CreateNew(Path("blocked")).IsOpen());
    EXPECT_FALSE(platform::PathExists(Path("blocked")));
}

TEST_F(FilesTest, FileOperations)
{
    std::string a = Path("a"), b = Path("b");
    platform::File::Create(a).Write("first", 5);
    platform::File::Create(b).Write("second", 6);
    EXPECT_TRUE(platform::CopyFileTo(a, Path("copy")));
    EXPECT_EQ(Contents(Path("copy")), "first");
    EXPECT_TRUE(platform::RenameFile(a, b));  // replaces b
    EXPECT_FALSE(platform::PathExists(a));
    EXPECT_EQ(Contents(b), "first");
    EXPECT_FALSE(platform::RenameFile(a, b));
    EXPECT_TRUE(platform::RemoveFile(b));
    EXPECT_FALSE(platform::RemoveFile(b));
    EXPECT_FALSE(platform::CopyFileTo(b, Path("none")));

    EXPECT_TRUE(platform::MakeFolder(Path("dir")));
    EXPECT_FALSE(platform::MakeFolder(Path("dir")));
    // Only the last part of a path is made: the parent "no" does not exist, so this fails.
    EXPECT_FALSE(platform::MakeFolder(Path("no/such")));
    EXPECT_TRUE(platform::PathExists(Path("dir")));
    EXPECT_TRUE(platform::IsFolder(Path("dir")));
    EXPECT_FALSE(platform::IsFolder(Path("copy")));
    EXPECT_FALSE(platform::PathExists(Path("absent")));
}

TEST_F(FilesTest, ListFolderByExtension)
{
    for (const char* name : {"one.vhx", "Two.VHX", "three.VhX", "four.vhy", "five", "six.vhxx", "vhx"})
        platform::File::Create(Path(name));
    fs::create_directory(root_ / "seven.vhx");
    // A name with no Windows-1252 form is left out.
    std::ofstream(root_ / "\xE4\xB8\xAD.vhx").put('x');

    // The extension comes without its dot and its case does not matter on either side. Expected
    // names are in byte order, capitals before small letters, to match the sort below.
    struct Case {
        const char* extension;
        std::vector<std::string> names;
    } cases[] = {
        {"vhx", {"Two.VHX", "one.vhx", "seven.vhx", "three.VhX"}},
        {"VHY", {"four.vhy"}},
        {"", {"Two.VHX", "five", "four.vhy", "one.vhx", "seven.vhx", "six.vhxx", "three.VhX", "vhx"}},
        {"txt", {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> names;
        for (const auto& item : platform::ListFolder(root_.string(), c.extension)) {
            names.push_back(item.name);
            EXPECT_EQ(item.isFolder, item.name == "seven.vhx") << item.name;
        }
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, c.names) << c.extension;
    }
    EXPECT_TRUE(platform::ListFolder(Path("missing"), "").empty());
}

// A FIFO named like a game file would make an open wait for a writer that
// never comes: only regular files open, at once, and listings pass over
// anything else. A symbolic link to a file is the file.
TEST_F(FilesTest, OnlyRegularFilesOpenAndListingsSkipTheRest)
{
    // Mode 0600 lets the owner read and write, so a refusal below cannot come from permissions.
    ASSERT_EQ(::mkfifo(Path("pipe.vhx").c_str(), 0600), 0);
    platform::File::Create(Path("game.vhx")).Write("x", 1);
    fs::create_directory(root_ / "folder.vhx");
    fs::create_symlink(root_ / "game.vhx", root_ / "link.vhx");
    fs::create_symlink(root_ / "pipe.vhx", root_ / "pipelink.vhx");
    struct Case {
        const char* name;
        bool opens;
        const char* reason;
    } cases[] = {
        {"game.vhx", true, nullptr},
        {"link.vhx", true, nullptr},
        {"pipe.vhx", false, "not a regular file"},
        {"pipelink.vhx", false, "not a regular file"},
        {"folder.vhx", false, "a folder, not a file"},
        {"missing.vhx", false, "no such file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool writable : {false, true}) {
            platform::File f = platform::File::OpenExisting(Path(c.name), writable);
            EXPECT_EQ(f.IsOpen(), c.opens);
            if (f.IsOpen()) {
                char byte = 0;
                EXPECT_EQ(f.Read(&byte, 1), 1) << "reads block again once open";
            }
        }
        const char* reason = platform::NotAFileReason(Path(c.name));
        // No reason comes back as null, which EXPECT_STREQ tells apart from an empty string, so
        // both sides are turned into text first.
        EXPECT_STREQ(reason == nullptr ? "" : reason, c.reason == nullptr ? "" : c.reason);
    }
    std::vector<std::string> names;
    for (const auto& item : platform::ListFolder(root_.string(), "vhx"))
        names.push_back(item.name);
    std::sort(names.begin(), names.end());
    // All five entries made above end in .vhx; the pipe and the link to it are missing here, while
    // the folder stays listed.
    EXPECT_EQ(names, (std::vector<std::string>{"folder.vhx", "game.vhx", "link.vhx"}));
}

// Saves rename into their folder; the folder then goes to the disk too.
TEST_F(FilesTest, SyncFolderOfAPath)
{
    platform::File::Create(Path("saved.vhx"));
    // The path names the file, and the folder holding it is what gets synced; the second call
    // fails because that folder does not exist.
    EXPECT_TRUE(platform::SyncFolderOf(Path("saved.vhx")));
    EXPECT_FALSE(platform::SyncFolderOf(Path("missing/saved.vhx")));
}

// A disk that fills up during a save: writes fail once the budget is spent.
TEST_F(FilesTest, WriteBudgetFailsWritesOnceSpent)
{
    platform::File f = platform::File::Create(Path("full"));
    platform::SetFileWriteBudget(5);
    EXPECT_TRUE(f.Write("abc", 3));
    // Of the 5 bytes, "abc" used 3, so "def" does not fit in the 2 left. The single byte after it
    // fails as well: once one write has failed, the rest do until the budget is set again.
    EXPECT_FALSE(f.Write("def", 3));
    EXPECT_FALSE(f.Write("g", 1));
    platform::SetFileWriteBudget(-1);
    EXPECT_TRUE(f.Write("h", 1));
    // "abc" and "h" make 4, so the failed writes put no bytes in the file.
    EXPECT_EQ(f.Size(), 4);
}

TEST_F(FilesTest, Windows1252NamesAreUtf8OnDisk)
{
    std::string name = "Bataille d'\xE9t\xE9 \x80.vhx";  // été, euro sign
    platform::File f = platform::File::Create(Path(name));
    ASSERT_TRUE(f.IsOpen());
    f.Write("x", 1);
    // One byte becomes several on disk: E9 turns into C3 A9 and the euro sign 80 into E2 82 AC.
    EXPECT_TRUE(fs::exists(root_ / "Bataille d'\xC3\xA9t\xC3\xA9 \xE2\x82\xAC.vhx"));
    auto items = platform::ListFolder(root_.string(), "vhx");
    ASSERT_EQ(items.size(), 1u);
    // The listing translates back, so a listed name can be handed straight to the open call, as
    // Contents does below.
    EXPECT_EQ(items[0].name, name);
    EXPECT_TRUE(platform::PathExists(Path(name)));
    EXPECT_EQ(Contents(Path(items[0].name)), "x");
    EXPECT_TRUE(platform::MakeFolder(Path("Sc\xE9narios")));
    EXPECT_TRUE(fs::is_directory(root_ / "Sc\xC3\xA9narios"));
    EXPECT_TRUE(platform::RenameFile(Path(name), Path("Sc\xE9narios/\xC9t\xE9.vhx")));
    EXPECT_TRUE(fs::exists(root_ / "Sc\xC3\xA9narios" / "\xC3\x89t\xC3\xA9.vhx"));
}

// A program folder whose name has no Windows-1252 form (Cyrillic here) is
// known to the game by a stand-in, and every path under it leads there.
TEST_F(FilesTest, AFolderWithoutAWindows1252NameIsReachedThroughItsStandIn)
{
    const std::string cyrillic = "\xD0\x98\xD0\xB3\xD1\x80\xD0\xB0";   // four letters
    struct Case {
        const char* what;
        std::string folder;       // UTF-8, under the test's root
        std::string gameSuffix;   // what the game calls it, after the root
    } cases[] = {
        {"Windows-1252 letters keep their names", "Sc\xC3\xA9narios", "Sc\xE9narios/"},
        {"Cyrillic letters stand as '?'", "Jeu " + cyrillic, "Jeu \?\?\?\?/"},
        {"one folder deeper", "Jeu " + cyrillic + "/BMP " + cyrillic, "Jeu \?\?\?\?/BMP \?\?\?\?/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path real = root_ / c.folder;
        fs::create_directories(real);
        std::ofstream(real / "11002.bmp") << "BM";
        // The name comes back with a slash at its end, so the paths below append to it directly.
        const std::string game = platform::GameFolderName(real.string());
        EXPECT_EQ(game, root_.string() + "/" + c.gameSuffix);
        // The same folder asked again gets the same name.
        EXPECT_EQ(platform::GameFolderName(real.string()), game);
        EXPECT_EQ(Contents(game + "11002.bmp"), "BM");
        EXPECT_TRUE(platform::MakeFolder(game + "Saved Games"));
        EXPECT_TRUE(fs::is_directory(real / "Saved Games"));
        platform::File made = platform::File::Create(game + "Saved Games/\xC9t\xE9.vhx");
        EXPECT_TRUE(made.IsOpen());
        EXPECT_TRUE(fs::exists(real / "Saved Games" / "\xC3\x89t\xC3\xA9.vhx"));
        const auto items = platform::ListFolder(game + "Saved Games/", "vhx");
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0].name, "\xC9t\xE9.vhx");
    }
    // Another folder whose stand-in would be the same is not taken for it.
    fs::create_directories(root_ / ("Jeu " + std::string("\xD0\x9C\xD0\xB8\xD1\x80\xD0\xB0")));
    // These four other letters would also give "Jeu" and four question marks, which the second
    // case has already claimed, so the answer is an empty string. The check needs the loop above
    // to have run.
    EXPECT_EQ(platform::GameFolderName((root_ / ("Jeu \xD0\x9C\xD0\xB8\xD1\x80\xD0\xB0")).string()), "");
}

TEST_F(FilesTest, Folders)
{
    std::string program = platform::ProgramFolder();
    ASSERT_FALSE(program.empty());
    EXPECT_EQ(program.back(), '/');
    // The running test program must be called test_platform for this to hold.
    EXPECT_TRUE(fs::exists(fs::path(program) / "test_platform"));

    std::string temporary = platform::TemporaryFolder();
    ASSERT_FALSE(temporary.empty());
    EXPECT_EQ(temporary.back(), '/');
    EXPECT_TRUE(platform::IsFolder(temporary));
    platform::SetTemporaryFolder(root_.string());
    EXPECT_EQ(platform::TemporaryFolder(), root_.string() + "/");
    platform::SetTemporaryFolder("");
    EXPECT_EQ(platform::TemporaryFolder(), temporary);
}
