/*
 * Decides what a viewer takes a vehicle for and what name it is shown under. PickApparentKind
 * draws a kind from the table for the true one and stores it with a typical type and a category.
 * Later questions read that stored kind, unless the vehicle is the viewer's own or identified,
 * when the true kind is used. Naming never draws, so it does not change the guess.
 */
#include "foundation/pstring.h"
#include "foundation/random.h"
#include "units/database_records.h"
#include "units/unit_services.h"
#include "units/vehicle/vehicle.h"

namespace {

constexpr int32_t kLookAlikeKinds = 40;
constexpr int32_t kCasemateKind = 39;
constexpr int32_t kKindTextBase = 5700;
constexpr int32_t kFallbackTypicalType = 145;

// One band of draws of a misidentification row: draws up to `last` give
// `apparent`, or `late` from the date `lateFrom` on (0: no date rule).
struct DrawBand {
    // Inclusive, and counted from draw 0.
    int32_t last;
    int32_t apparent;
    int32_t late = -1;
    int32_t lateFrom = 0;
};

struct Misidentification {
    int32_t trueKind;
    int32_t range;
    // The last band given ends at range - 1, so each draw in range meets a band. Slots a row
    // leaves out are zero-filled and lie behind it, where no such draw gets. A new row must keep
    // this.
    DrawBand bands[4];
};

// true kind, draw range, then the bands in rising draw order.
constexpr Misidentification kMisidentifications[] = {
    {0, 13, {{6, 0}, {7, 1}, {11, 2}, {12, 5}}},
    {1, 12, {{0, 0}, {2, 2}, {11, 1}}},
    {2, 5, {{0, 1}, {4, 2}}},
    {3, 7, {{0, 0}, {5, 3}, {6, 4}}},
    {4, 6, {{0, 3}, {5, 4}}},
    {5, 7, {{0, 0}, {5, 5}, {6, 7}}},
    {6, 6, {{0, 5}, {5, 6}}},
    {7, 6, {{0, 5}, {5, 7}}},
    {8, 9, {{2, 4}, {3, 5}, {8, 8}}},
    {11, 8, {{5, 11}, {6, 13}, {7, 13, 16, 4412}}},
    {12, 8, {{0, 11}, {4, 12}, {7, 13}}},
    {13, 8, {{2, 11}, {7, 13}}},
    {15, 12, {{0, 11}, {9, 15}, {10, 15, 16, 4412}, {11, 18}}},
    {16, 11, {{2, 11}, {3, 13}, {4, 15}, {10, 16}}},
    {18, 6, {{0, 15}, {5, 18}}},
    {23, 12, {{0, 24}, {1, 31}, {2, 34}, {11, 23}}},
    {24, 24, {{2, 25}, {3, 26}, {5, 29}, {23, 24}}},
    {25, 10, {{0, 24}, {1, 29}, {9, 25}}},
    {26, 20, {{1, 24}, {2, 28}, {3, 27}, {19, 26}}},
    {27, 12, {{0, 24}, {3, 26}, {11, 27}}},
    {28, 20, {{0, 24}, {2, 26}, {19, 28}}},
    {29, 20, {{2, 25}, {4, 24}, {19, 29}}},
    {34, 6, {{0, 23}, {5, 34}}},
};

// Null means the kind has no row and is never mistaken for another.
const Misidentification* MisidentificationOf(int32_t trueKind)
{
    for (const Misidentification& m : kMisidentifications)
        if (m.trueKind == trueKind)
            return &m;
    return nullptr;
}

// The typical vehicle of each look-alike kind, and the later one some kinds
// take from a date on.
struct TypicalType {
    int32_t type;
    int32_t late = -1;
    int32_t lateFrom = 0;  // the first date of the late type ("after 4412" is 4413)
};

// Indexed by kind, so the order matters. Kind 12 gives type 10, and type 35 from 4502 on.
constexpr TypicalType kTypicalTypes[kLookAlikeKinds] = {
    {145}, {170}, {165}, {155}, {179}, {134}, {192}, {184}, {140}, {203},           // 0..9
    {201}, {10},  {10, 35, 4502}, {30, 38, 4413}, {23}, {21}, {21, 34, 4412}, {0},  // 10..17
    {24},  {29},  {45}, {43}, {46}, {63}, {73}, {74}, {81}, {81, 84, 4503},         // 18..27
    {87},  {90, 92, 4413}, {93}, {77}, {95}, {97}, {102}, {109}, {115}, {114},      // 28..37
    {116}, {207},                                                                   // 38..39
};

// The kind whose text names a kind at class level; the rest name themselves.
int32_t ShownKind(int32_t kind)
{
    // Several kinds share one text: 14 and 30 both show as 4.
    switch (kind) {
    case 14:
    case 30:
        return 4;
    case 17:
    case 32:
        return 6;
    case 18:
    case 34:
        return 7;
    case 19:
    case 33:
        return 8;
    case 20:
    case 36:
        return 9;
    case 21:
    case 37:
        return 10;
    case 23:
        return 5;
    case 29:
        return 13;
    case 38:
        return 22;
    default:
        return kind;
    }
}

int32_t CategoryText(VehicleCategory category)
{
    switch (category) {
    case kCategoryCasemate:
        return 5803;
    case kCategorySoft:
        return 5800;
    case kCategoryLightArmour:
        return 5801;
    default:
        return 5802;
    }
}

}  // namespace

