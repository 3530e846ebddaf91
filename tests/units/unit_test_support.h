/*
 * Lets tests run unit code without a real battle: the unit, the battle, the computer opponent and
 * the view answer from fields a test sets, and several of them keep a record of what they were
 * asked. The fixture prepares the database, globals, random seed and operation roster before the
 * test body, and deletes its units before the database goes. It owns the units given to it, while
 * the roster's lists merely point at them. The services reach that roster through a static
 * pointer. A further helper writes a unit to a scratch file and reads it back through the game's
 * streams.
 */
#pragma once
// Test support for the unit classes: a scripted unit, the battle's answers,
// the computer opponent's and the view's hooks, and a fixture over the
// built-in database with a small operation and painted maps.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "condition_services.h"
#include "database_fixture.h"
#include "foundation/handle_list.h"
#include "foundation/random.h"
#include "map/map_test_support.h"
#include "units/battle_records.h"
#include "units/unit.h"
#include "units/unit_factory.h"
#include "units/unit_globals.h"
#include "units/unit_roster.h"
#include "units/unit_services.h"

// A unit whose class answers are set by the test; every slot it replaces
// records its call.
class TestUnit : public Unit {
public:
    explicit TestUnit(int32_t unitKind = kUnitKindInfantry) { kind = unitKind; }

    // Passable everywhere unless the test says otherwise.
    float speedValue = 1.0f;
    // When set, this replaces speedValue and is asked with the unit's current x and y, so a test
    // can make the speed depend on the place.
    std::function<float(float, float)> speedAt;
    int32_t weaponId = kWeaponNone;
    int32_t weaponClass = kWeaponClassNone;
    float threat = 0.0f;
    bool inRange = false;
    float estimate = 0.0f;
    float weight = 0.0f;
    // Strength before losses: MenRemaining takes the inherited casualties off it, so 10 men with 3
    // casualties answer 7. Left at 0, one casualty gives -1.
    int32_t men = 0;
    float aimTimeValue = 0.1f;
    bool observer = false;
    bool surrendered = false;
    bool armed = false;  // has weapon 0
    // Crowded points: a unit that stands there.
    std::function<Unit*(float, float)> crowdedAt;
    // In this class just ResolveHit, Draw and MoveCarriedUnits add to this; the overrides that
    // return an answer leave no entry.
    std::vector<std::string> calls;

    // heightOut is left unwritten, so a caller's variable keeps the value it had before.
    float Speed(float* heightOut) override
    {
        (void)heightOut;
        return speedAt ? speedAt(x, y) : speedValue;
    }
    // The index is ignored, so each weapon slot reports the same id and class. Either pointer may
    // be null when the caller wants just the other value.
    int32_t GetWeapon(int32_t index, int32_t* id, int32_t* cls) override
    {
        (void)index;
        if (id != nullptr)
            *id = weaponId;
        if (cls != nullptr)
            *cls = weaponClass;
        return 0;
    }
    float ThreatTo(Unit* observerUnit) override
    {
        (void)observerUnit;
        return threat;
    }
    bool IsInWeaponRange(float range, bool flag, float factor) override
    {
        (void)range, (void)flag, (void)factor;
        return inRange;
    }
    // The hit is noted and nothing else happens: this call adds no casualties and does not touch
    // the effect.
    void ResolveHit(float strength, int32_t closeRange, ScheduledEffect* effect) override
    {
        (void)strength, (void)closeRange, (void)effect;
        calls.push_back("ResolveHit");
    }
    void GetDisplayName(PString& out, bool flag) override
    {
        (void)flag;
        out.AppendCString("Test");
    }
    void Draw(bool clip, float size) override
    {
        (void)clip, (void)size;
        calls.push_back("Draw");
    }
    float EstimateValue(bool option, Unit* temporary) override
    {
        (void)option, (void)temporary;
        return estimate;
    }
    float FightingWeight() override { return weight; }
    int32_t MenRemaining() override { return men - casualties; }
    bool IsArtilleryObserver() override { return observer; }
    bool HasWeapon(int32_t mode) override { return mode == 0 && armed; }
    bool HasSurrendered() override { return surrendered; }
    void MoveCarriedUnits() override { calls.push_back("MoveCarriedUnits"); }
    float AimTime(bool randomFactor, bool followUp) override
    {
        (void)randomFactor, (void)followUp;
        return aimTimeValue;
    }
    Unit* IsCrowdedAt(float px, float py, float height) override
    {
        (void)height;
        return crowdedAt ? crowdedAt(px, py) : nullptr;
    }
};

