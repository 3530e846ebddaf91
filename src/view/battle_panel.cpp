/*
 * Draws the battle's information panel: the selected unit's state, or an overview of the battle
 * when there is no unit to show. Init loads the fixed pictures by number and the icons of the
 * units present, and PutPicture later draws from these two stores, passing over a number that was
 * not loaded. Draw decides between the two faces and keeps the choice in overviewMode_, which
 * MouseDown reads, so clicks follow the face last drawn. DrawUnit works out how much the viewer
 * may know, and the other unit methods receive that as spot and full.
 */
#include "view/battle_panel.h"

#include <algorithm>

#include "battle/battle.h"
#include "battle/operation.h"
#include "game/game_session.h"
#include "map/battle_map.h"
#include "render/picture.h"
#include "shell/application.h"
#include "units/infantry/infantry.h"
#include "units/unit.h"
#include "units/unit_services.h"
#include "units/database_records.h"
#include "units/vehicle/vehicle.h"

namespace {

constexpr int32_t kUnitBackground = 1000;
constexpr int32_t kOverviewBackground = 1001;
// A nationality is added to this, so the loaded range 420 to 425 covers nationalities 0 to 5.
constexpr int32_t kFirstFlag = 420;
// The pictures of the panel besides the icons, loaded once.
constexpr int32_t kPictureRanges[][2] = {
    {1000, 1012}, {1020, 1022}, {1030, 1035}, {1040, 1044}, {1047, 1052}, {1060, 1063}, {1070, 1092}, {420, 425},
};

// The key-help face of the overview.
constexpr int32_t kKeyHelpLeft = 103, kKeyHelpRight = 182, kKeyHelpTop = 65, kKeyHelpBottom = 84;

// Bases to which a value is added. Months count from 1, so the first month's name is string 1150.
constexpr int32_t kMonthNames = 1149;
constexpr int32_t kWeatherNames = 631;
constexpr int32_t kGroundNames = 671;
constexpr int32_t kTextFiring = 9210, kTextDelay = 9211, kTextSeconds = 9212, kTextMinutes = 9213;
constexpr int32_t kTextEmpty = 9220, kTextPinnedDown = 9221, kTextLow = 9222, kTextDeploying = 9223;
// The suffixes of the five ammunition counts and a vehicle's extra load.
constexpr int32_t kAmmoSuffixes[] = {9214, 9215, 9216, 9217, 9218, 9219};
// Preset before TypeLoadAndWeapon is asked; if it is still there afterwards, no weapon type is
// looked up.
constexpr int32_t kNoWeapon = 107;
// The moveKind of a waypoint that just turns the unit. DrawPosition does not count a path made of
// one such point as movement.
constexpr int32_t kFacingWaypoint = 9;
// One sixtieth, to turn seconds into minutes.
constexpr float kMinutesPerSecond = 0.016666666666666666f;

int32_t BadgeFor(int32_t nationality)
{
    if (nationality == 0)
        return 1020;
    return nationality == 1 || nationality == 5 ? 1021 : 1022;
}

}  // namespace

BattlePanel::BattlePanel(Battle& battle) : battle_(battle) {}

BattlePanel::~BattlePanel() = default;

void BattlePanel::Init(Pane* parent)
{
    Pane::Init(parent, 0, 6, kWidth, kHeight);
    // Both ends of a range are loaded. A picture number newly used in drawing must lie in one of
    // the ranges, or PutPicture will draw nothing for it.
    for (const auto& range : kPictureRanges) {
        for (int32_t n = range[0]; n <= range[1]; ++n) {
            auto picture = std::make_unique<Picture>();
            picture->Load(1, n, 0);
            pictures_[n] = std::move(picture);
        }
    }
    LoadUnitIcons();
}

// Loads a unit's icon for the two spotting levels at which DrawUnitState shows one, since the
// index may differ between them. It can be called again when units are added: LoadUnitIcon skips
// what is already there.
void BattlePanel::LoadUnitIcons()
{
    battle_.ForEachUnitAndGroupUnit([&](Unit& unit) {
        if (unit.IsInfantry() || unit.IsVehicle()) {
            LoadUnitIcon(unit.PartTextureIndex(kSpotClassKnown));
            LoadUnitIcon(unit.PartTextureIndex(kSpotIdentified));
        }
    });
}

