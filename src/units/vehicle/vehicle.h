#pragma once
#include <cstdint>
#include <optional>

#include "game/game_database.h"
#include "units/unit.h"

struct VehicleType;

inline constexpr int32_t kVehicleMgClasses = 3;
inline constexpr int32_t kCrewFigurePlaces = 3;

// The broad classes an unidentified vehicle is shown as; each is also the
// index of its generic type in the vehicle table.
enum VehicleCategory : int32_t {
    kCategoryCasemate = 222,
    kCategorySoft = 223,
    kCategoryLightArmour = 224,
    kCategoryTank = 225,
};

// The side of a vehicle a shot strikes.
enum HitFacing : int32_t {
    kFacingFront = 0,
    kFacingSide = 1,
    kFacingRear = 2,
};

// The part of a vehicle a shot strikes: three plate rows, two roof plates,
// then the parts that have no armour value.
enum HitLocation : int32_t {
    kHitTurret = 0,
    kHitUpperHull = 1,
    kHitLowerHull = 2,
    kHitRoofFirst = 3,
    kHitRoofSecond = 4,
    kHitRunningGear = 5,
    kHitGun = 6,
};

// The outcome bytes of a resolved shot, in the hit report's order.
enum HitOutcome : int32_t {
    kOutcomeImmobilised = 0,
    kOutcomeGunDisabled = 1,
    kOutcomePenetrated = 2,
    kOutcomeShattered = 3,
    kOutcomeRicochet = 4,
    kOutcomeWeakPoint = 5,
    kOutcomeSpalling = 6,
};

// What the armour rule reports of the plate besides its thickness; any
// output may be null.
struct PlateOutputs {
    uint8_t* hardFaced = nullptr;
    int32_t* hardness = nullptr;
    float* ratio = nullptr;
    float* factor = nullptr;
};

// The last hit on a vehicle, as the hit report shows it; tick -1 = none.
struct HitReport {
    Unit* vehicle = nullptr;
    int32_t location = 0;
    int32_t facing = 0;
    int32_t crewLost = 0;
    uint8_t outcome[7] = {};
    int32_t tick = -1;
};

// What one threat scan found: the most threatening enemy, its value, and
// whether it is an artillery observer or its fire is indirect.
struct VehicleThreatScan {
    Unit* unit = nullptr;
    float value = 0.0f;
    bool observer = false;
    bool indirect = false;
};

// Tanks, assault guns, half-tracks, armoured cars, trucks, assault boats and
// casemates. Everything that varies by type comes from the VehicleType
// record.
class Vehicle : public Unit {
public:
    Vehicle();
    ~Vehicle() override = default;

    void InitFromType(int32_t type, int32_t force, int32_t newExperience, float px, float py, float newHeading);

    // --- Type queries (vehicle.cpp). Identification modes: 0 own type, 1 as
    // the enemy knows it, 2 as the viewing side knows it.
    // The own record; an empty one for a type index outside the table, which
    // no set-up or read leaves behind.
    const VehicleType& Type() const
    {
        if (typeOverride == nullptr && typeMemo_ != nullptr && typeMemoIndex_ == typeIndex &&
            typeMemoGeneration_ == gGameDatabaseGeneration)
            return *typeMemo_;
        return LookUpType();
    }
    const VehicleType& EffectiveVehicleType(int32_t mode);
    bool IsCasemate() const;
    bool IsBoat() const;
    bool HasTurret() const;
    // 0 closed, 1 one roof plate open, 2 open-topped.
    int32_t RoofOpenness(int32_t mode);
    bool HasUsableMachineGun(bool judgeForTarget);
    void AdjustCullBox();

    // --- Identification and names (vehicle_names.cpp)
    void PickApparentKind();
    // The look-alike kind the viewing side is shown.
    int32_t ApparentKind();
    VehicleCategory ApparentCategory(bool useStoredKind);

    // --- Turret and aiming (vehicle_turret.cpp)
    // The turret's absolute bearing, 0..360.
    float TurretBearing() const;
    // Degrees a tick.
    float TurretTraverseRate();
    void PointTurretAt(float px, float py);
    // Once a tick: the turret step toward the point within the mount's
    // limits, left in turretTurnStep.
    void TraverseTowardBearing(float px, float py);
    // The main gun is ready within half a second and bears on the point.
    bool GunBearsOnPoint(float px, float py);

