#pragma once
#include <cstdint>
#include <memory>

#include "foundation/file_services.h"
#include "foundation/pstring.h"
#include "game/controller_services.h"
#include "game/game_options.h"
#include "shell/game_client.h"

class DisplayService;
class FileStream;
class StreamedSound;

// Commands of the controller's own range that start-up and quitting use.
enum ControllerCommand : int32_t {
    kCommandQuitAsked = 58,
    kCommandQuitNow = 80,
    kCommandQuitConfirmed = 81,
    kCommandNothing = 84,
};

// Battle screen modes the controller looks at.
enum ScreenMode : int32_t {
    kScreenModeOrders = 0,
    kScreenModePlayback = 5,
    kScreenModeMessageBox = 9,
};

// Link to the second player.
enum LinkType : int32_t {
    kLinkSameMachine = 0,
    kLinkMail = 1,
    kLinkNetwork = 2,
};

// The one game object. It holds what lives longer than a battle (game mode,
// options, passwords, the current screen, the two-player session) and owns
// the current battle, operation and editor. The application drives it
// through GameClient.
class GameController final : public GameClient {
public:
    static constexpr int32_t kTitleMusic = 5010;
    static constexpr int32_t kIntroMovie = 1000;
    static constexpr int32_t kQuitSound = 171;
    static constexpr uint32_t kQuitSoundWait = 1450;
    static constexpr int32_t kMessageBoxNoMailFolder = 14;
    static constexpr int32_t kMessageBoxQuit = 15;

    // display: where the gamma goes; null when there is none. screens: the
    // front-end screens, owned; null gives stand-ins that show nothing.
    GameController(DisplayService* display, std::unique_ptr<GameScreens> screens);
    ~GameController() override;
    GameController(const GameController&) = delete;
    GameController& operator=(const GameController&) = delete;

    // --- GameClient
    void StartUp() override;
    void GetDisplayChoice(DisplaySettings& settings) override;
    void SaveDisplayChoice(const DisplaySettings& settings) override;
    void DisplayReady() override;
    void WindowMinimised() override;
    void KeyPressed(uint8_t code, bool alt, bool keypad) override;
    void Command(int32_t command) override;
    void Frame() override;
    void SetVideoMemory(int32_t kilobytes, bool nonLocalTextures) override;
    // The window's close button asks as the quit key does.
    void CloseRequested() override;

    // --- Options
    // Puts an option into effect: the sound switch and the gamma.
    void ApplyOption(int32_t option);
    void ResetCameraStep();

    // --- Screens
    void BuildMainMenu(bool firstTime);
    void ShowMessageBox(int32_t kind);
    // After the opponent's forces arrived in a network game.
    void ReloadUnitGraphics();
    void StopTitleMusic();
    // Null once a key was pressed or the music was stopped.
    StreamedSound* TitleMusic() const { return titleMusic_; }

    // Files of the program folder.
    FileServices& Files() { return files_; }
    const DisplaySettings& StoredDisplayChoice() const { return displayChoice_; }
    GameScreens& Screens() { return *screens_; }

    // --- The game's state, read and set by the screens, the battle and the session
    bool isHost = true;
    int32_t sessionState = 0;
    FileStream* outgoingFile = nullptr;
    FileStream* incomingFile = nullptr;
    int16_t turnSeed = 0;
    int32_t orderTimeLimit = 0;   // ms; 0 none
    uint32_t timerStart = 0;
    bool opponentGameOver = false;
    bool opponentDeploys = false;
    bool resumedFromNetAutosave = false;
    int32_t localSide = 2;        // 0 German, 1 Allied, 2 none chosen yet
    int32_t linkType = kLinkSameMachine;
    PString31 title;
    PString31 scenarioName;
    bool ceaseFireAtMailLoad = false;
    bool secondHalf = false;
    int32_t playerMode = 0;       // 1 against the computer, 2 two players, 0 not chosen
    bool showMailInstructions = false;
    bool reinforcementsArrived = false;
    bool largeVideoMemory = false;
    bool briefingPending = false;
    uint8_t fileVersion = 0;
    int32_t textureReduction = 0;
    uint32_t mailCheckValue = 0;
    PString63 sidePasswords[2];
    int32_t screenMode = kScreenModeOrders;
    GameOptions options;
    GameOptions otherSideOptions;
    bool mailSave = false;
    bool passwordSet[2] = {false, false};

private:
    // The option keys of the battle screen; false for any other key.
    bool HandleOptionKey(uint8_t key);
    void ShowViewMessage(const PString& text);
    void StartTitleMusic();
    bool PlayIntroMovie();
    void SetSoundEnabled(bool on);
    void PlayInterfaceSound(int32_t number);
    void SetGamma(float gamma);
    void CloseNetworkLink();
    void QuitAfterSound();

    DisplayService* display_;
    std::unique_ptr<GameScreens> screens_;
    FileServices files_;
    DisplaySettings displayChoice_;
    StreamedSound* titleMusic_ = nullptr;
};

// The game controller of the running program; null when there is none.
GameController* CurrentGameController();
