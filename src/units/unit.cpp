/*
 * Holds the root behaviour that the unit kinds share or override: the tally of what a unit
 * destroyed, copying and placing, designations, appearance, and plain default answers. Ownership
 * flags run through it, because CopyFrom shares the custom name, textures and tally list with the
 * source instead of duplicating them. A copy must therefore not outlive its source while it still
 * uses them. Naming, map and operation are reached through Context(), while combat decisions pass
 * to the installed AI hooks.
 */
#include "units/unit.h"

#include "foundation/file_stream.h"
#include "foundation/handle_list.h"
#include "foundation/random.h"
#include "map/battle_map.h"
#include "render/renderer.h"
#include "units/force_codes.h"
#include "units/infantry/infantry.h"
#include "units/unit_globals.h"
#include "units/unit_services.h"
#include "units/vehicle/vehicle_contact.h"

namespace {

constexpr int32_t kVolkssturm = 10;
constexpr float kUnitDrawingScale = 28.867f;

uint8_t SaturatingAdd(uint8_t a, int32_t b)
{
    // The sum is formed in 32 bits before the cap, so 250 + 10 is seen as 260 and stored as 255
    // instead of wrapping to 4.
    const int32_t sum = a + b;
    return static_cast<uint8_t>(sum > 255 ? 255 : sum);
}

}  // namespace

// --- The tally

void TallyItem::Read(FileStream& stream)
{
    // Must read the fields in the order and widths that Write uses, or everything after them in
    // the stream shifts.
    vehicleType = stream.ReadShort();
    count = stream.ReadByte();
}

void TallyItem::Write(FileStream& stream)
{
    stream.WriteShort(static_cast<int16_t>(vehicleType));
    stream.WriteByte(count);
}

UnitTally::~UnitTally()
{
    // A list taken over by ShareFrom belongs to the other tally and is left for it to delete.
    if (ownsItems)
        DeleteAndNull(items);
}

void UnitTally::AddItem(int32_t vehicleType)
{
    if (items == nullptr) {
        items = new HandleList;
        items->Init();
        // Set again here because ShareFrom clears the flag even when the other tally had no list;
        // the list just made would otherwise leak.
        ownsItems = true;
    }
    // One item per vehicle type: a known type raises its count, and only a new type appends.
    for (int32_t i = 0; i < items->Count(); ++i) {
        auto* item = items->GetAs<TallyItem>(i);
        if (item->vehicleType == vehicleType) {
            item->count = SaturatingAdd(item->count, 1);
            return;
        }
    }
    auto* item = new TallyItem;
    item->vehicleType = vehicleType;
    item->count = 1;
    items->Append(item);
}

void UnitTally::Merge(const UnitTally& other)
{
    if (other.items != nullptr) {
        for (int32_t i = 0; i < other.items->Count(); ++i) {
            const auto* from = other.items->GetAs<TallyItem>(i);
            // Adding one at a time lets AddItem find or create the entry and apply the cap: 250
            // merged with 10 ends at 255.
            for (int32_t n = 0; n < from->count; ++n)
                AddItem(from->vehicleType);
        }
    }
    menOutOfAction = static_cast<int16_t>(menOutOfAction + other.menOutOfAction);
    menCaptured = static_cast<int16_t>(menCaptured + other.menCaptured);
    guns = SaturatingAdd(guns, other.guns);
    mortars = SaturatingAdd(mortars, other.mortars);
    aircraft = SaturatingAdd(aircraft, other.aircraft);
}

bool UnitTally::HasEntries() const
{
    // The mere presence of a list counts as an entry, since AddItem creates one only when it is
    // about to append to it.
    return menOutOfAction != 0 || menCaptured != 0 || guns != 0 || mortars != 0 || aircraft != 0 || items != nullptr;
}

void UnitTally::ShareFrom(const UnitTally& other)
{
    // The own list has to go before its pointer is overwritten below.
    if (ownsItems)
        DeleteAndNull(items);
    menOutOfAction = other.menOutOfAction;
    menCaptured = other.menCaptured;
    guns = other.guns;
    mortars = other.mortars;
    aircraft = other.aircraft;
    items = other.items;
    ownsItems = false;
}

// --- Construction and copies

Unit::Unit() = default;

Unit::~Unit()
{
    // Derived parts are already destroyed at this point, so only the root version can run; it
    // releases the textures only if this unit owns them.
    Unit::ReleaseTextures();
    if (ownsCustomName)
        DeleteAndNull(customName);
}

void Unit::CopyFrom(const Unit& other)
{
    // What this unit owns is freed first, while its own pointers and flags still describe it; the
    // assignments below replace the pointers. The context link is not copied.
    if (ownsCustomName)
        DeleteAndNull(customName);
    ReleaseTextures();
    static_cast<CullBox&>(*this) = other;
    static_cast<UnitFields&>(*this) = other;
    tally.ShareFrom(other.tally);
    ownsCustomName = false;
    // Must come after ReleaseTextures, which sets the flag to true.
    ownsTextures = false;
}

