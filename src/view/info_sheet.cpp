/*
 * Draws the information sheet of one unit: a title, then either the casualties it caused or its
 * details. UnitInfoSheet is the pane; it remembers the battle, unit and page, and serves as the
 * canvas. Each draw builds a short-lived SheetWriter, which settles how much the viewer may know
 * and then writes the rows. The detail steps share a running height, y_, so their order is also
 * the layout, and a step that has nothing to say leaves y_ alone. The random generator is restored
 * after each sheet.
 */
#include "view/info_sheet.h"

#include <algorithm>
#include <iterator>

#include "battle/battle.h"
#include "battle/operation.h"
#include "foundation/handle_list.h"
#include "foundation/pstring.h"
#include "foundation/random.h"
#include "foundation/truncate.h"
#include "game/game_helpers.h"
#include "game/game_options.h"
#include "platform/text_renderer.h"
#include "render/picture.h"
#include "shell/application.h"
#include "ui/bitmap_button.h"
#include "units/database_records.h"
#include "units/firing_formulas.h"
#include "units/fortification.h"
#include "units/infantry/infantry.h"
#include "units/unit.h"
#include "units/unit_services.h"
#include "units/vehicle/vehicle.h"
#include "view/battle_strip.h"

namespace {

// --- Texts
constexpr int32_t kGermansText = 130;
constexpr int32_t kAlliesText = 131;
// Added to a close defence kind of 1 to 3, so the texts used are 1440 to 1442 and the base itself
// is not shown.
constexpr int32_t kSmokeDischargerBase = 1439;
constexpr int32_t kSpeedWordFast = 1100;
constexpr int32_t kSpeedWordMedium = 1101;
constexpr int32_t kSpeedWordSlow = 1102;
// A role from 0 to 23 is added to this, giving texts 5200 to 5223.
constexpr int32_t kRoleBase = 5200;
constexpr int32_t kRoles = 24;
constexpr int32_t kTurretWord = 1392;
// String resource numbers, counting up by one from 9250, so kNoLossCaused is 9251. A name inserted
// in the middle shifts all those after it away from their texts. The order matters inside the code
// as well: the passenger and traverse words are reached by adding a number to the first of their
// group.
enum SheetText : int32_t {
    kNoLossInformation = 9250,
    kNoLossCaused,
    kManOutOfAction,
    kMenOutOfAction,
    kManCaptured,
    kGunDestroyed,
    kGunsDestroyed,
    kMortarDestroyed,
    kMortarsDestroyed,
    kAircraftShotDown,
    kUnidentifiedVehicle,
    kDestroyed,
    kMayLeaveMap,
    kForPoints,
    kNoMoreInformation,
    kTypeLabel,
    kTopSpeedLabel,
    kMph,
    kMetresPerSecond,
    kWeightLabel,
    kUsTons,
    kMetricTons,
    kEngineLabel,
    kHorsepower,
    kDiesel,
    kPerTon,
    kGroundPressureLabel,
    kPsi,
    kKgPerCm2,
    kSilhouetteLabel,
    kTransportClassLabel,
    kPassengersLabel,
    kPassengersNone,
    kPassengersTeam,
    kPassengersSquad,
    kPassengersProtected,
    kSlopeHeading,
    kArmourHeading,
    kEfficiency,
    kFacingsHeading,
    kSuperstructureRow,
    kTurretRow,
    kUpperHullRow,
    kLowerHullRow,
    kOpenRoofRow,
    kRoofRow,
    kHullRoof,
    kOpenRoof,
    kPartlyOpenRoof,
    kSkirts,
    kReverseDrive,
    kStabiliser,
    kCatchesFire,
    kShotTrap,
    kMachineGunsLabel,
    kHullGun,
    kCoaxialGun,
    kFrontGun,
    kFiftyCalibre,
    kRemoteControlled,
    kThirtyAndFifty,
    kFiftyCalibreLong,
    kOnCupola,
    kFlameRange,
    kSpeedClassLabel,
    kImmobile,
    kVerySlow,
    kTransportLabel,
    kNoBoarding,
    kControlBonus,
    kMoraleBonus,
    kCombatBonus,
    kStealthBonus,
    kRifleGrenades,
    kPanzerfaust,
    kGammonBombs,
    kCharges,
    kSmallArmsHeading,
    kTotalFirepower,
    kSniperRifle,
    kMainWeaponLabel,
    kMillimetres,
    kMetresPerSecondLong,
    kMortarWord,
    kOffMapArtillery,
    kRearFacing,
    kBlastRadius,
    kWeakCommander,
    kTraverseVerySlow,
    kTraverseSlow,
    kTraverseMedium,
    kTraverseFast,
    kTraverseVeryFast,
    kMaximumRange,
    kMinimumRangeAfter,
    kMinimumRange,
    kPenetrationHeading,
    kPenetrationColumns,
    kDegrees,
    kHighExplosiveLabel,
    kArmourPiercingLabel,
    kTungstenLabel,
    kHollowChargeLabel,
    kPassengersAboard,
    kAboard,
    kMetre,
    kTimes,
    kCastMark,
    kPlural,
};

// --- Database values
constexpr int32_t kNoMachineGun = 33;
// Machine-gun ids are compared by size: 25 to 28 count as heavy, and flamethrowers start at 29.
// The id for no gun, 33, also lies above 29, so a test for flamethrowers on the id alone has to
// exclude it.
constexpr int32_t kFirstFlamethrower = 29;
constexpr int32_t kFirstHeavyMachineGun = 25;
constexpr int32_t kTwinMachineGun = 27;
// Index of the flamethrower fuel among the ammunition counts of a vehicle's machine-gun classes.
constexpr int32_t kFlameClass = 2;
// Traverse kinds 0 to 4 each have a speed word; this value, one past them, has none.
constexpr int32_t kNoTurret = 5;
constexpr int32_t kRifleGrenadeKind = 52;
constexpr uint16_t kFlagCatchesFire = 0x1;
constexpr uint16_t kFlagShotTrap = 0x2;
// Two bits; either one is enough for the sheet to name a stabiliser.
constexpr uint16_t kFlagStabiliser = 0x4 | 0x8;
constexpr uint16_t kFlagWeakCommander = 0x20;
constexpr uint16_t kFlagFrontMachineGun = 0x80;
constexpr uint16_t kFlagReverseDrive = 0x100;
constexpr uint16_t kFlagDiesel = 0x200;
constexpr uint16_t kFlagAddOnArmour = 0x4000;
constexpr char kDegreeSign = '\xB0';

// --- Layout
constexpr int32_t kLeft = 3;
constexpr int32_t kValueX = 125;
constexpr int32_t kNoticeY = 44;
constexpr uint8_t kWhite[3] = {255, 255, 255};
constexpr uint8_t kPale[3] = {220, 220, 220};

// Fills with spaces up to a column but never cuts: a text already at or past the column stays as
// it is, and what follows joins on directly.
void PadTo(PString& text, int32_t column)
{
    if (text.Length() < column)
        text.PadWithSpaces(column - text.Length());
}

// 7 in a width of 2 becomes a space and 7. A number wider than its field is written whole and
// pushes the rest of the row to the right.
void AppendRightAligned(PString& text, int32_t value, int32_t width)
{
    PString15 number;
    number.AssignNumber(value);
    if (number.Length() < width)
        text.PadWithSpaces(width - number.Length());
    text.Append(number);
}

// The casualties page and all other details.
class SheetWriter {
public:
    SheetWriter(SheetCanvas& canvas, Battle* battle, Unit& unit)
        : canvas_(canvas), battle_(battle), unit_(unit), services_(unit.Context()),
          viewer_(SideIndexFromLocal(services_.LocalSide()))
    {
        // Worked out in the body, once the members it reads (unit_, services_, battle_ and
        // viewer_) are all set.
        full_ = FullInformation();
    }

