/*
 * Drives the game's own battle code from a program: it loads a game file, feeds in a script's
 * orders, gives the same commands a player would and hands back counts, timings and digests that
 * can be compared between runs. BattleRunner owns two helpers, RunnerGame, which holds the battle
 * and operation and answers the game's callbacks, and RunnerOpponent, which stands before the real
 * computer player and decides which sides it may plan. Load has to succeed first; a turn is then
 * GiveOrders or PlanPlayerSide followed by RunTurn, and FinishBattle moves an operation on to its
 * next battle. The hooks, the current parts and the random generator are process-wide, so each
 * step that draws numbers seeds the generator itself.
 */
#include "battle_runner.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <set>
#include <sstream>
#include <time.h>
#include <utility>

#include "ai/ai_group.h"
#include "ai/group_orders.h"
#include "ai/objective_area.h"
#include "ai/opponent_turn.h"
#include "ai/unit_ai.h"
#include "battle/battle.h"
#include "battle/battle_hooks.h"
#include "battle/battle_host.h"
#include "battle/battle_services.h"
#include "battle/current_parts.h"
#include "battle/objective_point.h"
#include "battle/operation.h"
#include "battle/stream_digest.h"
#include "foundation/file_services.h"
#include "foundation/file_stream.h"
#include "foundation/haval.h"
#include "foundation/random.h"
#include "game/game_database.h"
#include "game/game_database_block.h"
#include "game/game_session.h"
#include "game/message_box.h"
#include "game/net_protocol.h"
#include "game/string_table.h"
#include "gamefile/game_file.h"
#include "map/battle_map.h"
#include "map/sight_trace_count.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "units/unit.h"
#include "units/unit_enums.h"

namespace {

constexpr int32_t kGoCommand = 9;
constexpr int32_t kEndTurnCommand = 10;

// Counts the calling thread only, so work done on other threads is not in the figure. 2 s and
// 500000 ns give 2000.5.
double ThreadCpuMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1.0e6;
}

// Reads the plan back out of the battle, so it has to run after the planner. The side indexes
// aiGroups and must be 0 or 1.
void PrintPlan(std::FILE* out, Battle& battle, int32_t side, uint64_t traces)
{
    std::fprintf(out, "plan side %d turn %d%s\n", side, battle.turn, battle.setupPhase ? " deployment" : "");
    std::fprintf(out, "  sight traces %llu\n", static_cast<unsigned long long>(traces));
    for (int32_t i = 0; battle.objectiveAreas != nullptr && i < battle.objectiveAreas->Count(); ++i) {
        const auto* area = battle.objectiveAreas->GetAs<ObjectiveArea>(i);
        std::fprintf(out, "  area %d at %.1f %.1f value %.3f priority %.3f%s%s%s%s\n", i, area->centreX, area->centreY,
                     area->value, area->attackPriority, area->held ? " held" : "", area->claimed ? " claimed" : "",
                     area->special ? " special" : "", area->zoneNear ? " zone-near" : "");
    }
    std::string line;
    for (int32_t g = 0; battle.aiGroups[side] != nullptr && g < battle.aiGroups[side]->Count(); ++g) {
        const AiGroup* group = GroupAt(*battle.aiGroups[side], g);
        // Units are named by their index in the battle's list, the same number the unit lines
        // below and the orders script use.
        line = "  group " + std::to_string(g) + " mode " + std::to_string(group->mode) + " units";
        for (int32_t i = 0; i < group->Count(); ++i)
            line.append(" ").append(std::to_string(battle.units.IndexOf(group->Get(i))));
        std::fprintf(out, "%s\n", line.c_str());
    }
    for (int32_t i = 0; i < battle.units.Count(); ++i) {
        const Unit* unit = UnitOf(battle.units, i);
        if (unit == nullptr || !unit->inPlay || UnitSide(*unit) != side)
            continue;
        line.clear();
        if (unit->waypointCount > 0) {
            // The kind comes from the first waypoint and the place from the last: a count of 3
            // reads waypoints[2]. The clamp keeps the index inside the array when the count is
            // above kMaxWaypoints, while the printed count stays as it is.
            const Waypoint& last = unit->waypoints[std::min(unit->waypointCount, kMaxWaypoints) - 1];
            char text[96];
            std::snprintf(text, sizeof text, " move kind %d to %.1f %.1f waypoints %d", unit->waypoints[0].moveKind,
                          last.x, last.y, unit->waypointCount);
            line += text;
        }
        if (unit->orderedTarget != nullptr)
            line.append(" target ").append(std::to_string(battle.units.IndexOf(unit->orderedTarget)));
        if (unit->orderedAreaFire) {
            char text[64];
            std::snprintf(text, sizeof text, " area fire at %.1f %.1f", unit->orderedAreaX, unit->orderedAreaY);
            line += text;
        }
        if (unit->hiding)
            line += " hiding";
        // In the set-up turn the place a unit stands on is itself the plan, so it is printed even
        // for a unit without any order.
        if (battle.setupPhase) {
            char text[64];
            std::snprintf(text, sizeof text, " at %.1f %.1f", unit->x, unit->y);
            line += text;
        }
        // A unit that was given nothing gets no line.
        if (!line.empty())
            std::fprintf(out, "  unit %d%s\n", i, line.c_str());
    }
}

}  // namespace

