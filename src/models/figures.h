#pragma once
// Soldier figures at seven levels of detail, drawn in figure units at the
// unit's place; each leaves the matrix stack as it found it.
#include <cstdint>

class FigureUnit;

void DrawFigureLod0(FigureUnit& unit, int32_t man, bool clip);
void DrawFigureLod1(FigureUnit& unit, int32_t man, bool clip);
void DrawFigureLod2(FigureUnit& unit, int32_t man, bool clip);
void DrawFigureLod3(FigureUnit& unit, int32_t man, bool clip);
void DrawFigureLod4(FigureUnit& unit, int32_t man, bool clip);
void DrawFigureLod5(FigureUnit& unit, int32_t man, bool clip);
void DrawFigureLod6(FigureUnit& unit, int32_t man, bool clip);

// The level by number (0..6); nothing outside.
void DrawFigure(int32_t level, FigureUnit& unit, int32_t man, bool clip);
