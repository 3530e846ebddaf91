/*
 * Lets tests run the game controller without real battles, editors or screens. The fakes answer
 * the controller's questions from public fields the test sets, and write most of its orders as
 * text into one shared log, so a test can compare the order of calls across objects.
 * ControllerTest owns that log, a memory network, a scratch folder and the application; Start()
 * wires them to a new controller and Stop() tears the application down. Battles and operations
 * reach the controller either through the globals gBattle and gOperation or, after
 * ReadGamesAsFakes(), through maker functions that run when a game file is read.
 */
#pragma once
// Fakes of the battle, the editor and the screens the controller reaches, and
// a fixture with the controller started in an application on the headless
// backend, its program folder a scratch folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/handle_list.h"
#include "foundation/scratch_folder.h"
#include "foundation/pstring.h"
#include "game/controller_services.h"
#include "game/null_services.h"
#include "controller/game_controller.h"
#include "game/game_media.h"
#include "game/string_table.h"
#include "platform/backend.h"
#include "platform/files.h"
#include "platform/headless_backend.h"
#include "platform/sockets.h"
#include "net/net_session.h"
#include "render/picture.h"
#include "shell/application.h"
#include "shell/subsystems.h"

namespace gametest {

using Log = std::vector<std::string>;

// What happened, without the battle sounds of the frames drawn meanwhile.
inline Log WithoutFrameSounds(const Log& log)
{
    Log steps;
    // Only exact matches are dropped and the order of the rest is kept: "PlayQueuedSounds",
    // "LoadUnitIcons", "PlayQueuedSounds" becomes just "LoadUnitIcons". The log passed in stays as
    // it was.
    for (const std::string& entry : log)
        if (entry != "PlayQueuedSounds")
            steps.push_back(entry);
    return steps;
}

// Units for the reference tests: any object will do.
class FakeUnit : public BaseObject {};

// A battle or operation with a unit list and reinforcement groups; Base is
// the null battle or operation, which answers the rest.
template <class Base>
class FakeBattleData : public Base {
public:
    // The list is initialised and marked as not owning before a test can put units in it;
    // AddGroup() prepares each group's list the same way.
    FakeBattleData()
    {
        units.Init();
        units.SetNotOwning();
    }
    HandleList* UnitList() override { return &units; }
    // The side indexes a two-element array directly, so it must be 0 or 1; the same holds for the
    // other per-side answers here.
    int32_t ReinforcementGroupCount(int32_t side) override
    {
        return static_cast<int32_t>(groups[side].size());
    }
    // The returned list still belongs to this object. The group must be below
    // ReinforcementGroupCount() for that side, as the index is not checked.
    HandleList* ReinforcementGroupUnits(int32_t side, int32_t group) override
    {
        return groups[side][static_cast<size_t>(group)].get();
    }
    bool HasGeneralBriefing() override { return generalBriefing; }
    bool HasSideBriefing(int32_t side) override { return sideBriefing[side]; }
    // A text is there while its flag is set.
    bool GetBriefing(int32_t index, std::vector<uint8_t>& text) override
    {
        // Index 2 is the general briefing, 0 and 1 are the sides. The range test comes before the
        // array is read, so another index, such as 3, gives false without touching sideBriefing.
        bool present = index == 2 ? generalBriefing : (index == 0 || index == 1) && sideBriefing[index];
        // Without a text the caller's buffer is left as it was. With the flag set and an empty
        // string the answer is still true, with an empty buffer.
        if (present)
            text.assign(briefingText[index].begin(), briefingText[index].end());
        return present;
    }
    int32_t CurrentTurn() override { return turn; }
    int32_t LastTurn() override { return lastTurn; }
    // The pointer stays good when later groups are added: the vector may move its unique_ptrs, but
    // the lists they point to keep their addresses.
    HandleList* AddGroup(int32_t side)
    {
        auto list = std::make_unique<HandleList>();
        list->Init();
        list->SetNotOwning();
        groups[side].push_back(std::move(list));
        return groups[side].back().get();
    }