// The game a file is played as: one player at one machine, no screens, no
// link. The battle read from the file has no host, as a battle computed
// without a game; the operation and the battles it sets up have this one,
// which answers as a game without screens does: a box stays open as one
// nobody answers, and nothing is saved behind the caller's back.
class RunnerGame final : public CurrentParts, public BattleHost {
public:
    // Makes this object the current parts and keeps the earlier ones for the destructor to put
    // back.
    RunnerGame() { before_ = SetCurrentParts(this); }
    ~RunnerGame() override
    {
        // Both are deleted while this object is still in force, so code that asks for the current
        // parts during the deletion still finds it.
        DeleteAndNull(operation);
        DeleteAndNull(battle);
        // Puts the earlier parts back only if nothing else has taken over since; a later
        // installation stays. The cast gives the CurrentParts base address, which is what
        // GetCurrentParts refers to.
        if (&GetCurrentParts() == static_cast<CurrentParts*>(this))
            SetCurrentParts(before_);
    }
    // A copy would delete the same battle and operation twice, and the registration is by address.
    RunnerGame(const RunnerGame&) = delete;
    RunnerGame& operator=(const RunnerGame&) = delete;

    // --- CurrentParts
    Battle* CurrentBattle() override { return battle; }
    Operation* CurrentOperation() override { return operation; }
    EditorInForce EditorState() override { return {}; }
    // The old battle is returned and not deleted; whoever calls this has to deal with it.
    Battle* ExchangeBattle(Battle* next) override { return std::exchange(battle, next); }

