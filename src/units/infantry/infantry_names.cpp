/*
 * Produces an infantry team's name, its status labels and its point value. GetDisplayName reveals
 * as much as the viewer's spotting level allows, from the type name down to a mere heard contact.
 * DrawStatusLabels marks teams out of play for viewers who have spotted them well enough, and
 * shows morale and ammunition trouble to the team's own side. EstimateValue adds the worth of men
 * and weapons, then scales the sum by quality, working on the team itself or on a temporary copy.
 */
#include "units/database_records.h"
#include "units/firing_formulas.h"
#include "units/infantry/infantry.h"
#include "units/unit_services.h"

namespace {

constexpr int32_t kObserverLong = 1110;
constexpr int32_t kObserverShort = 1111;
constexpr int32_t kSquadSplitSuffix = 1112;
constexpr int32_t kSquadLongSuffix = 1113;
constexpr int32_t kSquadShortSuffix = 1114;
constexpr int32_t kGuessSquad = 1115;
constexpr int32_t kGuessMachineGun = 1116;
constexpr int32_t kGuessCrew = 1117;
constexpr int32_t kGuessAntiTank = 1118;
constexpr int32_t kGuessFlamethrower = 1119;
constexpr int32_t kGuessGun = 1120;
constexpr int32_t kGuessLightGun = 1121;
constexpr int32_t kGuessMortar = 1122;
constexpr int32_t kGuessInfantry = 1123;
constexpr int32_t kGuessHeard = 1124;
constexpr int32_t kLabelEliminated = 1130;
constexpr int32_t kLabelAbandoned = 1131;
// First of a run: DrawStatusLabels adds the distance below kMoraleRouted, so the strings from here
// on must follow falling morale levels, one below routed being 1133.
constexpr int32_t kLabelRouted = 1132;
constexpr int32_t kLabelJammed = 1140;
constexpr int32_t kLabelNoAmmunition = 1141;
constexpr int32_t kLabelLowAmmunition = 1142;
constexpr float kHeavyGunCalibre = 60.0f;

// The state line over the weapon line; either may be missing (text 0).
void DrawLabels(Unit& unit, int32_t stateText, int32_t stateKind, int32_t weaponText, int32_t weaponKind)
{
    PString63 state, weapon;
    if (stateText != 0)
        state.AppendResourceString(stateText);
    if (weaponText != 0)
        weapon.AppendResourceString(weaponText);
    GetUnitViewHooks().DrawAnchoredLabel(unit.x, unit.y, unit.Elevation(), &state, stateKind, &weapon, weaponKind);
}

}  // namespace

void Infantry::GetDisplayName(PString& out, bool longForm)
{
    UnitServices& services = Context();
    const int32_t level = SpotLevelForViewer(true);
    if (level == kSpotIdentified) {
        // An opposing observer goes by a general observer name even when identified; his own side
        // and the editor get the type name.
        if (IsArtilleryObserver() && !services.EditorOpen() &&
            !IsOwnUnitOf(SideIndexFromLocal(services.LocalSide()))) {
            out.AppendResourceString(longForm ? kObserverLong : kObserverShort);
            return;
        }
        const InfantryType* type = Type();
        if (type == nullptr)
            return;
        out.AppendView(longForm ? type->longName.View() : type->shortName.View());
        if (type->squadFlag == 0 || (services.EditorOpen() && services.EditorFirstMode()))
            return;
        const bool split = splitPartner != nullptr;
        if (longForm)
            out.AppendResourceString(split ? kSquadSplitSuffix : kSquadLongSuffix);
        else if (split && out.Length() <= 12)
            out.AppendResourceString(kSquadSplitSuffix);
        else if (!split && out.Length() <= 13)
            out.AppendResourceString(kSquadShortSuffix);
        return;
    }
    if (level == kSpotClassKnown) {
        // Headquarters are shown as squads at this level, so the viewer can't tell the two apart.
        if (IsSquad() || IsHeadquarters(nullptr)) {
            out.AppendResourceString(kGuessSquad);
            return;
        }
        int32_t weapon = kWeaponNone;
        int32_t weaponClass = kWeaponClassNone;
        const int32_t fireKind = GetWeapon(0, &weapon, &weaponClass);
        // The fire kind gives a first guess, which the weapon class may replace. A calibre of 75
        // reads as a gun, while 37 or a weapon without a record reads as a light gun.
        int32_t text = fireKind != 0 ? kGuessMachineGun : kGuessCrew;
        switch (weaponClass) {
        case kWeaponClassRocketLauncher:
            text = kGuessAntiTank;
            break;
        case kWeaponClassGun:
        case kWeaponClassRapidFireGun: {
            const WeaponType* w = FindWeaponType(weapon);
            text = w != nullptr && w->calibre >= kHeavyGunCalibre ? kGuessGun : kGuessLightGun;
            break;
        }
        case kWeaponClassMortar:
            text = kGuessMortar;
            break;
        case kWeaponClassArtillery:
            text = longForm ? kObserverLong : kObserverShort;
            break;
        case kWeaponClassFlamethrower:
            text = kGuessFlamethrower;
            break;
        default:
            break;
        }
        out.AppendResourceString(text);
        return;
    }
    if (level == kSpotSeen)
        out.AppendResourceString(HasGun(false) ? kGuessGun : kGuessInfantry);
    else
        out.AppendResourceString(kGuessHeard);
}

