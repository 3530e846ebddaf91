#pragma once
#include <cstdint>

#include "foundation/base_object.h"

class Battle;
class FileStream;
class HandleList;

// A victory flag: it scores for the side that holds it at the end.
class ObjectivePoint : public BaseObject {
public:
    static constexpr int32_t kRecordSize = 13;

    // A position drawn in [50, 150) for x, then y.
    ObjectivePoint();

    void Read(FileStream& stream) override;
    void Write(FileStream& stream) override;

    // The point's worth to a side, by the battle's objective value for a
    // dynamic point; split: the defender shares it among the points.
    float ValueForSide(const Battle& battle, bool german, bool split) const;
    // Who holds the point now, from the battle's units; visibleOnly: only
    // what the viewing side has spotted counts.
    void UpdateHolder(Battle& battle, bool visibleOnly);
    // The holder only counts while the point is not contested.
    struct Holding {
        bool contested = true;
        int32_t holder = 0;
    };
    // Who would hold the point in the battle by these units, the point left
    // as it is.
    Holding HoldingBy(Battle& battle, HandleList& units, bool visibleOnly) const;

    float x = 0.0f;
    float y = 0.0f;
    int32_t kind = 0;  // 0 small flag, 1 large flag
    bool contested = true;
    int32_t holder = 0;  // nationality, while not contested
    bool dynamic = false;
    bool active = false;
};