    // --- BattleHost
    GameSession& Session() override { return session; }
    void AutoSave() override {}
    void HandOverTurn() override {}
    void SwapSides() override {}
    void SetScreenMode(int32_t mode) override
    {
        // Playback needs a battle to play, so without one the mode falls back to orders.
        if (mode == kScreenModePlayback && battle == nullptr)
            mode = kScreenModeOrders;
        session.screenMode = mode;
        // The panel is live in the orders and playback modes and is switched off in the others,
        // the message box mode among them.
        if (battle != nullptr && battle->HasControlPanel())
            battle->EnableControlPanel(mode == kScreenModeOrders || mode == kScreenModePlayback);
    }
    void ShowMessageBox(int32_t kind) override
    {
        if (battle != nullptr)
            battle->CloseKeyHelpOverlay();
        MessageBoxTexts texts;
        // A kind without texts opens no box and leaves the mode alone. The texts are fetched for
        // this answer only and are shown nowhere.
        if (!MessageBoxKindTexts(kind, battle != nullptr ? battle->Handicap() : 0, texts))
            return;
        SetScreenMode(kScreenModeMessageBox);
    }
    void OpenSaveNamePanel() override {}
    void ShowPasswordPanel() override {}
    void ShowBriefing(int32_t, int32_t) override {}
    void OpenPurchaseScreen(int32_t) override {}
    void CloseOverlayScreen() override {}
    void ToggleDisplayMode(bool) override {}
    bool IsThreeDMode() override { return false; }
    void RequestQuit() override {}
    int32_t ProcessorSpeed() override { return 0; }
    void ResetActivityCounter(bool) override {}
    bool SendOrders() override { return true; }
    // Showing the results is the one stage that matters here: it marks the session as ended.
    void Reached(BattleStage stage) override
    {
        if (stage == BattleStage::kResultsShown)
            session.sessionState = kNetStateEnded;
    }
    void ShowRadioHint() override {}
    void ToggleTimeLimitRequest() override {}
    void SendChatText(const PString&) override {}
    bool InEditorMode() override { return false; }
    void LeaveTestPlay() override {}
    // Leaves the caller's output values as they were.
    void FillReinforcementGroup(int32_t, int32_t, int32_t&, float&, float&, float&) override {}

    GameSession session;
    GameFileFields fields;
    FileServices files;
    // Battle and operation are owned through plain pointers. Whoever deletes one must also null
    // it, as FinishBattle does with DeleteAndNull, or the destructor deletes it again.
    Battle* battle = nullptr;
    Operation* operation = nullptr;

private:
    CurrentParts* before_ = nullptr;
};

// The battle's opponent as the runner has it: the real one, except that a
// side is planned only when the computer drives the sides.
class RunnerOpponent : public BattleOpponentHooks {
public:
    // Keeps a reference to the real hooks, which must outlive this object.
    RunnerOpponent(BattleOpponentHooks& real, bool computerPlays) : real_(real), computerPlays_(computerPlays) {}

    void OpponentTurn(Battle& battle, int32_t side) override
    {
        // With onlySide at 1, a call for side 0 returns here and that side keeps the orders it
        // has; at -1 both sides pass. When the computer does not play, onlySide makes no
        // difference.
        if (!computerPlays_ || (onlySide >= 0 && side != onlySide))
            return;
        // The counter is global and runs on, so the cost of one plan is the difference around the
        // call.
        const uint64_t tracesBefore = gSightTraceCount;
        real_.OpponentTurn(battle, side);
        if (plans != nullptr)
            PrintPlan(plans, battle, side, gSightTraceCount - tracesBefore);
    }
    // Groups and memory are passed on whether or not the computer plays, so what a game file holds
    // of them is still read, kept and written.
    void AddAiGroup(Battle& battle, HandleList& units) override { real_.AddAiGroup(battle, units); }
    void ResolveAiMemory(Battle& battle) override { real_.ResolveAiMemory(battle); }
    bool HasAiMemory(Battle& battle) override { return real_.HasAiMemory(battle); }
    void WriteAiMemory(Battle& battle, FileStream& stream) override { real_.WriteAiMemory(battle, stream); }
    void ForgetGroupMember(Battle& battle, Unit& unit) override { real_.ForgetGroupMember(battle, unit); }

    // Borrowed from the caller and not closed here.
    std::FILE* plans = nullptr;
    int32_t onlySide = -1;

private:
    BattleOpponentHooks& real_;
    bool computerPlays_;
};