    // The button's face is painted on both pages, because the button itself is transparent. A
    // fortification gets only its title, whichever page is chosen.
    void Draw(int32_t page)
    {
        canvas_.Picture(UnitInfoSheet::kPageButtonPicture, 348, 16);
        Title();
        if (unit_.kind == kUnitKindFortification)
            return;
        if (page == kSheetPageCasualties)
            Casualties();
        else
            Details();
    }

private:
    void Line(const PString& text, int32_t x, int32_t y, int32_t font, const uint8_t (&colour)[3] = kWhite,
              int32_t alignment = -1)
    {
        canvas_.Text(text, x, y, alignment, font, colour[0], colour[1], colour[2]);
    }
    void Line(int32_t id, int32_t x, int32_t y, int32_t font, const uint8_t (&colour)[3] = kWhite,
              int32_t alignment = -1)
    {
        PString255 text;
        text.LoadResourceString(id);
        Line(text, x, y, font, colour, alignment);
    }

    // The battle is over, or the operation when one goes on.
    bool IsOver() const
    {
        if (battle_ == nullptr)
            return false;
        return battle_->operation != nullptr ? battle_->operation->IsOver() : battle_->IsOver();
    }

    // Any one of these is enough. An enemy unit that has not surrendered, in a running battle
    // outside the editor with the uncertainty option at 2, gives false: its casualties, ammunition
    // and infantry equipment are then withheld.
    bool FullInformation() const
    {
        return unit_.HasSurrendered() || services_.EditorOpen() || services_.Option(kOptionUncertainty) < 2 ||
               IsOver() || unit_.IsOwnUnitOf(viewer_);
    }

    void Title()
    {
        PString255 title;
        const bool fortification = unit_.kind == kUnitKindFortification;
        // A surrendered unit is open to full information, yet its designation stays hidden until
        // the battle or operation is over. Fortifications have none shown at all.
        if (!fortification && ((full_ && !unit_.HasSurrendered()) || IsOver())) {
            PString63 designation;
            unit_.FormatDesignation(designation);
            title.Append(designation);
            title.AppendChar(' ');
        }
        // The two flag types carry no nationality in front of their name.
        const bool flag = fortification && (unit_.typeIndex == kFortFlagA || unit_.typeIndex == kFortFlagB);
        if (!flag) {
            title.AppendResourceString(unit_.side != SideByte::kAllied ? kGermansText : kAlliesText);
            title.AppendChar(' ');
        }
        PString255 name;
        unit_.GetDisplayName(name, true);
        title.Append(name);
        Line(title, kLeft, 8, 0, {100, 100, 255});
    }

    // --- Casualties caused
    void Casualties()
    {
        // The height moves on only when a line is written, so counts of zero leave no gap: with 3
        // men out of action and 1 aircraft the lines stand at 29 and 44.
        int32_t y = 29;
        auto next = [&](const PString& text) {
            Line(text, kLeft, y, 0);
            y += 15;
        };
        if (!full_) {
            Line(kNoLossInformation, kLeft, y, 0);
            return;
        }
        const UnitTally& tally = unit_.tally;
        if (!tally.HasEntries()) {
            Line(kNoLossCaused, kLeft, y, 0);
            return;
        }
        // Writes nothing for 0, the first text for 1 and the second for more. Captured men and
        // aircraft pass the same text twice, as their wording does not change with the number.
        auto count = [&](int32_t n, int32_t one, int32_t many) {
            if (n == 0)
                return;
            PString255 text;
            text.AssignNumber(n);
            text.AppendResourceString(n == 1 ? one : many);
            next(text);
        };
        count(tally.menOutOfAction, kManOutOfAction, kMenOutOfAction);
        count(tally.menCaptured, kManCaptured, kManCaptured);
        count(tally.guns, kGunDestroyed, kGunsDestroyed);
        count(tally.mortars, kMortarDestroyed, kMortarsDestroyed);
        count(tally.aircraft, kAircraftShotDown, kAircraftShotDown);
        // The list of vehicle types can be missing although the totals above have entries.
        if (tally.items == nullptr)
            return;
        for (int32_t i = 0; i < tally.items->Count(); ++i) {
            const auto* item = tally.items->GetAs<const TallyItem>(i);
            PString255 text;
            text.AssignNumber(item->count);
            text.AppendChar(' ');
            // A negative type number is not looked up; it and a number without a record both end
            // in the wording for an unidentified vehicle.
            const VehicleType* type = item->vehicleType >= 0 ? FindVehicleType(item->vehicleType) : nullptr;
            if (type != nullptr)
                text.AppendView(type->shortName.View());
            else
                text.AppendResourceString(kUnidentifiedVehicle);
            if (item->count > 1)
                text.AppendResourceString(kPlural);
            text.AppendChar(' ');
            text.AppendResourceString(kDestroyed);
            next(text);
        }
    }