    HandleList units;
    // One vector per side; a group's number is its position, in the order of the AddGroup() calls.
    std::vector<std::unique_ptr<HandleList>> groups[2];
    bool generalBriefing = false;
    bool sideBriefing[2] = {false, false};
    std::string briefingText[3];   // side 0, side 1, general
    int32_t turn = 1;
    int32_t lastTurn = 1;
};

// Battle fake that turns most orders into log entries and answers queries from its fields. Orders
// do not change the answers unless a method stores its argument, so a test sets fields such as
// over or events itself.
class FakeBattle final : public FakeBattleData<NullBattle> {
public:
    explicit FakeBattle(Log& log) : log_(log) {}
    // The entry shows when the battle was deleted in relation to other steps. It needs the log to
    // be alive at that moment.
    ~FakeBattle() override { log_.push_back("~battle"); }

    void HandleCommand(int32_t command) override { log_.push_back("battle command " + std::to_string(command)); }
    void HandleKey(uint8_t key, bool alt, bool keypad) override
    {
        // The key code is written as a character, followed by its modifiers: code 65 with alt and
        // keypad gives "battle key A alt keypad".
        log_.push_back(std::string("battle key ") + static_cast<char>(key) + (alt ? " alt" : "") +
                       (keypad ? " keypad" : ""));
    }
    void PlayQueuedSounds() override
    {
        // Logged before the hook runs, so whatever the hook causes comes after this entry.
        // WithoutFrameSounds() matches this exact text, so the two must change together.
        log_.push_back("PlayQueuedSounds");
        if (onFrame)
            onFrame();
    }
    void StartAmbientSound() override { log_.push_back("StartAmbientSound"); }
    void ReleaseGraphics() override { log_.push_back("ReleaseGraphics"); }
    void LoadGraphics(int32_t flag) override { log_.push_back("LoadGraphics " + std::to_string(flag)); }
    void LoadUnitIcons() override { log_.push_back("LoadUnitIcons"); }
    void ClearPurchaseBytes() override { log_.push_back("ClearPurchaseBytes"); }
    void ClearPurchasePoints() override { log_.push_back("ClearPurchasePoints"); }
    bool HasControlPanel() override { return controlPanel; }
    bool HasMap() override { return map; }
    bool HasOpenOrdersMenu() override { return ordersMenu; }
    bool HasChatLine() override { return chatLine; }
    void ShowChatLine() override { log_.push_back("ShowChatLine"); }
    // Messages are copied into their own list instead of the log, so their order relative to
    // logged steps is not recorded.
    void ShowViewMessage(const PString& text) override { messages.emplace_back(text.View()); }
    void MarkViewDirty() override { log_.push_back("MarkViewDirty"); }
    void EnableControlPanel(bool enabled) override { panelEnabled = enabled; }
    // Reads what SetEndState() stored or the test preset. EndBySurrender() only logs and leaves
    // this value and over unchanged.
    int32_t EndState(int32_t side) override { return surrender[side]; }
    void SetEndState(int32_t side, int32_t state) override { surrender[side] = state; }
    void EndBySurrender(int32_t side) override { log_.push_back("EndBySurrender " + std::to_string(side)); }
    void HideReportPanel() override { log_.push_back("HideReportPanel"); }
    void DeleteReportPane() override { log_.push_back("DeleteReportPane"); }
    void OpenBattleScreen(bool first, bool second) override
    {
        // The flags print as digits, so a call with true and false reads "OpenBattleScreen 1 0".
        log_.push_back("OpenBattleScreen " + std::to_string(first) + " " + std::to_string(second));
    }
    void RunActionPhase(bool compute, bool second) override
    {
        log_.push_back("RunActionPhase " + std::to_string(compute) + " " + std::to_string(second));
    }
    void CheckBattleEnd(bool flag) override { log_.push_back("CheckBattleEnd " + std::to_string(flag)); }
    bool IsOver() override { return over; }
    int32_t RecordedEventCount() override { return events; }
    bool IsInSetupPhase() override { return atSetUp; }
    bool PurchasePending(int32_t side) override { return buying[side]; }
    bool HandOverPending() override { return handOver; }
    void ShowBattleView(bool show) override { log_.push_back("ShowBattleView " + std::to_string(show)); }
    void SetSceneState(int32_t state) override { log_.push_back("SetSceneState " + std::to_string(state)); }
    int32_t Handicap() override { return handicap; }
    int32_t PurchasePoints(int32_t side) override { return purchasePoints[side]; }
    bool SideHasBoats(int32_t side) override { return boats[side]; }
    // Stored as well as logged, so a later Handicap() returns the new value.
    void SetHandicap(int32_t value) override
    {
        handicap = value;
        log_.push_back("SetHandicap " + std::to_string(value));
    }
    // Kept in a field without a log entry; the test reads experienceBonus, where -1 tells "not
    // called" from a bonus of 0.
    void SetComputerExperienceBonus(int32_t bonus) override { experienceBonus = bonus; }
    void RefreshAfterSideSwap() override { log_.push_back("RefreshAfterSideSwap"); }
    void ClearVehicleMarkers() override { log_.push_back("ClearVehicleMarkers"); }

