#pragma once
#include <cstdint>

#include "foundation/pstring.h"
#include "map/map_services.h"
#include "map/map_view_hooks.h"
#include "models/model_unit.h"
#include "render/cull_box.h"
#include "units/unit_enums.h"

class BattleEvent;
class BattleMap;
class FileStream;
class HandleList;
class ScheduledEffect;
struct UnitPath;
class Unit;
class UnitRoster;
class UnitServices;
class Infantry;

// The answers installed for the game (the battle's, else "no battle").
extern UnitServices* gCurrentUnitServices;
class Vehicle;

inline constexpr int32_t kArmourProfileEntries = 9;

// What the observers of one unit are told while its spot level is worked out.
struct SpotContext {
    float hearing = 0.0f;  // m
    float sight = 0.0f;    // m, the firing signature's part of the sight range
    float factor = 0.0f;   // scales the observed unit's sighting distance
    Unit* observed = nullptr;
    int32_t best = kSpotNone;
};

// What a round meets at each hit location of an armoured target: turret,
// upper and lower hull facing the firer, the same at the side, then at the
// rear.
struct ArmourProfile {
    float armour[kArmourProfileEntries] = {};  // mm
    float share[kArmourProfileEntries] = {};   // of the hits; 0 not exposed
    float perCalibre[kArmourProfileEntries] = {};
    int32_t count = 0;
};

inline constexpr int32_t kMaxWaypoints = 50;
inline constexpr int32_t kWaypointSlots = 51;
inline constexpr int32_t kTextureSets = 3;
inline constexpr int32_t kTexturesPerSet = 17;
inline constexpr int32_t kUnitWeapons = 3;
inline constexpr int32_t kNoDeadline = 999999;
inline constexpr float kCannotFire = 99.0f;

struct Waypoint {
    float x = 0.0f;
    float y = 0.0f;
    float groundHeight = 0.0f;  // recomputed from the map after loading
    int32_t moveKind = 0;       // MoveKind, -1..14
    int32_t secondKind = 0;
    bool upperLevel = false;    // the height is the surface height
    bool hideAtEnd = false;
};

struct OrderedPathPoint {
    float x = 0.0f;
    float y = 0.0f;
    bool flag = false;
};

class TallyItem : public BaseObject {
public:
    int32_t vehicleType = 0;  // -1: not identified
    uint8_t count = 0;

    void Read(FileStream& stream) override;
    void Write(FileStream& stream) override;
};

// What a unit has destroyed.
class UnitTally : public BaseObject {
public:
    UnitTally() = default;
    UnitTally(const UnitTally&) = delete;
    UnitTally& operator=(const UnitTally&) = delete;
    ~UnitTally() override;

    int16_t menOutOfAction = 0;
    int16_t menCaptured = 0;
    uint8_t guns = 0;
    uint8_t mortars = 0;
    uint8_t aircraft = 0;
    HandleList* items = nullptr;  // of TallyItem; made on first use
    bool ownsItems = true;

    void AddItem(int32_t vehicleType);
    // Counts saturate at 255.
    void Merge(const UnitTally& other);
    bool HasEntries() const;
    // Copies the counters and shares the list, which stays the other's.
    void ShareFrom(const UnitTally& other);

    void Read(FileStream& stream) override;
    void Write(FileStream& stream) override;
};

