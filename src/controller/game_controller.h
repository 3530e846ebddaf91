#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "controller/front_end_screens.h"
#include "editor/editor_host.h"
#include "foundation/file_services.h"
#include "foundation/pstring.h"
#include "game/chat_log.h"
#include "game/command_numbers.h"
#include "game/game_file_header.h"
#include "game/game_options.h"
#include "game/game_session.h"
#include "game/peer_turns.h"
#include "game/transfer_progress.h"
#include "net/net_session.h"
#include "shell/game_client.h"

class BattleData;
class DisplayService;
class FileStream;
class GameFileHeader;
class ScenarioEditor;
class StreamedSound;

// 1 only while a game chosen on the selection screen is read: the file's
// seed is then taken even on the host.
extern uint8_t gChosenScenario;

// The one game object. It holds what lives longer than a battle (game mode,
// options, passwords, the current screen, the two-player session) and owns
// the current battle, operation and editor. The application drives it
// through GameClient; its battles and its editor ask it through their hosts.
class GameController final : public GameClient, public GameSession, public EditorHost {
public:
    static constexpr int32_t kTitleMusic = 5010;
    static constexpr int32_t kIntroMovie = 1000;
    static constexpr int32_t kQuitSound = 171;
    static constexpr uint32_t kQuitSoundWait = 1450;
    static constexpr int32_t kMessageBoxNoMailFolder = 14;
    static constexpr int32_t kMessageBoxQuit = 15;
    static constexpr int32_t kMessageBoxOverwrite = 24;

    // display: where the gamma goes; null when there is none. screens: owned;
    // null gives the game's own, and none without an application: nothing is
    // then shown, and the flow goes on as if each screen had been accepted.
    GameController(DisplayService* display, std::unique_ptr<FrontEndScreens> screens);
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
    // The idle duties of the battle screen, then the network session's step.
    void Idle() override;

    // --- Options
    // Puts an option into effect: the sound switch and the gamma.
    void ApplyOption(int32_t option);

    // --- BattleHost: what its battles ask (host_answers.cpp, and below)
    GameSession& Session() override { return *this; }
    // A battle's autosave never reads the file back.
    void AutoSave() override { AutoSave(false); }
    void OpenSaveNamePanel() override { OpenSaveNamePanel(false); }
    void ShowPasswordPanel() override;
    void ShowBriefing(int32_t side, int32_t continueCommand) override;
    void Reached(BattleStage stage) override;
    bool InEditorMode() override;
    void LeaveTestPlay() override;
    void FillReinforcementGroup(int32_t side, int32_t slot, int32_t& arrivalTurn, float& probability, float& x,
                                float& y) override;

    // --- CurrentParts: what is in force, which the battle library asks of
    // the game installed last (host_answers.cpp)
    Battle* CurrentBattle() override;
    Operation* CurrentOperation() override;
    EditorInForce EditorState() override;
    Battle* ExchangeBattle(Battle* battle) override;
    // The editor open, or null.
    ScenarioEditor* CurrentEditor() const;
    // Puts an editor in force without opening its screens, deleting the one
    // before; the game owns it. A tool saves a scenario as the editor would.
    void SetEditor(ScenarioEditor* editor);

    // --- EditorHost: what its editor asks (host_answers.cpp, and below)
    Battle* CreateBattle() override;
    Operation* CreateOperation() override;
    void SetBattle(Battle* battle) override;
    void SetOperation(Operation* operation) override;
    void DeleteEditor() override;

    // --- Screens
    void BuildMainMenu(bool firstTime);
    void ShowMessageBox(int32_t kind) override;
    // Also closes the open message box, whose pending command follows once
    // the mode is in place.
    void SetScreenMode(int32_t mode) override;
    void OpenEditor(bool quickBattle);
    // The editor's purchase screen for a side of the current battle.
    void OpenPurchaseScreen(int32_t side) override;
    void CloseEditor(bool keep) override;
    // Reads the file and closes it, then goes on to the briefing or the
    // players screen; false, back on the main menu, when it cannot be read.
    // Back to the main menu after a refused load, showing again the box that
    // said why (the main menu closes every box).
    void ReturnToMainMenuAfterRefusal(uint32_t boxesBefore);
    bool StartChosenGame(FileStream& file);
    // The battle's save command, and the e-mail hand-over.
    void OpenSaveNamePanel(bool mail)
    {
        if (screens_ != nullptr)
            screens_->OpenSaveNamePanel(mail);
    }
    // After the opponent's forces arrived in a network game.
    void EnterPurchasedBattle() override;
    void StopTitleMusic();
    void PlayInterfaceSound(int32_t number);
    // Null once a key was pressed or the music was stopped.
    StreamedSound* TitleMusic() const { return titleMusic_; }

