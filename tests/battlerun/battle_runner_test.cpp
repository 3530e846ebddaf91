// The headless battle runner's files: a save cut short leaves the old file
// as it was, and a file it refuses is refused with its reason.
#include "battle_runner.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/splay_pack.h"
#include "platform/files.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Gives each test an empty folder of its own, where BattleRunner loads, saves and reads orders on
// real files, so that the results can be checked byte for byte and name for name. Tests put files
// there with Path and Write, damage copies of a fixture game where they need a bad file, and then
// compare what Read and Names find with what was there before. The limit on file writes is shared
// by the whole process, so TearDown lifts it before the next test runs.
class BattleRunnerFiles : public testing::Test {
protected:
    void SetUp() override
    {
        folder_ = fs::path(GAME_BINARY_DIR) / "scratch" / "battlerun" /
                  testing::UnitTest::GetInstance()->current_test_info()->name();
        // A run that was stopped before TearDown leaves its files here, and Names would count
        // them.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override
    {
        // Lifted here too, so that a test which ends early cannot make the saves of later tests
        // fail.
        platform::SetFileWriteBudget(-1);
        fs::remove_all(folder_);
    }

    std::string Path(const std::string& name) const { return (folder_ / name).string(); }
    static std::string Fixture(const std::string& name) { return std::string(GAME_BATTLE_FIXTURES) + "/" + name; }
    // A file that cannot be opened reads as no bytes, not as an error, so a test that depends on
    // the content has to check the size.
    static Bytes Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static void Write(const std::string& path, const Bytes& bytes)
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // The directory is listed in no particular order: sort the names before comparing more than
    // one.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_))
            names.push_back(entry.path().filename().string());
        return names;
    }

    fs::path folder_;
};

}  // namespace

// The disk fills up in the middle of the save: the old file stays whole and
// no staging file is left beside it.
TEST_F(BattleRunnerFiles, ASaveCutShortLeavesTheOldFile)
{
    BattleRunner runner;
    ASSERT_TRUE(runner.Load(Fixture("duel.vhx")));
    const std::string saved = Path("saved.vhx");
    ASSERT_TRUE(runner.Save(saved));
    const Bytes old = Read(saved);
    // The game has to move on here, or the new save would equal the old one and the comparisons
    // below would prove nothing.
    runner.EndSetupTurn();
    runner.RunTurn(7);
    // The budget must be smaller than the save needs, so that writing starts and then fails
    // partway.
    platform::SetFileWriteBudget(2000);
    EXPECT_FALSE(runner.Save(saved));
    platform::SetFileWriteBudget(-1);
    EXPECT_EQ(Read(saved), old);
    EXPECT_EQ(Names(), std::vector<std::string>{"saved.vhx"});
    // The same runner saves again: the failed attempt must not have spoiled the game it holds.
    ASSERT_TRUE(runner.Save(saved));
    EXPECT_NE(Read(saved), old);
    std::string reason;
    EXPECT_TRUE(runner.Load(saved, &reason)) << reason;
}

// A run killed while it saved left its staging file beside the target: the
// next save there removes it, but not the staging file of a run still
// going.
TEST_F(BattleRunnerFiles, ASaveRemovesTheStagingFilesOfKilledRunsBesideIt)
{
    // A staging name has 31 characters: 16 of prefix, the process id, a dash, and k as filler. Id
    // 4321 takes 16 + 4 + 1 = 21, which leaves 10 fillers.
    const auto nameOf = [](int32_t id) {
        std::string name = "Fichier corrompu" + std::to_string(id) + "-";
        return name + std::string(31 - name.size(), 'k');
    };
    // The child exits at once and is waited for, since an ended child keeps its id until then.
    // Afterwards the id belongs to no running process. _exit keeps the child from running the test
    // program's own exit work.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    const std::string killed = nameOf(static_cast<int32_t>(child));
    // This process is certainly alive, so its id stands for the run still going.
    const std::string running = nameOf(static_cast<int32_t>(::getpid()));
    Write(Path(killed), {1});
    Write(Path(running), {2});
    BattleRunner runner;
    ASSERT_TRUE(runner.Load(Fixture("duel.vhx")));
    ASSERT_TRUE(runner.Save(Path("saved.vhx")));
    std::vector<std::string> names = Names();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{running, "saved.vhx"}));
}

