#pragma once
#include "foundation/base_object.h"

class DisplayService;
class GameClient;
class SoundService;
class TextureService;

// The libraries above the shell, as start-up creates them and the run loop
// calls them. The game binary hands its own to RunProgram; what is left at
// the defaults is absent.
class Subsystems {
public:
    virtual ~Subsystems() = default;

    // Initialised; the application owns it. Null: no sound.
    virtual SoundService* CreateSoundManager();
    virtual void CreateFonts();
    // The texture cache; the application owns it. Null: no pictures load.
    virtual TextureService* CreateTextureCache();
    // The application owns it. Null: a plain 2D display of the largest mode.
    virtual DisplayService* CreateDisplay();
    // The application owns it. The default game does nothing and quits when
    // the window is closed.
    virtual GameClient* CreateGame();
    // Every pass of the run loop, first.
    virtual void NetPoll();
    // At shut-down, after the panes are gone.
    virtual void NetClose();
};
