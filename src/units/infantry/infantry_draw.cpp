/*
 * Decides how many figures stand for a unit, which weapon kind each shows and how long its
 * animation frames last. Two tables drive the timing: weapon kind and activity select a cell, the
 * cell names a pattern and how many of its variants count, and the pattern holds the durations.
 * Figure counts and weapon kinds follow how well the viewer has spotted the unit, so a poorly seen
 * one gives less away. PickWeaponAnimation draws a starting variant and a length for it from the
 * same tables.
 */
#include "foundation/handle_list.h"
#include "foundation/random.h"
#include "units/database_records.h"
#include "units/infantry/infantry.h"
#include "units/unit_services.h"

namespace {

// Base durations in milliseconds of the figure animation patterns 1..18, by
// variant.
constexpr int32_t kPatterns = 18;
constexpr int32_t kMaxVariants = 18;
// Entries past count are filled with 0, and BaseDuration does not read them.
struct AnimationPattern {
    int32_t count;
    int32_t durations[kMaxVariants];
};
constexpr AnimationPattern kAnimationPatterns[kPatterns] = {
    {8, {130, 130, 180, 130, 130, 130, 180, 130}},                                                     // 1
    {6, {120, 120, 120, 120, 120, 120}},                                                               // 2
    {4, {3000, 1000, 3000, 1000}},                                                                     // 3
    {7, {600, 100, 300, 400, 100, 300, 1999}},                                                         // 4
    {18, {150, 150, 50, 150, 140, 90, 50, 150, 200, 140, 300, 140, 200, 140, 140, 140, 200, 140}},     // 5
    {4, {2000, 1000, 2000, 1000}},                                                                     // 6
    {5, {400, 200, 800, 200, 400}},                                                                    // 7
    {8, {225, 225, 350, 280, 280, 280, 400, 280}},                                                     // 8
    {3, {400, 400, 9999}},                                                                             // 9
    {16, {400, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 1999}},           // 10
    {1, {999}},                                                                                        // 11
    {1, {0}},                                                                                          // 12
    {2, {999, 999}},                                                                                   // 13
    {8, {280, 280, 400, 280, 280, 280, 400, 280}},                                                     // 14
    {2, {1000, 1000}},                                                                                 // 15
    {4, {800, 2100, 300, 1999}},                                                                       // 16
    {5, {2000, 400, 500, 2400, 600}},                                                                  // 17
    {2, {100, 100}},                                                                                   // 18
};

// Per figure weapon kind 0..14 and activity 0..9: the pattern number and
// how many of its variants are used.
constexpr int32_t kFigureWeaponKinds = 15;
constexpr int32_t kActivities = 10;
constexpr int32_t kOutOfPlayKind = 14;
// count may be smaller than the pattern's own, and then just the first variants are used: {5, 8}
// takes 8 of the 18 in pattern 5. If it were larger, the surplus variants would have a duration of
// 0.
struct AnimationCell {
    int8_t pattern;
    int8_t count;
};
// Rows and columns keep the order AnimateFigures assumes when it looks for key poses at kind *
// kActivities + activity, so a change of order or size here must be matched there.
constexpr AnimationCell kAnimationCells[kFigureWeaponKinds][kActivities] = {
    {{1, 8}, {2, 6}, {3, 4}, {4, 7}, {5, 18}, {6, 4}, {3, 4}, {7, 5}, {8, 8}, {9, 3}},    // 0
    {{1, 8}, {2, 6}, {3, 4}, {10, 16}, {5, 8}, {6, 4}, {3, 4}, {7, 5}, {8, 8}, {9, 3}},   // 1
    {{1, 8}, {2, 6}, {3, 4}, {10, 16}, {5, 8}, {6, 4}, {3, 4}, {7, 5}, {8, 8}, {9, 3}},   // 2
    {{1, 8}, {1, 8}, {3, 4}, {10, 16}, {11, 1}, {6, 4}, {3, 4}, {7, 5}, {12, 1}, {12, 1}}, // 3
    {{1, 8}, {1, 8}, {3, 4}, {10, 16}, {11, 1}, {6, 4}, {3, 4}, {7, 5}, {12, 1}, {12, 1}}, // 4
    {{1, 8}, {2, 6}, {3, 4}, {13, 2}, {14, 8}, {6, 4}, {3, 4}, {7, 5}, {12, 1}, {12, 1}},  // 5
    {{1, 8}, {1, 8}, {3, 4}, {15, 2}, {5, 8}, {6, 4}, {3, 4}, {7, 5}, {8, 8}, {9, 3}},     // 6
    {{1, 8}, {1, 8}, {3, 4}, {16, 4}, {16, 4}, {6, 4}, {3, 4}, {7, 5}, {12, 1}, {12, 1}},  // 7
    {{1, 8}, {1, 8}, {3, 4}, {3, 4}, {3, 4}, {6, 4}, {3, 4}, {7, 5}, {12, 1}, {12, 1}},    // 8
    {{1, 8}, {2, 6}, {15, 2}, {15, 2}, {1, 8}, {6, 4}, {3, 2}, {7, 5}, {12, 1}, {12, 1}},  // 9
    {{1, 8}, {2, 6}, {3, 4}, {4, 7}, {1, 8}, {6, 4}, {3, 3}, {7, 5}, {8, 8}, {9, 3}},      // 10
    {{1, 8}, {2, 6}, {3, 4}, {4, 7}, {1, 8}, {6, 4}, {17, 5}, {7, 5}, {8, 8}, {9, 3}},     // 11
    {{1, 8}, {1, 8}, {16, 4}, {16, 4}, {16, 2}, {16, 4}, {3, 4}, {7, 5}, {12, 1}, {12, 1}}, // 12
    {{1, 8}, {2, 6}, {16, 4}, {16, 4}, {16, 2}, {16, 4}, {3, 4}, {7, 5}, {12, 1}, {12, 1}}, // 13
    {{18, 2}, {18, 2}, {18, 2}, {18, 2}, {18, 2}, {18, 2}, {18, 2}, {18, 2}, {18, 2}, {18, 2}}, // 14
};
static_assert(kOutOfPlayKind == kFigureWeaponKinds - 1);

// Each index falls back to 0 on its own: kind 20 with activity 3 gives the cell of kind 0 and
// activity 3.
const AnimationCell& AnimationCellFor(int32_t kind, int32_t activity)
{
    if (kind < 0 || kind >= kFigureWeaponKinds)
        kind = 0;
    if (activity < 0 || activity >= kActivities)
        activity = 0;
    return kAnimationCells[kind][activity];
}

int32_t BaseDuration(const AnimationCell& cell, int32_t variant)
{
    // Patterns are numbered from 1, the array from 0.
    const AnimationPattern& p = kAnimationPatterns[cell.pattern - 1];
    return variant >= 0 && variant < p.count ? p.durations[variant] : 0;
}

}  // namespace