    bool controlPanel = false;
    bool panelEnabled = true;
    int32_t surrender[2] = {0, 0};
    bool over = false;
    int32_t events = 0;
    bool atSetUp = true;
    bool buying[2] = {false, false};
    bool handOver = false;
    int32_t handicap = 0;
    int32_t purchasePoints[2] = {0, 0};
    bool boats[2] = {false, false};
    int32_t experienceBonus = -1;   // -1: never set
    bool map = true;
    bool ordersMenu = false;
    bool chatLine = false;
    std::vector<std::string> messages;
    // May be empty. It lets a test act in the middle of a running loop, for example by changing a
    // field after some frames.
    std::function<void()> onFrame;   // every frame drawn

private:
    Log& log_;
};

class FakeOperation final : public FakeBattleData<NullOperation> {
public:
    explicit FakeOperation(Log& log) : log_(log) {}
    ~FakeOperation() override { log_.push_back("~operation"); }
    bool IsOver() override { return over; }
    bool IsAtFirstBattle() override { return firstBattle; }
    void CountFinishedBattle() override { log_.push_back("CountFinishedBattle"); }
    void MergeBattle() override { log_.push_back("MergeBattle"); }
    // The hook runs after the entry is logged and is where a test can change the operation's state
    // for the next battle, such as turn or firstBattle.
    void StartNextBattle() override
    {
        log_.push_back("StartNextBattle");
        if (onNextBattle)
            onNextBattle();
    }
    bool SideHasBoats(int32_t side) override { return boats[side]; }
    void SetComputerExperienceBonus(int32_t bonus) override { experienceBonus = bonus; }

    bool over = false;
    bool firstBattle = true;
    bool boats[2] = {false, false};
    int32_t experienceBonus = -1;   // -1: never set
    std::function<void()> onNextBattle;

private:
    Log& log_;
};

class FakeEditor final : public NullEditor {
public:
    explicit FakeEditor(Log& log) : log_(log) {}
    ~FakeEditor() override { log_.push_back("~editor"); }
    void HandleCommand(int32_t command) override
    {
        log_.push_back("editor command " + std::to_string(command));
        // Runs after logging, so a test can react to a command, for instance by setting
        // handedToBattle before the controller asks again.
        if (onCommand)
            onCommand(command);
    }
    void HandleElevationKey(uint8_t key, bool alt) override
    {
        log_.push_back(std::string("editor key ") + static_cast<char>(key) + (alt ? " alt" : ""));
    }
    bool HasHandedControlToBattle() override { return handedToBattle; }
    void OpenMainScreen(bool quickBattle, bool purchaseOnly, int32_t side) override
    {
        // purchaseOnly wins over quickBattle: true, true, 1 logs "purchase 1"; true, false logs
        // "quick battle set-up"; both false logs "editor". The side appears only in the purchase
        // entry.
        log_.push_back(purchaseOnly ? "purchase " + std::to_string(side)
                                    : quickBattle ? "quick battle set-up" : "editor");
    }

