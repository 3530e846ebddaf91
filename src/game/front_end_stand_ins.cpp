// Parts of the front end whose own code is written elsewhere: until it is
// here, the selection screen has no list and nothing can be chosen on it.
#include "game/front_end_screens.h"

Pane* FrontEndScreens::CreateScenarioList(Pane*)
{
    return nullptr;
}

FileStream* FrontEndScreens::ChosenListFile(Pane*, bool& quickBattle)
{
    quickBattle = false;
    return nullptr;
}