    // --- Speed, hull turning and ground tilt (vehicle_speed.cpp)
    // The ground pressure the ground-condition factor is judged by.
    float ClassSpeedBase() const;
    float Speed(float* heightOut) override { return SpeedOf(heightOut, false); }
    // The speed the ground allows: no contacts, fire, movement-kind cap or
    // acceleration. The readings of the last speed stay as they were, so an
    // estimate inside a movement step leaves the step's own intact.
    float EstimatedSpeed();
    // The hull's turning rate, degrees a tick; 0 when it cannot move.
    float TurnRate() override;
    // No more than TurnRate() whenever that is a number, or below 0 when no
    // such floor is known; cheaper than the rate itself.
    float TurnRateFloor();
    // Pitch and roll from the ground. Without the flag they become the
    // hull's attitude; with it, the drawing's, and the renderer's current
    // matrix is tilted by them.
    void ApplyGroundTilt(bool flag) override;
    void MeasureGroundTilt(float& outPitch, float& outRoll);

    // --- Movement step and coasting (vehicle_movement.cpp)
    void MoveStep() override;
    // The unpowered step: coasting to a stop.
    void AdvanceMotion();
    // True when it gave up the corner waypoint to start the turn early. When
    // it asked the hull's turning rate the answer goes to the out value; on a
    // false return the vehicle is as it was, so the answer still holds.
    bool CutCorner(std::optional<float>* turnRateAsked = nullptr);
    float TravelHeading(bool reverse) const;
    // A friend in the way is waited for or asked to make room; anything else
    // is driven around.
    void ResolveBlockedStep();
    bool AskToMakeRoom(Vehicle& other, float travel);

    // --- Halting to fire (vehicle_halting.cpp). Move intent: 0 cannot move,
    // 1 halt, 2 hunt, 3 move; fire intent: 0 nothing, 1 fire on the move,
    // 2 halt to fire; the state is a VehicleMoveFireState 0..5.
    int32_t MoveIntent();
    int32_t FireIntent(int32_t moveIntent);
    int32_t ChooseMoveFireState(int32_t fireIntent, int32_t moveIntent);
    bool WantsToFaceTarget();
    bool ShouldTurnHullToTarget(int32_t state);
    // A fire estimate with the vehicle taken as halted.
    float EstimateFireEffectHalted(Unit* other, int32_t ammoKind, int32_t approach, int32_t exposure, int32_t morale,
                                   int32_t shooterView, int32_t targetView);

    // --- The per-tick behaviour (vehicle_behaviour.cpp)
    void Behave() override;
    void ReconsiderSoftTarget();
    // True when the main gun fired this tick.
    bool FireMainGun(bool hasPoint, float px, float py);
    void ApplyTurretTraverse();
    void ReturnTurretToRest();
    void CheckBogged();
    void RecordDischarge();
    void FireCloseDefence();
    void BeginTurn() override;
    // The unit's and the vehicle's fixed-point fields as a saved game holds
    // them, so that a turn starts alike from memory and from a file.
    void KeepStoredVehiclePrecision();
    void AfterTurnTick(bool onlyIfChanged) override;
    void InactiveTick() override;
    bool IsHalted() override;
    void LeaveMap() override;
    void SetReactionDelay() override;
    // 0 when the side does not know the vehicle is there.
    int32_t MotorSoundId(SideIndex listener, int32_t mode, bool moving);
    void RecordMotorSound(int32_t value) override;
    void PlayMotorSound() override;

    // --- Decision and threat response (vehicle_decision.cpp)
    void Decide() override;
    // Whether the vehicle reconsiders at this decision point.
    bool PassesDecisionGate();
    void ReactToThreats();
    // The most threatening enemy into the threat-scan state.
    void ScanThreats();
    // The same scan as if the vehicle faced the threat; the outer scan's
    // state is kept.
    VehicleThreatScan ScanFacing(Unit& threat);
    bool NextWaypointIsSafeFrom(Unit& enemy);
    void InsertWaypoint(Unit* threat, int32_t moveKind, bool insert, float px, float py) override;
    Unit* FirstUnitTargetingWithAntiArmour();
    void SetTarget(Unit* newTarget, float px, float py, bool areaVariant, bool noOrderedTarget) override;
    bool CanFireAtPoint(float px, float py, int32_t mode) override;

