#pragma once
#include <cstdint>

#include "units/unit.h"

struct InfantryType;

inline constexpr int32_t kInfantryFigures = 3;
inline constexpr int32_t kPerManEntries = 4;
inline constexpr float kNoFirePoint = 999999.0f;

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
    const InfantryType* Type() const;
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

    // --- Losses and placement of a crew (infantry_crew.cpp)
    // n men lost, each with the chance; with count set they are counted.
    void TakeCasualties(int32_t n, float chance, bool count);
    void MoveToRandomNearbySpot();
    // The blast behind a rocket launcher as it fires.
    void ApplyBackblast();

    // --- Riding (infantry.cpp)
    // Leaves the carrier: both carry links are cleared.
    void Dismount();

    // --- Figures (infantry_draw.cpp)
    int32_t VisibleFigureCount();

    // --- Names, status labels and value (infantry_names.cpp)
    // The leader's rank and surname (or the custom name) as shown on the
    // panel.
    void AppendLeaderName(PString& out);

    // --- Slots with bodies of this class
    void Read(FileStream& stream) override;
    void Write(FileStream& stream) override;
    bool ResolveStreamLinks(BattleDataServices* data) override;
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
    void GetDisplayName(PString& out, bool flag) override;
    bool HasWeapon(int32_t mode) override;
    int32_t GetWeapon(int32_t index, int32_t* weaponId, int32_t* weaponClass) override;
    bool IsNearFirePoint(float px, float py) override;
    bool HasGun(bool includeMortars) override;
    bool IsHiding() override { return moveMode == kMoveStayHidden; }
    bool IsHalted() override { return moveMode == kMoveNone || moveMode == kMoveStayHidden; }
    void Draw(bool clip, float size) override;
    float EstimateValue(bool option, Unit* temporary) override;
    bool IsAboardCarrier() override;
    bool CanFireMainWeapon() override;
    float CloseRangeFactor(float range) override;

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
    float manPoses[20][kInfantryFigures] = {};
    float animationPace[kInfantryFigures] = {};
    bool lostMenThisTick = false;

    // The six links as stored numbers, between reading and resolving.
    int32_t storedLinks[6] = {};
};

// A headquarters' leadership value 0..2.
int32_t RollLeaderBonus(int32_t quality, int32_t bias);