// Accepted orders are appended as they are read, so after a failure the list still holds those
// from the lines before it. "3 12 24 100.5 60" gives turn 3, unit 12, order 24 and a point; "3 12
// target 7" leaves the order at 0 and sets target 7.
bool ParseOrders(const std::string& text, std::vector<ScriptedOrder>& orders, std::string& error)
{
    std::istringstream lines(text);
    std::string line;
    int32_t number = 0;
    while (std::getline(lines, line)) {
        // Counted before anything is skipped, so a message names the line as a text editor numbers
        // it.
        ++number;
        const size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.erase(hash);
        std::istringstream words(line);
        ScriptedOrder order;
        std::string what;
        // Blank lines and lines that held only a comment have no first number and are passed over.
        if (!(words >> order.turn))
            continue;
        if (!(words >> order.unit >> what)) {
            error = "line " + std::to_string(number) + ": TURN UNIT ORDER X Y or TURN UNIT target INDEX";
            return false;
        }
        if (what == "target") {
            // A negative index is refused because -1 in a ScriptedOrder means that there is no
            // target.
            if (!(words >> order.target) || order.target < 0) {
                error = "line " + std::to_string(number) + ": a target needs a unit index";
                return false;
            }
        } else {
            char* end = nullptr;
            order.order = static_cast<int32_t>(std::strtol(what.c_str(), &end, 10));
            // The whole word has to be a number: for "21x" the conversion stops at the x. The -1
            // then lies below the range, so the test that follows refuses it with the same
            // message.
            if (end == what.c_str() || *end != '\0')
                order.order = -1;
            if (order.order < kOrderMoveFast || order.order > kOrderSetupObjective || !(words >> order.x >> order.y)) {
                error = "line " + std::to_string(number) + ": an order number 20..51 and a point";
                return false;
            }
        }
        orders.push_back(order);
    }
    return true;
}

// Converts there and back and compares: a character without a Windows-1252 form does not come back
// the same. The path is written even when the result is false and must not be used then.
bool GamePath(const std::string& argument, std::string& path)
{
    path = platform::Utf8ToCp1252(argument);
    return platform::Cp1252ToUtf8(path) == argument;
}

bool ReadOrders(const std::string& argument, std::vector<ScriptedOrder>& orders, std::string& error)
{
    std::string path;
    if (!GamePath(argument, path)) {
        error = "unusable path";
        return false;
    }
    // Asked before the open, because opening a FIFO for reading can block until something writes
    // to it.
    if (const char* notAFile = platform::NotAFileReason(path)) {
        error = notAFile;
        return false;
    }
    platform::File file = platform::File::OpenExisting(path, false);
    int64_t size = file.Size();
    if (!file.IsOpen() || size < 0) {
        error = "cannot be read";
        return false;
    }
    // Refuses a long file before the buffer is allocated; the check after the read covers what
    // changed in between.
    if (size > kMostOrdersBytes) {
        error = "longer than any orders script";
        return false;
    }
    // One byte more than the limit tells a file that grew since.
    std::string text(static_cast<size_t>(kMostOrdersBytes) + 1, '\0');
    int64_t read = file.Read(text.data(), text.size());
    // The limit is 1048576 bytes, so a read that returns 1048577 shows that the file is longer
    // than allowed.
    if (read < 0 || read > kMostOrdersBytes) {
        error = read < 0 ? "cannot be read" : "longer than any orders script";
        return false;
    }
    // Cuts off the zero bytes the buffer was filled with, which the parser would otherwise take as
    // text.
    text.resize(static_cast<size_t>(read));
    return ParseOrders(text, orders, error);
}

// What is installed here belongs to the whole process, and the destructor takes the hooks out
// again, so only one runner should live at a time.
BattleRunner::BattleRunner(bool computerPlays)
{
    platform::PrepareHeap();
    InstallStringTable();
    LoadGameDatabaseFromBlock(kGameDatabaseBlock, kGameDatabaseBlockSize);
    InstallUnitAiHooks();
    InstallBattle();
    InstallOpponent();
    // InstallOpponent has to come first: the wrapper takes the hooks then in force as the real
    // ones and is put in their place.
    opponent_ = std::make_unique<RunnerOpponent>(GetBattleOpponentHooks(), computerPlays);
    SetBattleOpponentHooks(opponent_.get());
    game_ = std::make_unique<RunnerGame>();
    // What runs killed while they read or wrote a game left behind.
    RemoveLeftoverTempFiles(platform::TemporaryFolder());
}