// The root fields of a unit, in their stored order; a separate struct so that
// a copy takes them all at once.
struct UnitFields {
    Unit* target = nullptr;
    Unit* orderedTarget = nullptr;
    Unit* pickedTarget = nullptr;
    float x = 0.0f;
    float y = 0.0f;
    float heading = 0.0f;
    float gunElevation = 0.0f;
    float elevationGoal = 0.0f;
    int32_t deadlineTick = kNoDeadline;
    float heightAboveGround = 0.0f;
    int32_t casualties = 0;
    int16_t casualtiesCounted = 0;
    float stress = 0.0f;
    bool inPlay = false;
    bool immobilised = false;
    bool knockedOut = false;
    bool stateChanged = false;
    int32_t overlayMode = 0;
    bool areaFire = false;
    bool orderedAreaFire = false;
    bool areaFireVariant = false;
    bool orderedAreaFireVariant = false;
    bool observerFire = false;
    bool keepTarget = false;
    bool hiding = false;
    bool turnStartHiding = false;
    bool ambushMarker = false;
    bool countsForScore = false;
    uint8_t valueClass = 0;
    int16_t ammunition[kAmmoKinds] = {};
    int32_t tickCounter = 0;
    int32_t pauseCount = 0;
    float commandDelay = 0.0f;
    int16_t reactionDelay = 0;
    int32_t spotLevel = kSpotNone;
    bool shownElsewhere = false;
    bool hiddenFlag = false;
    float falseX = 0.0f;
    float falseY = 0.0f;
    int8_t contactJitterX = 0;
    int8_t contactJitterY = 0;
    int32_t countdown = 0;
    int32_t lastMovingTick = 0;
    int32_t setupZone = 0;
    int16_t nameIndex = 0;
    // The unit's depth in the formation it was bought with; 0 bought alone.
    int8_t commandDepth = 0;
    // What the last blasts near the unit left, lowered each tick; it dulls
    // the unit's hearing.
    int16_t recentFire = 0;
    PString15* customName = nullptr;  // owned, unless this unit is a copy
    int32_t offMapState = 0;
    bool noSetup = false;
    bool withdrawing = false;
    int32_t fanaticismState = 0;
    float fatigue = 0.0f;
    float aimTime = 0.0f;
    int32_t experience = 0;
    // (the tally is kept in Unit: it owns its list)
    int32_t kind = kUnitKindInfantry;
    MapTexture textures[kTextureSets][kTexturesPerSet] = {};
    int16_t appearance[3] = {};
    int32_t forceCode = 0;
    int32_t fatigueLevel = 0;
    int32_t ammunitionKind = kAmmoNone;
    SideByte side = SideByte::kAllied;
    bool hasMoved = false;
    uint8_t pathFlag = 0;
    int32_t turnStartValue = 0;
    int16_t rangingCount = 0;
    float areaX = 0.0f;
    float areaY = 0.0f;
    float orderedAreaX = 0.0f;
    float orderedAreaY = 0.0f;
    int32_t waypointCount = 0;
    Waypoint waypoints[kWaypointSlots];
    OrderedPathPoint orderedPath[kWaypointSlots];
    int32_t typeIndex = 0;
    int32_t weaponStates[kUnitWeapons] = {2, 2, 2};
    int32_t weaponCounters[kUnitWeapons] = {};
    int32_t weaponTimers[kUnitWeapons] = {};
    uint16_t designation = 0;
    float speed = 0.0f;
    float turnRate = 0.0f;
    float firingTimer = 0.0f;
    // The playback counts the firing timer from the tick it was set, in
    // whole ticks, so that every frame pace leaves the same value: the
    // value it was set to, that tick, and the value last counted (any
    // other value was set since).
    float firingTimerSet = 0.0f;
    int32_t firingTimerSetTick = 0;
    float firingTimerCounted = 0.0f;
    float reloadCountdown = 0.0f;
    int32_t spottingCountdown = 0;
    int32_t decisionCountdown = 0;
    bool movedWhileAiming = false;
    bool secondaryWeapon = false;
    bool positionValid = true;
    uint8_t spottingCycle = 0;
    bool reloadingShown = false;
    float rating = 0.0f;
    int32_t streamIndex = 0;
    // While battles are copied or merged: the identity key, or the copy.
    uint32_t linkKey = 0;
    Unit* linkCopy = nullptr;
    bool needsTextures = false;

    // The three unit references as stored numbers, between reading and
    // resolving.
    int32_t storedRefs[3] = {};

};

// The root of every unit on the battlefield. Sections follow the files that
// hold their bodies. The virtual table is the same for every class: a slot
// whose root body means "this kind does not do that" is overridden only where
// a class differs.
class Unit : public CullBox, public UnitFields, public ModelUnit {
public:
    Unit();
    Unit(const Unit&) = delete;
    Unit& operator=(const Unit&) = delete;
    ~Unit() override;

    // The battle or operation the unit belongs to answers its questions.
    // Its roster links it on joining and unlinks it on leaving; a unit of
    // none asks the game's installed answers.
    UnitServices& Context() const { return context_ != nullptr ? *context_ : *gCurrentUnitServices; }
    void LinkContext(UnitServices* context) { context_ = context; }
    bool HasContext() const { return context_ != nullptr; }

    // ---------------------------------------------------------------------
    // The virtual operations, in table order (after the destructor and the
    // BaseObject operations Clone, Read, Write, CopyInto).
    void Read(FileStream& stream) override;
    void Write(FileStream& stream) override;