    // --- Details
    void Details()
    {
        const int32_t exitSide = static_cast<int32_t>(SideIndexOf(unit_.side));
        // All four must hold: a battle is given, its exit is open to the unit's side, the unit is
        // in play, and it counts for the score.
        if (battle_ != nullptr && battle_->exitAllowed[exitSide] && unit_.inPlay && unit_.countsForScore) {
            Line(kMayLeaveMap, 399, 66, 1, kWhite, 1);
            Line(kForPoints, 399, 78, 1, kWhite, 1);
        }
        // Read before the branches, since both the vehicle and the infantry details decide by it
        // whether to go on.
        spot_ = unit_.SpotLevelForViewer(true);
        if (Vehicle* vehicle = unit_.AsVehicle()) {
            // False ends the whole page, so the main weapon and the passengers are withheld
            // together with the details.
            if (!VehicleDetails(*vehicle))
                return;
        } else if (Infantry* infantry = unit_.AsInfantry()) {
            if (!InfantryDetails(*infantry))
                return;
        }
        // Must follow the details: the weapon line starts from the y_ they leave and, for a
        // vehicle, uses the type_ they set.
        MainWeapon();
        Passengers();
    }

    // False when nothing more may be shown.
    bool VehicleDetails(Vehicle& vehicle)
    {
        if (spot_ < kSpotClassKnown) {
            Line(kNoMoreInformation, kLeft, kNoticeY, 0);
            return false;
        }
        const VehicleType& type = vehicle.EffectiveVehicleType(2);
        // Kept for MainWeapon, which needs the mounting and traverse of the same type.
        type_ = &type;
        // Rows step down before they draw, so the first pair lands at 24.
        y_ = 12;
        // A casemate skips the data and armour rows, and its equipment line moves up to 26.
        if (!vehicle.IsCasemate()) {
            VehicleData(type);
            if (vehicle.IsArmoured(2))
                ArmourTable(vehicle, type);
        }
        Equipment(type);
        MachineGuns(vehicle, type);
        Flamethrowers(vehicle, type);
        return true;
    }

    // Steps down first and then draws, leaving y_ on the row just written for the next step to
    // build on.
    void Pair(int32_t label, const PString& value)
    {
        y_ += 12;
        Line(label, kLeft, y_, 1);
        Line(value, kValueX, y_, 1);
    }

    void VehicleData(const VehicleType& type)
    {
        PString255 value;
        // The range check keeps an unknown role from picking an unrelated text; the type row then
        // shows its label alone.
        if (type.role >= 0 && type.role < kRoles)
            value.LoadResourceString(kRoleBase + type.role);
        Pair(kTypeLabel, value);

        value.AssignNumber(type.topSpeed);
        value.AppendResourceString(kMph);
        value.AppendCString("  (");
        // Miles per hour to metres per second: 30 becomes 13.4.
        value.AppendFixed(static_cast<float>(type.topSpeed) * 0.4472f, 1);
        value.AppendResourceString(kMetresPerSecond);
        Pair(kTopSpeedLabel, value);

        value.AssignNumber(type.weight);
        value.AppendResourceString(kUsTons);
        // US tons to metric tons. The added half rounds to the nearest whole: 33 gives just under
        // 30.5, cut to 30.
        value.AppendNumber(TruncateToInt32(static_cast<float>(type.weight) * 0.90909f + 0.5f));
        value.AppendResourceString(kMetricTons);
        Pair(kWeightLabel, value);

        value.AssignNumber(type.enginePower);
        value.AppendResourceString(kHorsepower);
        if ((type.vehicleFlags & kFlagDiesel) != 0)
            value.AppendResourceString(kDiesel);
        value.AppendCString("  (");
        // A type without a weight has no power per ton to speak of.
        const float perTon =
            type.weight != 0 ? static_cast<float>(type.enginePower) / static_cast<float>(type.weight) : 0.0f;
        value.AppendFixed(perTon, 1);
        value.AppendResourceString(kPerTon);
        Pair(kEngineLabel, value);

        // A type without a ground pressure gets no row, and the rows below move up by 12.
        if (type.groundPressure > 0.0f) {
            value.AssignView("");
            value.AppendFixed(type.groundPressure, 1);
            value.AppendResourceString(kPsi);
            // Pounds per square inch to kilograms per square centimetre: 10 becomes 0.70.
            value.AppendFixed(type.groundPressure * 0.07045f, 2);
            value.AppendResourceString(kKgPerCm2);
            Pair(kGroundPressureLabel, value);
        }

        // The factor is shown as a percentage with its fraction cut off: 0.9 gives 90.45 and reads
        // 90.
        value.AssignNumber(TruncateToInt32(type.silhouette * 100.5f));
        Pair(kSilhouetteLabel, value);

        value.AssignNumber(type.carryCapacity);
        Pair(kTransportClassLabel, value);

        value.AssignView("");
        // 0, 1 and 2 places choose the none, team and squad texts, which must stay next to each
        // other in that order. More places leave the value empty except for the protection note.
        if (type.passengerPlaces <= 2)
            value.LoadResourceString(kPassengersNone + type.passengerPlaces);
        if (type.hidesPassengers != 0)
            value.AppendResourceString(kPassengersProtected);
        Pair(kPassengersLabel, value);
    }

    // A plate of 80 at 30 degrees with add-on armour reads 80+/30 and the degree sign, followed by
    // the cast mark if there is one.
    static void AppendPlate(PString& text, int32_t thickness, int32_t slope, bool addOn, bool castMark)
    {
        text.AppendNumber(thickness);
        if (addOn)
            text.AppendChar('+');
        text.AppendChar('/');
        text.AppendNumber(slope);
        text.AppendChar(kDegreeSign);
        if (castMark)
            text.AppendResourceString(kCastMark);
    }