void BattlePanel::LoadUnitIcon(int32_t icon)
{
    // Indexes outside the table are ignored, and units with the same icon share one picture.
    if (icon < 0 || icon >= kIcons || unitIcons_[icon] != nullptr)
        return;
    unitIcons_[icon] = std::make_unique<Picture>();
    unitIcons_[icon]->Load(1, kFirstIcon + icon, 0);
}

bool BattlePanel::HasIcon(int32_t icon) const
{
    return icon >= 0 && icon < kIcons && unitIcons_[icon] != nullptr;
}

void BattlePanel::ShowVictoryBalance(float german, float allied)
{
    // Stored as a percentage with the rounding half already added, so DrawOverview can just cut
    // off the fraction: 0.456 is kept as 46.1 and shown as 46.
    victoryBalance_[0] = german * 100.0f + 0.5f;
    victoryBalance_[1] = allied * 100.0f + 0.5f;
    Invalidate();
}

void BattlePanel::PutPicture(int32_t number, int32_t x, int32_t y)
{
    const Picture* picture = nullptr;
    // Icon numbers are looked up in their own table, where an entry may still be null; the other
    // numbers go to the map of fixed pictures.
    if (number >= kFirstIcon && number < kFirstIcon + kIcons) {
        picture = unitIcons_[number - kFirstIcon].get();
    } else if (auto it = pictures_.find(number); it != pictures_.end()) {
        picture = it->second.get();
    }
    if (picture == nullptr)
        return;
    // The backgrounds cover the panel; the rest lie over them, magenta-keyed.
    const bool background = number == kUnitBackground || number == kOverviewBackground;
    const uint16_t key = gApplication != nullptr ? gApplication->ColourKey() : 0;
    DrawPicture(picture->Surface(), x, y, background ? nullptr : &key);
}

void BattlePanel::PutText(const PString& text, int32_t x, int32_t y, int32_t alignment)
{
    DrawText(&text, x, y, alignment, 2, 255, 255, 255);
}

// Knows the fixed pictures but not the unit icons, for which it returns 0. PutCentredPicture is
// therefore of use for the fixed ones alone.
int32_t BattlePanel::PictureWidth(int32_t number) const
{
    auto it = pictures_.find(number);
    return it != pictures_.end() ? it->second->Width() : 0;
}

void BattlePanel::PutCentredPicture(int32_t number, int32_t centreX, int32_t y)
{
    // The half width is cut to a whole pixel: a picture 51 wide centred on 215 starts at 190.
    PutPicture(number, centreX - PictureWidth(number) / 2, y);
}

void BattlePanel::PutNumber(int32_t n, int32_t x, int32_t y, int32_t alignment)
{
    PString255 text;
    text.AssignNumber(n);
    PutText(text, x, y, alignment);
}

GameSession* BattlePanel::Session() const { return battle_.Session(); }

int32_t BattlePanel::EnemyInformation() const
{
    // Without a session the level is 0, at which DrawUnit shows everything.
    return Session() != nullptr ? Session()->options[kOptionUncertainty] : 0;
}

bool BattlePanel::InPlayback() const
{
    return Session() != nullptr && Session()->screenMode == kScreenModePlayback;
}

bool BattlePanel::OperationOrBattleOver() const
{
    // Within an operation the operation decides, so a finished battle does not count as the end
    // while the operation goes on.
    return battle_.operation != nullptr ? battle_.operation->IsOver() : battle_.IsOver();
}

void BattlePanel::MouseDown(int32_t x, int32_t y, bool, bool, bool)
{
    if (overviewMode_ && x >= kKeyHelpLeft && x <= kKeyHelpRight && y >= kKeyHelpTop && y <= kKeyHelpBottom &&
        battle_.map != nullptr)
        battle_.map->ShowKeyHelp();
}

