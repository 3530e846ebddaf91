/*
 * Gives units their leaders' surnames and writes those leaders out as text. PickSurname stores
 * only an index in the unit and marks it in the used flags that the units of one context share.
 * FormatLeaderName later turns the index into text through the surname table, with a rank worked
 * out afresh from the unit's present role.
 */
#include "foundation/random.h"
#include "units/database_records.h"
#include "units/force_codes.h"
#include "units/infantry/infantry.h"
#include "units/leader_name_tables.h"
#include "units/unit.h"
#include "units/unit_services.h"

namespace {

constexpr int32_t kSurnameDraws = 5000;
constexpr int32_t kForceWaffenSs = 8;
constexpr int32_t kRankColumns = 6;

int32_t SurnamesOf(int32_t nationality)
{
    // The cap keeps drawn indices below kSurnameSlots, the range the used flags are kept for, even
    // when the table is longer.
    const int32_t n = SurnameCount(nationality);
    return n > kSurnameSlots ? kSurnameSlots : n;
}

// Draws into the index until a free surname turns up; true when all draws
// missed.
bool DrawSurname(UnitNaming& naming, int32_t nationality, int32_t count, int16_t& index)
{
    for (int32_t i = 0; i < kSurnameDraws; ++i) {
        // The index is overwritten on each draw, so after 5000 misses it still holds a valid
        // surname, though one already taken.
        index = static_cast<int16_t>(RandomInt(count));
        bool& used = naming.surnameUsed[nationality][index];
        if (!used) {
            used = true;
            return false;
        }
    }
    return true;
}

}  // namespace

void Unit::PickSurname()
{
    const int32_t nat = Nationality();
    if (nat < 0 || nat >= kSurnameNations)
        return;
    const int32_t count = SurnamesOf(nat);
    if (count <= 0)
        return;
    UnitNaming& naming = Context().Naming();
    // An index of -1 is left alone and draws nothing. When the draws run out, the unit keeps its
    // repeated surname and all flags of the nationality are cleared, its own included.
    if (nameIndex != -1 && DrawSurname(naming, nat, count, nameIndex)) {
        // The table has run out: the battle starts reusing it.
        for (int32_t i = 0; i < count; ++i)
            naming.surnameUsed[nat][i] = false;
    }
    auto* infantry = dynamic_cast<Infantry*>(this);
    if (infantry != nullptr && infantry->IsSquad())
        DrawSurname(naming, nat, count, infantry->secondLeaderName);
}

namespace {

void AppendOwnLeaderName(Unit& unit, PString& out, bool withRank)
{
    auto* infantry = dynamic_cast<Infantry*>(&unit);
    const int32_t nat = unit.Nationality();
    if (withRank) {
        const int32_t row = nat != kNationalityGerman ? 2 : (unit.forceCode == kForceWaffenSs ? 1 : 0);
        int32_t column = 0;
        int32_t level = 0;
        // The tests run in order and the first match decides. A level of 2 gives column 3, a
        // captain; a level of 5 would give 6, past the last column, and falls back to 0.
        if (infantry == nullptr)
            column = unit.HasWeapon(0) ? 1 : 0;
        else if (unit.SplitPartnerIfSecondHalf() != nullptr)
            column = 0;
        else if (infantry->IsHeadquarters(&level) || level != 0)
            column = level + 1;
        else if (infantry->IsSquad())
            column = 1;
        else if (unit.IsArtilleryObserver())
            column = 2;
        // A level the ranks do not reach takes the lowest rank.
        if (column < 0 || column >= kRankColumns)
            column = 0;
        out.AppendCString(RankAbbreviation(row, column));
        out.AppendChar(' ');
    }
    // A negative index means no table surname: the custom name stands in, or nothing follows the
    // rank.
    if (unit.nameIndex < 0) {
        if (unit.customName != nullptr)
            out.Append(*unit.customName);
        return;
    }
    const int32_t count = SurnameCount(nat);
    if (count <= 0)
        return;
    // The remainder keeps any stored index inside the table: with 430 surnames, index 435 reads
    // entry 5.
    if (const char* surname = SurnameEntry(nat, unit.nameIndex % count))
        out.AppendCString(surname);
}

}  // namespace

void Unit::FormatLeaderName(PString& out, bool withRank)
{
    // The helper only appends, so old text must go first.
    out.AssignCString("");
    // A team aboard another unit shows that unit's leader; one level only.
    Unit* aboard = AboardUnit();
    AppendOwnLeaderName(aboard != nullptr ? *aboard : *this, out, withRank);
}