    virtual void LoadTextures();
    virtual void ReleaseTextures();
    // What a gun model asks of the unit firing it (unit_draw.cpp).
    void ApplyGunRecoil(float length) override;
    void DrawMuzzleBlast(float size, float x, float y, float z) override;
    virtual void AllocateAmmunition(int16_t* counts, uint8_t* extra, int32_t mix);
    // False when a stored link names the unit itself or a unit of the wrong
    // kind: the load fails.
    virtual bool ResolveStreamLinks(UnitRoster* roster);
    virtual void DrawStatusLabels() {}
    virtual int32_t MovementClass() { return 0; }
    virtual bool LossIsOutOfAction() { return true; }
    virtual bool IsAbandoned() { return false; }
    virtual void ForgetUnitsNotIn(const HandleList& list);
    virtual void StampOnMap() {}
    virtual bool EnterMap();
    virtual void SetPosition(float newX, float newY);
    virtual void RecoverCasualties(int32_t resupply) { (void)resupply; }
    // Between the battles of an operation; true: the unit leaves the
    // operation.
    virtual bool ClearTargets();
    virtual void PurgeStaleReferences();
    virtual void ReplenishAmmunition();
    virtual void ResetForBattle();
    virtual int32_t AmmunitionMixIndex() { return 0; }
    virtual int32_t MarkerClass() { return 5; }
    virtual void EndTurn() {}
    virtual bool HasAmmunition();
    virtual float FightingWeight() { return 0.0f; }
    virtual bool IsInSetupZone(float px, float py);
    virtual void AssignDesignation();
    virtual int32_t SkillLevel(int32_t aspect);
    virtual float AirTargetScore(int32_t attackKind);
    virtual bool FireIsVisible();
    virtual bool IsPresent() { return inPlay && offMapState == 0; }
    virtual bool CanMove() { return !immobilised; }
    virtual bool CanMoveIgnoringBog() { return CanMove(); }
    // targetUnit: the unit the order names (a vehicle to board); only
    // infantry reads it.
    virtual void GiveOrder(float px, float py, int32_t order, Unit* targetUnit, bool noFloorMenu, bool replace,
                           bool applyDelay, bool append);
    virtual void SetTarget(Unit* newTarget, float px, float py, bool areaVariant, bool noOrderedTarget);
    virtual void BeginTurn();
    virtual bool RemainsWhenLost() { return true; }
    virtual void TakeMineHit(bool mineWasSpotted) { (void)mineWasSpotted; }
    // A minefield whose mines went off this turn; the battle's minefield
    // query counts only those.
    virtual bool MinesWentOff() const { return false; }
    virtual int32_t MobilityClass() { return CanMove() ? 4 : 0; }
    virtual bool HasOrientation() { return true; }
    virtual int32_t MenRemaining() { return 0; }
    virtual int32_t PartTextureIndex(int32_t part)
    {
        (void)part;
        return 0;
    }
    virtual bool IsArmoured(int32_t mode)
    {
        (void)mode;
        return false;
    }
    virtual bool IsRiding(bool open)
    {
        (void)open;
        return false;
    }
    virtual bool IsInCommand() { return true; }
    virtual void FindCommander() {}
    virtual void DrawCommandLinks() {}
    virtual bool HasSurrendered() { return false; }
    virtual bool IsCaptured() { return false; }
    virtual void EmptyHook() {}
    virtual bool IsSupportWeapon() { return false; }
    virtual bool IsLauncherInBuilding() { return false; }
    virtual void InsertWaypoint(Unit* threat, int32_t moveKind, bool insert, float px, float py)
    {
        (void)threat, (void)moveKind, (void)insert, (void)px, (void)py;
    }
    virtual int32_t CountedCasualties() { return 0; }
    virtual bool IsFootInfantry() { return false; }
    virtual bool IsPassableAt(float px, float py, bool fullCheck);
    virtual float Facing() { return heading; }
    virtual float Elevation();
    virtual bool AcceptsOrders();
    virtual bool CanFireAtPoint(float px, float py, int32_t mode)
    {
        (void)px, (void)py, (void)mode;
        return false;
    }
    virtual float FireRateFactor() { return 1.0f; }
    virtual bool CanSeePoint(float px, float py);
    virtual bool CanSeeUnit(Unit* other);
    virtual float ExposureAt(float ox, float oy, float oz, bool treeBurst, bool fromAbove, bool soften,
                             int32_t option);
    // Weapon id 107 and class 0 when there is none; either output may be null.
    virtual int32_t GetWeapon(int32_t index, int32_t* weaponId, int32_t* weaponClass);
    virtual void ClearWaypoints();
    virtual void UpdateMorale();
    virtual bool IsArtilleryObserver() { return false; }
    virtual bool UsesWeapon95() { return false; }
    virtual void RemapToCopies();
    virtual void RelinkReferences();
    virtual bool CanCarry(Unit* other, bool atHand, bool setup)
    {
        (void)other, (void)atHand, (void)setup;
        return false;
    }
    virtual int32_t ChooseAmmunition(Unit* forTarget, bool flag);
    virtual void ResolveHit(float strength, int32_t closeRange, ScheduledEffect* effect) = 0;
    // Writes 0 to the output when given.
    virtual bool HasHatches(uint8_t* buttonedUp);
    virtual void GetDisplayName(PString& out, bool flag) = 0;
    virtual void TakeNearMiss() {}
    virtual float FirepowerAtRange(float range, int32_t* outClass, int32_t raw, bool withExperience)
    {
        (void)range, (void)outClass, (void)raw, (void)withExperience;
        return 0.0f;
    }
    virtual bool IsInWeaponRange(float range, bool flag, float factor)
    {
        (void)range, (void)flag, (void)factor;
        return false;
    }
    virtual bool HasAntiArmourWeapon() { return false; }
    virtual bool HasWeapon(int32_t mode)
    {
        (void)mode;
        return false;
    }
    virtual bool IsUnarmed() { return false; }
    virtual bool IsNearFirePoint(float px, float py)
    {
        (void)px, (void)py;
        return false;
    }
    virtual int32_t DefaultMoveOrder();
    virtual void InactiveTick() {}
    virtual void Tick();
    virtual void Behave() {}
    virtual void Decide() {}
    virtual void AfterTurnTick(bool onlyIfChanged);
    virtual void AdvanceTo(int32_t tickReached, int32_t clock, int32_t elapsed);
    // The playback starts again from the start of the turn: the drawn
    // state's counters go back, and the turn's first records then apply.
    virtual void ResetPlaybackCounters();
    // The playback is over: the unit takes its resting pose.
    virtual void SettleAfterPlayback();
    virtual bool HasGun(bool flag)
    {
        (void)flag;
        return false;
    }
    // The new event; null when no battle records.
    virtual BattleEvent* RecordState();
    virtual void ApplyRecordedState(const BattleEvent& event);
    virtual void RefreshMoveState() {}
    virtual bool IsHiding() { return hiding; }
    virtual bool CanBearOnPoint(float px, float py)
    {
        (void)px, (void)py;
        return true;
    }
    virtual void Eliminate();
    virtual bool IsHalted() { return true; }
    virtual void OnDeadline() {}
    virtual bool CanHide();
    virtual void Draw(bool clip, float size) = 0;
    virtual void FireDecision(Unit* candidate, bool flag);
    virtual float EstimateValue(bool option, Unit* temporary)
    {
        (void)option, (void)temporary;
        return 0.0f;
    }
    virtual bool CanSplit() { return false; }
    virtual float FireEffectEstimate(Unit* other, int32_t ammoKind, int32_t approach, int32_t exposure,
                                     int32_t morale, int32_t shooterView, int32_t targetView);
    virtual void ArmourProfileAgainst(int32_t view, Unit* shooter, int32_t approach, float hitChance, bool hullDown,
                                      ArmourProfile* out, float calibre);
    virtual void UpdateSpotting();
    virtual int32_t ComputeSpottedLevel(bool atLastKnown, Unit* observer)
    {
        (void)atLastKnown, (void)observer;
        return 0;
    }
    // The distance within which the observer makes this unit out.
    virtual float ThreatTo(Unit* observer)
    {
        (void)observer;
        return 0.0f;
    }
    virtual void MoveCarriedUnits() {}
    virtual void LeaveMap();
    virtual void RecordMotorSound(int32_t value) { (void)value; }
    virtual void PlayMotorSound() {}
    virtual void UpdateFatigue() {}
    virtual void StopMoving();
    virtual bool HasStandardWeapon(bool flag)
    {
        (void)flag;
        return false;
    }
    virtual bool IsAboardCarrier() { return false; }
    virtual void UpdateAnimation() {}
    // Moves the unit to a better spot near it, with that spot's target; true
    // when a move was ordered. A vehicle also reacts for what it carries.
    virtual bool React(bool wide, bool skipCurrent);
    virtual void ConsiderRetreat(bool flag) { (void)flag; }
    // How the computer deploys the unit; a gun team holds back from the
    // front when its side defends.
    virtual int32_t AiPlanningClass(bool sideDefends);
    virtual bool CanFireMainWeapon() { return false; }
    // The unit crowding the point; null when there is room.
    virtual Unit* IsCrowdedAt(float px, float py, float height)
    {
        (void)px, (void)py, (void)height;
        return nullptr;
    }
    virtual bool IsCrowdedBy(bool tryOtherFirst, Unit* other)
    {
        (void)tryOtherFirst, (void)other;
        return false;
    }
    // The coloured square under the unit (unit_draw.cpp): the viewer's spot
    // level, the clip flag (non-zero) and the point it is drawn at.
    virtual void DrawBaseMarker(float spotLevel, float clip, float px, float py);
    virtual void AdjustTargeting(Unit* observed, float& sightRange, float& hearingRange);
    virtual void ApplyGroundTilt(bool flag) { (void)flag; }
    virtual float TiltAtTurret() { return 0.0f; }
    virtual void SetReactionDelay();
    virtual void WeaponAnimation(int32_t state, int32_t& a, int32_t& b, int32_t& c);
    virtual void ScaleForDrawing(float& size, float a, float b, float c);
    virtual float TurnRate() { return 0.0f; }
    virtual void SaveCarrierLinks(BattleEvent& event) { (void)event; }
    virtual void LoadCarrierLinks(const BattleEvent& event) { (void)event; }
    virtual void ResetWeaponStates();
    virtual bool TryBoard() { return false; }
    virtual bool CheckNearestEnemy();
    virtual void MoveStep() {}
    virtual float AimTime(bool randomFactor, bool followUp)
    {
        (void)randomFactor, (void)followUp;
        return 0.1f;
    }
    virtual float ReloadTime(bool randomFactor, bool second)
    {
        (void)randomFactor, (void)second;
        return 0.1f;
    }
    // Metres this tick; the out height, when given, receives the height the
    // unit would stand at.
    virtual float Speed(float* heightOut)
    {
        (void)heightOut;
        return 0.0f;
    }
    // The ammunition kind it would fire goes to the output when given.
    virtual bool CanEngageCurrentTarget(int32_t* ammoKindOut);
    virtual float CloseRangeFactor(float range)
    {
        (void)range;
        return 1.0f;
    }
    // A carried team's share of a hit on its carrier; the root hurts nobody.
    virtual void ApplyPassengerHit(float chance) { (void)chance; }
    // The object as a vehicle or a team when it is one (of that class or
    // one derived from it), else null: a dynamic_cast's answer without its
    // search of the type tree. The kind field is no proof, since a test's
    // stand-in may set any kind.
    virtual Vehicle* AsVehicle() { return nullptr; }
    virtual Infantry* AsInfantry() { return nullptr; }
    const Vehicle* AsVehicle() const { return const_cast<Unit*>(this)->AsVehicle(); }
    const Infantry* AsInfantry() const { return const_cast<Unit*>(this)->AsInfantry(); }

