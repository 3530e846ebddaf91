#pragma once
#include "shell/subsystems.h"

class DisplayService;

// The libraries of the game binary as start-up creates them: the string
// table, the sound manager, the texture cache, the display, the game controller and the two-player link.
// While it exists buttons click through the sound manager and the file
// dialogs are the game's own chooser.
class GameSubsystems : public Subsystems {
public:
    GameSubsystems();
    ~GameSubsystems() override;

    SoundService* CreateSoundManager() override;
    TextureService* CreateTextureCache() override;
    DisplayService* CreateDisplay() override;
    GameClient* CreateGame() override;
    void NetPoll() override;
    void NetClose() override;

private:
    // The application owns it; it lives longer than the game.
    DisplayService* display_ = nullptr;
};