    bool handedToBattle = false;
    std::function<void(int32_t)> onCommand;

private:
    Log& log_;
};

// Logs every screen the controller asks for. Answers are set by the test.
class FakeScreens final : public ScreenlessScreens {
public:
    explicit FakeScreens(Log& log) : log_(log) {}
    void BuildMainMenu(bool firstTime) override
    {
        // Building the main menu is what makes HasFrontEnd() true; the multiplayer and selection
        // screens only log.
        frontEnd = true;
        log_.push_back(firstTime ? "main menu first" : "main menu");
    }
    void BuildMultiplayerScreen() override { log_.push_back("multiplayer screen"); }
    void BuildSelectionScreen() override { log_.push_back("selection screen"); }
    // The two flags are set from the test's fields whether or not a file is waiting, so the test
    // must set flags and nextFile to agree. Null comes back when no file is waiting.
    FileStream* ChosenFile(bool& quickBattle, bool& failed) override
    {
        quickBattle = quickRow;
        failed = chosenFileFails;
        return TakeFile();
    }
    bool HasFrontEnd() override { return frontEnd; }
    void DeleteFrontEnd() override
    {
        // Logged only if a front end existed, so a repeated delete leaves no second entry.
        if (frontEnd)
            log_.push_back("delete front end");
        frontEnd = false;
    }
    void SetFrontEndVisible(bool visible) override { log_.push_back(visible ? "show front end" : "hide front end"); }
    // Unlike DeleteFrontEnd() this clears the state without a log entry.
    void ForgetFrontEnd() override { frontEnd = false; }
    void ShowMessageBox(int32_t kind) override
    {
        // A second box simply replaces the kind, with no close entry for the first.
        boxKind = kind;
        log_.push_back("message box " + std::to_string(kind));
    }
    bool IsMessageBoxOpen() override { return boxKind >= 0; }
    void CloseMessageBox() override
    {
        // Closing with no box open logs nothing. Kind 0 counts as an open box, since -1 is the
        // mark for none.
        if (boxKind >= 0)
            log_.push_back("close message box " + std::to_string(boxKind));
        boxKind = -1;
    }
    void OpenSaveNamePanel(bool mail) override { log_.push_back(mail ? "mail save panel" : "save panel"); }
    bool SaveNameFromField(PString& name) override
    {
        // The name is assigned even when saveName is empty; only the false result tells the caller
        // that there was nothing to use.
        name.AssignView(saveName);
        return !saveName.empty();
    }
    void SetSavePanelVisible(bool visible) override { log_.push_back(visible ? "show save panel" : "hide save panel"); }
    void CloseSavePanel() override { log_.push_back("close save panel"); }
    void ShowBriefing(int32_t side, bool generalFirst, bool keepPanes, int32_t continueCommand, bool blank) override
    {
        log_.push_back("briefing " + std::to_string(side) + (generalFirst ? " general" : "") +
                       (keepPanes ? " keep" : "") + " continue " + std::to_string(continueCommand) +
                       (blank ? " blank" : ""));
    }
    void TurnBriefingPage(bool forward) override { log_.push_back(forward ? "page forward" : "page back"); }
    void CloseBriefing() override { log_.push_back("close briefing"); }
    void ShowPlayersScreen() override { log_.push_back("players screen"); }
    void ShowConnectionScreen() override { log_.push_back("connection screen"); }
    bool AcceptConnectionScreen() override
    {
        log_.push_back("accept connection");
        return true;
    }
    void SetTimeLimitVisible(bool visible) override { log_.push_back(visible ? "show time limit" : "hide time limit"); }
    void ShowPasswordPanel() override { log_.push_back("password panel"); }
    bool CheckPassword() override
    {
        log_.push_back("check password");
        return passwordRight;
    }
    void ForgetPasswordField() override {}
    void DeleteScreenRoot() override { log_.push_back("delete screen root"); }
    void ShowAddressScreen() override { log_.push_back("address screen"); }
    void JoinFromAddressScreen() override { log_.push_back("join network game"); }
    void ShowHostWaitingScreen() override { log_.push_back("host waiting screen"); }
    void ShowNextBattleWaitingScreen() override { log_.push_back("next battle waiting screen"); }
    void DeleteNetworkScreen() override { log_.push_back("delete network screen"); }
    // Draws on the same nextFile as ChosenFile(), so whichever is called first gets the file.
    FileStream* OpenMailFile(bool& failed) override
    {
        failed = mailFileFails;
        return TakeFile();
    }