    // --- Game files
    // Writes the whole game; the stream's mode tells an e-mail file.
    void SaveGame(FileStream& stream) override;
    // Reads a game into the battle, the operation and the controller. With a
    // header record, only the header is read into it and nothing else is
    // touched or shown. False for a file that is refused; the game is left
    // as it was when the refusal comes before the body, and without battle
    // and operation when the body is damaged. lastLoadCheck says why.
    bool LoadGame(FileStream& stream, GameFileHeader* header) override;
    // Writes "Sauvegarde automatique" in "Saved Games" and with reload reads
    // it back, which replaces the battle and operation: not to be called
    // from their own code with reload.
    void AutoSave(bool reload);
    // Makes the editor's battle a game exactly as a loaded file would be,
    // through a temporary file. False when that was not done.
    bool ReloadViaTempFile() override;
    // The editor's generated battle becomes the game, through a temporary
    // file, and the players screen opens. The editor is deleted here: it
    // calls this last and touches nothing of itself afterwards.
    void StartQuickBattle() override;
    // The battles read from a file then belong to no game: the headless runner
    // and tests read and write games through a controller, yet compute turns
    // without one.
    void ComputeWithoutGame(bool without) { computeWithoutGame_ = without; }
    bool ComputesWithoutGame() const { return computeWithoutGame_; }

    // Files of the program folder.
    FileServices& Files() override { return files_; }
    const DisplaySettings& StoredDisplayChoice() const { return displayChoice_; }
    // Only a controller made with an application or given screens has them.
    FrontEndScreens& Screens() { return *screens_; }
    bool HasScreens() const { return screens_ != nullptr; }

    // --- The turn hand-over at one machine or by e-mail (turn_handover.cpp)
    void HandOverTurn() override;
    void SwapSides() override;
    // The typed password of the local side: stored as a digest when the side
    // has none yet, else compared with the stored digest. False when refused.
    bool TakePassword(const PString& typed);

    // --- The two-player TCP/IP session (net_protocol.cpp)
    // Opens the link as host and shows the waiting screen; message box 0
    // when it cannot.
    bool HostNetworkGame() override;
    // The four numbers of the opponent's address, as typed; message box 1
    // when the link cannot be made.
    bool JoinNetworkGame(const int32_t address[4]);
    void HandleGameMessage(const uint8_t* payload, uint32_t length);
    // The link broke (closedByPeer) or went silent.
    void LinkLost(bool closedByPeer);
    // Whether an autosave of the game now holds it for the player to go on.
    bool SaveBeforeLoss();
    void ShowLossBox(int32_t kind);
    // ordersGiven marks the file so that no orders are given when resumed.
    void NetworkAutoSave(bool ordersGiven);
    // GO in a network game: true when the battle may go on with it.
    bool SendOrders() override;
    void ResolveTurnExchange();
    void WriteTurnFile(bool wholeGame);
    bool MergeReceivedBattle(bool bothSides, bool ownFile);
    void CloseOverlayScreen() override;
    // The program's answers to its battles (host_answers.cpp).
    void ToggleDisplayMode(bool threeD) override;
    bool IsThreeDMode() override;
    void RequestQuit() override;
    int32_t ProcessorSpeed() override;
    void ResetActivityCounter(bool flag) override;
    // Called by the battle: its screen opened, the set-up turn ended, the
    // playback ended, the results are shown.
    void NetworkBattleScreenOpened();
    void NetworkSetupEnded();
    void NetworkPlaybackEnded();
    void NetworkResultsShown();
    // The results' continue button in a network operation that goes on.
    void ContinueNetworkOperation();
    // The battle screen's key to ask that the time limit be ignored.
    bool CanRequestNoTimeLimit() const;
    void ToggleTimeLimitRequest() override;
    // A line the player typed in the chat entry line.
    void SendChatText(const PString& text) override;
    void AddChatText(const PString& text, int32_t side);
    void ShowRadioHint() override;
    int32_t TurnSecondsLeft() const;
    // Where the link goes; the program's one session unless a test says.
    void UseNetSession(NetSession* session);
    NetSession& Net() const { return *net_; }
    // How the chat measures its lines; by default the chat font.
    void SetChatMeasure(ChatLog::Measure measure) { chatMeasure_ = std::move(measure); }