    // Writes one part of the vehicle with its three facings at columns 26, 35 and 44. The add-on
    // and cast marks are given for the front only, whatever the caller passes.
    void PlateRow(const VehicleType& type, int32_t label, int32_t location, bool addOn, bool castMark)
    {
        PString255 row;
        row.LoadResourceString(label);
        const int32_t columns[3] = {26, 35, 44};
        for (int32_t facing = 0; facing < 3; ++facing) {
            PadTo(row, columns[facing]);
            AppendPlate(row, type.plateThickness[facing][location], type.plateSlope[facing][location],
                        facing == kFacingFront && addOn, facing == kFacingFront && castMark);
        }
        y_ += 14;
        Line(row, kLeft, y_, 2, kPale);
    }

    void ArmourTable(Vehicle& vehicle, const VehicleType& type)
    {
        y_ += 12;
        Line(kSlopeHeading, 235, y_, 1, {200, 200, 200});
        y_ += 19;
        PString255 heading;
        heading.LoadResourceString(kArmourHeading);
        // Quality 1, 2 or 3 is shown as 95, 90 or 85 percent. Any other value adds no note.
        if (type.armourQuality >= 1 && type.armourQuality <= 3) {
            heading.AppendChar('(');
            heading.AppendNumber(100 - 5 * type.armourQuality);
            heading.AppendResourceString(kEfficiency);
        }
        PadTo(heading, 26);
        heading.AppendResourceString(kFacingsHeading);
        Line(heading, kLeft, y_, 2);

        const bool castMark = type.roundedFront != 0;
        // Without a turret area there is no turret row, and the cast mark moves to the upper hull
        // row, so it is shown on one row at most.
        if (type.hasTurretArea != 0) {
            // The same plates are called superstructure when the traverse kind says there is no
            // turret.
            PlateRow(type, type.traverseKind == kNoTurret ? kSuperstructureRow : kTurretRow, kHitTurret,
                     (type.vehicleFlags & kFlagAddOnArmour) != 0, castMark);
        }
        PlateRow(type, kUpperHullRow, kHitUpperHull, false, castMark && type.hasTurretArea == 0);
        PlateRow(type, kLowerHullRow, kHitLowerHull, false, false);

        const int32_t turretRoof = type.roofArmour[0];
        const int32_t hullRoof = type.roofArmour[1];
        PString255 label;
        PString255 second;
        // Two roofs of 0 are reported as an open roof without any figures.
        if (turretRoof == 0 && hullRoof == 0) {
            label.LoadResourceString(kOpenRoofRow);
        } else {
            label.LoadResourceString(kRoofRow);
            second.AssignNumber(hullRoof);
            const bool turret = vehicle.HasTurret();
            // Equal roofs need one number only. With 15 on the hull and 20 on the turret, a
            // turreted vehicle names both parts, and one without a turret reads 15 & 20. A turret
            // roof of 0 puts the open or partly open wording after the hull's figure.
            if (turretRoof != hullRoof) {
                if (turretRoof > 0) {
                    second.AppendChar(' ');
                    if (turret) {
                        second.AppendResourceString(kHullRoof);
                        second.AppendNumber(turretRoof);
                        second.AppendChar(' ');
                        second.AppendResourceString(kTurretWord);
                    } else {
                        second.AppendCString("& ");
                        second.AppendNumber(turretRoof);
                    }
                } else {
                    second.AppendResourceString(turret ? kOpenRoof : kPartlyOpenRoof);
                }
            }
        }
        if (type.spacedArmourKind != 0)
            second.AppendResourceString(kSkirts);
        // Up to 24 characters start at column 26. Longer text starts further left so that the row
        // still ends by column 50: 30 characters start at 20. PadTo cannot shorten the label, so a
        // long label limits how far left this goes.
        PadTo(label, 26 - std::max(0, second.Length() - 24));
        label.Append(second);
        y_ += 14;
        Line(label, kLeft, y_, 2, kPale);
        // A little extra room between the table and the lines below.
        y_ += 3;
    }

    // Gathers the special features in one line parted by commas. If there are none, y_ stays put
    // and no empty row appears.
    void Equipment(const VehicleType& type)
    {
        PString255 line;
        auto add = [&](int32_t id) {
            if (line.Length() > 0)
                line.AppendCString(", ");
            line.AppendResourceString(id);
        };
        if (type.closeDefenceKind >= 1 && type.closeDefenceKind <= 3)
            add(kSmokeDischargerBase + type.closeDefenceKind);
        if ((type.vehicleFlags & kFlagReverseDrive) != 0)
            add(kReverseDrive);
        if ((type.vehicleFlags & kFlagStabiliser) != 0)
            add(kStabiliser);
        if ((type.vehicleFlags & kFlagCatchesFire) != 0)
            add(kCatchesFire);
        if ((type.vehicleFlags & kFlagShotTrap) != 0)
            add(kShotTrap);
        if (line.Length() == 0)
            return;
        y_ += 14;
        Line(line, kLeft, y_, 1);
    }

    // Another entry of the same machine-gun class follows: the count is
    // shown once, after the last of them.
    static bool SharesClass(int32_t id, int32_t other)
    {
        // The id for no gun is ruled out before the classes are compared, so an empty place never
        // counts as sharing.
        return other != kNoMachineGun && MachineGunClass(other) == MachineGunClass(id);
    }

    // The count is shown only with full information. The bounds check protects the index into
    // mgAmmo from a class outside the table.
    void AppendAmmunition(PString& line, const Vehicle& vehicle, int32_t gunClass)
    {
        if (!full_ || gunClass < 0 || gunClass >= kVehicleMgClasses)
            return;
        line.AppendCString(" (");
        line.AppendNumber(vehicle.mgAmmo[gunClass]);
        line.AppendChar(')');
    }

