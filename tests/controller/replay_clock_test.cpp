// The playback shows the moment on its clock: what the units show at a
// clock time (place, heading, presence, damage, labels and hit reports) is
// the same however the playback got there: played from the start, rewound,
// stepped back, paused and played again, or read back from a turn file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ai/opponent_turn.h"
#include "ai/unit_ai.h"
#include "battle/battle.h"
#include "battle/battle_hooks.h"
#include "battle/battle_test_support.h"
#include "battle/battle_view.h"
#include "battle/objective_point.h"
#include "controller/game_controller.h"
#include "platform/clock.h"
#include "units/battle_records.h"
#include "units/unit.h"
#include "units/vehicle/vehicle.h"
#include "view/battle_strip.h"

namespace battletest {
namespace {

constexpr uint32_t kStart = 500000;
// 5, 20 and 40 seconds into the turn.
constexpr int32_t kClockTimes[] = {200, 800, 1600};
constexpr int32_t kStepBack = kLastPhaseTick / 6;

// The labels the units draw over themselves, one line each.
class ReplayLabels : public StripOnlyView {
public:
    void DrawAnchoredLabel(float, float, float, const PString* first, int32_t, const PString* second,
                           int32_t) override
    {
        for (const PString* line : {first, second}) {
            if (line != nullptr && line->Length() > 0)
                labels += std::string(" [") + std::string(line->View()) + "]";
        }
    }
    void ShowVictoryBalance(Battle&, float german, float allied) override
    {
        victory[0] = german;
        victory[1] = allied;
    }
    std::string labels;
    float victory[2] = {-1.0f, -1.0f};
};

class ReplayClockTest : public BattleFixture {
protected:
    void SetUp() override
    {
        BattleFixture::SetUp();
        InstallUnitAiHooks();
        platform::UseVirtualClock(true, kStart);
        controller = std::make_unique<GameController>(nullptr, nullptr);
        SetBattleView(&view);
    }
    void TearDown() override
    {
        if (Battle* battle = controller->CurrentBattle())
            battle->playback.ClearSoundQueue();
        controller->SetBattle(nullptr);
        SetBattleView(nullptr);
        controller.reset();
        platform::UseVirtualClock(false);
        SetUnitAiHooks(nullptr);
        SetBattleOpponentHooks(nullptr);
        BattleFixture::TearDown();
    }

    Battle& Current() { return *controller->CurrentBattle(); }

    // One player against the computer, seen from the German side; the
    // playback's buttons work in screen mode 5.
    void TakeTheGame()
    {
        controller->playerMode = 1;
        controller->localSide = 0;
        controller->screenMode = kScreenModePlayback;
        controller->options[kOptionStatusLabels] = 1;
    }

    // The playback's clock goes on until it shows the tick, frame by frame,
    // at most the given ticks a frame.
    void PlayTo(int32_t tick, int32_t ticksAFrame = 13)
    {
        BattlePlayback& playback = Current().playback;
        while (playback.Clock() < tick) {
            const int32_t next = std::min(playback.Clock() + ticksAFrame, tick);
            platform::AdvanceVirtualClock(static_cast<uint32_t>(next - playback.Clock()) * 25);
            playback.Step();
        }
        // The last frame applies what lies up to the tick.
        playback.Step();
        ASSERT_EQ(playback.Clock(), tick);
    }
    void Command(int32_t command) { Current().HandleCommand(command); }
    // Played on until the playback ends by itself, the given ticks a frame.
    void PlayToTheEnd(int32_t ticksAFrame = 13)
    {
        BattlePlayback& playback = Current().playback;
        for (int32_t i = 0; i < 100000 && playback.State() == BattlePlayback::kPlaying; ++i) {
            platform::AdvanceVirtualClock(static_cast<uint32_t>(ticksAFrame) * 25);
            playback.Step();
        }
        ASSERT_EQ(playback.State(), BattlePlayback::kPaused);
    }
    // The players of a hot seat change places and back while the turn plays.
    void SwapAndBack()
    {
        for (int32_t side : {1, 0}) {
            controller->localSide = side;
            Current().RefreshAfterSideSwap();
        }
    }

