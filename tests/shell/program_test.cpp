// The whole program on the headless backend: start, run, shut down.
#include <gtest/gtest.h>

#include <algorithm>

#include "shell/shell_test_support.h"

using namespace shelltest;

namespace {

// The application is left to RunProgram, so start-up and shut-down both fall inside the call under
// test.
class Program : public ::testing::Test {
protected:
    void SetUp() override
    {
        backend = &platform::InstallHeadlessBackend({1024, 768});
        // These globals outlive a test, so each test puts them back to a first start: display not
        // yet confirmed, no change pending.
        gFirstDisplaySetUp = 1;
        gPendingDisplayChange = 0;
    }
    void TearDown() override { platform::InstallBackend(nullptr); }

    size_t IndexOf(const std::string& entry) const
    {
        // An entry that was not logged gives log.size(), which no real index can equal.
        return static_cast<size_t>(std::find(log.begin(), log.end(), entry) - log.begin());
    }

    Log log;
    // Members are built in the order they are declared, so log has to stay above this one.
    FakeSubsystems subsystems{log};
    platform::HeadlessBackend* backend = nullptr;
};

}  // namespace

TEST_F(Program, WithoutAWindowEndsWithStatusOneAndABeep)
{
    backend->RefuseWindow(true);
    EXPECT_EQ(RunProgram(subsystems), 1);
    EXPECT_EQ(backend->BeepCount(), 1);
    EXPECT_EQ(IndexOf("CreateGame"), log.size());
    EXPECT_EQ(gApplication, nullptr);
}

TEST_F(Program, RunsUntilTheGameQuitsAndShutsDownInOrder)
{
    subsystems.withFakeDisplay = true;
    subsystems.onGameCreated = [this](FakeGame& game) {
        game.onIdle = [this, &game] {
            if (game.idles == 1)
                (new ProbePane(log, "screen"))->Init(nullptr, 0, 0, 10, 10);   // the application deletes it
            if (game.idles == 3) {
                // Posted from the third idle, when that pass has already taken its messages, so a
                // fourth pass handles it.
                backend->Post([] {
                    platform::Message m;
                    m.kind = platform::MessageKind::kCloseRequest;
                    return m;
                }());
            }
        };
    };
    EXPECT_EQ(RunProgram(subsystems), 0);
    EXPECT_EQ(gApplication, nullptr);
    EXPECT_EQ(subsystems.netPolls, 4);   // one per pass, the closing one too
    // Start-up, then shut-down: the game, the panes, the network, the
    // display, the sound.
    Log expected = {"CreateGame", "StartUp",     "GetDisplayChoice", "SelectDisplayDevice", "Switch accept 3D",
                    "DisplayReady", "CloseRequested", "SaveDisplayChoice", "~game", "~screen", "NetClose",
                    "ReleaseDisplay", "~display", "~sound"};
    // Other entries are dropped, but a listed one that is missing, repeated or out of place still
    // fails the comparison.
    Log seen;
    for (const auto& e : log)
        if (std::find(expected.begin(), expected.end(), e) != expected.end())
            seen.push_back(e);
    EXPECT_EQ(seen, expected);
}