    void MachineGuns(Vehicle& vehicle, const VehicleType& type)
    {
        const int32_t hull = type.hullMgId;
        const int32_t second = type.coaxMgId;
        const int32_t third = type.externalMgId;
        // The hull gun is present by its id alone, the other two by their counts. Ids from 29 up
        // are left to Flamethrowers.
        const bool hullGun = hull != kNoMachineGun && hull < kFirstFlamethrower;
        const bool secondGun = type.coaxMgCount > 0 && second < kFirstFlamethrower;
        const bool thirdGun = type.externalMgCount > 0 && third < kFirstFlamethrower;
        if (!hullGun && !secondGun && !thirdGun)
            return;
        PString255 line;
        line.LoadResourceString(kMachineGunsLabel);
        bool before = false;
        if (hullGun) {
            line.AppendResourceString(kHullGun);
            // Guns of one class draw on one count, so it waits for the last of them: if the hull
            // and second guns share a class that the third does not, the number stands after the
            // second gun only.
            if (!SharesClass(hull, second) && !SharesClass(hull, third))
                AppendAmmunition(line, vehicle, MachineGunClass(hull));
            before = true;
        }
        if (secondGun) {
            if (before)
                line.AppendChar(',');
            if (type.coaxMgCount > 1) {
                line.AppendChar(' ');
                line.AppendNumber(type.coaxMgCount);
            }
            // The same gun is called coaxial when the vehicle has a main weapon, and a front gun
            // when it has none.
            line.AppendResourceString(vehicle.HasWeapon(2) ? kCoaxialGun : kFrontGun);
            if (second >= kFirstHeavyMachineGun)
                line.AppendResourceString(kFiftyCalibre);
            if (!SharesClass(second, third))
                AppendAmmunition(line, vehicle, MachineGunClass(second));
            before = true;
        }
        if (thirdGun) {
            if (before)
                line.AppendChar(',');
            if (type.remoteExternalMg != 0)
                line.AppendResourceString(kRemoteControlled);
            // The twin mount has a text of its own, which replaces both the number of guns and the
            // calibre.
            if (third == kTwinMachineGun) {
                line.AppendResourceString(kThirtyAndFifty);
            } else {
                if (type.externalMgCount > 1) {
                    line.AppendNumber(type.externalMgCount);
                    line.AppendResourceString(kTimes);
                }
                if (third >= kFirstHeavyMachineGun)
                    line.AppendResourceString(kFiftyCalibreLong);
            }
            line.AppendResourceString((type.vehicleFlags & kFlagFrontMachineGun) != 0 ? kFrontGun : kOnCupola);
            // Last in the line, so its count is written without asking whether a later gun shares
            // it.
            AppendAmmunition(line, vehicle, MachineGunClass(third));
        }
        y_ += 14;
        Line(line, kLeft, y_, 1);
    }

    void Flamethrowers(Vehicle& vehicle, const VehicleType& type)
    {
        const int32_t ids[3] = {type.hullMgId, type.coaxMgId, type.externalMgId};
        // Mirrors the tests in MachineGuns: the hull place goes by its id, the others also need a
        // count above 0.
        const bool present = (ids[0] >= kFirstFlamethrower && ids[0] != kNoMachineGun) ||
                             (type.coaxMgCount > 0 && ids[1] >= kFirstFlamethrower) ||
                             (type.externalMgCount > 0 && ids[2] >= kFirstFlamethrower);
        if (!present)
            return;
        // Takes the first flamethrower in the order hull, second, external. Only one range is
        // shown even if several are fitted.
        const int32_t* id = std::find_if(std::begin(ids), std::end(ids),
                                         [](int32_t n) { return n >= kFirstFlamethrower && n != kNoMachineGun; });
        if (id == std::end(ids))
            return;
        const SmallArmsType* flame = FindSmallArmsType(*id);
        PString255 line;
        line.LoadResourceString(kFlameRange);
        // A flamethrower without a record shows a range of 0 instead of dropping the line.
        line.AppendNumber(flame != nullptr ? flame->maxRange : 0);
        line.AppendResourceString(kMetre);
        AppendAmmunition(line, vehicle, kFlameClass);
        y_ += 14;
        Line(line, kLeft, y_, 1);
    }

    bool InfantryDetails(Infantry& infantry)
    {
        if (spot_ < kSpotIdentified) {
            Line(kNoMoreInformation, kLeft, kNoticeY, 0);
            return false;
        }
        const InfantryType* type = infantry.Type();
        // Without a type record nothing further can be drawn, so the page ends here, this time
        // without a notice.
        if (type == nullptr)
            return false;
        PString255 line;
        line.LoadResourceString(kSpeedClassLabel);
        switch (type->speedClass) {
        case 1:
            // The lowest class splits in two: a team able to manhandle its weapon is very slow,
            // any other is immobile.
            line.AppendResourceString(infantry.CanManhandle() ? kVerySlow : kImmobile);
            break;
        case 2:
            line.AppendResourceString(kSpeedWordSlow);
            break;
        case 3:
            line.AppendResourceString(kSpeedWordMedium);
            break;
        case 4:
            line.AppendResourceString(kSpeedWordFast);
            break;
        default:
            line.AppendResourceString(kImmobile);
            break;
        }
        Line(line, kLeft, 29, 0);

        line.LoadResourceString(kTransportLabel);
        line.AppendCString("  ");
        line.AppendNumber(type->transportClass);
        // From class 9 up the note says that the unit cannot board; the number itself is still
        // shown.
        if (type->transportClass >= 9)
            line.AppendResourceString(kNoBoarding);
        Line(line, kLeft, 44, 0);

        if (full_)
            Equipment(infantry);
        // The lines above stand at fixed heights. This call sets y_ for the main weapon and
        // passengers, so it has to run even when there is no table to draw.
        SmallArmsTable(infantry, *type);
        return true;
    }

