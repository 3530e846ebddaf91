#pragma once
#include <cstdint>

#include "game/game_database.h"
#include "units/infantry/infantry_figure_unit.h"
#include "units/unit.h"

struct InfantryType;
class BattleMap;
class RandomSequence;

inline constexpr int32_t kInfantryFigures = 3;
inline constexpr int32_t kPerManEntries = 4;
inline constexpr float kNoFirePoint = 999999.0f;
// The figure animation: rows of figure kind x 10 + activity, up to 18 frames
// each, twenty pose values a frame.
inline constexpr int32_t kAnimRows = 150;
inline constexpr int32_t kAnimFrames = 18;
inline constexpr int32_t kAnimPoseValues = 20;

// Rifle squads, headquarters, weapon teams, observers and the crews that
// leave a vehicle or gun. Everything that varies by type comes from the
// team's InfantryType record.
class Infantry : public Unit {
public:
    Infantry();
    ~Infantry() override = default;

    void InitFromType(int32_t type, int32_t force, int32_t newExperience, float px, float py, float newHeading);

    // --- Type queries (infantry.cpp)
    // Null only for a type index outside the table, which no set-up or read
    // leaves behind.
    const InfantryType* Type() const
    {
        if (typeMemoIndex_ == typeIndex && typeMemoGeneration_ == gGameDatabaseGeneration && typeMemo_ != nullptr)
            return typeMemo_;
        return LookUpType();
    }
    bool IsHeadquarters(int32_t* level) const;
    bool IsSquad() const;
    bool CanCarryCharges() const;
    bool CarriesGammonBombs() const;
    void IssueAntiTankWeapons();
    int32_t AntiTankItemKind();
    // The record as the viewer sees the unit: mode 0 own type, 1 as the enemy
    // knows it, 2 as the viewing side knows it.
    const InfantryType* ApparentType(int32_t mode);
    int32_t ApparentTypeIndex(int32_t mode);
    int32_t LeaderBonus(int32_t field) const { return (leaderBonuses >> (2 * field)) & 3; }
    void SetLeaderBonus(int32_t field, int32_t value);

    // --- Weapons, fire and the decision's scans (infantry_weapons.cpp)
    // True when the team serves a crewed weapon; the outputs (either may be
    // null) are then set.
    bool CrewedWeaponTraits(bool* portable, bool* launcher) const;
    // What the units around the team weigh for and against it.
    struct LocalBalanceResult {
        // Above 0 the friends near it outweigh the enemy.
        float balance = 0.0f;
        // The enemy that takes its surrender; null when none.
        Unit* capturer = nullptr;
    };
    LocalBalanceResult LocalBalance(int32_t level);

    // --- Hits, casualties and suppression (infantry_hits.cpp)
    // One chance per trial; true when men were lost.
    bool TakeCasualties(int32_t trials, float chance, bool silent);
    // The vehicle carrying the team is hit.
    void ApplyPassengerHit(float chance) override;
    void CheckCrewedWeaponKnockedOut(float strength, ScheduledEffect* effect);

    // --- Morale reactions, retreat and cover (infantry_morale.cpp)
    void ReactToMorale(bool forceBroken, bool directFire, float threatX, float threatY);
    // True when a retreat was ordered or one toward the own edge is under
    // way; mayExit allows points off the map.
    bool Retreat(bool mayExit, bool forced);
    bool FindFreeSpotOnRing(float* outX, float* outY, bool allowOffMap, float radius, float lastRadius,
                            bool needConcealment, const float* cosines, const float* sines, int32_t count);
    void SeekCover(bool urgent, bool threatKnown, float threatX, float threatY);

    // The blast behind a rocket launcher fired inside a building.
    void ApplyBackblast();

    // --- Movement modes, speed and fatigue (infantry_movement.cpp)
    int32_t ChooseMoveMode(bool checkBoarding);
    bool IsTooHeavyToEmbark() const;
    // After dismounting or leaving a vehicle or gun.
    void MoveToRandomNearbySpot();

    // --- The movement step and crowding (infantry_move_step.cpp)
    // Metres of room the team needs around it.
    float CrowdRadius();
    // Orders 44 and 45: the ground floor, or the upper floor at the end of
    // the path (at once in the set-up turn).
    void RaiseHeightOrder(bool upper);
    // A crewed weapon team short of men leaves what it cannot carry.
    void LeaveAmmunitionBehind();