void BattlePanel::Draw()
{
    Unit* unit = battle_.selectedUnit;
    // A unit out of play keeps its sheet if it remains when lost; otherwise the panel falls back
    // to the overview although the unit is still selected.
    overviewMode_ = unit == nullptr || (!unit->inPlay && !unit->RemainsWhenLost());
    if (overviewMode_)
        DrawOverview();
    else
        DrawUnit(*unit);
}

void BattlePanel::DrawOverview()
{
    PutPicture(kOverviewBackground, 0, 0);
    PString255 text;
    const bool over = battle_.IsOver();
    if (over)
        text.AssignCString("--");
    else
        text.AssignNumber(battle_.turn);
    PutText(text, 171, 14, -1);
    PutNumber(battle_.lastTurn, 227, 14, -1);
    if (Session() != nullptr)
        PutText(Session()->scenarioName, 182, 35, 0);
    // Date and weather are shown just while no action is running; the ground condition below is
    // shown in either case.
    if (!battle_.actionRunning) {
        // "Month 44" or "Month 45" from the YYMM date.
        text.LoadResourceString(kMonthNames + battle_.date % 100);
        // Together with the next digit this writes the year: 4412 gives month 12 and "44", 4501
        // gives month 1 and "45".
        text.AppendCString(" 4");
        text.AppendChar(battle_.date <= 4500 ? '4' : '5');
        PutText(text, 145, 56, 0);
        text.LoadResourceString(kWeatherNames + battle_.weather);
        PutText(text, 226, 56, 0);
    }
    text.LoadResourceString(kGroundNames + battle_.groundCondition);
    PutText(text, 226, 77, 0);

    // Nobody at this machine (the editor): side 0 on the left.
    const int32_t chosen = Session() != nullptr ? Session()->localSide : 0;
    // Any value other than 1 puts side 0 on the left, so an unassigned player sees a complete
    // overview too.
    const int32_t local = chosen == 1 ? 1 : 0;
    for (int32_t column = 0; column < 2; ++column) {
        // The left column is the viewer's side and the right one the other; the flags and figures
        // of the right column lie 266 pixels further on.
        const int32_t side = column == 0 ? local : 1 - local;
        const int32_t x = column * 266;
        PutPicture(kFirstFlag + battle_.SideNationality(side == 0), x + 30, 5);
        // The value 2 marks both sides as attackers, and both columns then get the same picture.
        PutPicture(battle_.attacker == side || battle_.attacker == 2 ? 1002 : 1003, x + 9, 34);
        // In the editor the flags and the attack marks are drawn but no percentages.
        if (GetUnitServices().EditorOpen())
            continue;
        // The enemy's strength is withheld at information level 2 until the battle is over. The
        // fraction is cut off, not rounded: 0.999 shows as 99%.
        if (side == local || over || EnemyInformation() < 2) {
            text.AssignNumber(static_cast<int32_t>(battle_.remainingStrength[side] * 100.0f));
            text.AppendChar('%');
        } else {
            text.AssignCString("-");
        }
        PutText(text, x + 95, 60, 1);
        // An operation shows a dash in place of the balance of a single battle.
        if (battle_.operation != nullptr) {
            text.AssignCString("-");
        } else {
            text.AssignNumber(static_cast<int32_t>(victoryBalance_[side]));
            text.AppendChar('%');
        }
        PutText(text, x + 95, 76, 1);
    }
}