    bool frontEnd = false;
    int32_t boxKind = -1;
    bool quickRow = false;
    FileStream* nextFile = nullptr;   // handed out once, then owned by the controller
    bool mailFileFails = false;
    bool chosenFileFails = false;
    bool passwordRight = true;
    std::string saveName;

private:
    FileStream* TakeFile()
    {
        // The field is cleared as the file is handed out, so a second request returns null and the
        // stream never gets two owners.
        FileStream* file = nextFile;
        nextFile = nullptr;
        return file;
    }

    Log& log_;
};

// Reading a game file that holds a battle or an operation makes a fake,
// which the test's hook then sets up as the file's game; installed by
// ControllerTest::ReadGamesAsFakes.
inline Log* gReadLog = nullptr;
// Optional hooks, run on each fake before the reader gets it. They are globals because the makers
// are plain functions with no access to the fixture; TearDown() clears them.
inline std::function<void(FakeBattle&)> gOnBattleRead;
inline std::function<void(FakeOperation&)> gOnOperationRead;

// gReadLog must be set before this runs, as it is dereferenced unchecked; ReadGamesAsFakes() sets
// it before installing the makers. The caller receives a raw pointer to a new battle.
inline BattleServices* ReadFakeBattle(BattleHost*)
{
    auto* battle = new FakeBattle(*gReadLog);
    if (gOnBattleRead)
        gOnBattleRead(*battle);
    return battle;
}

inline OperationServices* ReadFakeOperation()
{
    auto* operation = new FakeOperation(*gReadLog);
    if (gOnOperationRead)
        gOnOperationRead(*operation);
    return operation;
}

// The sound manager reads the build's own sounds, in its program folder.
class TestSubsystems : public Subsystems {
public:
    SoundService* CreateSoundManager() override
    {
        return withSound ? new GameSoundService(GAME_PROGRAM_DIR, 0) : nullptr;
    }
    TextureService* CreateTextureCache() override { return withPictures ? new TextureCache : nullptr; }

    // Both are off by default, which makes the creators return null. A test that wants sound or
    // pictures sets them before Start().
    bool withSound = false;
    bool withPictures = false;
};

// An application on a 1024 by 768 headless screen. Start() creates the
// controller in the scratch folder and starts it as the program does, up to
// the run loop; Stop() destroys the application and with it the controller.
class ControllerTest : public ::testing::Test {
protected:
    static constexpr char kPrefsName[] = "Varnholt Pradix Prefs";

    void SetUp() override { InstallStringTable(); }
    void TearDown() override
    {
        // The application goes first, while its backend is still installed.
        Stop();
        platform::InstallBackend(nullptr);
        // True only if this test called ReadGamesAsFakes(). The makers and hooks are then removed,
        // so the next test does not write to a log that is gone.
        if (gReadLog == &log) {
            SetBattleMakers(nullptr, nullptr);
            gReadLog = nullptr;
            gOnBattleRead = nullptr;
            gOnOperationRead = nullptr;
        }
    }