    // The units as a game file keeps them.
    std::vector<uint8_t> UnitBytes()
    {
        return scratch.Written([&](FileStream& s) {
            HandleList& units = Current().units;
            for (int32_t i = 0; i < units.Count(); ++i)
                units.Get(i)->Write(s);
        });
    }
    // The units' firing timers to the last bit; how many run.
    std::string FiringTimers(int32_t& running)
    {
        std::string timers;
        char text[32];
        HandleList& units = Current().units;
        for (int32_t i = 0; i < units.Count(); ++i) {
            const float timer = UnitOf(units, i)->firingTimer;
            std::snprintf(text, sizeof text, " %.9g", static_cast<double>(timer));
            timers += text;
            running += timer != 0.0f;
        }
        return timers;
    }

    // What a player sees of every unit, as text.
    std::string Drawn()
    {
        Battle& battle = Current();
        std::string out;
        char text[256];
        for (int32_t i = 0; i < battle.units.Count(); ++i) {
            Unit* u = UnitOf(battle.units, i);
            if (u == nullptr)
                continue;
            std::snprintf(text, sizeof text,
                          "unit %d at %.1f %.1f heading %.0f play %d out %d spot %d men %d morale %d immobile %d",
                          i, static_cast<double>(u->x), static_cast<double>(u->y),
                          static_cast<double>(u->heading), u->inPlay, u->knockedOut, u->spotLevel, u->casualties,
                          static_cast<int>(u->MoraleLevel()), u->immobilised);
            out += text;
            if (auto* v = dynamic_cast<Vehicle*>(u)) {
                std::snprintf(text, sizeof text, " wreck %d gun %d hatch %d", v->burningWreck, v->gunDestroyed,
                              v->buttonedUp);
                out += text;
            }
            view.labels.clear();
            u->DrawStatusLabels();
            if (auto* v = dynamic_cast<Vehicle*>(u))
                v->DrawHitReport();
            out += view.labels + "\n";
        }
        return out;
    }

    // Every unit is in play at the clock exactly when its last record up to
    // it (those before tick 0 give the start of the turn) says so.
    void ExpectPresenceAsRecorded(int32_t clock)
    {
        std::map<const Unit*, bool> inPlay;
        BattleEventList& events = Current().events;
        for (int32_t i = 0; i < events.Count(); ++i) {
            const BattleEvent& e = *events.At(i);
            if (e.kind == kBattleEventUnitState && e.tick <= clock && e.state.unit != nullptr)
                inPlay[e.state.unit] = e.state.presence != 2;
        }
        for (const auto& [unit, expected] : inPlay)
            EXPECT_EQ(unit->inPlay, expected) << "clock " << clock << " unit " << Current().units.IndexOf(unit);
    }

    // What the turn's records hold: hits, units leaving play and arriving.
    struct TurnFacts {
        int32_t hits = 0, leaving = 0, arriving = 0, moving = 0;
    };
    TurnFacts Facts()
    {
        TurnFacts facts;
        BattleEventList& events = Current().events;
        for (int32_t i = 0; i < events.Count(); ++i) {
            const BattleEvent& e = *events.At(i);
            facts.hits += e.kind == kBattleEventVehicleHit;
            if (e.kind != kBattleEventUnitState || e.tick <= 0 || e.tick >= kLastPhaseTick)
                continue;
            facts.leaving += e.state.presence == 2;
            facts.arriving += e.state.presence == 0;
            facts.moving += e.state.speed != 0.0f;
        }
        return facts;
    }

    // The fixture battle past its set-up, with its orders given.
    void OpenFixtureTurn(const char* name)
    {
        ASSERT_NE(LoadFixtureBattle(*controller, name), nullptr);
        TakeTheGame();
        SetRandomSeed(11);
        if (Current().setupPhase) {
            Current().DeploymentGo();
            TakeTheGame();
        }
    }