// The cell's count limits the variant before the pattern's does: kind 1 with activity 4 uses 8
// variants, so variant 10 gives 0 although pattern 5 holds 300 there.
int32_t AnimationBaseDuration(int32_t kind, int32_t activity, int32_t variant)
{
    const AnimationCell& cell = AnimationCellFor(kind, activity);
    return variant < cell.count ? BaseDuration(cell, variant) : 0;
}

int32_t AnimationVariantCount(int32_t kind, int32_t activity)
{
    return AnimationCellFor(kind, activity).count;
}

// Out of play, a unit shows one figure, or none if it is aboard a carrier or is a crewed weapon
// that another unit names as its housing. In play, more than one figure needs a squad spotted at
// least to its class.
int32_t Infantry::FigureCountAtLevel(int32_t level)
{
    if (!inPlay) {
        if (IsAboardCarrier())
            return 0;
        const int32_t c = MainWeaponClass();
        if (c >= kWeaponClassGun && c <= kWeaponClassMortar) {
            // A crewed weapon whose crew has left it stands empty.
            if (HandleList* units = Context().CurrentUnitList()) {
                for (int32_t i = 0; i < units->Count(); ++i) {
                    auto* other = dynamic_cast<Infantry*>(units->Get(i));
                    if (other != nullptr && other->housing == this)
                        return 0;
                }
            }
        }
        return 1;
    }
    if (level < kSpotClassKnown || !IsSquad())
        return 1;
    const InfantryType* record = Type();
    const int32_t men = record != nullptr ? record->men : 0;
    const int32_t left = MenRemaining();
    // The share of men left is tested before their number, so a small squad can still show three
    // figures: 3 of 4 men is 0.75 and gives 3. Of 10 men, 8 give 3 figures, 7 give 2 and 3 give 1.
    if (men > 0 && static_cast<float>(left) / static_cast<float>(men) >= 0.74f)
        return 3;
    return left >= 4 ? 2 : 1;
}