    // --- Local route search (vehicle_route_search.cpp)
    // True when the vehicle got a new path or had its path hurried.
    bool SearchLocalRoute(Unit& enemy, bool fallbackAllowed, bool preferReversing, float bearing);
    void LaySmokeBeforeSearch(Unit& enemy);
    bool EscapeAtRandom(Unit& enemy);

    // --- Passengers, hatches and digging in (vehicle_carrying.cpp)
    bool CanCarry(Unit* other, bool atHand, bool setup) override;
    // False when both places are taken.
    bool AddPassenger(Unit* unit);
    void RemovePassenger(Unit* unit);
    void SaveCarrierLinks(BattleEvent& event) override;
    void LoadCarrierLinks(const BattleEvent& event) override;
    // Closes or opens the hatches.
    void ToggleButtonedUp();
    void ToggleDugIn();
    void SetMainGunFlag(bool flag);
    void MoveCarriedUnits() override;

    // --- Replay state and upkeep between battles (vehicle_replay.cpp)
    BattleEvent* RecordState() override;
    void ApplyRecordedState(const BattleEvent& event) override;
    void AdvanceTo(int32_t tickReached, int32_t clock, int32_t elapsed) override;
    // A hit report shows again only once its hit is played.
    void ResetPlaybackCounters() override;
    void LoadHitReport(const BattleEvent& event);
    void ResetForBattle() override;
    void RecoverCasualties(int32_t resupply) override;
    void ReplenishAmmunition() override;

    // --- Contact with other vehicles (vehicle_contact.cpp)
    // Called on the obstacle: 0 no contact, 1 the mover may shove it, 2 a
    // heavy wreck it crawls against, 3 blocked.
    int32_t CheckVehicleContact(Vehicle& mover);
    void PushVehicle(Vehicle& other);

    // --- Armour at the point of impact (vehicle_armour.cpp). x, y, z: the
    // shooter's point.
    // With the output nothing is drawn: the base facing comes back and the
    // chance of a side hit is written.
    ::HitFacing HitFacing(float px, float py, bool fromTurret, bool detailed, float* outSideChance);
    HitLocation RollHitPart(bool runningGearFirst, bool hullDown, float sideChance, bool gunAllowed,
                            float aimQuality);
    // Degrees, positive from above, corrected for the hull's attitude.
    float ImpactElevationAngle(float px, float py, float pz);
    // The effective thickness in mm; deterministic mode draws nothing.
    float EffectiveArmourAtHit(float px, float py, float pz, bool useElevation, int32_t location, int32_t facing,
                               bool applySlope, float calibre, int32_t fireKind, int32_t ammoKind, int32_t idMode,
                               const PlateOutputs& out, bool deterministic);
    // Refreshes the pair's line-of-sight cache entry.
    bool IsHullDownFrom(Unit* observer);
    bool IsHullDownToPoint(float px, float py);

    // --- Damage, crew losses and the kill (vehicle_damage.cpp)
    void ApplyDamage(int32_t location);
    void ImmobilisationFactor(float& chance, bool smallArms);
    void CheckRunningGearHit(float strength, int32_t location, float scale);
    void ApplyCrewHit(bool knockOut, bool setOnFire, bool explode, float crewChance, bool gunCrewHit,
                      bool singleDraw, float bailChance);
    void KnockOut();
    void JoltTurnRate();