BattleRunner::~BattleRunner()
{
    // The game deletes the battle and operation it holds.
    game_.reset();
    // Members are destroyed after this body, so the hook has to be cleared here or it would point
    // at the freed opponent_. The game above goes first, while hooks and database are still in
    // place.
    SetBattleOpponentHooks(nullptr);
    SetUnitAiHooks(nullptr);
    SetUnitServices(nullptr);
    FreeGameDatabase();
}

Battle* BattleRunner::CurrentBattle() const
{
    return game_->battle;
}

GameSession& BattleRunner::Session() const
{
    return game_->session;
}

GameFileFields& BattleRunner::FileFields() const
{
    return game_->fields;
}

void BattleRunner::WriteGame(FileStream& stream)
{
    WriteGameFile(stream, game_->session, game_->fields, {game_->battle, game_->operation}, {});
}

// 0 stands for no battle.
int32_t BattleRunner::CurrentTurn() const
{
    Battle* battle = CurrentBattle();
    return battle != nullptr ? battle->turn : 0;
}

Operation* BattleRunner::CurrentOperation() const
{
    return game_->operation;
}

bool BattleRunner::Load(const std::string& argument, std::string* reason)
{
    std::string why = "unusable path";
    std::string path;
    // If the path does not convert, LoadGameFile is not called and the first text stands as the
    // reason. The reason is also written after a success, so it means something only when the
    // result is false.
    const bool loaded = GamePath(argument, path) && LoadGameFile(path, why);
    if (reason != nullptr)
        *reason = why;
    return loaded;
}

bool BattleRunner::LoadGameFile(const std::string& path, std::string& reason)
{
    if (const char* notAFile = platform::NotAFileReason(path)) {
        reason = notAFile;
        return false;
    }
    FileStream stream;
    if (!stream.Open(platform::File::OpenExisting(path, false), path.c_str(), kFileModeReadPackedHeader)) {
        // The stream's own description of the fault is preferred; the general text serves when it
        // has none.
        reason = *stream.CodingFault() != 0 ? stream.CodingFault() : "cannot be opened";
        return false;
    }
    GameFileLoad load;
    // Only the operation is given a host, through which the battles it sets up later reach this
    // game.
    load.operationHost = game_.get();
    // As the host of a network game: the file's seed is not the turns'.
    load.takeSeed = !game_->session.isHost;
    const bool loaded = ReadGameFile(stream, game_->session, game_->fields, {game_->battle, game_->operation}, load);
    stream.Close();
    if (!loaded) {
        reason = GameFileCheckText(load.check);
        return false;
    }
    // A file can read well and still carry no battle. What was read stays in the game even though
    // the load counts as failed.
    if (CurrentBattle() == nullptr) {
        reason = "holds no battle";
        return false;
    }
    // Played against nobody: the side this machine plays is the German one.
    GameSession& session = game_->session;
    session.playerMode = 1;
    // Sides are numbered 0 and 1; any other value in the file becomes 0, the side PlanPlayerSide
    // plans.
    if (session.localSide != 0 && session.localSide != 1)
        session.localSide = 0;
    // Kept because the number goes into the seeds of RunTurn and FinishBattle.
    battleNumber_ = CurrentOperation() != nullptr ? CurrentOperation()->BattleNumber() : 1;
    return true;
}

bool BattleRunner::Save(const std::string& argument)
{
    PString255 name;
    std::string path;
    // A path longer than the string can hold is refused, since a shortened one would name another
    // file.
    if (!GamePath(argument, path) || path.size() > static_cast<size_t>(name.Capacity()))
        return false;
    name.AssignView(path);
    // A run killed while it saved left its staging file beside the target.
    PString255 folder;
    FolderOfPath(name, folder);
    // A bare file name has no folder part, so the current directory is searched.
    RemoveLeftoverTempFiles(folder.Length() > 0 ? folder.View() : std::string_view("./"));
    std::unique_ptr<FileStream> stream(game_->files.CreateChosenFile(name, kFileModeWritePackedHeader));
    if (stream == nullptr)
        return false;
    WriteGame(*stream);
    // The save has succeeded only if the close does, so its result is the answer.
    return stream->Close();
}