    // The command bonuses of a headquarters, else the anti-tank weapons.
    void Equipment(Infantry& infantry)
    {
        constexpr uint8_t kRed[3] = {255, 100, 100};
        PString255 line;
        // A headquarters returns from this branch in every case, so its anti-tank weapons and
        // charges are not listed.
        if (infantry.IsHeadquarters(nullptr)) {
            struct Bonus {
                int32_t field;
                // Pairs the number of each leader bonus with its word. The display order is not
                // the numeric order: 2 comes before 1, so do not replace the table with a plain
                // count.
                int32_t word;
            } const bonuses[] = {{0, kControlBonus}, {2, kMoraleBonus}, {1, kCombatBonus}, {3, kStealthBonus}};
            for (const Bonus& bonus : bonuses) {
                const int32_t value = infantry.LeaderBonus(bonus.field);
                if (value == 0)
                    continue;
                line.AppendCString("  ");
                line.AppendResourceString(bonus.word);
                line.AppendCString(" +");
                line.AppendNumber(value);
            }
            if (line.Length() == 0)
                return;
            // Each bonus begins with two spaces to part it from the one before, and the first pair
            // is cut off here. The test for an empty line above guarantees that there are two
            // characters to skip.
            PString255 shown;
            shown.AssignView(line.View().substr(2));
            Line(shown, kLeft, 59, 1, kRed);
            return;
        }
        if (infantry.antiTankItems == 0 && infantry.charges == 0)
            return;
        if (infantry.antiTankItems > 0) {
            line.AppendNumber(infantry.antiTankItems);
            if (infantry.antiTankItemKind == kRifleGrenadeKind) {
                line.AppendResourceString(kRifleGrenades);
            } else {
                line.AppendResourceString(kPanzerfaust);
                // The number after the word depends on the kind: 55 gives 30, 56 gives 60, and
                // every other kind gives 100.
                line.AppendNumber(infantry.antiTankItemKind == 55 ? 30 : infantry.antiTankItemKind == 56 ? 60 : 100);
            }
        }
        if (infantry.antiTankItems > 0 && infantry.charges > 0)
            line.AppendCString(", ");
        if (infantry.charges > 0) {
            line.AppendNumber(infantry.charges);
            line.AppendResourceString(infantry.CarriesGammonBombs() ? kGammonBombs : kCharges);
        }
        Line(line, kLeft, 59, 0, kRed);
    }

    void SmallArmsTable(Infantry& infantry, const InfantryType& type)
    {
        // Set before the early return, so that without a table the main weapon line follows at 84.
        y_ = 70;
        // Limits the loop to the per-man entries, whatever count the record holds.
        const int32_t n = std::clamp<int32_t>(type.smallArmsCount, 0, kPerManEntries);
        if (!infantry.inPlay || infantry.IsCaptured() || n == 0)
            return;
        Line(kSmallArmsHeading, kLeft, 90, 2);
        constexpr float kRanges[5] = {40.0f, 100.0f, 250.0f, 500.0f, 1000.0f};
        int32_t totals[5] = {};
        for (int32_t i = 0; i < n; ++i) {
            const int32_t id = type.smallArms[i];
            const int32_t men = infantry.menByWeapon[i];
            PString255 row;
            AppendRightAligned(row, men, 2);
            row.AppendChar(' ');
            if (const SmallArmsType* arm = FindSmallArmsType(id))
                row.AppendView(arm->name.View());
            PadTo(row, 18);
            for (int32_t r = 0; r < 5; ++r) {
                // Firepower per man times the men, with 0.4 added before the cut: 3 men at 0.9
                // make 2.7, shown as 3, while 2.5 is shown as 2.
                const int32_t v =
                    TruncateToInt32(SmallArmsFirepowerAtRange(id, kRanges[r], 0) * static_cast<float>(men) + 0.4f);
                // A value below 1 leaves its six columns blank and is not added, so each total is
                // the sum of the numbers on view.
                if (v >= 1) {
                    AppendRightAligned(row, v, 6);
                    totals[r] += v;
                } else {
                    row.PadWithSpaces(6);
                }
            }
            Line(row, kLeft, 110 + 15 * i, 2);
        }
        // With one weapon the total would only repeat the row, so it is left out, but y_ is the
        // same as the formula below gives for n = 1. With three weapons the rows stand at 110, 125
        // and 140 and the total at 158.
        y_ = 128;
        if (n > 1) {
            PString255 row;
            // Nothing pads this row after its label. The totals line up with the weapon rows only
            // if the text itself fills the 18 characters that those rows reserve for number and
            // name.
            row.LoadResourceString(kTotalFirepower);
            for (int32_t total : totals)
                AppendRightAligned(row, total, 6);
            y_ = 15 * n + 113;
            Line(row, kLeft, y_, 2, {180, 230, 255});
        }
    }

    // The first speed that is not 0 wins: armour piercing, then the highest of hollow charge,
    // armour piercing and high explosive, then tungsten, then smoke. A gun with 0 for armour
    // piercing, 300 for hollow charge and 400 for high explosive shows 400.
    static int32_t MuzzleVelocity(const WeaponType& weapon)
    {
        const float* v = weapon.muzzleVelocity;
        const float candidates[4] = {v[kAmmoAp], std::max({v[kAmmoHeat], v[kAmmoAp], v[kAmmoHe]}), v[kAmmoTungsten],
                                     v[kAmmoSmoke]};
        for (float candidate : candidates) {
            if (candidate != 0.0f)
                return TruncateToInt32(candidate);
        }
        return 0;
    }

