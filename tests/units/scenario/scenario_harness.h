#pragma once
// Small battles of a few units run tick by tick through the battle's own
// action phase: its event list, its timed effects and their resolution, and
// the playback that ends each turn. The computer opponent is stood in for.
// Tests compare the text log with a golden; the benchmarks time the same
// loop.
#include <cstdint>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "parts_in_force.h"
#include "unit_test_support.h"

class Battle;
class BattleEventList;
class BattleUnitServices;
class Infantry;
class Vehicle;

inline constexpr int32_t kScenarioLastTick = 2400;

// printf's "%.*f" of the float, as the logs print numbers; a negative number
// that rounds to zero reads as zero.
void AppendReal(std::string& text, float f, int32_t decimals);

// The units' questions answered as the test sets them (terrain, light,
// minefields as rectangles); what the battle owns (its unit list, the tick,
// events, effects, blasts, map changes, units joining) goes to the
// scenario's battle, installed as the current one while it lives.
class ScenarioServices : public FakeUnitServices {
public:
    ScenarioServices();
    ~ScenarioServices() override;
    ScenarioServices(const ScenarioServices&) = delete;
    ScenarioServices& operator=(const ScenarioServices&) = delete;

    HandleList* CurrentUnitList() override { return &units; }
    // The battle's own answers, as the game's battle is the scenario's.
    UnitRoster* CurrentRoster() override;
    UnitRoster* BattleRoster() override;
    void HideBattle(bool hidden) override;
    int32_t TerrainTypeAt(float x, float y) override
    {
        return terrainFunction != nullptr ? terrainFunction(x, y) : FakeUnitServices::TerrainTypeAt(x, y);
    }
    HandleList* OperationUnitList() override { return &units; }
    bool IsMinefieldAt(float px, float py, bool antiTank) override;
    // The fog-of-war setting, as the battle reads it and as the option byte.
    int32_t Option(int32_t which) override { return which == 10 ? fogOfWar : FakeUnitServices::Option(which); }

    int32_t CurrentTick() override;
    void SetCurrentTick(int32_t t) override;
    bool InActionPhase() override;
    bool ActionPhaseRunning() override;
    BattleEvent* NewBattleEvent(int32_t tickOffset) override;
    ScheduledEffect* ScheduleEffect(Unit* source, Unit* targetUnit, int32_t delay, SideByte side,
                                    bool smokeStart) override;
    void AddPendingUnit(Unit* unit) override;
    void ApplyBlast(int32_t strength, float bx, float by) override;
    void SetHitOutcome(int32_t index, bool value) override;
    void AddImpactScatter(BattleEvent* shotEvent, bool large) override;
    void RecordEvent(const MapEvent& event) override;
    void FeatureCollapsed(const MapFeature& feature, bool hitUnits) override;
    void RetreatFromFeature(const MapFeature& feature) override;
    void AddParticleCloud(float px, float py, bool large, int32_t start) override;
    void CountShot(SideIndex side) override;
    int32_t SideShotCounter(SideIndex side) override;
    void AddActivity(SideIndex side) override;
    int32_t ReplayClock() override;
    void UpdateCommandLinks() override;

    // The player's answer when a vehicle asks whether to fight infantry
    // with its main gun: yes before the next tick when set, else none.
    void AskMainGunQuestion(Unit& vehicle) override;
    void AnswerMainGunQuestions();
    bool mainGunAnswer = false;
    std::vector<Unit*> mainGunQuestions;

    struct Minefield {
        float left, bottom, right, top;
        bool antiTank;
    };
    std::vector<Minefield> minefields;
    int32_t fogOfWar = 0;
    // The terrain as a plain function, before terrainAt: a large scene asks
    // for it millions of times a turn.
    int32_t (*terrainFunction)(float x, float y) = nullptr;

private:
    std::unique_ptr<Battle> battle_;
    std::unique_ptr<BattleUnitServices> answers_;
    // The scenario's battle in force, over whatever was; the operation in
    // force stays.
    TestParts parts_;

public:
    Battle& GetBattle() { return *battle_; }
    // The battle's unit list, which owns the units.
    HandleList& units;
};

// The computer opponent as a scenario needs it: a unit without a target
// takes the nearest enemy in play that its side has spotted and that its
// weapons reach; a fire estimate is the value set for the pair, else the
// default.
class ScenarioAi : public NullUnitAiHooks {
public:
    ScenarioAi() { SetUnitAiHooks(this); }
    ~ScenarioAi() override { SetUnitAiHooks(nullptr); }
    ScenarioAi(const ScenarioAi&) = delete;
    ScenarioAi& operator=(const ScenarioAi&) = delete;

    bool AcquireTarget(Unit& unit, int32_t mode) override;
    // With rateCandidates set, a candidate rates by its fire estimate over
    // its distance; without, nothing is rated (no machine-gun target found).
    void FireDecision(Unit& unit, Unit* candidate, bool flag) override;
    bool MayTakeCandidate(Unit& unit, Unit& candidate, bool flag) override;
    // A unit with a main weapon loads what the root's choice gives for its
    // target: armour-piercing rounds at armour, else high explosive.
    void ChooseAmmoForTarget(Unit& unit) override;
    float FireEffectEstimate(Unit& unit, Unit* target, int32_t ammoKind, int32_t approach, int32_t exposure,
                             int32_t morale, int32_t shooterView, int32_t targetView) override;
    bool PathSearch(Unit& unit, float fromX, float fromY, float toX, float toY, UnitPath& path) override;
    void StoreWaypoints(Unit& unit, const UnitPath& path, int32_t moveKind) override;