    // ---------------------------------------------------------------------
    // --- Set-up, placement and designation (unit.cpp, unit_placement.cpp)
    void CopyFrom(const Unit& other);
    void PlaceUnit(float px, float py, float newHeading, int32_t force, int32_t newExperience);
    int32_t Nationality() const;
    bool PlaceNear(float px, float py, bool zoneCheck, bool faceCentre, bool preferRoads);
    // False when the unit stays where the edge walk gave up.
    bool PlaceAtMapEdge(int32_t edge, int32_t offset);
    void SetDesignation(int32_t letter, int32_t number);
    int32_t DesignationLetter() const;
    int32_t DesignationNumber() const { return designation & 0xFF; }
    void FormatDesignation(PString& out);
    void ReleaseTextureSet(bool deleteThem);
    bool IsInfantry() const { return kind == kUnitKindInfantry; }
    bool IsVehicle() const { return kind == kUnitKindVehicle; }
    bool IsGerman() const { return side == SideByte::kGerman; }
    // Own unit of the viewing side: side byte 1 with the German viewer, side
    // byte 0 with any other.
    bool IsOwnUnitOf(SideIndex viewer) const;

    // --- Stream and references (unit_stream.cpp)
    uint32_t IdentityKey();
    // The vehicle or other unit an infantry unit is aboard; null otherwise.
    Unit* AboardUnit();
    // The second half of a split infantry squad draws as its partner.
    Unit* SplitPartnerIfSecondHalf();
    void CopyOrderedPath();
    // At turn start, the fields the stream stores as fixed-point values are
    // rounded as a saved game holds them, once: the turn goes on the same
    // whether the game stayed in memory or was read back from a file.
    void KeepStoredPrecision();
    // Heading brought into [0, 360) as the stream writes it.
    void NormaliseStoredHeading();