void BattlePanel::DrawUnit(Unit& unit)
{
    const int32_t spot = unit.SpotLevelForViewer(true);
    const bool fortification = unit.kind == kUnitKindFortification;
    Infantry* infantry = unit.AsInfantry();
    const bool surrendered = unit.HasSurrendered();
    // The value 2 stands for no side, so without a session the test for an own unit below cannot
    // succeed.
    const int32_t local = Session() != nullptr ? Session()->localSide : 2;
    const int32_t information = EnemyInformation();
    // Decides whether the viewer sees the unit's inner state. Own units and surrendered ones
    // qualify, as does any unit in the editor, after the end or at information level 0. At level 1
    // an enemy must be spotted, and at level 2 being spotted is not enough.
    const bool full = surrendered || unit.Context().EditorOpen() || information == 0 ||
                      (information == 1 && unit.IsSpotted()) || OperationOrBattleOver() ||
                      ((local == 0 || local == 1) && unit.IsOwnUnitOf(static_cast<SideIndex>(local)));
    // Governs the long name line with leader and designation. A surrendered unit is full but gets
    // the short line until the battle or operation is over; fortifications keep the short line.
    const bool detailed = !fortification && ((full && !surrendered) || OperationOrBattleOver());

    // 1. Background and flag.
    PutPicture(kUnitBackground, 0, 0);
    if (!(fortification && (unit.typeIndex == 8 || unit.typeIndex == 9)))
        PutPicture(kFirstFlag + unit.Nationality(), 6, 60);

    // 2. Name line.
    PString255 text;
    if (detailed) {
        PutPicture(1007, 182, 3);
        unit.FormatLeaderName(text, true);
        PutText(text, 62, 14, -1);
        // The unit's own formatters append.
        text.AssignCString("");
        unit.FormatDesignation(text);
        PutText(text, 203, 14, 0);
        if (infantry != nullptr && unit.inPlay && full)
            PutPicture(unit.IsInCommand() ? 1005 : 1004, 221, 3);
        text.AssignCString("");
        unit.GetDisplayName(text, false);
        PutText(text, 299, 14, 0);
    } else {
        unit.GetDisplayName(text, true);
        PutText(text, 62, 14, -1);
    }

    // 3. Experience.
    if (spot == kSpotIdentified && !fortification)
        PutPicture(1030 + unit.experience, 61, 27);

    // 4. Condition.
    if (!unit.inPlay) {
        // Of a lost unit known merely as a contact, nothing more is drawn. Abandoned units and
        // those out of action stop after their picture too, while the remaining losses go on to
        // DrawUnitState, which still shows their casualties.
        if (spot <= kSpotContact)
            return;
        if (unit.IsAbandoned()) {
            PutCentredPicture(1047, 215, 27);
            return;
        }
        if (unit.LossIsOutOfAction()) {
            PutCentredPicture(1049, 215, 27);
            return;
        }
        PutCentredPicture(1091, 215, 27);
    } else {
        Vehicle* vehicle = unit.AsVehicle();
        // Playback goes by the shown flag instead of the live countdown. A countdown below zero is
        // no reloading; DrawDelays shows it as deploying.
        const bool reloading = InPlayback() ? unit.reloadingShown : unit.reloadCountdown > 0.0f;
        // There is room for one condition, so the order of the tests is a ranking: a destroyed
        // gun, then reloading, then the fatigue of infantry.
        if (full && vehicle != nullptr && vehicle->gunDestroyed &&
            (unit.HasWeapon(0) || vehicle->Type().coaxMgCount > 0))
            PutCentredPicture(1048, 215, 27);
        else if (full && unit.HasWeapon(0) && !unit.IsArtilleryObserver() && reloading)
            PutCentredPicture(1089, 215, 27);
        else if (full && infantry != nullptr)
            PutCentredPicture(1040 + unit.fatigueLevel, 215, 27);
    }
    DrawUnitState(unit, spot, full);
}