TEST_F(BattleRunnerFiles, ARefusedFileIsRefusedWithItsReason)
{
    const Bytes good = Read(Fixture("duel.vhx"));
    // Guards against a missing fixture, which reads as empty, before single bytes are changed
    // below.
    ASSERT_GT(good.size(), 1100u);
    Bytes junk = good;
    junk.insert(junk.end(), 1 << 20, 0x33);
    Bytes absurd = good;  // the header stays plain in a packed game file
    // Only these header bytes change; the packed data keeps its end code, so the refusal has to
    // come from the header's values.
    absurd[3] = 0x7F;
    absurd[4] = absurd[5] = absurd[6] = 0xFF;
    // The 16 extra bytes go in before packing, so the packed data ends properly and the surplus
    // shows only once the game itself has been read. In junk.vhx the surplus follows the packed
    // data instead.
    Bytes unpacked = [&] {
        Bytes plain;
        SplayUnpackBytesWithin(good.data(), good.size(), true, 1 << 26, plain);
        plain.insert(plain.end(), 16, 0);
        return SplayPackBytes(plain.data(), plain.size(), true);
    }();
    Write(Path("junk.vhx"), junk);
    Write(Path("absurd.vhx"), absurd);
    // Losing the last byte is enough to lose the end code.
    Write(Path("cut.vhx"), Bytes(good.begin(), good.end() - 1));
    Write(Path("after.vhx"), unpacked);
    Write(Path("text.vhx"), Bytes{'n', 'o', 't', ' ', 'a', ' ', 'g', 'a', 'm', 'e'});
    fs::create_directory(folder_ / "folder.vhx");
    // Opening a pipe for reading normally waits for a writer, and none comes here: a loader that
    // did so before checking the kind of file would hang.
    ASSERT_EQ(::mkfifo(Path("fifo.vhx").c_str(), 0600), 0);
    struct Case {
        const char* name;
        const char* reason;
    } cases[] = {
        {"missing.vhx", "no such file"},
        {"folder.vhx", "a folder, not a file"},
        {"fifo.vhx", "not a regular file"},
        {"junk.vhx", "bytes after the end of the packed data"},
        {"cut.vhx", "packed data cut short or not packed (no end code)"},
        {"text.vhx", "packed data cut short or not packed (no end code)"},
        {"absurd.vhx", "turn or unit count in the header that no game has"},
        {"after.vhx", "bytes after the end of the game"},
    };
    // One runner takes all the cases, so a refusal must not affect the reason given for the next
    // file.
    BattleRunner runner;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string reason;
        EXPECT_FALSE(runner.Load(Path(c.name), &reason));
        EXPECT_EQ(reason, c.reason);
    }
}

// Paths come from the command line in UTF-8: a name with accents loads and
// is written under that same name.
TEST_F(BattleRunnerFiles, PathsKeepTheirAccents)
{
    for (const char* name : {"bataille.vhx", "bataille \xc3\xa0 Saint-L\xc3\xb4.vhx"}) {
        SCOPED_TRACE(name);
        // Emptied for each name, so that the list below holds only this round's two files.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        Write(Path(name), Read(Fixture("duel.vhx")));
        BattleRunner runner;
        std::string reason;
        ASSERT_TRUE(runner.Load(Path(name), &reason)) << reason;
        const std::string saved = std::string("sortie ") + name;
        ASSERT_TRUE(runner.Save(Path(saved)));
        std::vector<std::string> names = Names();
        std::sort(names.begin(), names.end());
        // The names must match byte for byte; "bataille" sorts before "sortie".
        EXPECT_EQ(names, (std::vector<std::string>{name, saved}));
    }
}

// An orders script is read whole only when it is a small regular file.
TEST_F(BattleRunnerFiles, OrdersAreReadOnlyFromASmallRegularFile)
{
    Write(Path("orders.txt"), Bytes{'1', ' ', '0', ' ', '2', '0', ' ', '5', ' ', '6', '\n'});
    // One byte over the limit is refused, while full.txt, exactly at the limit, is read and gives
    // no orders from its blank lines.
    Write(Path("long.txt"), Bytes(static_cast<size_t>(kMostOrdersBytes) + 1, '\n'));
    Write(Path("full.txt"), Bytes(static_cast<size_t>(kMostOrdersBytes), '\n'));
    ASSERT_EQ(::mkfifo(Path("fifo.txt").c_str(), 0600), 0);
    struct Case {
        std::string path;
        size_t orders;
        const char* error;   // empty when read
    } cases[] = {
        {Path("orders.txt"), 1, ""},
        {Path("full.txt"), 0, ""},
        {Path("long.txt"), 0, "longer than any orders script"},
        {Path("fifo.txt"), 0, "not a regular file"},
        {"/dev/zero", 0, "not a regular file"},
        {Path("missing.txt"), 0, "no such file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::vector<ScriptedOrder> orders;
        std::string error;
        // An empty expected error means the read must succeed, and the error text must then stay
        // empty too.
        EXPECT_EQ(ReadOrders(c.path, orders, error), *c.error == 0);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(orders.size(), c.orders);
    }
}