    // --- The tick, decisions, turns and the replay (infantry_behaviour.cpp)
    void PickFriendlyFireTarget();
    // The figures' activity as the tick leaves it: firing, or by the
    // movement mode.
    void SettleActivity();
    // The capturer, when there is one, is credited with the men.
    void Surrender(Unit* capturer);
    // The view's fall of one figure as the replay shows a man hit.
    void StartFigureFall(int32_t figure);
    void DrawCommandLine(Unit* to);
    // Runs from a vehicle about to run the team over.
    void EscapeVehicle(Unit& vehicle, int32_t level, BattleMap* map);

    // --- Fighting and close assault (infantry_fighting.cpp)
    void FightStep();
    // An observer's barrage: ranging shots, then fire for effect.
    void AdvanceFireTimers();
    void UseAntiTankWeapon();
    void FightAtCloseRange();
    void FireWhenReady();
    void AssaultVehicle();
    void BreachMinefield();

    // --- Riding (infantry_riding.cpp)
    // Gets off when the carrier is slow enough and the team has a reason.
    void Dismount();
    // True while the vehicle the team is to board still moves.
    bool ApproachVehicleToBoard();
    // Takes the carrier's place; true while riding.
    bool SyncWithTransport(bool dismountAfter);
    void StartSetUpDelay();
    // The crew can push its weapon along.
    bool CanManhandle();

    // --- Figure animation and the view's building marks (infantry_animation.cpp)
    // Once per drawn frame; nothing the battle computes reads it.
    void MarkBuildingsForView();
    // The animation at a moment of the millisecond clock, dt after the last;
    // new frames are drawn from the generator given, else from the game's.
    void AnimateFigures(uint32_t now, int32_t dt, RandomSequence* random);

    // --- Split and rejoin (infantry_split.cpp)
    // This squad becomes the first half; the second half, made here, stands
    // after it in the unit list.
    Infantry* SplitSquad();
    // On the first half; the rejoin pass then deletes the second.
    void RejoinSplitTeam();

    // --- Figures (infantry_draw.cpp)
    // 1 to 3 figures at the viewer's identification level; 0 while aboard or
    // beside an abandoned crewed weapon.
    int32_t FigureCountAtLevel(int32_t level);
    int32_t VisibleFigureCount();
    int32_t FigureWeaponKindAtLevel(int32_t figure, int32_t level);
    int32_t FigureWeaponKind(int32_t figure);
    bool FacesRearWhenCarried();
    // What the figure models read of the team (infantry_figures.cpp).
    FigureUnit& Figures() { return figures_; }

    // --- Names, status labels and value (infantry_names.cpp)
    // The leader's rank and surname (or the custom name) as shown on the
    // panel.
    void AppendLeaderName(PString& out);

