#pragma once
// What the command lines need of the units and of the screen: projections,
// the plotted leg's rules, and one small drawing surface that tests replace.
#include <cstdint>

class PString;
class Unit;

// The unit's point (position and elevation) on the screen, each coordinate
// rounded to the nearest pixel; 0, 0 without a renderer.
void UnitScreenPosition(Unit& unit, int32_t& x, int32_t& y);

// For a unit of the attacking side, over ground of types 4 to 7: the nearest
// wire or roadblock within 50 of the point while it is still unspotted; null
// otherwise, so that the pending leg gives nothing away.
Unit* UnseenObstacleAt(Unit& unit, float x, float y);

struct WorldPoint {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

// Where the command lines and their texts go.
class CommandLineCanvas {
public:
    virtual ~CommandLineCanvas() = default;
    // A ribbon over the ground in a row of the command-line texture; wide
    // for the aiming line.
    virtual void StyledLine(const WorldPoint& from, const WorldPoint& to, int32_t style, bool wide) = 0;
    // Untextured, components 0 to 1.
    virtual void ColouredLine(const WorldPoint& from, const WorldPoint& to, float red, float green, float blue,
                              bool wide) = 0;
    // The screen point, unclamped; false when it lies off the view or
    // behind the eye.
    virtual bool Project(const WorldPoint& point, int32_t& x, int32_t& y) = 0;
    // Centred on x, y the baseline, over a black shadow.
    virtual void Text(const PString& text, int32_t x, int32_t y, uint8_t red, uint8_t green, uint8_t blue) = 0;
};

// The leg from the end of the unit's path (or the unit) to the point, in
// the style of the order, or the refused style when the unit cannot go.
void DrawPendingLeg(CommandLineCanvas& canvas, Unit& unit, float x, float y, float height, int32_t order);