    void SetEstimate(const Unit* shooter, const Unit* target, float value)
    {
        estimates.push_back({shooter, target, value});
    }

    bool acquireTargets = true;
    bool rateCandidates = false;
    float defaultEstimate = 0.0f;
    // For large scenes: the estimate of a pair without a value of its own.
    float (*estimateBySide)(const Unit& shooter, const Unit* target) = nullptr;
    struct Estimate {
        const Unit* shooter;
        const Unit* target;
        float value;
    };
    std::vector<Estimate> estimates;
    // A path search finds a straight route in this many legs, or none at 0.
    int32_t pathLegs = 0;
    int32_t pathSearches = 0;

private:
    // Below every best score: a candidate that rates this is never taken.
    static constexpr float kNoScore = -3.0e38f;
    // The candidate's rating; the estimates are looked up, never drawn.
    float Score(Unit& unit, Unit& candidate);
};

// One scenario: the database must be loaded and the unit globals reset
// (UnitFixture or ScenarioEnvironment).
class Scenario {
public:
    explicit Scenario(uint32_t seed);
    ~Scenario();
    Scenario(const Scenario&) = delete;
    Scenario& operator=(const Scenario&) = delete;

    // The map, given to the battle.
    BattleMap& UseMap(PaintBuilder& builder);
    BattleMap* Map();

    // Units join the list in the order they are made; the list owns them.
    Vehicle* AddVehicle(int32_t type, int32_t force, float px, float py, float heading, int32_t experience = 2);
    Infantry* AddInfantry(int32_t type, int32_t force, float px, float py, float heading, int32_t experience = 2);
    Unit* Add(Unit* unit);
    int32_t IndexOf(const Unit* unit) const;
    // Replaces the unit's path by the points, all of one movement kind.
    static void SetPath(Unit& unit, const std::vector<std::pair<float, float>>& points, int32_t moveKind);

    // The action phase in pieces: turn start, ticks, then the ticks left,
    // the ticks after the last while effects are pending and the turn end.
    // The turn ends as the end-turn command ends it: the playback runs to
    // its end and the events go (the log keeps them).
    void BeginTurn();
    void RunTicks(int32_t count);
    void FinishTurn();
    void RunTurn();
    // The next tick to compute.
    int32_t Tick();
    Battle& CurrentBattle() { return services.GetBattle(); }
    // The events of the turn being computed.
    BattleEventList& Events();

    // Generator draws since the scenario was made.
    uint64_t Draws() const;

    // Samples of every unit every so many ticks (0: none), in the log.
    int32_t sampleEvery = 20;
    // The unit-state events only as a count per unit.
    bool condenseStateEvents = true;
    // Kept for scenarios written when the harness resolved area effects
    // only on demand; the battle now always resolves them.
    bool areaEffects = true;
    // The finished turns' events kept as text for Log and EventsText; without
    // it only their hash is kept, which is all a benchmark reads.
    bool describeEvents = true;
    // Told when the hashing of a finished turn's events begins (true) and
    // ends (false): the hash checks the harness's outcome and is no part of
    // the battle's work, so a benchmark stops its clock meanwhile.
    std::function<void(bool begins)> hashingEvents;
    // Lines a unit kind adds to its sample; a hook for the kinds' own fields.
    std::function<void(std::ostream&, Unit&)> describe;

    // The samples taken so far, then the events recorded: every finished
    // turn's in the order of its playback, then the turn being computed.
    std::string Log();
    std::string EventsText();
    // A digest of every event's kind, tick, place and unit.
    uint64_t EventHash();

    ScenarioServices services;
    ScenarioAi ai;

private:
    void Sample(int32_t tick);
    std::string Label(const Unit* unit) const;
    void DescribeEvents(const BattleEventList& events, std::string& text, std::vector<int32_t>& stateCounts,
                        uint64_t& hash) const;
    // The hash DescribeEvents gives, without the text.
    void HashEvents(const BattleEventList& events, uint64_t& hash) const;

    std::ostringstream samples_;
    uint64_t drawsAtStart_ = 0;
    // The events of the finished turns.
    std::string eventsText_;
    std::vector<int32_t> stateCounts_;
    uint64_t eventHash_;
};

// The database and fresh unit globals for a program that is not a test.
class ScenarioEnvironment {
public:
    ScenarioEnvironment();
    ~ScenarioEnvironment();
    ScenarioEnvironment(const ScenarioEnvironment&) = delete;
    ScenarioEnvironment& operator=(const ScenarioEnvironment&) = delete;
    bool Loaded() const { return loaded_; }

private:
    bool loaded_ = false;
};

// A line of text describing one vehicle's motion and fire state.
std::string VehicleSampleText(const Vehicle& v);

// Runs a seeded scenario twice: both runs give the same event hash and the
// same count of random draws, and the hash matches the golden of that name
// in tests/fixtures/units.
void ExpectSameEventsTwice(const std::function<uint64_t(uint64_t* draws)>& run, const std::string& golden);

// Plays a seeded scene twice, area effects passing over the units too far
// off for cover to bring them within reach, then working out every one's
// exposure all the same: both runs go alike, none passed over would have
// been reached, and more than least were passed over.
void ExpectAreaEffectsPassOverOnlyUnreached(uint32_t seed, const std::function<void(Scenario&)>& play, uint64_t least);