    // shiftHeld: the Shift key is down while the game starts.
    void Start(bool shiftHeld = false)
    {
        // Allows a second Start() in one test, as a restart of the game. The scratch folder and
        // the log are kept, so files written by the first run are still there.
        Stop();
        backend = &platform::InstallHeadlessBackend(desktop);
        // Set on the new backend before StartGame(), so the key is already down when the
        // controller starts.
        backend->SetKeyDown(platform::Key::kShift, shiftHeld);
        // These globals outlive an application, so each start puts them back to the same values.
        gFirstDisplaySetUp = 1;
        gPendingDisplayChange = 0;
        app = std::make_unique<Application>(subsystems);
        bool success = false;
        app->CreateMainWindow(success);
        // A failure here leaves only Start(); controller and screens are then still null.
        ASSERT_TRUE(success);
        std::unique_ptr<FakeScreens> fakeScreens;
        if (!realScreens)
            fakeScreens = std::make_unique<FakeScreens>(log);
        // Taken before the move into the controller, which empties fakeScreens. It is null when
        // realScreens is set.
        screens = fakeScreens.get();
        // Without fakes the controller builds its own screens.
        controller = new GameController(nullptr, std::move(fakeScreens));
        net.UseNetwork(&network);
        controller->UseNetSession(&net);
        // Must come before StartGame(), so that the controller starts with the scratch folder as
        // its program folder.
        controller->Files().SetProgramFolder(PString255(scratch.Folder()));
        app->StartGame(controller);
    }
    void Stop()
    {
        // Destroys the controller too, after which the two raw pointers would dangle, hence the
        // nulls. Calling it with nothing started does no harm.
        app.reset();
        controller = nullptr;
        screens = nullptr;
    }

    Log Steps() const { return WithoutFrameSounds(log); }
    // One character as the window procedure hands it over.
    void Key(uint8_t code, bool alt = false, bool keypad = false) { controller->KeyPressed(code, alt, keypad); }
    std::filesystem::path PrefsPath() const { return folder / kPrefsName; }
    std::vector<uint8_t> PrefsBytes() const { return ScratchFolder::ReadFile(PrefsPath()); }

    // Game files read from now on make fakes (see ReadFakeBattle).
    void ReadGamesAsFakes()
    {
        gReadLog = &log;
        SetBattleMakers(ReadFakeBattle, ReadFakeOperation);
    }
    // A game file the controller wrote, at its start: with a fake battle
    // and, if asked, a fake operation in force instead of the game's, which
    // are gone afterwards.
    FileStream* GameFile(bool battle = true, bool operation = false)
    {
        // Whatever game is in force is deleted, so the file holds just what the arguments ask for.
        // With both false, the game is saved with neither a battle nor an operation.
        DeleteAndNull(gBattle);
        DeleteAndNull(gOperation);
        if (battle)
            AddBattle();
        if (operation)
            gOperation = new FakeOperation(log);
        // Needs a running controller, so Start() comes first.
        FileStream* file = controller->Files().OpenTempFile(false);
        controller->SaveGame(*file);
        // Writing left the position at the end; a reader has to begin at the first byte.
        file->Rewind();
        DeleteAndNull(gBattle);
        DeleteAndNull(gOperation);
        // Drops the entries made by saving and deleting the fakes, but also everything logged
        // before the call.
        log.clear();
        return file;
    }
    // The autosave the controller writes in "Saved Games", once the folder
    // exists.
    std::filesystem::path AutoSavePath(bool operation = false) const
    {
        return folder / "Saved Games" / (operation ? "Sauvegarde automatique.vhy" : "Sauvegarde automatique.vhx");
    }

    // Installed as gBattle; the controller deletes it.
    FakeBattle* AddBattle()
    {
        // The pointer in gBattle is overwritten, not deleted, so it should be null beforehand;
        // GameFile() sees to that itself.
        auto* battle = new FakeBattle(log);
        gBattle = battle;
        return battle;
    }

    Log log;   // outlives the fakes, which write to it as they go
    // Declared before net, which holds its address, so it is destroyed after it.
    platform::MemoryNetwork network;
    NetSession net;
    ScratchFolder scratch;
    // Initialised from scratch, so it has to stay declared after it.
    std::filesystem::path folder{scratch.Folder()};
    TestSubsystems subsystems;
    platform::Size desktop{1024, 768};
    // Read by Start(), like desktop, so a change takes effect at the next start.
    bool realScreens = false;
    platform::HeadlessBackend* backend = nullptr;
    std::unique_ptr<Application> app;
    GameController* controller = nullptr;   // owned by the application
    FakeScreens* screens = nullptr;          // owned by the controller; null with its own screens
};

}  // namespace gametest