    // --- Order availability (unit_order_availability.cpp)
    // Whether the orders menu may offer the order (an OrderId) now.
    bool CanTakeOrder(int32_t order);

    // --- Ammunition and battle resets (unit_ammunition.cpp)
    // The load and main weapon of the unit's type; 0 and 107 for other kinds.
    void TypeLoadAndWeapon(int32_t& load, int32_t& weapon);

    // --- Queries (unit_queries.cpp)
    // Inline, and stopping at the first level not reached as the levels
    // rise: asked of every unit many times a tick.
    MoraleState MoraleLevel() const
    {
        constexpr float kStressLevels[] = {10.0f, 30.0f, 60.0f, 100.0f, 200.0f, 330.0f, 500.0f};
        int32_t level = 0;
        for (float threshold : kStressLevels) {
            if (!(stress >= threshold))
                break;
            ++level;
        }
        return static_cast<MoraleState>(level);
    }
    int32_t SpotLevelForViewer(bool ignoreFalsePosition);
    int32_t SpotLevelForSide(SideIndex viewer, bool ignoreFalsePosition);
    // Inline: the scans ask it of every unit of the battle.
    bool IsSpotted() const { return spotLevel >= kSpotSeen && !shownElsewhere && !hiddenFlag && offMapState == 0; }
    float ExposureNear(float px, float py, bool option, bool average);
    float ThreatAtPoint(float px, float py, const uint8_t* knowledge);
    void AddWeightedPosition(bool useX, float& sum, float& total, bool heavy);
    int32_t FullStrength();
    float LossValue();
    float ScoreValue(bool* leftByFriendlyEdge, bool option);
    int32_t KindAndType(int32_t* typeOut) const;
    void ResetSpottingCountdown();
    void SnapshotOrders();
    void MarkSetupZone();
    // The viewer is shown the unit at its false position.
    bool IsShownElsewhereTo(SideIndex viewer);
    // Where a side sees the unit: its false position, a sound contact's
    // jittered point, or the true one. Any output may be null.
    bool ApparentPositionForSide(SideIndex viewer, float* outX, float* outY, float* outZ);
    bool ApparentPosition(float* outX, float* outY, float* outZ);

