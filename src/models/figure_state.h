#pragma once
// The soldier figures' program-wide state and the small rules around it.
#include <cstdint>

class FigureUnit;

// Set by infantry and rider drawing before the figures of a unit.
extern int32_t gFigureForce;         // force code whose head-gear and lower legs show
extern int32_t gFigureTextureSet;    // 0 the unit's own look, 1 its nationality's generic look
extern int32_t gFigureFaceIndex;     // 0..11
extern uint8_t gFigureNoLegs;
extern uint8_t gFigureNoArms;
extern uint8_t gFigureRiderItem;     // the rider's kind-9 item replaces the weapon
extern bool gFigureUnitAppearance;   // men's faces from the unit; unidentified units look generic

constexpr int32_t kFigureLevels = 7;
constexpr int32_t kFigureFaces = 12;
constexpr int32_t kFigureForces = 19;

// Level of detail 0..6 by projected size; every threshold is strict.
int32_t FigureLevelForSize(float size);

// Moves the current matrix to man's place in his team (figure units).
void OffsetFigureInTeam(int32_t man, bool riding, bool threeMen);

// Element k (0..5) of a force's uniform row: picture 5000 + t (15000 + t in
// snow where drawn), t below 0 for none. Forces 0 and 1 wear their late
// uniforms (rows 19 and 20) from battle date 4412 on; codes outside the
// table take its last row.
int32_t UniformIndex(int32_t force, int32_t battleDate, int32_t k);

// Rider drawing: poses man 0 of a template unit; codes outside 0..9 act as 0.
void SetRiderPose(FigureUnit& rider, int32_t code, float headTurn);
// Draws the battle map's template of a force (0..18) at x, y, z (units of
// 0.04), turned by heading, through the template's own drawing.
void DrawRiderFigure(int32_t code, int32_t templateIndex, float x, float y, float z, float heading, float headTurn,
                     bool clip, float size);