    // The strip's FORCES and VICTOIRE figures of both sides, as it prints them.
    std::string Strip()
    {
        char text[96];
        const Battle& battle = Current();
        std::snprintf(text, sizeof text, "forces %d %d victory %.3f %.3f",
                      static_cast<int>(battle.remainingStrength[0] * 100.0f),
                      static_cast<int>(battle.remainingStrength[1] * 100.0f), static_cast<double>(view.victory[0]),
                      static_cast<double>(view.victory[1]));
        return text;
    }
    // The figures the end of a turn works out from the units as they stand.
    std::string StripOfTheUnits()
    {
        Current().ComputeRemainingStrength();
        Current().ComputeVictoryBalance(true, nullptr, nullptr);
        return Strip();
    }

    // The flags' holders, as a game file keeps them.
    std::string Holders()
    {
        std::string out;
        HandleList& objectives = Current().objectives;
        for (int32_t i = 0; i < objectives.Count(); ++i) {
            const auto* point = dynamic_cast<ObjectivePoint*>(objectives.Get(i));
            out += point->contested ? "-" : std::to_string(point->holder);
        }
        return out;
    }

    static std::string ScratchPath(const char* name)
    {
        return std::string(GAME_BINARY_DIR) + "/scratch/battle/" + name;
    }
    // Writes the game as it goes to the e-mail opponent.
    void WriteMail(const std::string& path)
    {
        FileStream stream;
        ASSERT_TRUE(stream.Open(platform::File::Create(path), path.c_str(), kFileModeWriteMail));
        controller->playerMode = 2;
        controller->linkType = kLinkMail;
        controller->SaveGame(stream);
        ASSERT_TRUE(stream.Close());
    }
    // The game as it would go to the e-mail opponent now.
    std::vector<uint8_t> MailBytes()
    {
        const std::string path = ScratchPath("replay_clock_bytes.txt");
        WriteMail(path);
        std::ifstream in(path, std::ios::binary);
        std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
        in.close();
        std::filesystem::remove(path);
        return bytes;
    }
    // Writes the game as the e-mail opponent receives it and reads it back.
    void SendAndReceiveTurn(const char* name)
    {
        const std::string path = ScratchPath(name);
        WriteMail(path);
        if (HasFatalFailure())
            return;
        FileStream stream;
        ASSERT_TRUE(stream.Open(platform::File::OpenExisting(path, false), path.c_str(), kFileModeReadMail));
        ASSERT_TRUE(controller->LoadGame(stream, nullptr));
        stream.Close();
        std::filesystem::remove(path);
        TakeTheGame();
    }