// An operation's units: the current unit list and its reinforcement groups.
class FakeRoster final : public UnitRoster {
public:
    FakeRoster()
    {
        units.Init();
        // The fixture's unique_ptrs delete the units; a list that deleted them too would free them
        // twice.
        units.SetNotOwning();
    }
    HandleList* UnitList() override { return &units; }
    int32_t ReinforcementGroupCount(SideIndex side) override
    {
        return static_cast<int32_t>(groups[SideSlot(side)].size());
    }
    HandleList* ReinforcementGroupUnits(SideIndex side, int32_t group) override
    {
        auto& list = groups[SideSlot(side)];
        // A group number outside the vector, negative ones included, answers null.
        return group >= 0 && group < static_cast<int32_t>(list.size()) ? list[group].get() : nullptr;
    }
    // The lowest bit of side picks the slot, so 2 lands with 0 and 3 with 1. Each list has its own
    // allocation, so the returned reference stays valid when later groups make the vector grow.
    HandleList& AddGroup(int32_t side)
    {
        groups[side & 1].push_back(std::make_unique<HandleList>());
        HandleList& list = *groups[side & 1].back();
        list.Init();
        list.SetNotOwning();
        return list;
    }

    HandleList units;
    std::vector<std::unique_ptr<HandleList>> groups[2];
};

// The battle's answers as a test sets them; events and effects are kept.
class FakeUnitServices : public ConditionServices {
public:

    // The battle's units, else the operation's, are the current ones.
    HandleList* CurrentUnitList() override
    {
        UnitRoster* roster = CurrentRoster();
        return roster != nullptr ? roster->UnitList() : nullptr;
    }
    UnitRoster* CurrentRoster() override { return battleRoster != nullptr ? battleRoster : operationRoster; }
    UnitRoster* BattleRoster() override { return battleRoster; }
    UnitRoster* OperationRoster() override { return operationRoster; }
    HandleList* OperationUnitList() override
    {
        return operationRoster != nullptr ? operationRoster->UnitList() : nullptr;
    }
    BattleMap* CurrentMap() override { return map; }
    // Falls back to the battle's map, so one painted map can serve both questions.
    BattleMap* OperationMap() override { return operationMap != nullptr ? operationMap : map; }
    // Answers from its own flag: setting battleRoster or map does not make a battle exist.
    bool BattleExists() override { return battle; }
    int32_t GroundCondition() override { return ground; }
    bool IsOver() override { return over; }
    int32_t ReplayClock() override { return replayClock; }
    int32_t ResupplySetting(SideIndex side) override { return resupply[static_cast<int32_t>(side)]; }
    bool IsOnFriendlyEdge(const Unit& unit) override { return friendlyEdge(unit); }
    bool IsOnExitEdge(const Unit& unit) override { return exitEdge(unit); }
    int32_t OperationBattleCounter() override { return battleCounter; }
    int32_t OperationExitDirection() override { return exitDirection; }
    int32_t ComputerExperienceBonus() override { return experienceBonus; }
    Unit* SelectedUnit() override { return selected; }
    void SelectUnit(Unit* unit) override { selected = unit; }
    int32_t PlayerMode() override { return playerMode; }
    bool IsWaitingForOpponent() override { return waiting; }
    int32_t ReadingFileVersion() override { return fileVersion; }
    int32_t LocalSide() override { return localSide; }
    int32_t AttackerSide() override { return attacker; }
    bool InSetupPhase() override { return setupPhase; }
    bool ActionPhaseRunning() override { return actionPhase; }
    int32_t CurrentTick() override { return tick; }
    void SetCurrentTick(int32_t t) override { tick = t; }
    // The event stays owned by the events vector. The caller fills in the rest through the
    // returned pointer, which later events do not invalidate, because each one has its own
    // allocation.
    BattleEvent* NewBattleEvent(int32_t tickOffset) override
    {
        events.push_back(std::make_unique<BattleEvent>());
        // A negative offset can reach below zero, so the tick is held at 0: tick 5 with offset -8
        // records 0, and with offset 3 it records 8. The result is stored in 16 bits.
        const int32_t t = tick + tickOffset;
        events.back()->tick = static_cast<int16_t>(t > 0 ? t : 0);
        return events.back().get();
    }
    ScheduledEffect* ScheduleEffect(Unit* source, Unit* targetUnit, int32_t delay, SideByte side,
                                    bool smokeStart) override
    {
        effects.push_back(std::make_unique<ScheduledEffect>());
        ScheduledEffect& e = *effects.back();
        // Unlike an event's tick, the due tick is not clamped: tick 100 with delay 25 gives 125.
        // Nothing here carries the effect out; a test inspects it in effects.
        e.dueTick = tick + delay;
        e.sourceUnit = source;
        e.targetUnit = targetUnit;
        e.sideByte = SideByteValue(side);
        e.smokeStart = smokeStart;
        return &e;
    }
    void RedrawPanel() override { ++panelRedraws; }
    // A shot weighs 3000 on its side's counter.
    void CountShot(SideIndex side) override { shotCounter[static_cast<int32_t>(side)] += 3000; }
    int32_t SideShotCounter(SideIndex side) override { return shotCounter[static_cast<int32_t>(side)]; }
    void ApplyBlast(int32_t strength, float bx, float by) override { blasts.push_back({strength, bx, by}); }
    // The services own the units made during the action phase.
    void AddPendingUnit(Unit* unit) override { pendingUnits.emplace_back(unit); }
    int32_t HomeEdge(SideIndex side) override { return homeEdge[static_cast<int32_t>(side)]; }
    int32_t ExitEdge(SideIndex side) override { return exitEdges[static_cast<int32_t>(side)]; }
    // Orders, morale and edges.
    int32_t SelectedWaypoint() override { return selectedWaypoint; }
    bool TargetingMode() override { return targeting; }
    bool QuietPlacement() override { return quiet; }
    int32_t DefenderSide() override { return defender; }
    bool DeploymentOrderFlag(int32_t which) override { return which == kOrderDigIn && digInAllowed; }
    int32_t RandomObjectivesSetting() override { return randomObjectives; }
    int32_t ObjectivePointCount() override { return objectivePoints; }
    bool ObjectiveIsRandom(int32_t index) override { return index == 0 && firstObjectiveRandom; }
    int32_t EdgeOwner(int32_t edge) override { return edge >= 0 && edge < 4 ? edgeOwners[edge] : -1; }
    int32_t SideFanaticism(SideIndex s) override { return fanaticism[static_cast<int32_t>(s)]; }
    float SideStrength(SideIndex s) override { return strength[static_cast<int32_t>(s)]; }
    // With no roster published the answer is false, even though the flag starts out true.
    bool OperationExists() override { return operation && operationRoster != nullptr; }
    int32_t OperationTurnCounter() override { return turnCounter; }
    int32_t LinkType() override { return linkType; }
    void Beep() override { ++beeps; }
    void SetSelectedWaypoint(int32_t index) override { selectedWaypoint = index; }
    void UpdateCommandLinks() override { ++commandLinkUpdates; }
    float VisibilityLimit() override { return visibilityLimit; }
    bool MultiSelect() override { return multiSelect; }
    int32_t TickOffset() override { return tickOffset; }
    void RaiseActivity(SideIndex s, int32_t amount) override { activity[static_cast<int32_t>(s)] += amount; }

