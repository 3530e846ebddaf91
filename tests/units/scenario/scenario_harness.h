#pragma once
// Small battles of a few units run tick by tick as the action phase runs
// them, with the battle, the computer opponent and the effect resolution
// stood in for. Tests compare the text log with a golden; the benchmarks
// time the same loop.
#include <cstdint>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "unit_test_support.h"

class Infantry;
class Vehicle;

inline constexpr int32_t kScenarioLastTick = 2400;

// The battle's answers in a scenario: its own unit list, a battle in its
// action phase, known minefields as rectangles.
class ScenarioServices : public FakeUnitServices {
public:
    ScenarioServices();

    HandleList* CurrentUnitList() override { return &units; }
    HandleList* OperationUnitList() override { return &units; }
    bool IsMinefieldAt(float px, float py, bool antiTank) override;

    struct Minefield {
        float left, bottom, right, top;
        bool antiTank;
    };
    std::vector<Minefield> minefields;
    // Owns the units.
    HandleList units;
};

// The computer opponent as a scenario needs it: a unit without a target
// takes the nearest enemy in play that its side has spotted and that its
// weapons reach; a fire estimate is the value set for the pair, else the
// default.
class ScenarioAi : public UnitAiHooks {
public:
    ScenarioAi() { SetUnitAiHooks(this); }
    ~ScenarioAi() override { SetUnitAiHooks(nullptr); }
    ScenarioAi(const ScenarioAi&) = delete;
    ScenarioAi& operator=(const ScenarioAi&) = delete;

    bool AcquireTarget(Unit& unit, int32_t mode) override;
    float FireEffectEstimate(Unit& unit, Unit* target, int32_t ammoKind, int32_t approach, int32_t exposure,
                             int32_t morale, int32_t shooterView, int32_t targetView) override;
    bool PathSearch(Unit& unit, float fromX, float fromY, float toX, float toY, UnitPath& path) override;
    void StoreWaypoints(Unit& unit, const UnitPath& path, int32_t moveKind) override;

    void SetEstimate(const Unit* shooter, const Unit* target, float value)
    {
        estimates.push_back({shooter, target, value});
    }

    bool acquireTargets = true;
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
};

// One scenario: the database must be loaded and the unit globals reset
// (UnitFixture or ScenarioEnvironment).
class Scenario {
public:
    explicit Scenario(uint32_t seed);
    ~Scenario();
    Scenario(const Scenario&) = delete;
    Scenario& operator=(const Scenario&) = delete;

    BattleMap& UseMap(PaintBuilder& builder);
    BattleMap* Map() const { return map_.get(); }

    // Units join the list in the order they are made; the list owns them.
    Vehicle* AddVehicle(int32_t type, int32_t force, float px, float py, float heading, int32_t experience = 2);
    Infantry* AddInfantry(int32_t type, int32_t force, float px, float py, float heading, int32_t experience = 2);
    Unit* Add(Unit* unit);
    int32_t IndexOf(const Unit* unit) const;
    // Replaces the unit's path by the points, all of one movement kind.
    static void SetPath(Unit& unit, const std::vector<std::pair<float, float>>& points, int32_t moveKind);

    // The action phase in pieces: turn start, ticks, then the ticks after
    // the last while effects are pending and the turn end.
    void BeginTurn();
    void RunTicks(int32_t count);
    void FinishTurn();
    void RunTurn();
    int32_t Tick() const { return tick_; }

    // Generator draws since the scenario was made.
    uint64_t Draws() const;

    // Samples of every unit every so many ticks (0: none), in the log.
    int32_t sampleEvery = 20;
    // The unit-state events only as a count per unit.
    bool condenseStateEvents = true;
    // Lines a unit kind adds to its sample; a hook for the kinds' own fields.
    std::function<void(std::ostream&, Unit&)> describe;

    // The samples taken so far, then the events recorded.
    std::string Log() const;
    std::string EventsText() const;
    // A digest of every event's kind, tick, place and unit.
    uint64_t EventHash() const;

    ScenarioServices services;
    ScenarioAi ai;

private:
    void Sample();
    void ResolveDueEffects(int32_t tick);
    std::string Label(const Unit* unit) const;

    std::unique_ptr<BattleMap> map_;
    std::ostringstream samples_;
    uint64_t drawsAtStart_ = 0;
    int32_t tick_ = -1;
    size_t resolvedEffects_ = 0;
    std::vector<bool> resolved_;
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