void BattleRunner::EndSetupTurn()
{
    Battle* battle = CurrentBattle();
    // The check on the phase matters: outside set-up the same command would compute a turn.
    if (battle == nullptr || !battle->setupPhase)
        return;
    battle->HandleCommand(kGoCommand);
}

// Does not look at the turn of an order, so the caller must pass only those meant for the current
// one. They are given in list order, and an entry that yields no unit is skipped without a report.
void BattleRunner::GiveOrders(const std::vector<ScriptedOrder>& orders)
{
    Battle* battle = CurrentBattle();
    if (battle == nullptr)
        return;
    for (const ScriptedOrder& order : orders) {
        Unit* unit = UnitOf(battle->units, order.unit);
        if (unit == nullptr)
            continue;
        // A target of 0 or more selects a target order, and the point and order number are then
        // ignored. A unit told to target itself gets nothing.
        if (order.target >= 0) {
            Unit* target = UnitOf(battle->units, order.target);
            if (target != nullptr && target != unit)
                unit->SetTarget(target, target->x, target->y, false, false);
        } else {
            unit->GiveOrder(order.x, order.y, order.order, nullptr, true, false, false, false);
        }
    }
}

BattleRunner::TurnResult BattleRunner::RunTurn(uint32_t seed)
{
    TurnResult result;
    Battle* battle = CurrentBattle();
    if (battle == nullptr)
        return result;
    // Taken now, because the end-of-turn command may already begin the next turn.
    result.turn = battle->turn;
    // Seed 3, battle 2, turn 5 gives 3000 + 100 + 5 = 3105, so a turn draws the same numbers
    // however many draws came before it. The arithmetic is unsigned and wraps for large seeds.
    SetRandomSeed(seed * 1000u + 100u * static_cast<uint32_t>(battleNumber_ - 1) + static_cast<uint32_t>(battle->turn));
    // GO and the end of the turn as the player gives them; the computation
    // is what GO takes.
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = ThreadCpuMilliseconds();
    battle->HandleCommand(kGoCommand);
    result.cpuMilliseconds = ThreadCpuMilliseconds() - cpuStart;
    const auto end = std::chrono::steady_clock::now();
    result.milliseconds = std::chrono::duration<double, std::milli>(end - start).count();
    // Events and digest are taken between the two commands, while the battle still holds what GO
    // computed and before the next turn begins.
    result.events = battle->events.Count();
    result.digest = battle->EventDigest();
    battle->HandleCommand(kEndTurnCommand);
    // Asked after the end of the turn, since that command is what can end the battle.
    result.over = battle->IsOver();
    return result;
}

void BattleRunner::ComputerPlaysOnly(int32_t side) { opponent_->onlySide = side; }

