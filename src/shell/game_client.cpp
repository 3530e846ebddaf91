/*
 * Default hooks that leave a game free to override just what it needs; by default a close request
 * ends the program.
 */
#include "shell/game_client.h"

#include "shell/application.h"

void GameClient::StartUp() {}

void GameClient::GetDisplayChoice(DisplaySettings& settings)
{
    settings.bytes[0] = 0;
    settings.bytes[1] = 0;
}

void GameClient::SaveDisplayChoice(const DisplaySettings&) {}
void GameClient::DisplayReady() {}
void GameClient::WindowMinimised() {}
void GameClient::Reactivated() {}
void GameClient::KeyPressed(uint8_t, bool, bool) {}
void GameClient::Command(int32_t) {}
void GameClient::Frame() {}
void GameClient::Idle() {}
void GameClient::SetVideoMemory(int32_t, bool) {}

void GameClient::CloseRequested()
{
    // Without an application there is nothing to quit, so the request is dropped.
    if (gApplication != nullptr)
        gApplication->RequestQuit();
}