    // --- Slots with bodies of this class
    void Read(FileStream& stream) override;
    void Write(FileStream& stream) override;
    bool ResolveStreamLinks(UnitRoster* roster) override;
    void DrawStatusLabels() override;
    int32_t MovementClass() override;
    bool LossIsOutOfAction() override { return HasGun(true); }
    void ForgetUnitsNotIn(const HandleList& list) override;
    int32_t AmmunitionMixIndex() override;
    int32_t MarkerClass() override;
    void AssignDesignation() override;
    bool IsPresent() override;
    int32_t MobilityClass() override;
    int32_t MenRemaining() override;
    bool IsRiding(bool onlyProtected) override;
    bool IsInCommand() override;
    bool HasSurrendered() override { return surrendered; }
    bool IsAbandoned() override;
    void ResetForBattle() override;
    void EndTurn() override;
    int32_t SkillLevel(int32_t aspect) override;
    void GiveOrder(float px, float py, int32_t order, Unit* targetUnit, bool noFloorMenu, bool replace,
                   bool applyDelay, bool append) override;
    void BeginTurn() override;
    void FindCommander() override;
    void DrawCommandLinks() override;
    float ExposureAt(float ox, float oy, float oz, bool applyMovement, bool fromAbove, bool halveFoxholeCover,
                     int32_t fireKind) override;
    // The most ExposureAt can answer with these two flags while no step of
    // a sight trace widens the view.
    float ExposureCeiling(bool applyMovement, bool fromAbove);
    void InactiveTick() override;
    void Behave() override;
    void Decide() override;
    BattleEvent* RecordState() override;
    void ApplyRecordedState(const BattleEvent& event) override;
    void OnDeadline() override;
    int32_t ComputeSpottedLevel(bool atMarker, Unit* observer) override;
    float ThreatTo(Unit* observer) override;
    void StopMoving() override;
    void UpdateAnimation() override;
    void ConsiderRetreat(bool flag) override;
    void AdjustTargeting(Unit* observed, float& sightRange, float& hearingRange) override;
    float TurnRate() override;
    void SaveCarrierLinks(BattleEvent& event) override;
    void LoadCarrierLinks(const BattleEvent& event) override;
    bool TryBoard() override;
    bool CanEngageCurrentTarget(int32_t* ammoKindOut) override;
    bool IsCaptured() override { return released; }
    bool IsSupportWeapon() override;
    int32_t CountedCasualties() override;
    bool IsFootInfantry() override;
    void ClearWaypoints() override;
    bool IsArtilleryObserver() override;
    bool UsesWeapon95() override;
    void RemapToCopies() override;
    void RelinkReferences() override;
    void ResolveHit(float strength, int32_t closeRange, ScheduledEffect* effect) override;
    void TakeNearMiss() override;
    void TakeMineHit(bool minefieldKnown) override;
    void Eliminate() override;
    void GetDisplayName(PString& out, bool flag) override;
    bool HasWeapon(int32_t mode) override;
    // The mode is the viewer's (see ApparentType); the result is the
    // small-arms fire kind 0..2.
    int32_t GetWeapon(int32_t index, int32_t* weaponId, int32_t* weaponClass) override;
    bool HasAntiArmourWeapon() override;
    bool IsInWeaponRange(float range, bool considerMovement, float factor) override;
    float FirepowerAtRange(float range, int32_t* outKind, int32_t raw, bool withExperience) override;
    float AimTime(bool randomise, bool assumeRanged) override;
    float ReloadTime(bool randomise, bool ignoreTarget) override;
    float FireRateFactor() override;
    bool HasAmmunition() override;
    bool IsUnarmed() override;
    int32_t ChooseAmmunition(Unit* forTarget, bool allowSmoke) override;
    bool FireIsVisible() override;
    bool CanBearOnPoint(float px, float py) override;
    bool CanFireAtPoint(float px, float py, int32_t mode) override;
    bool CanSeePoint(float px, float py) override;
    bool CheckNearestEnemy() override;
    bool IsLauncherInBuilding() override;
    bool HasStandardWeapon(bool anyWeapon) override;
    bool CanMove() override;
    float Speed(float* heightOut) override { return StepSpeed(heightOut, false); }
    // Speed; for a step that moves the team, a minefield ahead stops it and
    // the waypoints inside minefields are dropped.
    float StepSpeed(float* heightOut, bool mineLookAhead);
    void UpdateFatigue() override;
    void RefreshMoveState() override;
    void MoveStep() override;
    bool CanSplit() override;
    // Between the battles of an operation (infantry_upkeep.cpp).
    void RecoverCasualties(int32_t randomRecovery) override;
    void ReplenishAmmunition() override;
    bool ClearTargets() override;
    float Elevation() override;
    Unit* IsCrowdedAt(float px, float py, float height) override;
    bool IsCrowdedBy(bool tryOtherFirst, Unit* other) override;
    float FightingWeight() override { return static_cast<float>(MenRemaining()); }
    void WeaponAnimation(int32_t figure, int32_t& variant, int32_t& duration, int32_t& count) override;
    // The same choice drawn from the generator given, else from the game's.
    void PickWeaponAnimation(int32_t figure, int32_t& variant, int32_t& duration, int32_t& count,
                             RandomSequence* random);
    bool IsNearFirePoint(float px, float py) override;
    bool HasGun(bool includeMortars) override;
    // Parts 4 and up: the force's insignia; below, by nationality.
    int32_t PartTextureIndex(int32_t part) override;
    bool IsHiding() override { return moveMode == kMoveStayHidden; }
    bool IsHalted() override { return moveMode == kMoveNone || moveMode == kMoveStayHidden; }
    void Draw(bool clip, float size) override;
    void ScaleForDrawing(float& size, float distance, float exponent, float base) override;
    // A rider leans with its carrier.
    void ApplyGroundTilt(bool flag) override;
    void DrawBaseMarker(float spotLevel, float clip, float px, float py) override;
    void LoadTextures() override;
    float EstimateValue(bool option, Unit* temporary) override;
    bool IsAboardCarrier() override;
    bool CanFireMainWeapon() override;
    float CloseRangeFactor(float range) override;
    using Unit::AsInfantry;
    Infantry* AsInfantry() override { return this; }

