#pragma once
#include <cstdint>

// The one random generator of the whole program. The number and order of
// draws is behaviour: two machines of a network game draw in lockstep.
void SetRandomSeed(uint32_t n);
void SeedRandom();
uint32_t GetRandomSeed();
int32_t RawRandom();          // 0..32767
// Generator steps since the program started; RandomInt, RandomFraction and
// RandomFloat take two each. Tests count draws with it.
uint64_t RandomStepCount();
// Takes as many generator steps as a skipped computation would have: the
// generator ends where the computation would have left it.
void ReplayRandomSteps(uint64_t steps);
int32_t RandomInt(int32_t n);  // [0, n); 0 and no draw when n <= 0
int32_t RandomOneToN(int32_t n);
float RandomFraction();
float RandomFloat(float x);

// A generator apart from the game's one, for what only the view uses (the
// figures' animation frames): its draws never move the battle's. Same
// formula as the game's generator.
class RandomSequence {
public:
    explicit RandomSequence(uint32_t seed) : seed_(seed) {}
    void Seed(uint32_t n) { seed_ = n; }
    uint32_t State() const { return seed_; }
    int32_t Raw();      // 0..32767
    int32_t Int(int32_t n);  // [0, n); 0 and no draw when n <= 0

private:
    uint32_t seed_;
};

// An answer whose working-out draws from the generator, kept with the steps
// it took: asked again with an equal key, it takes the same steps instead of
// the work. The key must hold everything the answer and its steps follow from.
template <typename Key, typename Value>
class RandomStepsMemo {
public:
    template <typename Work>
    Value Get(const Key& key, Work&& work)
    {
        if (valid_ && key_ == key) {
            ReplayRandomSteps(steps_);
            return value_;
        }
        const uint64_t before = RandomStepCount();
        const Value value = work();
        key_ = key;
        value_ = value;
        steps_ = RandomStepCount() - before;
        valid_ = true;
        return value;
    }

private:
    bool valid_ = false;
    Key key_{};
    Value value_{};
    uint64_t steps_ = 0;
};
