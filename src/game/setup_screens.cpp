/*
 * Bodies of the screens before a battle: the calls show and change nothing, and the two that
 * answer return true.
 */
#include "game/setup_screens.h"

#include "game/front_end_screens.h"

void SetupScreens::ShowPlayersScreen() {}
void SetupScreens::ShowConnectionScreen() {}
bool SetupScreens::AcceptConnectionScreen() { return true; }
void SetupScreens::SetTimeLimitVisible(bool) {}
void SetupScreens::ShowPasswordPanel() {}
bool SetupScreens::CheckPassword() { return true; }
void SetupScreens::ForgetPasswordField() {}
void SetupScreens::RootGone() {}