    // --- Spotting by the enemy (unit_spotting.cpp)
    // The best level 0..4 at which the observer, or without one any unit of
    // the battle, makes this unit out.
    int32_t SpreadFiringSignature(float hearing, float factor, Unit* observer);
    // Skips the observers that cannot tell anything, then asks the observer.
    static void ObserverSpotLevelCallback(Unit* observer, SpotContext& context);
    // This unit observes the context's unit.
    void ObserverSpotLevel(SpotContext& context);
    // False only for an element of the other side, infantry, that sees the
    // unit.
    static bool IsUnseenByEnemyInfantry(Unit* element, Unit* unit);

    // --- Map entry and exit (unit_map_entry.cpp)
    void MoveIntoArea(float left, float top, float right, float bottom);

    // --- Orders and waypoints (unit_orders.cpp)
    // The last waypoint's point and upper-floor flag; nothing without one.
    void FinalWaypoint(float* outX, float* outY, bool* outUpper);
    bool HasFacingOrder();
    void RemoveFacingWaypoint();
    // Waypoints added while extending a path become ordinary ones.
    void ClearPendingWaypointMarks();
    void ApplyCommandDelay(bool stop);
    float WaypointDragRadius();
    bool IsWaypointWithinDragRadius(int32_t index, float px, float py);
    void DragWaypoint(int32_t index, float px, float py);
    void SetSelectedWaypointKind(int32_t order);
    bool CanOrderAmbush();
    bool CanPlaceAmbushAt(float px, float py);
    bool CoversAmbushMarker(Unit* marker);
    void FleeOrAbandon();
    // The map edge reached along the bearing to the point is the unit's
    // side's.
    bool IsTowardOwnEdge(float px, float py);

    // --- Stress and fanaticism (unit_morale.cpp)
    // keep: a fanatic unit may cross 200.
    void SetStress(float value, bool keep);

    // --- Terrain names (unit_terrain.cpp)
    void DescribeTerrainHere(PString& out);
    // As the unit's side may know the point: an unspotted wire or roadblock
    // of the defender reads as the ground beside it.
    void DescribeTerrainAt(PString& out, float px, float py, bool upperFloor);

    // --- Crew (unit_crew.cpp)
    // The crew that bails out of the unit, which is then eliminated; null
    // when no crew leaves.
    Unit* DismountCrew(bool underFire);

    // --- Passability and terrain (unit_passability.cpp, unit_terrain.cpp)
    int32_t TerrainTypeHere();
    bool IsMovable();
    // Set-up placement; the carrier is the vehicle an infantry team boards.
    bool CanPlaceAt(float px, float py, Unit* carrier);
    // Moves the unit there (move) or turns it toward the point.
    bool SetupMoveOrFace(float px, float py, bool move, Unit* carrier);
    void LeaveUpperFloorAndCarrier();
    // After a change of position: a level the cell cannot hold becomes 0.
    void NormaliseHeightLevel();
    // What the unit meets at a cell of the type, on or under a bridge deck.
    int32_t EffectiveTerrainType(int32_t type);
    // The speed toward a cell of the next type; bridge rules may stop it or
    // report through the out value.
    float BridgeSpeedFactor(float moveSpeed, int32_t nextType, int32_t& out);

    // --- Turn start and the per-tick step (unit_tick.cpp)
    void ResetTickCounters();

    // --- Orders and motion (unit_orders.cpp, unit_motion.cpp)
    float DistanceToPoint(float px, float py);
    float DistanceToUnit(Unit* other);
    bool IsReversing() const { return waypointCount > 0 && waypoints[0].moveKind == kMoveReverse; }
    void StopTurning();
    // True when the point lies within this tick's turn.
    bool FaceTowardPoint(float px, float py, bool reverse);
    void CountDownFiringTimer(int32_t tick);
    void RemoveLastWaypoint();
    // False only when a detour search found no way.
    bool RecoverBlockedPath(bool detour, bool narrow, bool insert);
    void ReplaceFirstWaypointWithPath(const UnitPath& path, int32_t moveKind);
    void CheckPathAhead();
    void SetActivity(int32_t code);
    // The same with this tick's TurnRate() already asked, the unit unchanged
    // since.
    bool FaceTowardPoint(float px, float py, bool reverse, float rate);
    // The snap or turn toward a bearing off the travel by off degrees.
    bool TurnToward(float bearing, float off, bool reverse, float rate);

