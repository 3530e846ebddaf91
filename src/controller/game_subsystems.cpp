/*
 * Installs the game's string table, click sound and file chooser, and creates the services the
 * application asks for. The display must be created before the game, since the controller is given
 * the stored pointer.
 */
#include "controller/game_subsystems.h"

#include "controller/game_controller.h"
#include "display/display_selection.h"
#include "controller/game_media.h"
#include "game/string_table.h"
#include "media/sound_manager.h"
#include "net/net_session.h"
#include "render/picture.h"
#include "shell/application.h"
#include "ui/bitmap_button.h"
#include "ui/file_chooser.h"

namespace {


void PlayClick(int16_t sound)
{
    // Clicks stay silent while no sound manager exists.
    if (gSoundManager != nullptr)
        gSoundManager->PlaySound(sound, kSoundKindInterface);
}

}  // namespace

GameSubsystems::GameSubsystems()
{
    InstallStringTable();
    SetClickSoundPlayer(PlayClick);
    InstallFileChooser();
}

GameSubsystems::~GameSubsystems()
{
    // Undone in the reverse order of the constructor; the string table is not touched here.
    InstallFileChooser(false);
    SetClickSoundPlayer(nullptr);
}

SoundService* GameSubsystems::CreateSoundManager()
{
    return new GameSoundService(std::string(gApplication->ProgramFolderPath().View()), gApplication->ProcessorSpeed());
}

TextureService* GameSubsystems::CreateTextureCache()
{
    return new TextureCache;
}

DisplayService* GameSubsystems::CreateDisplay()
{
    display_ = CreateDisplaySelection();
    return display_;
}

GameClient* GameSubsystems::CreateGame()
{
    return new GameController(display_, nullptr);
}

// The leading :: picks the free function; without it the method would call itself.
void GameSubsystems::NetPoll()
{
    ::NetPoll();
}

void GameSubsystems::NetClose()
{
    ::NetClose();
}