    // ---------------------------------------------------------------------
    // Fields, in their declared order.
    Unit* carrier = nullptr;         // the vehicle the team rides
    Unit* boardingTarget = nullptr;  // the vehicle it is ordered to board
    Unit* housing = nullptr;         // a vehicle, fortification or gun it waits in
    Infantry* commander = nullptr;
    Infantry* parentHeadquarters = nullptr;
    Infantry* splitPartner = nullptr;
    int16_t secondLeaderName = 0;
    bool isFirstHalf = false;
    // A half of a split squad whose other half is gone: its casualties
    // still count the men that half took.
    bool partnerLost = false;
    bool brokenOnce = false;
    uint8_t antiTankItems = 0;
    uint8_t charges = 0;
    uint8_t menByWeapon[kPerManEntries] = {};
    float firePointX = kNoFirePoint;
    float firePointY = kNoFirePoint;
    float assaultCooldown = 0.0f;
    uint8_t leaderBonuses = 0;  // four 2-bit values, field 0 lowest
    bool surrendered = false;
    bool released = false;      // captured, or set free after surrendering
    int32_t antiTankItemKind = 0;
    int32_t moveMode = kMoveNone;
    float manPoses[kAnimPoseValues][kInfantryFigures] = {};
    float animationPace[kInfantryFigures] = {};
    bool lostMenThisTick = false;

    // The six links as stored numbers, between reading and resolving.
    int32_t storedLinks[6] = {};

private:
    InfantryFigureUnit figures_{*this};
    // Set while the team is being placed: its first frame is part of making
    // it and comes from the game's generator, as its paces do.
    bool placing_ = false;
    // The record last found for typeIndex: the per-tick questions ask for it
    // many times. Kept only for the database loaded when it was found.
    const InfantryType* LookUpType() const;
    mutable const InfantryType* typeMemo_ = nullptr;
    mutable int32_t typeMemoIndex_ = 0;
    mutable uint32_t typeMemoGeneration_ = 0;
};

// The generator of the figures' animation frames outside placement, so that
// the frames the view draws never move the battle's draws.
RandomSequence& FigureAnimationRandom();

// Every field of the class after the unit's own (a split half, the
// computer's trial copy); the links as they are.
void CopyInfantryFields(Infantry& to, const Infantry& from);

// A headquarters' leadership value 0..2.
int32_t RollLeaderBonus(int32_t quality, int32_t bias);

// The fire kind 0..2 of a per-man weapon: the longer-reaching kinds 1 and 2
// bring the defender's long-range bonus.
int32_t SmallArmsFireKind(int32_t smallArmsId);

// The scans of the decision over the battle's unit list.
bool IsVehicleInPath(Unit* vehicle, Unit* unit);
bool IsEnemyClose(Unit* candidate, Unit* unit);
// Draws only for a candidate that passed the other tests.
bool IsFriendClose(Unit* candidate, Unit* unit);
// The enemy's weight is divided by its scale.
void AddToLocalBalance(Unit* candidate, Infantry* unit, float enemyScale, Infantry::LocalBalanceResult& result);
// An in-play unit of another side within the radius of the point and within
// 45 degrees of the direction toward the other point.
bool IsEnemyInCone(UnitServices& context, SideIndex sideIndex, float radius, float fromX, float fromY, float towardX,
                   float towardY);
// Concealing ground on the line, field and brush not counted.
bool LineCrossesConcealment(UnitServices& context, float ax, float ay, float bx, float by);
// A reference to the first half's partner becomes one to the first half; a
// vehicle carrying the partner lets it go.
void ReplaceSplitPartnerReferences(Unit* unit, Infantry* firstHalf);
// A point up to 24 m from the unit, farther than the distance from the other
// unit, on the terrain type (-1: anything passable) and not crowded.
bool FindUncrowdedSpot(Infantry& unit, Unit& other, int32_t terrain, float minDistance, float* outX, float* outY);

// What the anti-tank scans share: the hit chance an item needs, the score a
// grenade target must reach, whether the thrower stands in a building, and
// the item's reach.
struct AntiTankContext {
    float threshold = 0.5f;
    float scoreFloor = 0.0f;
    bool inBuilding = false;
    float range = 0.0f;
};
bool IsAssaultableVehicle(Unit* vehicle, Infantry* unit, const AntiTankContext& context);
bool IsGrenadeTarget(Unit* other, Infantry* unit, const AntiTankContext& context);
bool IsClearableMinefield(Unit* field, Infantry* unit);
bool QualifiesAsCommander(Unit* candidate, Infantry* unit);

// The twenty pose values of a frame of a row (figure kind x 10 + activity)
// of the figure animation.
const float* AnimationKeyPose(int32_t row, int32_t frame);

// The figure animation table: variants of a figure weapon kind and activity
// and their base durations in milliseconds.
int32_t AnimationVariantCount(int32_t kind, int32_t activity);
int32_t AnimationBaseDuration(int32_t kind, int32_t activity, int32_t variant);
