#pragma once
// Every button, key, menu row and message box gives the game a command
// number, and the number's range says who takes it: the battle screen, the
// orders menu, the controller or the editor. The numbers stay as they are:
// the message-box table and scripted input carry them.
#include <cstdint>

// A closed range of command numbers.
struct CommandRange {
    int32_t first;
    int32_t last;

    constexpr bool Contains(int32_t command) const { return command >= first && command <= last; }
    constexpr int32_t Count() const { return last - first + 1; }
};

constexpr bool Overlap(CommandRange a, CommandRange b)
{
    return a.first <= b.last && b.first <= a.last;
}

// The battle screen's buttons and keys.
enum BattleCommand : int32_t {
    // The camera's buttons and keys.
    kBattleCommandTurnLeft = 1,
    kBattleCommandTurnRight = 2,
    kBattleCommandForward = 3,
    kBattleCommandBack = 4,
    kBattleCommandLeft = 5,
    kBattleCommandRight = 6,
    kBattleCommandLower = 7,
    kBattleCommandRaise = 8,
    // GO: the orders of the phase are given.
    kBattleCommandGo = 9,
    kBattleCommandEndTurn = 10,
    // The playback's buttons.
    kBattleCommandRewind = 11,
    kBattleCommandStepBack = 12,
    kBattleCommandPause = 13,
    kBattleCommandPlay = 14,
    kBattleCommandStepForward = 15,
    // The information sheet's page button.
    kBattleCommandInfoSheetPage = 16,
    // The answers to the question whether to avoid a night battle.
    kBattleCommandFightAtNight = 17,
    kBattleCommandAvoidNightFight = 18,
};
inline constexpr CommandRange kBattleCommands{kBattleCommandTurnLeft, kBattleCommandAvoidNightFight};

// The rows of the orders menu, numbered as the orders are (OrderId).
inline constexpr CommandRange kOrderCommands{20, 51};

// The controller's own: the front end, briefings, saving and the flow of
// a battle from its start to its results.
enum ControllerCommand : int32_t {
    kCommandSelectionScreen = 54,
    kCommandMultiplayerScreen = 55,
    kCommandReplay = 56,
    kCommandEditor = 57,
    kCommandQuitAsked = 58,
    kCommandPlayChosen = 59,
    kCommandBackToMenu = 60,
    kCommandLoadMailGame = 61,
    kCommandAddressScreen = 62,
    kCommandJoinNetworkGame = 63,
    kCommandCancelNetwork = 64,
    kCommandBriefingPageBack = 70,
    kCommandBriefingPageForward = 71,
    kCommandGeneralBriefingDone = 72,
    kCommandSideBriefingDone = 73,
    kCommandBattleBriefingDone = 74,
    kCommandBriefingBack = 75,
    kCommandMailBriefingDone = 76,
    kCommandSaveAsked = 77,
    kCommandSaveWrite = 78,
    kCommandSaveClose = 79,
    kCommandQuitNow = 80,
    kCommandQuitConfirmed = 81,
    kCommandAbandonToMenu = 82,
    kCommandSaveAgain = 83,
    kCommandNothing = 84,
    kCommandStartBattle = 85,
    kCommandSurrender = 86,
    kCommandNoSurrender = 87,
    kCommandCeaseFire = 88,
    kCommandNoCeaseFire = 89,
    kCommandPlayGerman = 90,
    kCommandPlayAllied = 91,
    kCommandConnectionChosen = 92,
    kCommandHideTimeLimit = 93,
    kCommandShowTimeLimit = 94,
    kCommandNetworkChoice = 95,
    kCommandPasswordGiven = 96,
    kCommandHideReport = 97,
    kCommandResultsRead = 98,
};
inline constexpr CommandRange kControllerCommands{kCommandSelectionScreen, kCommandResultsRead};

// The buttons of the selection screen's list, inside the controller's range:
// the list takes them itself before they reach the game.
enum ScenarioListCommand : int32_t {
    kCommandShowBattles = 65,
    kCommandShowOperations = 66,
    kCommandPageBack = 67,
    kCommandPageForward = 68,
    kCommandDeleteSavedGame = 69,
};
inline constexpr CommandRange kScenarioListCommands{kCommandShowBattles, kCommandDeleteSavedGame};

// The editor's panes and dialogs, one row of its action table each.
inline constexpr CommandRange kEditorCommands{99, 198};

// What the game hands on: everything below 53 to the battle, which ignores
// what lies outside its ranges; 53, the list's range and 99 up to the editor,
// which ignores what lies outside its range; the rest to the controller.
inline constexpr int32_t kFirstCommandPastBattle = 53;
inline constexpr int32_t kEditorRoutedCommand = 53;

static_assert(!Overlap(kBattleCommands, kOrderCommands) && !Overlap(kBattleCommands, kControllerCommands) &&
              !Overlap(kBattleCommands, kEditorCommands) && !Overlap(kOrderCommands, kControllerCommands) &&
              !Overlap(kOrderCommands, kEditorCommands) && !Overlap(kControllerCommands, kEditorCommands));
static_assert(kOrderCommands.last < kFirstCommandPastBattle && kFirstCommandPastBattle < kControllerCommands.first,
              "the battle takes its own and the orders menu's commands, nothing of the controller's");
static_assert(kEditorRoutedCommand < kControllerCommands.first && kEditorRoutedCommand > kOrderCommands.last);
static_assert(kCommandCancelNetwork + 1 == kScenarioListCommands.first &&
                  kScenarioListCommands.last + 1 == kCommandBriefingPageBack,
              "the list's commands fill the gap in the controller's own");