    // The operation in force, whichever of these services a test installs:
    // the unit fixture's, else none.
    static inline UnitRoster* operationRoster = nullptr;
    // The battle's units, where a test gives it some.
    UnitRoster* battleRoster = nullptr;
    BattleMap* map = nullptr;
    BattleMap* operationMap = nullptr;
    bool battle = false;
    int32_t ground = 0;
    bool over = false;
    int32_t replayClock = 0;
    int32_t resupply[2] = {};
    // It is called without a check, and an empty std::function throws when called, hence a default
    // that answers false. Replace it with another callable, not with nullptr.
    std::function<bool(const Unit&)> friendlyEdge = [](const Unit&) { return false; };
    std::function<bool(const Unit&)> exitEdge = [](const Unit&) { return false; };
    int32_t battleCounter = 0;
    int32_t exitDirection = 0;
    int32_t experienceBonus = 0;
    Unit* selected = nullptr;
    int32_t playerMode = 1;
    bool waiting = false;
    int32_t fileVersion = kGameFileVersion;
    int32_t localSide = 0;
    int32_t attacker = 2;
    bool setupPhase = false;
    bool actionPhase = false;
    int32_t tick = 0;
    int32_t panelRedraws = 0;
    int32_t shotCounter[2] = {};
    struct Blast {
        int32_t strength;
        float x, y;
    };
    std::vector<Blast> blasts;
    int32_t homeEdge[2] = {0, 2};
    int32_t exitEdges[2] = {-1, -1};
    int32_t selectedWaypoint = -1;
    bool targeting = false;
    bool quiet = false;
    int32_t defender = 2;
    bool digInAllowed = false;
    int32_t randomObjectives = 0;
    int32_t objectivePoints = 0;
    bool firstObjectiveRandom = false;
    int32_t edgeOwners[4] = {-1, -1, -1, -1};
    int32_t fanaticism[2] = {};
    float strength[2] = {1.0f, 1.0f};
    bool operation = true;
    int32_t turnCounter = 0;
    int32_t linkType = 0;
    int32_t beeps = 0;
    int32_t commandLinkUpdates = 0;
    float visibilityLimit = 10000.0f;
    bool multiSelect = false;
    int32_t tickOffset = 0;
    int32_t activity[2] = {};
    // Events pile up for as long as the services live, so a test that counts them per case clears
    // this first.
    std::vector<std::unique_ptr<BattleEvent>> events;
    std::vector<std::unique_ptr<ScheduledEffect>> effects;
    // These are deleted with the services, so a unit handed over here must not also be given to
    // the fixture's Add or Keep.
    std::vector<std::unique_ptr<Unit>> pendingUnits;
};

// The computer opponent's hooks, answering as the test sets them and
// recording what was asked.
class FakeAiHooks : public NullUnitAiHooks {
public:
    // Construction installs the hooks, so a test just declares a local. The destructor installs
    // null and not whatever was there before, so keep one of these alive at a time.
    FakeAiHooks() { SetUnitAiHooks(this); }
    ~FakeAiHooks() override { SetUnitAiHooks(nullptr); }

    // Notes the asking unit and sets no target, even when the answer is true.
    bool AcquireTarget(Unit& unit, int32_t mode) override
    {
        (void)mode;
        asked.push_back(&unit);
        return acquire;
    }
    void FireDecision(Unit& unit, Unit* candidate, bool flag) override
    {
        (void)unit, (void)flag;
        // Here the candidate is noted, not the asking unit as in AcquireTarget, so asked can hold
        // both sorts. The verdict goes out through bestScore, since the call returns nothing.
        asked.push_back(candidate);
        bestScore = score;
    }

    bool acquire = false;
    float score = -1.0f;
    std::vector<Unit*> asked;
};

// The view's hooks: every label drawn, as text.
class RecordingViewHooks : public NullUnitViewHooks {
public:
    RecordingViewHooks() { SetUnitViewHooks(this); }
    ~RecordingViewHooks() override { SetUnitViewHooks(nullptr); }

    // One entry per label pair: "first [kind]", then " + second [kind]".
    void DrawAnchoredLabel(float lx, float ly, float lz, const PString* first, int32_t firstKind, const PString* second,
                           int32_t secondKind) override
    {
        (void)lx, (void)ly, (void)lz;
        // first is used unchecked and must not be null; second may be null or empty and is then
        // left out. Texts A and B of kinds 1 and 2 give "A [1] + B [2]".
        std::string pair = std::string(first->View()) + " [" + std::to_string(firstKind) + "]";
        if (second != nullptr && second->Length() > 0)
            pair += " + " + std::string(second->View()) + " [" + std::to_string(secondKind) + "]";
        labels.push_back(pair);
    }

    std::vector<std::string> labels;
};

// The built-in database, fresh unit globals, a fixed seed, an operation
// whose unit list the units of the test join, and the battle's answers.
class UnitFixture : public DatabaseFixture {
protected:
    // Each test starts from the same seed, so its random draws do not depend on the tests that ran
    // before it.
    static constexpr uint32_t kSeed = 12345;