int32_t Infantry::VisibleFigureCount()
{
    return FigureCountAtLevel(SpotLevelForViewer(false));
}

// Returns the kind from the type record, or a vaguer one where the viewer knows less. Kind 8 shows
// as 7 until the unit is identified; a unit merely seen shows 7 if it has a gun and 0 otherwise. A
// missing record or a figure out of range gives 0.
int32_t Infantry::FigureWeaponKindAtLevel(int32_t figure, int32_t level)
{
    const InfantryType* record = Type();
    if (record == nullptr || figure < 0 || figure >= kInfantryFigures)
        return 0;
    const int32_t k = record->figureWeaponKind[figure];
    if (k == 8 && level < kSpotIdentified)
        return 7;
    if (level == kSpotIdentified || level == kSpotNone)
        return k;
    if (level == kSpotClassKnown) {
        int32_t weaponClass = kWeaponClassNone;
        const int32_t fireKind = GetWeapon(0, nullptr, &weaponClass);
        return weaponClass != kWeaponClassNone || fireKind != 0 ? k : 0;
    }
    if (level == kSpotSeen)
        return HasGun(false) ? 7 : 0;
    return 0;
}

int32_t Infantry::FigureWeaponKind(int32_t figure)
{
    return FigureWeaponKindAtLevel(figure, SpotLevelForViewer(false));
}

// True for a gun unless its weapon has both bits of 0x11 set; one of the two is not enough. A gun
// whose weapon record is not found counts as true.
bool Infantry::FacesRearWhenCarried()
{
    if (!HasGun(false))
        return false;
    const InfantryType* record = Type();
    const WeaponType* weapon = record != nullptr ? FindWeaponType(record->weapon) : nullptr;
    return weapon == nullptr || (weapon->weaponFlags & 0x11) != 0x11;
}

void Infantry::WeaponAnimation(int32_t figure, int32_t& variant, int32_t& duration, int32_t& count)
{
    PickWeaponAnimation(figure, variant, duration, count, nullptr);
}

// Takes the kind from the type record whatever the viewer has spotted, so the draws do not depend
// on the spotting level. With a null random they come from the shared generator, where adding,
// dropping or reordering a draw shifts the results of those that follow.
void Infantry::PickWeaponAnimation(int32_t figure, int32_t& variant, int32_t& duration, int32_t& count,
                                   RandomSequence* random)
{
    auto draw = [random](int32_t n) { return random != nullptr ? random->Int(n) : RandomInt(n); };
    const InfantryType* record = Type();
    const bool validFigure = figure >= 0 && figure < kInfantryFigures;
    int32_t kind = kOutOfPlayKind;
    if (inPlay)
        kind = record != nullptr && validFigure ? record->figureWeaponKind[figure] : 0;
    const int32_t activity = validFigure ? weaponStates[figure] : 0;
    const AnimationCell& cell = AnimationCellFor(kind, activity);
    count = cell.count;
    variant = draw(count);
    // The length is a fifth of the base plus a random part of up to four fifths, and 2 ms more: a
    // base of 1000 gives 202 to 1001. Figures that start together therefore drift apart. Pattern
    // 12 has a base of 0, so the draw must accept 0.
    const int32_t t = BaseDuration(cell, variant);
    duration = draw(4 * t / 5);
    duration += t / 5 + 2;
}
