#pragma once
#include <cstdint>

#include "foundation/base_object.h"

// A smoke column; the battle makes and ages them, the map keeps and stores
// them.
class SmokeSource : public BaseObject {
public:
    SmokeSource() = default;
    SmokeSource& operator=(const SmokeSource&) = delete;

    BaseObject* Clone() override { return new SmokeSource(*this); }
    void Read(FileStream& stream) override;
    void Write(FileStream& stream) override;

    float x = 0.0f;
    float y = 0.0f;
    int32_t startTick = 0;
    int32_t remainingTicks = 0;
    float smokeSize = 0.0f;

private:
    SmokeSource(const SmokeSource&) = default;
};