    // --- Sight (unit_sight.cpp)
    bool TraceSightToPoint(float px, float py);
    // The same, the point's surface height already known.
    bool TraceSightToPoint(float px, float py, float surfaceHeight);
    bool TraceSightToUnit(Unit* other, float* visibilityOut);
    // Whether an answer about this pair that the map's sight cache stored now
    // could ever be read back. It cannot once either unit has moved since the
    // current tick: a unit's last moving tick only grows within a phase and
    // the cache is dropped between phases.
    bool SightEntryLasts(const Unit& other) const;
    // Degrees from the heading (or a vehicle's turret) to the point, 0..360,
    // or 0..180 folded.
    float BearingToPoint(float px, float py, bool useTurret, bool fold);
    float BearingToUnit(Unit* other, bool useTurret, bool fold);
    float AngleOffHeading(float fromHeading, float px, float py, bool absolute);
    bool IsPointInArc(float fromHeading, float halfArc, float px, float py);
    // An in-play infantry or vehicle unit of the own side, not armoured,
    // within 20 of the point.
    bool FriendlySoftUnitNear(float px, float py);

    // --- Targets, aiming and fire (unit_targets.cpp, unit_aiming.cpp, unit_fire.cpp)
    void ReleaseAsTarget(bool callOut, bool includeAircraft, bool reacquire);
    // The player's next-target order: the next enemy it could engage, best
    // first.
    void CycleTarget();
    bool IsCandidateTarget(Unit* other);
    // Anything but infantry counts as close; infantry only near, and never
    // a vehicle.
    bool IsCloseThreat(Unit* other);
    bool IsUnitInFireArc(Unit* other);
    void CancelFire(bool alsoSecond);
    void RecomputeAimTime();
    bool AcquireTarget(int32_t mode);
    void ChooseAmmoForTarget();
    // The target unit's point and elevation, else the area point; false with
    // neither. Any output may be null.
    bool TargetPosition(float* outX, float* outY, float* outZ);
    int32_t MainWeaponId();
    int32_t MainWeaponClass();

    // --- Leader names (leader_names.cpp)
    // The surname index, and a rifle squad's second one, drawn so that two
    // units of a nationality share a surname only once the table runs out.
    void PickSurname();
    // The rank abbreviation and a blank (with rank), then the surname or the
    // custom name; a team aboard another unit shows that unit's leader.
    void FormatLeaderName(PString& out, bool withRank);

    // --- Experience and value (unit_crew.cpp)
    int32_t ExperienceLevel();
    float ExperienceFactor(float value, bool levelSource);
    float ScaleValueByQuality(float value);

    // --- Aiming (unit_aiming.cpp)
    // Kind 6 spends nothing.
    void SpendAmmunition(int32_t ammoKind);
    // Each tick while a gun is manned: the aim time runs down, and the gun
    // is laid in the tick in which it passes the laying time.
    void ElevateGun();

    // --- Hit chance (hit_chance.cpp)
    // Ticks a round of the weapon takes to the point, at least 2; the
    // preparation ticks and the 3D distance go to the outputs when given.
    int32_t ShotFlightTicks(int32_t weaponId, int32_t fireKind, int32_t ammoKind, int32_t* preparationOut, float tx,
                            float ty, float tz, float* distanceOut);
    // A wider spread of shots for a higher value.
    float AimErrorFactor();
    int32_t RangingLevel(Unit* forTarget, int32_t fireKind);
    // The chance 0..1 that a shot hits the vehicle. Zero or fewer flight
    // ticks are computed here; item mode 1 and 2 fire the infantry's
    // anti-tank items.
    float HitChance(int32_t ammoKind, int32_t flightTicks, Unit* vehicle, int32_t weaponIndex, int32_t itemMode);
    bool RollToHit(int32_t ammoKind, int32_t flightTicks, float* chanceOut);

    // --- Firing and shot resolution (unit_fire.cpp)
    void Fire(int32_t ammoKind);
    BattleEvent* CreateShotEvent(int32_t fireKind, int32_t weaponId, int32_t flightTicks, int32_t preparationTicks,
                                 float range);
    void ResolveGunRoundAtArmour(BattleEvent* event, int32_t fireKind, int32_t weaponId, int32_t ammoKind,
                                 int32_t flightTicks, int32_t arrivalTick);
    void ResolveShot(BattleEvent* event, int32_t fireKind, int32_t weaponId, int32_t weaponResult, int32_t ammoKind,
                     int32_t flightTicks, int32_t arrivalTick, float tx, float ty, float tz);
    // The miss offset of a round from its aim point; expected gives the
    // typical offset (the draws the rule always makes are still made).
    void ShotDeviation(bool expected, bool retry, Unit* aimedAt, float tx, float ty, int32_t flightTicks,
                       int32_t fireKind, bool slowWeapon, int32_t ammoKind, float& dx, float& dy);

    // The chance in percent that one round of the kind destroys the vehicle;
    // with a string, "Destruction: " and its word.
    float FormatDestructionRating(PString* out, int32_t ammoKind, Unit* vehicle);