    // --- Direct hits of shells and bombs (vehicle_event_hits.cpp)
    // A hit on the running gear or the gun is settled here; a hit on the
    // plates writes the facing and asks for the penetration test.
    HitLocation DetermineHitLocation(ScheduledEffect* effect, int32_t* outFacing, bool* outTest);
    bool TestEventPenetration(ScheduledEffect* effect, int32_t location, int32_t facing, bool* outShattered,
                              bool* outNear);
    void TakeEventHit(ScheduledEffect* effect, int32_t location, int32_t facing);
    void ResolveExplosiveHit(ScheduledEffect* effect, int32_t location);
    // The share of penetrating hits of the weapon's round that knock the
    // vehicle out.
    float PenetrationKillChance(int32_t weapon, int32_t ammoKind);

    // --- Weapons and fire choice (vehicle_weapons.cpp)
    // Guns of each machine-gun group that can fire now; the coaxial and
    // external counts optionally judged for the current target.
    int32_t CanFireHullMachineGun();
    int32_t UsableCoaxialMachineGuns(bool forCurrentTarget);
    int32_t UsableExternalMachineGuns(bool forCurrentTarget);
    void MainGunRange(float* outMinimum, float* outMaximum);
    // Whether a mount without turret covers the point (the half arc while
    // the hull turns).
    bool MountArcCovers(float px, float py, bool half);
    // Once a tick: each machine-gun group whose timer ran out picks a target
    // in its arc and fires.
    void FireMachineGuns();
    // What a group fires at: true with a unit, or with null for the area
    // point.
    bool CheckAreaFireTarget(float arcCentre, float halfWidth, float maxRange, bool limitToTarget, Unit** outTarget,
                             bool hullGroup, bool aircraftAllowed);

    // --- Spotting (vehicle_spotting.cpp)
    // How far the vehicle is heard, by how it moves.
    float HearingRadius();
    // The square root of the silhouette, halved dug in.
    float SignatureStrength();

    // --- Blast, small arms and flame (vehicle_blast_hits.cpp)
    void ExposedCrewHit(float strength, int32_t closeRange, bool shielded, bool flame);
    void ApplyBlastEffects(float strength, ScheduledEffect* effect, bool penetrated, int32_t antiTankItem,
                           int32_t gunExposure, int32_t gearExposure);
    bool BlastOverwhelms(ScheduledEffect* effect);

    // --- Slots with bodies of this class
    void Read(FileStream& stream) override;
    void Write(FileStream& stream) override;
    void LoadTextures() override;
    void AllocateAmmunition(int16_t* counts, uint8_t* extra, int32_t mix) override;
    bool ResolveStreamLinks(UnitRoster* roster) override;
    int32_t MovementClass() override;
    bool IsAbandoned() override { return !inPlay && !knockedOut; }
    void ForgetUnitsNotIn(const HandleList& list) override;
    void SetPosition(float newX, float newY) override;
    int32_t AmmunitionMixIndex() override;
    bool HasAmmunition() override;
    int32_t MarkerClass() override;
    float FightingWeight() override;
    void AssignDesignation() override;
    float AirTargetScore(int32_t attackKind) override;
    bool IsPresent() override;
    bool CanMove() override { return !immobilised && !bogged && !dugIn; }
    bool CanMoveIgnoringBog() override { return !immobilised && !dugIn; }
    bool RemainsWhenLost() override { return !IsBoat(); }
    int32_t MenRemaining() override;
    int32_t PartTextureIndex(int32_t level) override;
    bool IsArmoured(int32_t mode) override;
    bool IsSupportWeapon() override;
    int32_t CountedCasualties() override;
    float Facing() override { return TurretBearing(); }
    void ClearWaypoints() override;
    void RemapToCopies() override;
    void RelinkReferences() override;
    void ResolveHit(float strength, int32_t closeRange, ScheduledEffect* effect) override;
    bool HasHatches(uint8_t* buttonedUpOut) override;
    void GetDisplayName(PString& out, bool longForm) override;
    bool HasWeapon(int32_t mode) override;
    int32_t DefaultMoveOrder() override { return kOrderMoveFast; }
    bool HasGun(bool includeMortars) override;
    void Draw(bool clip, float size) override;
    void DrawStatusLabels() override;