std::string BattleRunner::Progress()
{
    Battle* battle = CurrentBattle();
    if (battle == nullptr)
        return "progress none";
    std::vector<ObjectivePoint*> flags;
    for (int32_t i = 0; i < battle->objectives.Count(); ++i) {
        auto* point = dynamic_cast<ObjectivePoint*>(battle->objectives.Get(i));
        // Only points of kind 0 or 1 count as flags here; anything else in the list is left out of
        // both the distances and the holdings.
        if (point != nullptr && (point->kind == 0 || point->kind == 1))
            flags.push_back(point);
    }
    std::vector<Unit*> sides[2];
    for (int32_t i = 0; i < battle->units.Count(); ++i) {
        auto* unit = dynamic_cast<Unit*>(battle->units.Get(i));
        // Index 0 is the German side and 1 the allied one in all the arrays below. Knocked-out and
        // absent units do not count.
        if (unit != nullptr && !unit->knockedOut && unit->IsPresent())
            sides[unit->IsGerman() ? 0 : 1].push_back(unit);
    }
    // Mean over a side's units of the distance to the nearest of the points.
    auto meanNearest = [](const std::vector<Unit*>& units, const std::vector<std::pair<float, float>>& points) {
        // 0 also stands for nothing to measure, so a distance has to be read together with the
        // counts of units and flags.
        if (units.empty() || points.empty())
            return 0.0;
        double sum = 0.0;
        for (Unit* unit : units) {
            // A start value larger than any distance on a map, so the first point replaces it.
            double nearest = 1e30;
            for (const auto& p : points)
                nearest = std::min(nearest, std::hypot(double(unit->x - p.first), double(unit->y - p.second)));
            sum += nearest;
        }
        return sum / static_cast<double>(units.size());
    };
    std::vector<std::pair<float, float>> flagPoints, unitPoints[2];
    for (ObjectivePoint* point : flags)
        flagPoints.emplace_back(point->x, point->y);
    for (int32_t s = 0; s < 2; ++s)
        for (Unit* unit : sides[s])
            unitPoints[s].emplace_back(unit->x, unit->y);
    const int32_t present[2] = {static_cast<int32_t>(sides[0].size()), static_cast<int32_t>(sides[1].size())};
    const double distance[2] = {meanNearest(sides[0], flagPoints), meanNearest(sides[1], flagPoints)};
    // The two gaps can differ, as each is averaged over its own side. Germans at 0 and 10 on a
    // line with one allied unit at 30 have distances 30 and 20, so the German gap is 25 and the
    // allied one 20.
    const double gap[2] = {meanNearest(sides[0], unitPoints[1]), meanNearest(sides[1], unitPoints[0])};
    int32_t held[3] = {0, 0, 0};
    for (ObjectivePoint* point : flags) {
        // Tested before the holder, so a contested flag counts as open whoever holds it.
        if (point->contested)
            ++held[2];
        else
            ++held[point->holder == battle->SideNationality(true) ? 0 : 1];
    }
    char line[240];
    std::snprintf(line, sizeof line,
                  "progress turn %d attacker %d german %d flag %.0f enemy %.0f allied %d flag %.0f enemy %.0f "
                  "flags german %d allied %d open %d",
                  battle->turn, battle->attacker, present[0], distance[0], gap[0], present[1], distance[1], gap[1],
                  held[0], held[1], held[2]);
    return line;
}

// Has to be called before the RunTurn of the same turn, whose GO acts on the orders made here.
// Both early returns leave the random generator untouched.
void BattleRunner::PlanPlayerSide(uint32_t seed)
{
    Battle* battle = CurrentBattle();
    if (battle == nullptr || opponent_->onlySide == 1)
        return;
    // Apart from the action phase's draws of the same turn.
    SetRandomSeed(seed * 1000u + 500u + static_cast<uint32_t>(battle->turn));
    // Goes through the wrapper, so nothing is planned when the computer does not play, and the
    // plan is printed if plans are wanted.
    opponent_->OpponentTurn(*battle, 0);
}

BattleRunner::BattleSummary BattleRunner::FinishBattle(uint32_t seed)
{
    BattleSummary summary;
    Operation* operation = CurrentOperation();
    Battle* battle = CurrentBattle();
    // A single battle has no operation to go on with: the summary keeps its defaults and the
    // battle stays.
    if (operation == nullptr)
        return summary;
    summary.battle = battleNumber_;
    // Read here because both branches below delete the battle.
    if (battle != nullptr)
        summary.weather = battle->weather;
    summary.over = operation->IsOver();
    if (summary.over) {
        summary.victoryLevel = operation->OperationVictoryLevel();
        // Leaves no current battle, so a further RunTurn returns an empty result.
        DeleteAndNull(game_->battle);
    } else {
        // As the controller does after the results (command 98), seeded
        // apart from the turns.
        SetRandomSeed(seed * 7919u + static_cast<uint32_t>(battleNumber_));
        // The order is fixed: the merge needs the old battle, which must be gone before the next
        // one takes its place.
        operation->MergeBattle();
        DeleteAndNull(game_->battle);
        operation->StartNextBattle();
        battleNumber_ = operation->BattleNumber();
        // The digest covers the new battle as it was set up, before any turn of it is played.
        if (Battle* next = CurrentBattle())
            summary.battleDigest = StreamDigest([next](FileStream& stream) { next->Write(stream); });
    }
    summary.front = operation->frontPosition;
    summary.ground = operation->groundCondition;
    // The summary has room for 8 tallies a side, so Operation::kTallies must not grow past that
    // without it.
    for (int32_t side = 0; side < 2; ++side)
        for (int32_t k = 0; k < Operation::kTallies; ++k)
            summary.tallies[side][k] = operation->tallies[side][k];
    summary.operationDigest = StreamDigest([operation](FileStream& stream) { operation->Write(stream); });
    return summary;
}

