#pragma once
// Answers of the speed rule's parts kept for a moment, because a moving
// vehicle asks the same question several times within one step.

// The cosine and sine of a heading in degrees, as the movement rules take
// them: of the double angle heading x pi / 180.
struct HeadingDirection {
    double cos;
    double sin;
};

// The same heading is turned into a direction several times a tick (the
// speed probe, the turning rate, the step) and again the next tick while
// the hull holds it, so answers are kept by the heading's exact value. It
// depends on nothing else.
HeadingDirection DirectionOfHeading(float heading);

// While it lives, the speed rule keeps what it made of the vehicle's place
// and ground (its probe, terrain, load, slope and ground condition) and
// reuses it while the vehicle's fields it read are unchanged. Only the
// movement step opens it, round the turning-rate questions and its own
// speed, where nothing else in the battle changes.
class GroundReadingScope {
public:
    GroundReadingScope();
    ~GroundReadingScope();
    GroundReadingScope(const GroundReadingScope&) = delete;
    GroundReadingScope& operator=(const GroundReadingScope&) = delete;
};