void Unit::PlaceUnit(float px, float py, float newHeading, int32_t force, int32_t newExperience)
{
    fatigueLevel = 0;
    fatigue = 0.0f;
    countsForScore = true;
    x = px;
    y = py;
    heading = newHeading;
    forceCode = force;
    experience = newExperience;
    // Nationality() reads forceCode, so the force has to be stored before the side is derived from
    // it.
    side = Nationality() == kNationalityGerman ? SideByte::kGerman : SideByte::kAllied;
    inPlay = true;
    offMapState = 0;
    // A unit placed anew has no damage, losses, height or ammunition choice
    // of an earlier battle, and nobody has seen it, whatever it can do.
    heightAboveGround = 0.0f;
    immobilised = false;
    casualties = 0;
    spotLevel = kSpotNone;
    ammunitionKind = kAmmoHe;
    ClearOrdersAndCountdowns();
    AllocateAmmunition(ammunition, extraAmmunition_, AmmunitionMixIndex());
    // A unit marked noSetup still gets its position, cleared state and ammunition, but no aim
    // time, reaction delay or animation update.
    if (noSetup)
        return;
    RecomputeAimTime();
    SetReactionDelay();
    UpdateAnimation();
}

int32_t Unit::Nationality() const
{
    return NationalityOfForce(forceCode);
}

bool Unit::IsOwnUnitOf(SideIndex viewer) const
{
    return SideIndexOf(side) == viewer;
}

// --- Designation

void Unit::SetDesignation(int32_t letter, int32_t number)
{
    // The letter fills the high byte and the number the low one: 'B' and 5 give 66 * 256 + 5 =
    // 16901. Numbers 0 to 127 leave the letter byte as given.
    const int32_t value = static_cast<int8_t>(letter) * 256 + static_cast<int8_t>(number);
    designation = static_cast<uint16_t>(value);
}

int32_t Unit::DesignationLetter() const
{
    int32_t letter = designation >> 8;
    // Values past 'Z' (90) start the alphabet again: 91 reads as 'A', 92 as 'B'.
    while (letter > 'Z')
        letter -= 26;
    return letter;
}

void Unit::FormatDesignation(PString& out)
{
    // A zero letter byte means there is no designation to show. Otherwise 16901 reads B-5, and the
    // halves of a split squad add a or b.
    if ((designation >> 8) == 0)
        return;
    out.AppendChar(static_cast<char>(DesignationLetter()));
    out.AppendChar('-');
    out.AppendNumber(static_cast<int8_t>(designation & 0xFF));
    if (auto* infantry = dynamic_cast<Infantry*>(this); infantry != nullptr && infantry->splitPartner != nullptr)
        out.AppendChar(infantry->isFirstHalf ? 'a' : 'b');
}

void Unit::AssignDesignation()
{
    // Taken by reference, so the increment advances the counter in the shared naming state and the
    // next unit gets a different number.
    int32_t& next = Context().Naming().nextUnitNumber;
    designation = static_cast<uint16_t>(next);
    ++next;
}

// --- Textures and appearance

void Unit::ReleaseTextureSet(bool deleteThem)
{
    for (auto& set : textures) {
        for (MapTexture& texture : set) {
            // Handles that are borrowed, or that the caller asks to keep, are only forgotten here;
            // releasing borrowed ones would pull them from under their owner.
            if (texture != nullptr && deleteThem && ownsTextures)
                GetUnitViewHooks().ReleaseTexture(texture);
            texture = nullptr;
        }
    }
    // Whatever is loaded from now on is this unit's own.
    ownsTextures = true;
}

void Unit::ReleaseTextures()
{
    ReleaseTextureSet(true);
}

Unit* Unit::SplitPartnerIfSecondHalf()
{
    auto* infantry = dynamic_cast<Infantry*>(this);
    if (infantry == nullptr || infantry->splitPartner == nullptr || infantry->isFirstHalf)
        return nullptr;
    return infantry->splitPartner;
}

void Unit::LoadTextures()
{
    // Comes before the kind test, so fortifications and aircraft also have the map load their
    // nationality's textures, although they get no appearance values.
    if (BattleMap* map = Context().CurrentMap())
        map->LoadNationalityTextures(Nationality());
    if (kind == kUnitKindFortification || kind == kUnitKindAircraft)
        return;
    Unit* source = SplitPartnerIfSecondHalf();
    if (source == nullptr)
        source = this;
    // Seeding from stored numbers gives a unit the same looks at each load: name index 12 and
    // designation 16901 seed 16913. A second half uses its partner's numbers, so the two halves
    // match when their force codes do.
    SetRandomSeed(static_cast<uint32_t>(static_cast<int32_t>(source->nameIndex) + source->designation));
    // The looks depend on the sequence of draws, so changing the loop direction or adding a draw
    // changes existing units. Ordinary values are 2 to 11; 0 and 1 come up only for force code 10,
    // in about one case of three.
    for (int32_t i = 2; i >= 0; --i) {
        int32_t value;
        if (forceCode == kVolkssturm && RandomInt(3) == 0)
            value = RandomInt(2);
        else
            value = RandomInt(10) + 2;
        appearance[i] = static_cast<int16_t>(value);
    }
}