// 0 tells the caller that there is nothing to draw for this kind.
int32_t MisidentificationDrawRange(int32_t trueKind)
{
    const Misidentification* m = MisidentificationOf(trueKind);
    return m != nullptr ? m->range : 0;
}

// The first band reaching the draw wins. For kind 11, draw 7 gives 13 before 4412 and 16 from then
// on; for kind 0, draws 0 to 6 of 13 keep the true kind. A draw past the last band also falls back
// to the true kind.
int32_t ApparentKindFor(int32_t trueKind, int32_t draw, int32_t date)
{
    const Misidentification* m = MisidentificationOf(trueKind);
    if (m == nullptr)
        return trueKind;
    for (const DrawBand& band : m->bands)
        if (draw <= band.last)
            return band.lateFrom != 0 && date >= band.lateFrom ? band.late : band.apparent;
    return trueKind;
}

int32_t TypicalTypeOfKind(int32_t kind, int32_t date)
{
    // Guards the table, since a kind outside 0 to 39 would read past it.
    if (kind < 0 || kind >= kLookAlikeKinds)
        return kFallbackTypicalType;
    const TypicalType& t = kTypicalTypes[kind];
    return t.lateFrom != 0 && date >= t.lateFrom ? t.late : t.type;
}

VehicleCategory CategoryOfKind(int32_t kind)
{
    if ((kind >= 5 && kind <= 8) || (kind >= 15 && kind <= 19) || kind == 22 || kind == 23 ||
        (kind >= 32 && kind <= 35) || kind == 38)
        return kCategoryLightArmour;
    if (kind == 9 || kind == 10 || kind == 20 || kind == 21 || kind == 36 || kind == 37)
        return kCategorySoft;
    if (kind == kCasemateKind)
        return kCategoryCasemate;
    // Kinds not listed above, even ones outside the table, count as tanks.
    return kCategoryTank;
}

void Vehicle::PickApparentKind()
{
    const int32_t trueKind = Type().lookAlikeKind;
    const int32_t date = Context().Date();
    const int32_t range = MisidentificationDrawRange(trueKind);
    // With no row the random draw is skipped and 0 stands in, which ApparentKindFor ignores.
    const int32_t draw = range > 0 ? RandomInt(range) : 0;
    // Must be stored first, because the type and category below are both taken from it.
    apparentKind = ApparentKindFor(trueKind, draw, date);
    partlyIdentifiedType = TypicalTypeOfKind(apparentKind, date);
    genericType = ApparentCategory(true);
}

int32_t Vehicle::ApparentKind()
{
    // The viewer's own side and identified vehicles bypass the stored guess.
    if (IsOwnUnitOf(SideIndexFromLocal(Context().LocalSide())) || spotLevel >= kSpotIdentified)
        return Type().lookAlikeKind;
    return apparentKind;
}

// The stored kind gives an outsider's view whatever side is viewing, which PickApparentKind needs;
// otherwise the viewer's side and spot level decide.
VehicleCategory Vehicle::ApparentCategory(bool useStoredKind)
{
    return CategoryOfKind(useStoredKind ? apparentKind : ApparentKind());
}

// Appends to out and does not clear it. The better the spotting, the narrower the answer: the
// type's own name, then a class text, then one of four category texts.
void Vehicle::GetDisplayName(PString& out, bool longForm)
{
    const int32_t level = SpotLevelForViewer(true);
    if (level >= kSpotIdentified) {
        out.AppendCString((longForm ? Type().longName : Type().shortName).text);
    } else if (level == kSpotClassKnown) {
        // A vehicle seen as kind 14 shows as 4 and so reads text 5704. The casemate kind has no
        // class text here and uses the true type's short name.
        const int32_t kind = ShownKind(ApparentKind());
        if (kind == kCasemateKind)
            out.AppendCString(Type().shortName.text);
        else
            out.AppendResourceString(kKindTextBase + kind);
    } else {
        out.AppendResourceString(CategoryText(ApparentCategory(false)));
    }
}