void BattlePanel::DrawUnitState(Unit& unit, int32_t spot, bool full)
{
    const bool fortification = unit.kind == kUnitKindFortification;
    Infantry* infantry = unit.AsInfantry();

    // 5. Icon, once loaded.
    if (!fortification && (spot == kSpotClassKnown || spot == kSpotIdentified)) {
        const int32_t icon = unit.PartTextureIndex(spot);
        // An icon that was not loaded is left out, and the rest of the panel is drawn as usual.
        if (HasIcon(icon))
            PutPicture(kFirstIcon + icon, 0, 2);
    }

    // 6. Men and casualties.
    if (spot == kSpotIdentified && (infantry != nullptr || (full && !fortification)) && (full || unit.IsSpotted())) {
        PutPicture(BadgeFor(unit.Nationality()), 281, 24);
        if (unit.inPlay)
            PutNumber(unit.MenRemaining(), 306, 35, -1);
        int32_t casualties = unit.casualties;
        // A half-squad shows only what it lost beyond the half it left,
        // even once that half is gone.
        if (infantry != nullptr && infantry->splitPartner != nullptr)
            casualties -= (unit.FullStrength() + 1) / 2;
        else if (infantry != nullptr && infantry->partnerLost)
            casualties -= unit.FullStrength() / 2;
        // With a full strength of 9, a team with a split partner takes off 5 and one whose partner
        // is lost takes off 4, so 6 casualties read as 1 and 2. Zero or less draws nothing.
        if (casualties > 0) {
            PutPicture(1006, 325, 26);
            PutNumber(casualties, 342, 35, -1);
        }
    }

    // 7. State line.
    if (full && unit.inPlay)
        DrawStateLine(unit);

    // 8. Leader bonuses, in the display order of their bit pairs.
    int32_t level = 0;
    if (infantry != nullptr && infantry->IsHeadquarters(&level)) {
        // The display position picks the picture and the place, this table picks the bonus:
        // position 1 shows bonus 2 with picture 1010 at x 172. A bonus of 0 leaves its place
        // empty, so the others do not move up.
        constexpr int32_t kFields[4] = {0, 2, 1, 3};
        for (int32_t i = 0; i < 4; ++i) {
            const int32_t value = infantry->LeaderBonus(kFields[i]);
            if (value == 0)
                continue;
            const int32_t x = 152 + 20 * i;
            // Drawn first, so that the bonus picture lies over this one, which marks a value of 2.
            if (value == 2)
                PutPicture(1008, x - 2, 44);
            PutPicture(1009 + i, x, 46);
        }
    }

    // 9. Delays.
    if (full && unit.inPlay) {
        DrawDelays(unit);
    } else {
        if (unit.HasSurrendered())
            PutPicture(1085, 61, 45);
        if (spot == kSpotContact)
            PutPicture(1087, 237, 49);
    }

    DrawPosition(unit, spot, full);
    DrawMorale(unit, spot, full);
}

