/*
 * Turns a message box kind into its text lines and button commands. The kind indexes a table of
 * string ids and commands, and the texts are loaded from the string resources; only the handicap
 * box is composed from several strings and a number.
 */
#include "game/message_box.h"

namespace {

constexpr int32_t kKindCount = 32;
constexpr int32_t kHandicapKind = 8;
constexpr int32_t kHandicapOfInitialForce = 2500;
constexpr int32_t kHandicapInitialForceBase = 5000;

constexpr int32_t kStringGermans = 130;
constexpr int32_t kStringAllies = 131;
constexpr int32_t kStringHave = 330;
constexpr int32_t kStringExtraTroops = 331;
constexpr int32_t kStringOfInitialForce = 317;

struct KindEntry {
    int16_t line1;   // 0: the kind shows nothing
    int16_t line2;   // 0: none
    int32_t first;
    int32_t second;  // -1: one button
};

// Network failures 0 to 5 and 28 to 30 return to the main menu; kind 8 is
// built apart.
constexpr KindEntry kKinds[kKindCount] = {
    {1700, 0, 82, -1},     {1701, 1702, 82, -1}, {1705, 1706, 82, -1}, {1703, 1704, 82, -1},
    {1709, 1704, 82, -1},  {1711, 1704, 82, -1}, {0, 0, 0, -1},        {325, 0, 84, -1},
    {0, 0, 84, -1},        {337, 336, 84, -1},   {332, 336, 84, -1},   {338, 339, 84, -1},
    {326, 0, 84, -1},      {327, 0, 84, -1},     {318, 319, 80, -1},   {321, 0, 81, 84},
    {322, 0, 86, 87},      {323, 0, 88, 89},     {324, 0, 18, 17},     {328, 0, 82, 84},
    {320, 0, 109, 110},    {320, 0, 111, 112},   {320, 0, 113, 114},   {320, 0, 115, 116},
    {333, 0, 78, 83},      {334, 0, 84, -1},     {335, 0, 83, -1},     {329, 0, 84, -1},
    {1703, 0, 82, -1},     {1709, 0, 82, -1},    {1711, 0, 82, -1},
    {466, 467, 84, -1},
};

}  // namespace

bool MessageBoxKindTexts(int32_t kind, int32_t handicap, MessageBoxTexts& out)
{
    if (kind < 0 || kind >= kKindCount)
        return false;
    const KindEntry& entry = kKinds[kind];
    // Set before the kind is known to show anything: kind 6 returns false with out already
    // changed, while a kind out of range leaves it untouched.
    out.firstCommand = entry.first;
    out.secondCommand = entry.second;
    out.line1.AssignCString("");
    out.line2.AssignCString("");
    if (kind == kHandicapKind) {
        // Values from 2500 up carry a second meaning, centred on 5000; a negative result names the
        // Germans. So 4990 gives -10, the Germans with 10 and the initial force wording, while 300
        // gives the Allies 300 with the extra troops wording.
        bool ofInitialForce = handicap >= kHandicapOfInitialForce;
        int32_t shown = ofInitialForce ? handicap - kHandicapInitialForceBase : handicap;
        out.line1.LoadResourceString(shown < 0 ? kStringGermans : kStringAllies);
        out.line1.AppendResourceString(kStringHave);
        out.line1.AppendNumber(shown < 0 ? -shown : shown);
        out.line1.AppendResourceString(ofInitialForce ? kStringOfInitialForce : kStringExtraTroops);
        return true;
    }
    if (entry.line1 == 0)
        return false;
    out.line1.LoadResourceString(entry.line1);
    if (entry.line2 != 0)
        out.line2.LoadResourceString(entry.line2);
    return true;
}