void BattleRunner::PrintPlans(std::FILE* out) { opponent_->plans = out; }

namespace {

// Needed beside the check on the map's bounds, because every comparison with a NaN is false and a
// unit at x = NaN would pass as standing on the map.
bool AnyNaN(const Unit& unit)
{
    const float values[] = {unit.x, unit.y, unit.heading, unit.heightAboveGround, unit.stress, unit.speed,
                            unit.turnRate, unit.commandDelay, unit.fatigue, unit.areaX, unit.areaY, unit.aimTime};
    for (float v : values) {
        if (std::isnan(v))
            return true;
    }
    for (int32_t i = 0; i < unit.waypointCount && i < kMaxWaypoints; ++i) {
        const Waypoint& w = unit.waypoints[i];
        if (std::isnan(w.x) || std::isnan(w.y) || std::isnan(w.groundHeight))
            return true;
    }
    return false;
}

}  // namespace

// Stops at the first fault and returns its text. The units are gone through first, since the group
// check relies on the set they fill.
std::string BattleRunner::CheckComputerTurn() const
{
    Battle* battle = CurrentBattle();
    if (battle == nullptr || battle->map == nullptr)
        return "no battle";
    const BattleMap& map = *battle->map;
    std::set<const BaseObject*> present;
    for (int32_t i = 0; i < battle->units.Count(); ++i) {
        Unit* unit = UnitOf(battle->units, i);
        if (unit == nullptr)
            continue;
        present.insert(unit);
        const std::string name = "unit " + std::to_string(i);
        // Coordinates count only for a unit in play and not off the map. The upper bounds are
        // exclusive: x equal to SizeX is already outside.
        if (unit->inPlay && unit->offMapState == 0 &&
            (unit->x < 0.0f || unit->y < 0.0f || unit->x >= map.SizeX() || unit->y >= map.SizeY()))
            return name + " stands off the map";
        if (unit->waypointCount < 0 || unit->waypointCount > kMaxWaypoints)
            return name + " holds " + std::to_string(unit->waypointCount) + " waypoints";
        if (AnyNaN(*unit))
            return name + " holds a NaN";
    }
    for (int32_t c = 0; c < CostMaps::kClasses; ++c) {
        if (battle->map->PathCostMaps().Map(c) != nullptr)
            return "the cost map of class " + std::to_string(c) + " is still there";
    }
    // A unit is in one group of a side. The captors' catch-all group takes in
    // surrendered enemies, which their own side's groups drop only when that
    // side plans again: each side's groups are checked on their own.
    for (int32_t side = 0; side < 2; ++side) {
        std::set<const BaseObject*> grouped;
        const OrderedHandleList* list = battle->aiGroups[side];
        for (int32_t g = 0; list != nullptr && g < list->Count(); ++g) {
            AiGroup* group = GroupAt(*list, g);
            for (int32_t i = 0; i < group->Count(); ++i) {
                // Looks the entry up by address and reads nothing through it, so the test does not
                // depend on what the entry points to.
                if (present.count(group->Get(i)) == 0)
                    return "group " + std::to_string(g) + " holds something that is no unit of the battle";
                // The insertion fails for an address already seen, which also catches a unit
                // listed twice in the same group.
                if (!grouped.insert(group->Get(i)).second)
                    return "a unit is in two groups";
            }
        }
    }
    return {};
}