    void MainWeapon()
    {
        if (!unit_.HasWeapon(2))
            return;
        int32_t id = kWeaponNone;
        int32_t weaponClass = kWeaponClassNone;
        unit_.GetWeapon(2, &id, &weaponClass);
        const WeaponType* weapon = FindWeaponType(id);
        if (weapon == nullptr)
            return;
        // Null for infantry, which skips the mounting, commander and traverse notes below. For a
        // vehicle it is the type VehicleDetails chose.
        const VehicleType* vehicle = unit_.AsVehicle() != nullptr ? type_ : nullptr;
        PString255 line;
        if (weaponClass == kWeaponClassSniperRifle) {
            line.LoadResourceString(kSniperRifle);
        } else {
            line.LoadResourceString(kMainWeaponLabel);
            // The classes are tested as a range, so the numeric order of these constants matters.
            // The calibre covers a wider range than the muzzle velocity, which stops at the
            // rapid-fire gun.
            if (weaponClass >= kWeaponClassRocketLauncher && weaponClass <= kWeaponClassArtillery) {
                line.AppendCString("  ");
                // Rounded to the nearest millimetre: 76.2 reads 76.
                line.AppendNumber(TruncateToInt32(weapon->calibre + 0.5f));
                line.AppendResourceString(kMillimetres);
            }
            if (weaponClass >= kWeaponClassRocketLauncher && weaponClass <= kWeaponClassRapidFireGun) {
                line.AppendCString("   ");
                line.AppendNumber(MuzzleVelocity(*weapon));
                line.AppendResourceString(kMetresPerSecondLong);
            } else if (weaponClass == kWeaponClassMortar) {
                line.AppendResourceString(kMortarWord);
            } else if (weaponClass == kWeaponClassArtillery) {
                line.AppendResourceString(kOffMapArtillery);
            }
            if (vehicle != nullptr && vehicle->mountDirection < 0)
                line.AppendResourceString(kRearFacing);
            // A weapon without a blast gets no blast note at all.
            if (const int32_t blast = WeaponFirepower(id, true); blast != 0) {
                line.AppendResourceString(kBlastRadius);
                line.AppendNumber(blast);
            }
            if (vehicle != nullptr) {
                if ((vehicle->vehicleFlags & kFlagWeakCommander) != 0) {
                    line.AppendCString("   ");
                    line.AppendResourceString(kWeakCommander);
                }
                // Kinds 0 to 4 pick one of five neighbouring texts, from very slow to very fast.
                // The upper bound keeps the value for no turret from reading the text after them.
                if (vehicle->traverseKind >= 0 && vehicle->traverseKind < kNoTurret) {
                    line.AppendCString("   ");
                    line.AppendResourceString(kTurretWord);
                    line.AppendChar(' ');
                    line.AppendResourceString(kTraverseVerySlow + vehicle->traverseKind);
                }
            }
        }
        y_ += 14;
        Line(line, kLeft, y_, 1);

        RangeLine(*weapon);
        // The same classes that show a muzzle velocity get the table.
        if (weaponClass >= kWeaponClassRocketLauncher && weaponClass <= kWeaponClassRapidFireGun)
            PenetrationTable(*weapon, id);
    }

    void RangeLine(const WeaponType& weapon)
    {
        const int32_t longest = TruncateToInt32(weapon.maxRange);
        const int32_t shortest = TruncateToInt32(weapon.minRange);
        PString255 line;
        // A maximum of 8000 or more is not printed; such a weapon shows its minimum range if it
        // has one, and otherwise has no line and y_ stays put. Below 8000 the maximum comes first
        // and the minimum follows as an addition to it.
        if (weapon.maxRange < 8000.0f) {
            line.LoadResourceString(kMaximumRange);
            line.AppendNumber(longest);
            line.AppendResourceString(kMetre);
            if (weapon.minRange > 0.0f) {
                line.AppendResourceString(kMinimumRangeAfter);
                line.AppendNumber(shortest);
                line.AppendResourceString(kMetre);
                line.AppendChar(')');
            }
        } else if (weapon.minRange > 0.0f) {
            line.LoadResourceString(kMinimumRange);
            line.AppendNumber(shortest);
            line.AppendResourceString(kMetre);
        } else {
            return;
        }
        y_ += 17;
        Line(line, kLeft, y_, 1, kPale);
    }

    void PenetrationTable(const WeaponType& weapon, int32_t id)
    {
        y_ += 24;
        Line(kPenetrationHeading, kLeft, y_, 2, kPale);
        y_ += 14;
        Line(kPenetrationColumns, kLeft, y_, 2, kPale);
        // Clamped because the index goes straight into the weapon's mixes.
        const int32_t mixIndex = std::clamp<int32_t>(unit_.AmmunitionMixIndex(), 0, 2);
        const AmmunitionMix& mix = weapon.mixes[mixIndex];
        const int32_t ap = mix.apPercent;
        // Chooses the rows by what the unit carries. With 70 percent armour piercing and no hollow
        // charge value, the rows are armour piercing and then high explosive, or tungsten in place
        // of high explosive when the mix has it. If the weapon has a hollow charge value, hollow
        // charge stands in for armour piercing. At 0 percent only high explosive is listed.
        if (ap > 0 && weapon.heatPenetration == 0.0f) {
            PenetrationRows(weapon, id, kAmmoAp);
            if (mix.tungstenCode != 0)
                PenetrationRows(weapon, id, kAmmoTungsten);
            else if (ap < 100)
                PenetrationRows(weapon, id, kAmmoHe);
        } else {
            if (ap > 0)
                PenetrationRows(weapon, id, kAmmoHeat);
            if (ap < 100)
                PenetrationRows(weapon, id, kAmmoHe);
        }
    }

    void PenetrationRows(const WeaponType& weapon, int32_t id, int32_t ammoKind)
    {
        // Indexed by the ammunition kind, so the order here has to match the kAmmo constants.
        constexpr int32_t kLabels[4] = {kHighExplosiveLabel, kArmourPiercingLabel, kTungstenLabel,
                                        kHollowChargeLabel};
        // The plate is a German vehicle's when an Allied unit fires.
        const bool germanTarget = unit_.side == SideByte::kAllied;
        const float longest = weapon.maxRange;
        // The fraction is cut off, not rounded, so a plate is never shown as beaten by more than
        // the formula gives.
        auto value = [&](PString& row, float range, float slope) {
            row.AppendNumber(TruncateToInt32(
                MaxPenetratedArmour(germanTarget, range, slope, weapon.calibre, ammoKind, id)));
        };
        for (const int32_t slope : {0, 30, 60}) {
            const auto angle = static_cast<float>(slope);
            PString255 row;
            // One more space before 0 than before 30 and 60, so that the last digits stand under
            // each other.
            row.PadWithSpaces(slope == 0 ? 4 : 3);
            row.AppendNumber(slope);
            row.AppendResourceString(kDegrees);
            // This adds twelve spaces, unlike PadTo, which fills up to a column.
            row.PadWithSpaces(12);
            value(row, 100.0f, angle);
            // Distances beyond the weapon's range are left out: with a range of 800 only the
            // values for 100 and 500 appear. The padding further down runs regardless, so that the
            // label still begins at column 48.
            if (longest >= 500.0f) {
                PadTo(row, 28);
                value(row, 500.0f, angle);
            }
            if (longest >= 1000.0f) {
                PadTo(row, 35);
                value(row, 1000.0f, angle);
            }
            PadTo(row, 41);
            if (longest >= 2000.0f) {
                PadTo(row, 42);
                value(row, 2000.0f, angle);
            }
            PadTo(row, 48);
            // The name of the ammunition stands once, on the first of its three rows.
            if (slope == 0)
                row.AppendResourceString(kLabels[ammoKind]);
            y_ += 14;
            Line(row, kLeft, y_, 2);
        }
    }