void BattlePanel::DrawStateLine(Unit& unit)
{
    Infantry* infantry = unit.AsInfantry();
    if (infantry != nullptr && infantry->surrendered)
        PutPicture(1085, 61, 45);
    else if (infantry != nullptr && infantry->released)
        PutPicture(1086, 61, 45);

    PString255 text;
    int32_t load = 0;
    int32_t weapon = kNoWeapon;
    // The weapon found here serves just to recognise a flamethrower; the counts below come from
    // the unit itself.
    unit.TypeLoadAndWeapon(load, weapon);
    const WeaponType* weaponType = weapon != kNoWeapon ? FindWeaponType(weapon) : nullptr;
    // A flamethrower's fuel reads as a bare number.
    const bool flamethrower =
        infantry != nullptr && weaponType != nullptr && weaponType->weaponClass == kWeaponClassFlamethrower;
    if (unit.IsArtilleryObserver()) {
        text.AssignNumber(unit.ammunition[0]);
        if (unit.areaFire) {
            PutPicture(1082, 107, 45);
            const float seconds = unit.aimTime;
            if (seconds < 1.0f) {
                text.AppendResourceString(kTextFiring);
            } else {
                // Fills the count up to five characters so that the delay starts at the same
                // column: "12" is followed by three spaces.
                text.PadWithSpaces(5 - text.Length());
                text.AppendResourceString(kTextDelay);
                if (seconds < 60.0f) {
                    text.AppendNumber(static_cast<int32_t>(seconds));
                    text.AppendResourceString(kTextSeconds);
                } else {
                    // Rounded to the nearest minute by adding half of one first: 80 seconds read
                    // as 1 and 100 seconds as 2.
                    text.AppendNumber(static_cast<int32_t>((seconds + 30.0f) * kMinutesPerSecond));
                    text.AppendResourceString(kTextMinutes);
                }
            }
        }
    } else if (unit.HasWeapon(0) && !(infantry != nullptr && unit.UsesWeapon95())) {
        // The counts in the order the player reads them: shells, piercing,
        // canister, then the two others.
        constexpr int32_t kOrder[5] = {0, 1, 3, 2, 4};
        for (int32_t i = 0; i < 5; ++i) {
            // The count comes from the reordered slot but the suffix from the display position:
            // the third place reads ammunition[3] and takes the third suffix. Empty kinds are
            // skipped.
            const int32_t count = unit.ammunition[kOrder[i]];
            if (count != 0) {
                text.AppendNumber(count);
                if (!(i == 0 && flamethrower))
                    text.AppendResourceString(kAmmoSuffixes[i]);
            }
        }
        if (Vehicle* vehicle = unit.AsVehicle(); vehicle != nullptr && vehicle->mgAmmo[2] != 0) {
            text.AppendNumber(vehicle->mgAmmo[2]);
            text.AppendResourceString(kAmmoSuffixes[5]);
        }
        if (text.Length() == 0)
            text.LoadResourceString(kTextEmpty);
        PutPicture(1082, 107, 45);
    } else if (infantry != nullptr) {
        // An aimTime of exactly 99 is a mark and not a time, and it takes precedence over the
        // ammunition count.
        if (unit.aimTime == 99.0f)
            text.LoadResourceString(kTextPinnedDown);
        else if (unit.ammunition[0] != 0)
            text.AssignNumber(unit.ammunition[0]);
        else if (unit.IsUnarmed())
            text.LoadResourceString(kTextLow);
        else
            text.AssignCString("0");
        // Shows at most three items, drawn from right to left: three stand at 195, 165 and 135, a
        // single one at 135. The left one of two that overlap therefore lies on top.
        const int32_t antiTank = std::min<int32_t>(infantry->antiTankItems, 3);
        for (int32_t i = 0; i < antiTank; ++i)
            PutPicture(unit.side == SideByte::kGerman ? 1084 : 1092, 135 + 30 * (antiTank - 1) - 30 * i, 46);
        const int32_t charges = infantry->charges;
        // Laid out like the items above, with 16 pixels between them: two charges stand at 212 and
        // 196.
        for (int32_t i = 0; i < charges; ++i)
            PutPicture(infantry->CarriesGammonBombs() ? 1079 : 1083, 196 + 16 * (charges - 1) - 16 * i, 44);
    } else if (Vehicle* vehicle = unit.AsVehicle()) {
        // The third count replaces the sum of the two others when it is not zero. If nothing is
        // left, the line stays empty.
        const int32_t count = vehicle->mgAmmo[2] != 0 ? vehicle->mgAmmo[2] : vehicle->mgAmmo[0] + vehicle->mgAmmo[1];
        if (count != 0)
            text.AssignNumber(count);
    }
    if (text.Length() > 0)
        PutText(text, 110, 56, -1);
}

// Shows a single entry, the first that applies: deploying, shock, command delay, then hiding. The
// order of the tests is thus their ranking.
void BattlePanel::DrawDelays(Unit& unit)
{
    if (unit.reloadCountdown < 0.0f && unit.HasGun(true)) {
        PutPicture(1082, 236, 45);
        PString255 text;
        text.LoadResourceString(kTextDeploying);
        // The countdown is negative while the gun deploys, so the sign is turned. The added 1
        // keeps the figure from reaching 0: -30 seconds read as 1 minute and -90 as 2.
        text.AppendNumber(static_cast<int32_t>(unit.reloadCountdown * -kMinutesPerSecond + 1.0f));
        text.AppendResourceString(kTextMinutes);
        PutText(text, 299, 56, 0);
        return;
    }
    // A shocked crew holds its vehicle back whatever its orders.
    if (const Vehicle* vehicle = unit.AsVehicle()) {
        const bool shocked = InPlayback() ? vehicle->shockShown
                                          : vehicle->gunCrewShock != 0.0f || vehicle->driverShock != 0.0f;
        if (shocked) {
            PutPicture(1090, 266, 49);
            return;
        }
    }
    // Each pause level adds 15 seconds: a command delay of 7 with two pauses gives 37.5, shown as
    // 37. With the rounding half included, a delay below 0.5 and no pause shows nothing. Playback
    // sets it to 0 and so goes straight on to hiding.
    const float delay = InPlayback() ? 0.0f
                                     : unit.commandDelay + 0.5f + 15.0f * static_cast<float>(unit.pauseCount);
    if (delay >= 1.0f) {
        PutPicture(1051, 247, 46);
        PutNumber(static_cast<int32_t>(delay), 311, 57, 0);
    } else if (unit.IsHiding()) {
        // IsHiding can hold without the unit's own hiding flag, and the two cases have different
        // pictures.
        if (unit.hiding)
            PutPicture(1050, 273, 49);
        else
            PutPicture(1052, 243, 49);
    }
}

