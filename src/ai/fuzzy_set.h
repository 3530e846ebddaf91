#pragma once
#include <cstdint>

#include "foundation/base_object.h"
#include "foundation/float_bits.h"

inline constexpr int32_t kFuzzyCapacity = 11;

// Shoulder corners: a trapezoid open to the left or right covers every
// ordinary value up to (from) its inner corner.
inline constexpr float kOpenLow = -3.4e38f;
inline constexpr float kOpenLowInner = -3.366e38f;
inline constexpr float kOpenHighInner = 3.366e38f;
inline constexpr float kOpenHigh = 3.4e38f;

// A rule table read as table[column + row x columns]: the row is a member of
// the set the combination is called on, the column a member of the argument.
struct FuzzyRule {
    const uint8_t* table = nullptr;
    int32_t rows = 0;
    int32_t columns = 0;

    // Ids outside the table give level 0, so a stray id never reads past it.
    int32_t Apply(int32_t argumentMember, int32_t ownMember) const;
};

// A few numbered levels with degrees of membership. A plain value: copied
// whole, nothing on the heap, at most eleven pairs in the order added.
class FuzzySet : public BaseObject {
public:
    FuzzySet() = default;
    FuzzySet(const FuzzySet&) = default;
    FuzzySet& operator=(const FuzzySet&) = default;

    // A set holding one level at full membership.
    static FuzzySet Single(int32_t member);

    void AddTrapezoid(int32_t member, float x, float a1, float a2, float a3, float a4);
    void Accumulate(int32_t member, float value, bool add);
    // output := the products of memberships summed per resulting level.
    void CombineByRule(const FuzzyRule& rule, const FuzzySet& argument, FuzzySet& output) const;
    float TotalMembership() const;
    // 0 when the total membership is 0.
    float AverageOfValues(const float* values, int32_t valueCount) const;
    // 0 when the total membership is 0 (no caller builds such a set).
    float AverageMember() const;

    int32_t Count() const { return count_; }
    int32_t MemberAt(int32_t i) const { return memberIds_[i]; }
    float MembershipAt(int32_t i) const { return memberships_[i]; }
    // The summed membership of one level; 0 when absent.
    float MembershipOf(int32_t member) const;

private:
    int8_t count_ = 0;
    int8_t memberIds_[kFuzzyCapacity] = {};
    float memberships_[kFuzzyCapacity] = {};
};

// The same members with the same degrees, to the bit.
inline bool SameSet(const FuzzySet& a, const FuzzySet& b)
{
    if (a.Count() != b.Count())
        return false;
    for (int32_t i = 0; i < a.Count(); ++i)
        if (a.MemberAt(i) != b.MemberAt(i) || !SameBits(a.MembershipAt(i), b.MembershipAt(i)))
            return false;
    return true;
}