// --- Constant and short root bodies

bool Unit::HasAmmunition()
{
    // A unit out of play reports none, whatever its counts hold.
    if (!inPlay)
        return false;
    for (int16_t count : ammunition)
        if (count != 0)
            return true;
    return false;
}

int32_t Unit::SkillLevel(int32_t aspect)
{
    (void)aspect;  // one level for every skill but an infantry team's
    return ExperienceLevel();
}

bool Unit::FireIsVisible()
{
    return IsSpotted() || IsArtilleryObserver();
}

void Unit::SetPosition(float newX, float newY)
{
    x = newX;
    y = newY;
    // Called after both coordinates are stored, so that whatever it reads from the unit is the new
    // point.
    NoteUnitMoved(*this);
}

int32_t Unit::GetWeapon(int32_t index, int32_t* weaponId, int32_t* weaponClass)
{
    (void)index;  // the root kind carries no weapon
    if (weaponId != nullptr)
        *weaponId = kWeaponNone;
    if (weaponClass != nullptr)
        *weaponClass = kWeaponClassNone;
    return 0;
}

bool Unit::HasHatches(uint8_t* buttonedUp)
{
    if (buttonedUp != nullptr)
        *buttonedUp = 0;
    return false;
}

int32_t Unit::DefaultMoveOrder()
{
    // The condition covers both tests: running needs mobility class 4 and a fatigue level of at
    // most 2.
    return MobilityClass() != 4 || fatigueLevel > 2 ? kOrderMoveFast : kOrderRun;
}

void Unit::StopMoving()
{
    // A unit already at rest must not raise the global change flag.
    if (speed == 0.0f)
        return;
    speed = 0.0f;
    gUnitStateChanged = true;
}

// The first matching test decides, so an observer team that also has a standard weapon gets 2, not
// 4. Class 0 covers other kinds, teams for which HasGun(false) holds, and those that cannot move.
int32_t Unit::AiPlanningClass(bool sideDefends)
{
    if (kind != kUnitKindInfantry || HasGun(false) || !CanMove())
        return 0;
    if (HasGun(true))
        return sideDefends ? 0 : 1;
    if (HasStandardWeapon(false))
        return 2;
    if (IsArtilleryObserver())
        return 4;
    return 3;
}

void Unit::WeaponAnimation(int32_t state, int32_t& a, int32_t& b, int32_t& c)
{
    (void)state;  // the root kind has one pose for every state
    a = 0;
    b = 1;
    c = 2;
}

void Unit::ScaleForDrawing(float& size, float a, float b, float c)
{
    (void)a, (void)b, (void)c;  // only a riding team places itself by them
    // The caller's size changes even without a renderer: 2 becomes 57.734, and the renderer, if
    // present, is scaled by that product.
    size *= kUnitDrawingScale;
    if (gRenderer != nullptr)
        gRenderer->Scale(size, size, size);
}

void Unit::PurgeStaleReferences()
{
    if (!Context().OperationExists())
        return;
    // Without an operation, or without its unit list, references stay as they are, since there is
    // nothing to check them against.
    if (HandleList* list = Context().OperationUnitList())
        ForgetUnitsNotIn(*list);
}

// --- Forwarded to the computer opponent

void Unit::FireDecision(Unit* candidate, bool flag)
{
    // The hooks receive this unit as their first argument, followed by the caller's arguments
    // unchanged.
    GetUnitAiHooks().FireDecision(*this, candidate, flag);
}

float Unit::FireEffectEstimate(Unit* other, int32_t ammoKind, int32_t approach, int32_t exposure, int32_t morale,
                               int32_t shooterView, int32_t targetView)
{
    return GetUnitAiHooks().FireEffectEstimate(*this, other, ammoKind, approach, exposure, morale, shooterView,
                                               targetView);
}

void Unit::ArmourProfileAgainst(int32_t view, Unit* shooter, int32_t approach, float hitChance, bool hullDown,
                                ArmourProfile* out, float calibre)
{
    GetUnitAiHooks().ArmourProfileAgainst(*this, view, shooter, approach, hitChance, hullDown, out, calibre);
}

bool Unit::React(bool wide, bool skipCurrent)
{
    return GetUnitAiHooks().React(*this, wide, skipCurrent);
}

// Unlike React, this and ChooseAmmoForTarget are not virtual, so a call through Unit reaches the
// hook for every kind of unit.
bool Unit::AcquireTarget(int32_t mode)
{
    return GetUnitAiHooks().AcquireTarget(*this, mode);
}

void Unit::ChooseAmmoForTarget()
{
    GetUnitAiHooks().ChooseAmmoForTarget(*this);
}
