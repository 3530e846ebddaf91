/*
 * Each operation accepts its arguments and returns without touching any state.
 */
#include "game/briefing_screen.h"

#include "game/front_end_screens.h"

void BriefingScreen::Show(int32_t, bool, bool, int32_t, bool) {}
void BriefingScreen::TurnPage(bool) {}
void BriefingScreen::Close() {}
void BriefingScreen::RootGone() {}