    std::unique_ptr<GameController> controller;
    ReplayLabels view;
};

TEST_F(ReplayClockTest, EveryRoadToAClockTimeShowsTheSameMoment)
{
    OpenFixtureTurn("standoff");
    if (HasFatalFailure())
        return;
    // The turn is computed and its playback starts.
    Current().RunActionPhase(true, false);
    const TurnFacts facts = Facts();
    ASSERT_GT(facts.hits, 0);
    ASSERT_GT(facts.leaving, 0);
    ASSERT_GT(facts.moving, 0);

    std::map<int32_t, std::string> first;
    for (int32_t t : kClockTimes) {
        PlayTo(t);
        ExpectPresenceAsRecorded(t);
        first[t] = Drawn();
    }
    // Nothing from later in the turn shows earlier.
    EXPECT_NE(first[200], first[1600]);

    for (int32_t t : kClockTimes) {
        SCOPED_TRACE("clock " + std::to_string(t));
        // Rewound from later and played again.
        Command(kBattleCommandRewind);
        Command(kBattleCommandPlay);
        PlayTo(t);
        EXPECT_EQ(Drawn(), first[t]) << "after a rewind";
        // Stepped back from later.
        PlayTo(t + kStepBack);
        Command(kBattleCommandStepBack);
        EXPECT_EQ(Drawn(), first[t]) << "after a step back";
        // Paused a while on the way and played on.
        Command(kBattleCommandRewind);
        Command(kBattleCommandPlay);
        PlayTo(t / 2);
        Command(kBattleCommandPause);
        platform::AdvanceVirtualClock(7000);
        Current().playback.Step();
        Command(kBattleCommandPlay);
        PlayTo(t);
        EXPECT_EQ(Drawn(), first[t]) << "after a pause";
    }

    // The turn file an e-mail opponent receives plays the same.
    SendAndReceiveTurn("replay_clock_turn.txt");
    ASSERT_GT(Current().RecordedEventCount(), 0);
    Current().RunActionPhase(false, false);
    Command(kBattleCommandPlay);
    for (int32_t t : kClockTimes) {
        PlayTo(t);
        EXPECT_EQ(Drawn(), first[t]) << "from the turn file, clock " << t;
    }
}

// Two machines of a network game play the same turn back each at its own
// frame pace and must then hold the same units, byte for byte: a firing
// timer counted down frame by frame would sum a different run of steps at
// each pace. Looked at while the shots' timers run and at the end.
TEST_F(ReplayClockTest, EveryFramePaceLeavesTheSameUnits)
{
    OpenFixtureTurn("replay_fire");
    if (HasFatalFailure())
        return;
    Current().RunActionPhase(true, false);
    PlayToTheEnd(1);
    const std::vector<uint8_t> end = UnitBytes();
    std::map<int32_t, std::string> timers;
    for (int32_t pace : {1, 3, 7, 13, 40}) {
        SCOPED_TRACE("ticks a frame " + std::to_string(pace));
        Command(kBattleCommandRewind);
        Command(kBattleCommandPlay);
        int32_t running = 0;
        for (int32_t t : kClockTimes) {
            PlayTo(t, pace);
            const std::string now = FiringTimers(running);
            if (pace == 1)
                timers[t] = now;
            else
                EXPECT_EQ(now, timers[t]) << "clock " << t;
        }
        EXPECT_GT(running, 0);
        PlayToTheEnd(pace);
        EXPECT_EQ(UnitBytes(), end);
    }
}

// The machine that computed a turn and the one that received it play back
// the same records, each at its own frame pace, and must end with the same
// units byte for byte: a record kept finer in memory than in the file, or a
// unit moved along a curve in steps as long as a frame, would leave them
// apart, and the next turn would start from different places.
TEST_F(ReplayClockTest, TheComputedAndTheReceivedTurnEndWithTheSameUnits)
{
    for (const char* fixture : {"replay_fire", "meeting"}) {
        for (uint32_t seed = 1; seed <= 6; ++seed) {
            SCOPED_TRACE(std::string(fixture) + " seed " + std::to_string(seed));
            OpenFixtureTurn(fixture);
            if (HasFatalFailure())
                return;
            SetRandomSeed(seed);
            Current().RunActionPhase(true, false);
            PlayToTheEnd(7);
            const std::vector<uint8_t> computed = UnitBytes();

            SendAndReceiveTurn("replay_same_units_turn.txt");
            if (HasFatalFailure())
                return;
            Current().RunActionPhase(false, false);
            Command(kBattleCommandPlay);
            PlayToTheEnd(31);
            EXPECT_EQ(UnitBytes(), computed);
        }
    }
}

// The strip's FORCES and VICTOIRE show the turn's start until it has played
// to its end, then its end: on the first showing, after a rewind, a step
// back or a hot-seat swap, and for the turn read from the opponent's file,
// whose units come as the turn left them.
TEST_F(ReplayClockTest, TheStripShowsTheTurnsStartUntilItHasPlayedToItsEnd)
{
    OpenFixtureTurn("replay_fire");
    if (HasFatalFailure())
        return;
    Current().BuildBattlePanel(800, 600);
    const std::string start = StripOfTheUnits();
    Current().RunActionPhase(true, false);
    EXPECT_EQ(Strip(), start) << "first showing, clock 0";
    PlayTo(800);
    EXPECT_EQ(Strip(), start) << "first showing, clock 800";
    PlayToTheEnd();
    const std::string end = Strip();
    EXPECT_NE(end, start);
    EXPECT_EQ(StripOfTheUnits(), end) << "first showing, at the end";

    Command(kBattleCommandRewind);
    EXPECT_EQ(Strip(), start) << "rewound";
    Command(kBattleCommandPlay);
    PlayTo(800 + kStepBack);
    Command(kBattleCommandStepBack);
    EXPECT_EQ(Strip(), start) << "stepped back";
    SwapAndBack();
    EXPECT_EQ(Strip(), start) << "after a hot-seat swap";
    PlayToTheEnd();
    EXPECT_EQ(Strip(), end) << "played to the end again";
    SwapAndBack();
    EXPECT_EQ(Strip(), end) << "at the end, after a hot-seat swap";

    SendAndReceiveTurn("replay_strip_turn.txt");
    // Read with the units as they end the turn, the figures are not the
    // start's.
    ASSERT_NE(StripOfTheUnits(), start);
    Current().RunActionPhase(false, false);
    EXPECT_EQ(Strip(), start) << "from the turn file, clock 0";
    Command(kBattleCommandPlay);
    PlayTo(800);
    EXPECT_EQ(Strip(), start) << "from the turn file, clock 800";
    PlayToTheEnd();
    EXPECT_EQ(Strip(), end) << "from the turn file, at the end";
    Command(kBattleCommandRewind);
    EXPECT_EQ(Strip(), start) << "from the turn file, rewound";
}

// Working the strip's figures out leaves the battle as it was: the flags keep
// the holders the turn left them, and the game sent to the e-mail opponent
// is the same byte for byte whether the turn was watched or not.
TEST_F(ReplayClockTest, WatchingTheTurnChangesNothingThatIsSaved)
{
    OpenFixtureTurn("replay_fire");
    if (HasFatalFailure())
        return;
    Battle& battle = Current();
    battle.BuildBattlePanel(800, 600);
    // A flag where each unit begins: the turn's moves and losses change
    // who holds some of them.
    for (int32_t i = 0; i < battle.units.Count(); ++i) {
        auto* point = new ObjectivePoint;
        point->x = UnitOf(battle.units, i)->x;
        point->y = UnitOf(battle.units, i)->y;
        battle.objectives.Append(point);
    }
    SetRandomSeed(11);
    battle.UpdateObjectiveHolders(true);
    const std::string atStart = Holders();
    battle.RunActionPhase(true, false);
    PlayToTheEnd();
    battle.UpdateObjectiveHolders(true);
    const std::string atEnd = Holders();
    ASSERT_NE(atEnd, atStart);

    SendAndReceiveTurn("replay_flags_turn.txt");
    ASSERT_EQ(Holders(), atEnd);
    const std::vector<uint8_t> unwatched = MailBytes();
    TakeTheGame();
    Current().RunActionPhase(false, false);
    Command(kBattleCommandPlay);
    PlayTo(800);
    // What is worked out for the eye leaves the game's generator alone.
    const uint32_t seed = GetRandomSeed();
    Command(kBattleCommandRewind);
    EXPECT_EQ(GetRandomSeed(), seed) << "rewound";
    EXPECT_EQ(Holders(), atEnd) << "rewound";
    Command(kBattleCommandPlay);
    PlayTo(800 + kStepBack);
    Command(kBattleCommandStepBack);
    SwapAndBack();
    EXPECT_EQ(Holders(), atEnd) << "stepped back, after a hot-seat swap";
    PlayToTheEnd();
    EXPECT_EQ(Holders(), atEnd) << "at the end";
    EXPECT_EQ(MailBytes(), unwatched);
}

}  // namespace
}  // namespace battletest