    // --- Drawing (vehicle_draw.cpp, vehicle_labels.cpp)
    // The crew figures seen on the full model; figureSize is the figures'
    // projected size.
    void DrawCrewFigures(int32_t level, int32_t shownIndex, bool clip, float figureSize);
    // After the model: the shadow of the rectangle its builder stored, a in
    // metres per model unit.
    void DrawGroundShadow(float a, bool clip);
    // In the playback: where the last hit struck and what it did.
    void DrawHitReport();
    // Tilts the renderer's current matrix by a pitch and a roll, and leans a
    // derelict soft vehicle over.
    void TiltDrawing(float drawPitch, float drawRoll);
    // Per drawn frame: the crew figures' head turns run on by the time
    // since the last frame.
    void UpdateAnimation() override;
    void AdvanceCrewTurns(int32_t elapsedMs);
    bool CanFireMainWeapon() override { return !gunDestroyed; }
    void Eliminate() override;
    float TiltAtTurret() override;
    void UpdateSpotting() override;
    int32_t ComputeSpottedLevel(bool atLastKnown, Unit* observer) override;
    bool CanSeeUnit(Unit* other) override;
    void AdjustTargeting(Unit* observed, float& sightRange, float& hearingRange) override;
    // Metres within which the observer makes the vehicle out; 0 without a
    // line of sight.
    float ThreatTo(Unit* observer) override;
    // The point value; with the flag the rate of fire is that of a fresh
    // vehicle of the type.
    float EstimateValue(bool useTemporary, Unit* unused) override;
    int32_t GetWeapon(int32_t mode, int32_t* weaponId, int32_t* weaponClass) override;
    int32_t ChooseAmmunition(Unit* forTarget, bool forShot) override;
    float FirepowerAtRange(float range, int32_t* outClass, int32_t raw, bool withExperience) override;
    bool IsInWeaponRange(float range, bool flag, float factor) override;
    bool HasAntiArmourWeapon() override { return HasGun(false); }
    void RefreshMoveState() override;
    bool CanBearOnPoint(float px, float py) override;
    bool CanEngageCurrentTarget(int32_t* ammoKindOut) override;
    float AimTime(bool randomFactor, bool followUp) override;
    float ReloadTime(bool randomFactor, bool second) override;
    int32_t AiPlanningClass(bool sideDefends) override;
    void ResetWeaponStates() override;
    void TakeMineHit(bool mineWasSpotted) override;
    using Unit::AsVehicle;
    Vehicle* AsVehicle() override { return this; }

    // ---------------------------------------------------------------------
    // Fields, in their declared order.
    int32_t activeMgId = kSmallArmsNone;
    bool useMainGun = false;
    bool gunDestroyed = false;
    bool burningWreck = false;
    bool wrecked = false;
    bool lostInEarlierBattle = false;
    bool dugIn = false;
    bool bogged = false;
    bool detourTried = false;
    bool probingPathAhead = false;
    bool turretToRest = false;
    Unit* passenger = nullptr;
    Unit* towedUnit = nullptr;
    float gunCrewShock = 0.0f;
    float driverShock = 0.0f;
    float trackScroll[2] = {};
    float smokeRadius = 0.0f;
    uint8_t mgAmmo[kVehicleMgClasses] = {};
    int32_t motorSoundTimer = 0;
    float wreckGunElevation = 0.0f;
    float wreckTurretTilt = 0.0f;
    float mgTimer[kVehicleMgClasses] = {};
    float mgBurstInterval = 0.0f;
    float turretBearing = 0.0f;
    float turretTurnStep = 0.0f;
    float pitch = 0.0f;
    float roll = 0.0f;
    // The attitude the last drawing tilted the hull by (not stored).
    float drawnPitch = 0.0f;
    float drawnRoll = 0.0f;
    int32_t closeDefenceTimer = 0;
    int16_t turretHoldTicks = 0;
    int32_t apparentKind = 0;
    int32_t partlyIdentifiedType = 0;
    int32_t genericType = 0;
    bool turningWhileMoving = false;
    bool buttonedUp = false;
    bool shockShown = false;
    HitReport hitReport;
    int32_t crewFigureTurn[kCrewFigurePlaces] = {};
    float crewFigureTurnRate[kCrewFigurePlaces] = {};