void Infantry::DrawStatusLabels()
{
    if (!inPlay) {
        const InfantryType* type = Type();
        const bool crewedGun = type != nullptr && (type->figureWeaponKind[0] == 7 || type->figureWeaponKind[0] == 8);
        const bool showsFigures = VisibleFigureCount() > 0;
        // The label needs a spotting level above kSpotSeen. Visible figures or a knocked out team
        // mean eliminated; a crewed gun with neither is called abandoned.
        if (SpotLevelForViewer(false) > kSpotSeen && (showsFigures || crewedGun))
            DrawLabels(*this, knockedOut || showsFigures ? kLabelEliminated : kLabelAbandoned, 0, 0, 0);
        return;
    }
    if (!IsOwnUnitOf(SideIndexFromLocal(Context().LocalSide())))
        return;
    int32_t state = 0, stateKind = 0;
    const int32_t morale = MoraleLevel();
    if (morale >= kMoraleShaken) {
        // Routed, broken, panicked: red; pinned orange; shaken yellow.
        state = kLabelRouted + (kMoraleRouted - morale);
        stateKind = morale >= kMoralePanicked ? 0 : (morale == kMoralePinned ? 1 : 2);
    }
    int32_t weapon = 0, weaponKind = 0;
    int32_t a = 0;
    for (int32_t k = 0; k < 4; ++k)
        a += ammunition[k];
    const InfantryType* type = Type();
    const int32_t load = type != nullptr ? type->ammunitionLoad : 0;
    // A weapon that can't fire takes the line from the ammunition warnings. The quarter below is a
    // whole-number division: with a load of 50, 12 rounds is low and 13 shows nothing.
    if (aimTime == kCannotFire && !IsArtilleryObserver()) {
        weapon = kLabelJammed;
        weaponKind = 1;
    } else if (HasWeapon(0)) {
        if (a == 0)
            weapon = kLabelNoAmmunition;
        else if (a <= load / 4) {
            weapon = kLabelLowAmmunition;
            weaponKind = 2;
        }
    } else if (a == 0) {
        weapon = kLabelLowAmmunition;
        weaponKind = 1;
    }
    if (state == 0 && weapon == 0)
        return;
    // A lone weapon line takes the first line, in its own colour.
    if (state == 0)
        DrawLabels(*this, weapon, weaponKind, 0, 0);
    else
        DrawLabels(*this, state, stateKind, weapon, weaponKind);
}

float Infantry::EstimateValue(bool useFreshCopy, Unit* temporary)
{
    (void)temporary;
    Infantry* copy = nullptr;
    // The copy is built from the type with this team's experience. Strength, times and firepower
    // come from t, while side, split state and quality are read from this team.
    if (useFreshCopy) {
        copy = new Infantry;
        copy->InitFromType(typeIndex, forceCode, experience, 0.0f, 0.0f, 0.0f);
    }
    Infantry& t = copy != nullptr ? *copy : *this;
    const InfantryType* type = Type();
    float v = static_cast<float>(t.FullStrength());
    if (!HasGun(false))
        v *= 2.0f;
    if (splitPartner != nullptr)
        v *= 0.5f;
    if (HasWeapon(0)) {
        // Reload and aim together make one shot, and 60 / time turns that into a rate: a time of
        // 10 gives 6.
        const float time = t.ReloadTime(false, true) + t.AimTime(false, true);
        const int32_t weapon = type != nullptr ? type->weapon : kWeaponNone;
        v += WeaponEffectivenessAtRange(weapon, 60.0f / time, type != nullptr ? type->ammunitionLoad : 0,
                                        AmmunitionMixIndex(), side == SideByte::kGerman, Nationality());
        if (const WeaponType* w = FindWeaponType(weapon)) {
            if (w->mountClass == 1)
                v *= 1.04f;
            else if (w->mountClass == 2)
                v *= 1.08f;
        }
    } else {
        // Firepower is wanted as for a team standing still. t may be the live team, so speed and
        // mode are put back afterwards.
        const float savedSpeed = t.speed;
        const int32_t savedMode = t.moveMode;
        t.speed = 0.0f;
        t.moveMode = kMoveNone;
        int32_t fireKind = 0;
        float f = t.FirepowerAtRange(140.0f, &fireKind, 1, false) * 0.15f;
        t.speed = savedSpeed;
        t.moveMode = savedMode;
        if (fireKind == 2)
            f *= 1.25f;
        else if (fireKind == 1)
            f *= 1.05f;
        v += f;
        if (side == SideByte::kGerman && IsSquad())
            v += 1.0f;
    }
    int32_t level = 0;
    // Added before the 1.15 factor and the quality scale, so both act on it: level 2 adds 9, or
    // 10.35 with the charges flag.
    if (IsHeadquarters(&level))
        v += static_cast<float>(level + 7);
    if (type != nullptr && type->chargesFlag != 0)
        v *= 1.15f;
    v = ScaleValueByQuality(v);
    DeleteAndNull(copy);
    return v;
}
