/*
 * Grades plain numbers into weighted levels, combines two such sets through a rule table and
 * reduces a set to one number again. CombineByRule multiplies each pair of positive memberships
 * and gathers the products by resulting level through Accumulate. The averages divide by the total
 * membership, so degrees need not sum to 1. A full set drops further levels silently.
 */
#include "ai/fuzzy_set.h"

int32_t FuzzyRule::Apply(int32_t argumentMember, int32_t ownMember) const
{
    if (argumentMember < 0 || argumentMember >= columns || ownMember < 0 || ownMember >= rows)
        return 0;
    // With 5 columns, argument member 2 and own member 1 read entry 2 + 1 * 5 = 7.
    return table[argumentMember + ownMember * columns];
}

FuzzySet FuzzySet::Single(int32_t member)
{
    FuzzySet set;
    set.Accumulate(member, 1.0f, false);
    return set;
}

void FuzzySet::AddTrapezoid(int32_t member, float x, float a1, float a2, float a3, float a4)
{
    if (count_ >= kFuzzyCapacity)
        return;
    // Written so that NaN fails both tests and adds nothing.
    if (!(x > a1) || !(x < a4))
        return;
    float membership;
    // Equal corners cannot divide by zero: if a1 == a2, no x gets into the rising branch; if a3 ==
    // a4, none gets into the falling one. Corners 0, 1, 2, 4 with x = 3 give 1 - 1/2 = 0.5.
    if (x <= a2)
        membership = (x - a1) / (a2 - a1);
    else if (x < a3)
        membership = 1.0f;
    else
        membership = 1.0f - (x - a3) / (a4 - a3);
    if (!(membership > 0.0f))
        return;
    memberIds_[count_] = static_cast<int8_t>(member);
    memberships_[count_] = membership;
    ++count_;
}

void FuzzySet::Accumulate(int32_t member, float value, bool add)
{
    for (int32_t i = 0; i < count_; ++i) {
        if (memberIds_[i] == member) {
            memberships_[i] = add ? memberships_[i] + value : value;
            return;
        }
    }
    if (count_ >= kFuzzyCapacity)
        return;
    memberIds_[count_] = static_cast<int8_t>(member);
    memberships_[count_] = value;
    ++count_;
}

void FuzzySet::CombineByRule(const FuzzyRule& rule, const FuzzySet& argument, FuzzySet& output) const
{
    // Built apart, so output may be this set or the argument.
    FuzzySet result;
    for (int32_t j = 0; j < argument.count_; ++j) {
        const float mb = argument.memberships_[j];
        if (mb <= 0.0f)
            continue;
        for (int32_t i = 0; i < count_; ++i) {
            const float ma = memberships_[i];
            if (ma <= 0.0f)
                continue;
            const float p = ma * mb;
            if (p > 0.0f)
                result.Accumulate(rule.Apply(argument.memberIds_[j], memberIds_[i]), p, true);
        }
    }
    output = result;
}

float FuzzySet::TotalMembership() const
{
    float total = 0.0f;
    for (int32_t i = 0; i < count_; ++i)
        total = total + memberships_[i];
    return total;
}

float FuzzySet::AverageOfValues(const float* values, int32_t valueCount) const
{
    float sum = 0.0f;
    for (int32_t i = 0; i < count_; ++i) {
        const int32_t m = memberIds_[i];
        // An id without a value adds 0 here but still counts in the total, pulling the average
        // toward 0.
        const float v = m >= 0 && m < valueCount ? values[m] : 0.0f;
        sum = sum + v * memberships_[i];
    }
    const float total = TotalMembership();
    if (total == 0.0f)
        return 0.0f;
    return sum / total;
}

float FuzzySet::AverageMember() const
{
    float sum = 0.0f;
    for (int32_t i = 0; i < count_; ++i)
        sum = sum + static_cast<float>(memberIds_[i]) * memberships_[i];
    const float total = TotalMembership();
    if (total == 0.0f)
        return 0.0f;
    // Levels 1 and 3 at 0.2 and 0.6 give 2.0 / 0.8 = 2.5.
    return sum / total;
}

float FuzzySet::MembershipOf(int32_t member) const
{
    // Sums all matches, since AddTrapezoid appends without merging and a level may be stored
    // twice.
    float total = 0.0f;
    for (int32_t i = 0; i < count_; ++i) {
        if (memberIds_[i] == member)
            total = total + memberships_[i];
    }
    return total;
}