void BattlePanel::DrawPosition(Unit& unit, int32_t spot, bool full)
{
    Infantry* infantry = unit.AsInfantry();
    Vehicle* vehicle = unit.AsVehicle();
    PString255 text;
    // Riding comes before everything else and needs no terrain text, so the method ends here.
    if (infantry != nullptr && unit.IsRiding(false) && spot >= kSpotClassKnown && (full || unit.IsSpotted())) {
        PutPicture(1081, 60, 69);
        return;
    }
    // Boarding is an intention, so unlike riding it is shown just to a viewer with full knowledge,
    // even if the unit is spotted.
    if (infantry != nullptr && infantry->boardingTarget != nullptr && full) {
        PutPicture(1080, 60, 69);
        return;
    }
    if (spot <= kSpotContact)
        return;
    // For casemates the immobilised picture is withheld; they go on to the bogged test and the
    // ordinary line.
    const bool canBeImmobilised = infantry != nullptr || (vehicle != nullptr && !vehicle->IsCasemate());
    if (unit.inPlay && spot == kSpotIdentified && canBeImmobilised && unit.immobilised) {
        PutPicture(1063, 60, 69);
        unit.DescribeTerrainHere(text);
    } else if (vehicle != nullptr && unit.inPlay && spot == kSpotIdentified && vehicle->bogged) {
        PutPicture(1062, 60, 69);
        unit.DescribeTerrainHere(text);
    } else {
        // A planned path is shown just with full knowledge and not in playback. One point counts
        // if it is more than a facing; two or more count in any case.
        const bool moves = !InPlayback() && full &&
                           (unit.waypointCount >= 2 ||
                            (unit.waypointCount == 1 && unit.waypoints[0].moveKind != kFacingWaypoint));
        PutPicture(moves ? 1061 : 1060, 60, 69);
        float x = unit.x, y = unit.y, z = 0.0f;
        // Starts from the true position and lets the unit replace it with the apparent one, so
        // that the terrain named is that of the place the viewer sees.
        unit.ApparentPosition(&x, &y, &z);
        unit.DescribeTerrainAt(text, x, y, spot >= kSpotSeen && unit.heightAboveGround == 1.0f);
    }
    PutText(text, 163, 76, -1);
}

void BattlePanel::DrawMorale(Unit& unit, int32_t spot, bool full)
{
    if (!unit.inPlay)
        return;
    Infantry* infantry = unit.AsInfantry();
    Vehicle* vehicle = unit.AsVehicle();
    int32_t picture = 0;
    if (full && infantry != nullptr) {
        int32_t level = unit.MoraleLevel();
        // Pinned reads as shaken once the team moves or stands on a floor.
        const bool standsStill = unit.speed == 0.0f && !(unit.heightAboveGround > 0.0f && unit.heightAboveGround < 1.0f);
        // Changes the local copy alone, so the unit's real morale level stays pinned.
        if (level == kMoralePinned && !standsStill)
            level = kMoraleShaken;
        picture = 1070 + level;
        // A team that broke once keeps a mark beside its morale.
        if (infantry->brokenOnce && !infantry->surrendered)
            PutPicture(1078, 359, 65);
    } else if (vehicle != nullptr && vehicle->buttonedUp && !vehicle->IsCasemate() && (full || spot >= kSpotClassKnown)) {
        picture = 1088;
    }
    // Zero means there is nothing to show, as for infantry the viewer does not fully know or a
    // vehicle that is not buttoned up.
    if (picture != 0)
        PutCentredPicture(picture, 322, 69);
}