    void Passengers()
    {
        // Another side's unit must be spotted before its load or its carrier is shown.
        if (!unit_.IsOwnUnitOf(viewer_) && !unit_.IsSpotted())
            return;
        if (Vehicle* vehicle = unit_.AsVehicle()) {
            if (vehicle->passenger == nullptr && vehicle->towedUnit == nullptr)
                return;
            PString255 line;
            line.LoadResourceString(kPassengersAboard);
            bool first = true;
            // A passenger and a towed unit share the line, and a comma is written only once a name
            // has gone before.
            for (Unit* carried : {vehicle->passenger, vehicle->towedUnit}) {
                if (carried == nullptr)
                    continue;
                if (!first)
                    line.AppendCString(", ");
                PString255 name;
                carried->GetDisplayName(name, false);
                line.Append(name);
                first = false;
            }
            // Nothing is drawn after this, so the offset is not added to y_.
            Line(line, kLeft, y_ + 14, 1);
        } else if (Infantry* infantry = unit_.AsInfantry(); infantry != nullptr && infantry->carrier != nullptr) {
            PString255 line;
            line.LoadResourceString(kAboard);
            PString255 name;
            infantry->carrier->GetDisplayName(name, false);
            line.Append(name);
            Line(line, kLeft, y_ + 28, 1);
        }
    }

    SheetCanvas& canvas_;
    Battle* battle_;
    Unit& unit_;
    UnitServices& services_;
    // Has to stay declared after services_: members are set in the order of declaration, and this
    // one's starting value is asked from services_.
    SideIndex viewer_;
    bool full_ = false;
    int32_t spot_ = 0;
    // Height of the last row written. Each step adds its own spacing before it draws.
    int32_t y_ = 0;
    const VehicleType* type_ = nullptr;
};

}  // namespace

// The battle may be null: the unit then counts as not in a finished battle, and the note about
// leaving the map is skipped.
void DrawUnitInfoSheet(SheetCanvas& canvas, Battle* battle, Unit& unit, int32_t page)
{
    // The penetration search draws from the game's generator, which the
    // battle's machines step in lockstep; a sheet is drawn on one machine
    // only, every frame, so the generator is put back where it was.
    const uint32_t seed = GetRandomSeed();
    SheetWriter(canvas, battle, unit).Draw(page);
    SetRandomSeed(seed);
}

// --- The pane

UnitInfoSheet::~UnitInfoSheet()
{
    // Cleared only while it still names this sheet, so a newer sheet stored in the same place is
    // not lost.
    if (owner_ != nullptr && *owner_ == this)
        *owner_ = nullptr;
    // Only the picture loaded by the sheet itself is deleted; the battle's own picture is merely
    // borrowed.
    delete ownFace_;
}

// The battle, the unit and the owner's pointer are kept by address, not copied, so they must
// remain valid while the sheet uses them. The owner may be null; otherwise the destructor clears
// it.
void UnitInfoSheet::Init(Pane* parent, Battle* battle, Unit& unit, UnitInfoSheet** owner)
{
    Pane::Init(parent, 0, 0, kWidth, kHeight);
    battle_ = battle;
    unit_ = &unit;
    owner_ = owner;
    page_ = kSheetPageDetails;
    // A dark plate over the scene, so that every colour of the texts reads.
    SetBackgroundColour(gApplication->PackColour16(18, 22, 30));
    // The button shows nothing of its own: its face is drawn by the sheet.
    auto* button = new BitmapButton;
    // The place must agree with the one where SheetWriter::Draw paints the face, 348 by 16, or
    // clicks would miss the picture.
    button->Init(0, this, 348, 16, 52, 36, kPageCommand);
    button->SetTransparent(true);
}

// The page is kept, so a reader of the casualties page stays on it when the unit changes.
void UnitInfoSheet::SetUnit(Unit& unit)
{
    unit_ = &unit;
    Invalidate();
}

void UnitInfoSheet::TogglePage()
{
    page_ = page_ == kSheetPageDetails ? kSheetPageCasualties : kSheetPageDetails;
    Invalidate();
}

void UnitInfoSheet::Draw()
{
    Pane::Draw();
    // Drawn after the background and before the texts, so the writing lies over the frame.
    FrameRect(GetLocalBounds(), gApplication->PackColour16(96, 104, 120));
    if (unit_ != nullptr)
        DrawUnitInfoSheet(*this, battle_, *unit_, page_);
}

void UnitInfoSheet::Text(const PString& text, int32_t x, int32_t y, int32_t alignment, int32_t font, uint8_t red,
                         uint8_t green, uint8_t blue)
{
    // The title's baseline lies closer to the top than the bold face is
    // tall: it comes down just enough to show whole.
    if (const platform::Font* face = gApplication->FontAt(font))
        y = std::max(y, face->Ascent());
    // In a face that rises 11 above its baseline, a title asked for at 8 is drawn at 11. Only this
    // copy of y changes; the writer's running height does not.
    DrawText(&text, x, y, alignment, font, red, green, blue);
}

void UnitInfoSheet::Picture(int32_t number, int32_t x, int32_t y)
{
    ::Picture* face =
        battle_ != nullptr && number == kPageButtonPicture ? BattleScreenOf(*battle_).resultsPicture : nullptr;
    // The battle's results picture is preferred. Otherwise the sheet loads its own on the first
    // draw and keeps it for the later ones. The cache holds a single picture and does not note its
    // number, which is enough while the page button is the only picture asked for.
    if (face == nullptr) {
        if (ownFace_ == nullptr)
            ownFace_ = LoadPictureOrNull(1, number);
        face = ownFace_;
    }
    // If no picture could be had, the button simply goes without a face.
    if (face != nullptr)
        DrawPicture(face->Surface(), x, y);
}