    // The two carry links as stored numbers, between reading and resolving.
    int32_t storedLinks[2] = {};
    // This tick's choice between moving, halting and firing (not stored).
    int32_t moveFireState = 0;
    // A vehicle made only to be asked (the thickest-plate search) reads this
    // copy of its record, which its maker owns and may change.
    VehicleType* typeOverride = nullptr;

private:
    // Speed; an estimate leaves out contacts, fire, the movement-kind cap and
    // acceleration.
    float SpeedOf(float* heightOut, bool estimate);
    const VehicleType& LookUpType() const;
    // The record Type() found last, for this type index in this database:
    // the lookup runs thousands of times a tick.
    mutable const VehicleType* typeMemo_ = nullptr;
    mutable int32_t typeMemoIndex_ = 0;
    mutable uint32_t typeMemoGeneration_ = 0;
};

extern VehicleThreatScan gThreatScan;
// Off during a hypothetical scan, which then draws nothing.
extern bool gRandomPerception;

// Rates one enemy against the vehicle into the threat-scan state.
void RateThreatToVehicle(Unit* u, Vehicle& v);
// For tests: while enabled, every rating the scan as if facing a threat
// takes from the first scan's facts is also made plainly and compared; each
// disagreement is counted.
struct ThreatFactsCheck {
    bool enabled = false;
    uint64_t reused = 0;
    uint64_t mismatches = 0;
};
extern ThreatFactsCheck gThreatFactsCheck;
// Machine-gun bursts after resupply at a level 0..5; never fewer than now.
int32_t ResuppliedBursts(int32_t current, int32_t load, int32_t level);

// Puts back the readings of the last speed when it ends.
class SpeedReadingsScope {
public:
    SpeedReadingsScope();
    ~SpeedReadingsScope();
    SpeedReadingsScope(const SpeedReadingsScope&) = delete;
    SpeedReadingsScope& operator=(const SpeedReadingsScope&) = delete;

private:
    float probeX_;
    float probeY_;
    float groundFactor_;
    Unit* contact_;
};

// The chance a tick of driving bogs the vehicle down at the ground factor.
double BogChancePerTick(float speed, float groundFactor);
// A playback step of the two track scrolls (vehicle_tracks.cpp).
void AdvanceVehicleTracks(float& right, float& left, int32_t ticks, float speed, float turnRate, bool tracked);
// Tons a carried team adds to its vehicle.
float CarriedLoad(Unit* carried);
// The battle's ground condition against a vehicle's ground base: 1.0 down to
// 0.01; an adjustment of -99 means the terrain feels no ground.
float GroundSpeedFactor(int32_t groundCondition, float value, int32_t adjustment);
// The vehicle of the list in contact with the mover at the highest rating,
// the first of equals; null when none.
Vehicle* FindVehicleContact(HandleList* units, int32_t& rating, Vehicle& mover);

// --- Identification as pure rules (vehicle_names.cpp)

// The range of the draw that may misidentify a true look-alike kind; 0 when
// the kind is always taken for what it is.
int32_t MisidentificationDrawRange(int32_t trueKind);
// What the enemy takes a true kind for, given the draw and the battle's date
// (YYMM).
int32_t ApparentKindFor(int32_t trueKind, int32_t draw, int32_t date);
// The vehicle type shown for a look-alike kind once its class is known.
int32_t TypicalTypeOfKind(int32_t kind, int32_t date);
VehicleCategory CategoryOfKind(int32_t kind);

// How much a terrain type slows a gun barrel swung through it.
float TerrainTraverseFactor(int32_t terrainType);
// No terrain type slows it more.
constexpr float kLeastTraverseFactor = 0.4f;

// A weapon's class by its record, kWeaponClassNone for none or an unknown
// one; kept until the tables change.
int32_t KeptWeaponClass(int32_t weapon);

// How well a machine gun's share of the bursts keeps it firing.
float MgLoadSaturation(int32_t burstsPerGun);

// The armour score's weight in a vehicle's value; a score past 225 counts
// as 225.
float ArmourScoreFactor(float score);

// The kill chance of a penetration as the hit resolution uses it.
float HitKillChance(Vehicle& vehicle, int32_t weapon, int32_t ammoKind);