    void SetUp() override
    {
        DatabaseFixture::SetUp();
        ResetUnitGlobals();
        SetRandomSeed(kSeed);
        FakeUnitServices::operationRoster = &operation;
    }

    // The units go while the database still stands, and the globals are reset after them, so
    // nothing a unit's destructor leaves there survives. The roster pointer is static and would
    // outlive the fixture, so it is withdrawn as well.
    void TearDown() override
    {
        FakeUnitServices::operationRoster = nullptr;
        owned_.clear();
        ResetUnitGlobals();
        DatabaseFixture::TearDown();
    }

    // The unit joins the current unit list; the fixture deletes it.
    template <class T>
    T* Add(T* unit)
    {
        // From here the fixture owns the unit: the test must neither delete it nor hand it over a
        // second time, or it would be freed twice.
        owned_.emplace_back(unit);
        operation.units.Append(unit);
        return unit;
    }
    // The fixture deletes it; it is in no list.
    template <class T>
    T* Keep(T* unit)
    {
        owned_.emplace_back(unit);
        return unit;
    }

    // A map painted by the builder becomes the battle's.
    BattleMap& UseMap(PaintBuilder& builder)
    {
        // A second call destroys the earlier map, so references returned before are no longer
        // valid; services.map moves to the new one.
        map_ = LoadMap(builder.Take());
        services.map = map_.get();
        return *map_;
    }

    FakeRoster operation;
    FakeUnitServices services;

private:
    std::unique_ptr<BattleMap> map_;
    std::vector<std::unique_ptr<Unit>> owned_;
};

// Units streamed through a file of the build folder, one per test.
class UnitStreamFile {
public:
    // Suite and test name form the file name, such as TickTest.GunWithoutATargetComesDown.bin, so
    // different tests do not share a file. current_test_info is null outside a running test, so
    // create this inside one.
    UnitStreamFile()
    {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        const std::filesystem::path folder = std::filesystem::path(GAME_BINARY_DIR) / "scratch" / "units";
        std::filesystem::create_directories(folder);
        path_ = (folder / (std::string(info->test_suite_name()) + "." + info->name() + ".bin")).string();
    }
    ~UnitStreamFile() { std::filesystem::remove(path_); }

    std::vector<uint8_t> Written(Unit& unit)
    {
        FileStream stream;
        EXPECT_TRUE(stream.Open(platform::File::Create(path_), path_.c_str(), kFileModeWritePlain));
        unit.Write(stream);
        // Closing comes before the file is opened again, since bytes still held in a buffer would
        // be absent from what is read.
        EXPECT_TRUE(stream.Close());
        std::ifstream in(path_, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }

    // A unit read from the bytes through the game's reader; null when the
    // read failed. A unit read must end where the bytes do.
    std::unique_ptr<Unit> Read(const std::vector<uint8_t>& bytes)
    {
        // The temporary ofstream dies at the end of this statement, which flushes and closes the
        // file before the reader opens it. It overwrites what Written left there.
        std::ofstream(path_, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        FileStream stream;
        EXPECT_TRUE(stream.Open(platform::File::OpenExisting(path_, false), path_.c_str(), kFileModeReadPlain));
        std::unique_ptr<Unit> unit(CreateUnitFromStream(stream));
        // A reader that stops short or runs too far could still yield a unit, so the position is
        // compared with the length. After a failed read the position is not checked.
        if (unit != nullptr) {
            EXPECT_EQ(stream.Position(), static_cast<int64_t>(bytes.size()));
        }
        return unit;
    }

private:
    std::string path_;
};

// Bytes as text: 16 to a line, each line headed by its offset.
inline std::string HexLines(const std::vector<uint8_t>& bytes)
{
    std::string text;
    // The longest offset, 16 hex digits of a 64-bit size_t with the colon and the ending zero,
    // takes 18 characters.
    char buffer[24];
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i % 16 == 0) {
            std::snprintf(buffer, sizeof buffer, "%04zx:", i);
            text += buffer;
        }
        std::snprintf(buffer, sizeof buffer, " %02x", bytes[i]);
        text += buffer;
        // A line ends after its sixteenth byte or at the last one: 18 bytes give a line headed
        // 0000: with 16 values and one headed 0010: with 2. No bytes give an empty text.
        if (i % 16 == 15 || i + 1 == bytes.size())
            text += '\n';
    }
    return text;
}