    // --- Sounds and voices (unit_sounds.cpp)
    // Null only without a battle.
    BattleEvent* RecordSoundEvent(int32_t type);
    void RecordFiringSound(int32_t fireKind, int32_t weaponId, float range);
    // A call-out of the situation 0..14 with the chance in percent, between
    // the earliest and latest seconds from now.
    void MaybeShout(int32_t situation, int32_t chance, float earliest, float latest);

    // --- Exposure and muzzle blast (unit_exposure.cpp)
    bool IsInConcealingTerrain(bool fieldAndBrushOpen);
    bool IsConcealed(bool fieldAndBrushOpen, bool testExposure, float px, float py);
    bool IsHidingOrOrderedToHide();
    void ApplyMuzzleBlast(int32_t weaponId, int32_t fireKind);

    // What this unit owns of what it holds: a copy made by CopyFrom owns
    // nothing it copied.
    bool ownsCustomName = true;
    bool ownsTextures = true;
    UnitTally tally;
    // Read from a stream since its last turn began: its fixed-point fields
    // already hold what a file keeps.
    bool readFromStream = false;

protected:
    // A vehicle's three machine-gun ammunition counts, filled with the rest.
    uint8_t* extraAmmunition_ = nullptr;
    // What a unit placed anew and a unit readied for the next battle both
    // start without: orders, targets, motion, countdowns, stress, hiding.
    // Each caller clears what only it clears.
    void ClearOrdersAndCountdowns();

protected:
    // The ground height under the unit, asked many times a tick between
    // its moves, and the map and place it was worked out for.
    struct GroundMemo {
        const BattleMap* map = nullptr;
        uint64_t stamp = 0;
        float sizeX = 0.0f;
        float sizeY = 0.0f;
        float x = 0.0f;
        float y = 0.0f;
        float height = 0.0f;
    };
    float GroundHeightHere(const BattleMap& map);
    GroundMemo groundMemo_;
    // The memo worked out again: kept out of line, so that the frequent
    // reading of a kept height stays short.
    float RefreshGroundMemo(const BattleMap& map);

private:
    // Not saved: a unit read from a file joins the roster that reads it.
    UnitServices* context_ = nullptr;
};

// 1.0 for tungsten, 1.2 for a hollow charge, 1.4 for other rounds: how long
// a round may fly before its aim suffers.
float FlightTimeReferenceFactor(int32_t ammoKind);
// Scales a shot's flight by the factor: the event's duration, the flight
// ticks, the arrival tick and the effect's due tick follow.
void RescaleShotTiming(float factor, BattleEvent* event, ScheduledEffect* effect, int32_t& flightTicks,
                       int32_t& arrivalTick);
// 0 from 225 m (125 m at night), 35 at 10 m and nearer.
int32_t CloseRangeBonus(float range);
// The explosion of a round at a ground point; null without a battle.
BattleEvent* RecordExplosionSound(int32_t delay, int32_t weaponId, int32_t ammoKind, float x, float y);
// The aim penalty of an aircraft firer, at least 1.
float AircraftAimPenaltyFactor(Unit& aircraft);
// The terrain word of a type at a point (the foxhole flag and the damage
// marks of buildings and bridges come from the current map).
void AppendTerrainName(PString& out, int32_t type, float px, float py, bool upperFloor);

// Ring search for a free spot: mode 0 any, 1 with spacing, 2 roads with
// spacing. False leaves the unit at its last candidate.
bool ScatterPlace(Unit& unit, bool zoneCheck, float cx, float cy, float maxRadius, float step, int32_t mode);

// Degrees brought into [0, 360).
float NormaliseHeading(float heading);

// An in-play unit of the side, other than the excluded one, closer than the
// radius to the point.
bool AnyUnitNear(SideByte side, float px, float py, float radius, const Unit* excluded);

// The first unit of the list whose link key equals the key; null when none.
Unit* FindUnitById(HandleList* units, uint32_t key);
// The first unit of the list whose link is the given copy; null when none.
Unit* FindUnitByLink(HandleList* units, const Unit* copy);

// Unit references of the stream, as units.
Unit* UnitFromStoredRef(UnitRoster* roster, int32_t ref);
// A fixed-point stream value clamped to its 16 bits, so that a save never
// flips a sign.
void WriteClampedFixed(FileStream& stream, float value, float scale);
// The value as WriteClampedFixed stores it and the stream reads it back.
float StoredFixed(float value, float scale);

// A unit as a vehicle or a team, as a cast would give it (null for null),
// without the cast's cost: the units ask this of each other every tick.
inline Vehicle* VehicleOf(Unit* unit) { return unit != nullptr ? unit->AsVehicle() : nullptr; }
inline const Vehicle* VehicleOf(const Unit* unit) { return unit != nullptr ? unit->AsVehicle() : nullptr; }
inline Infantry* InfantryOf(Unit* unit) { return unit != nullptr ? unit->AsInfantry() : nullptr; }
inline const Infantry* InfantryOf(const Unit* unit) { return unit != nullptr ? unit->AsInfantry() : nullptr; }
