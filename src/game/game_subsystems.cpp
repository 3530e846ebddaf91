/*
 * Creates the display and the game controller and passes network polling and closing to the global
 * functions. CreateGame hands on the stored display, so CreateDisplay comes first.
 */
#include "game/game_subsystems.h"

#include "game/game_controller.h"
#include "game/string_table.h"
#include "net/net_session.h"
#include "shell/plain_display.h"

GameSubsystems::GameSubsystems()
{
    InstallStringTable();
}

DisplayService* GameSubsystems::CreateDisplay()
{
    display_ = new PlainDisplay;
    return display_;
}

GameClient* GameSubsystems::CreateGame()
{
    return new GameController(display_, nullptr);
}

void GameSubsystems::NetPoll()
{
    ::NetPoll();
}

void GameSubsystems::NetClose()
{
    ::NetClose();
}