    // --- The game's state, read and set by the screens, the battle and the session
    FileStream* outgoingFile = nullptr;
    FileStream* incomingFile = nullptr;
    static constexpr int32_t kMillisecondsPerMinute = 60000;
    bool opponentGameOver = false;
    bool opponentDeploys = false;
    bool ceaseFireAtMailLoad = false;
    bool showMailInstructions = false;
    bool briefingPending = false;
    GameFileCheck lastLoadCheck = GameFileCheck::kAccepted;
    int32_t textureReduction = 0;
    uint32_t mailCheckValue = 0;
    // The mode the open message box gives back when it closes.
    int32_t messageBoxReturnMode = kScreenModeOrders;
    // The last box opened and how many have opened, so that a refusal shown
    // during a load can be shown again over the main menu that follows.
    int32_t lastMessageBoxKind = -1;
    uint32_t messageBoxesShown = 0;
    GameOptions otherSideOptions;
    bool mailSave = false;
    bool passwordSet[2] = {false, false};
    // The session's own (net_protocol.cpp).
    bool opponentQuit = false;
    // Whether this battle has its autosave yet: a lost link promises one.
    bool battleAutoSaved = false;
    bool nextBattleRequested = false;
    int32_t bytesToSend = 0;
    int32_t chunkLength = 0;
    uint8_t chunkBuffer[8192] = {};
    uint32_t opponentAddress = 0;
    uint32_t localAddresses[3] = {};
    int32_t localAddressCount = 0;
    int32_t port = kNetGamePort;
    TransferProgress transfer;
    bool transferPanelOpen = false;
    PeerTurns peerTurns;
    int32_t fileCarriesOperation = 0;   // 2: the game file read last holds an operation
    // The link of the game file read last; its connection box is offered
    // when the game is resumed.
    int32_t savedLinkType = 0;

private:
    // The option keys of the battle screen; false for any other key.
    bool HandleOptionKey(uint8_t key);
    void ShowViewMessage(const PString& text);
    void StartTitleMusic();
    bool PlayIntroMovie();
    void SetSoundEnabled(bool on);
    void SetGamma(float gamma);
    void CloseNetworkLink();
    void QuitAfterSound();
    // The session's steps (net_protocol.cpp).
    void ResetSession();
    void HandleStateMessage(uint8_t tag, const uint8_t* body, uint32_t size);
    void IdleDuties();
    void SessionStep();
    void TellStarvedPeer();
    bool VersionPeerHeld() const;
    void SendFilePieces();
    void CheckOrdersTimer();
    bool AppendToIncoming(const uint8_t* body, uint32_t size);
    bool UnpackIncoming();
    void TakeOpponentOrders(bool goWhenSurrendered);
    bool TakesPeerTurn();
    void MergeOwnMergedFile();
    void StartResultFile();
    void FinishResultFile();
    void AgreeNoTimeLimit();
    void AbandonSession();
    void OpenTransferPanel(int32_t size);
    void CloseTransferPanel();
    void SendMessage(uint8_t tag, int seconds);
    void SendNumber(uint8_t tag, int32_t value);
    bool WaitForPeerStep();
    void ShowPeerWait(uint32_t seconds);
    void PlaySessionSound(int32_t number, int32_t kind);

    // --- Steps of the screen flow
    // Each handles its share of the controller's commands; false for others.
    bool FrontEndCommand(int32_t command);
    bool BriefingAndPlayersCommand(int32_t command);
    bool SaveCommand(int32_t command);
    bool BattleFlowCommand(int32_t command);
    void PlayChosenEntry();
    void LoadMailGame();
    void LeaveBriefing();
    void AcceptConnection();
    void StartBattle();
    void AcceptPassword();
    void AskToSave();
    void WriteSave();
    // This game's own last save, written by it or the saved game it was
    // read from; any other file of a save's name is asked about first.
    void RememberOwnSave(const PString& path);
    bool IsOwnSave(const PString& path) const;
    void CloseSave();
    void FinishResults();
    // Battle and operation go, and the main menu is built.
    void AbandonGame(bool firstTime);
    // The operation when one exists, else the battle.
    BattleData* CurrentBattleData() const;
    // An operation whose battle is absent or at set-up, or a battle at set-up.
    bool IsGameFresh() const;
    bool LocalSideChosen() const { return localSide == 0 || localSide == 1; }
    bool BothAgreedCeaseFire() const;

    DisplayService* display_;
    // Null without an application.
    std::unique_ptr<FrontEndScreens> screens_;
    FileServices files_;
    DisplaySettings displayChoice_;
    StreamedSound* titleMusic_ = nullptr;
    uint32_t lastWaitFrame_ = 0;
    uint32_t noticedWait_ = 0;   // the last wait for the peer told in the chat
    uint32_t noticedStarve_ = 0; // the last file wait for the peer told
    NetSession* net_;
    ChatLog::Measure chatMeasure_;
    bool endTagQueued_ = false;   // the merged turn file's last piece went this pass
    uint32_t versionPeer_ = 0;    // the host's peer the version went to (PeersTaken)
    bool computeWithoutGame_ = false;
    // The own save's path and a digest of its bytes: a file since replaced
    // by someone else is no longer this game's.
    PString255 ownSavePath_;
    std::string ownSaveDigest_;
    // What LoadGame read last was a game in progress, not a scenario.
    bool loadedInProgress_ = false;
    // An autosave failed: said once the orders screen shows again.
    bool autoSaveFailed_ = false;
};

// The battle, operation and editor the game has in force; null for none.
// The game owns them.
extern Battle* gBattle;
extern Operation* gOperation;
extern ScenarioEditor* gScenarioEditor;
