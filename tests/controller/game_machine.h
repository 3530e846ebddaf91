#pragma once
// One machine of a two-player game, several of which run in one process: its
// own program folder, transport and application on the shared headless
// screen, and in it the game controller with the game's own screens; or, for
// a machine whose screens do not matter, the controller alone. What the
// program keeps in globals (the application, the current battle and
// operation, the battle view, the random seed) is the machine's while it
// runs: Enter swaps it in, Leave takes it out again, as if each machine ran
// in a process of its own. The game in force is the machine's too.
#include <filesystem>
#include <memory>
#include <string>
#include <type_traits>

#include "battle/battle_view.h"
#include "battle/current_parts.h"
#include "foundation/random.h"
#include "controller/controller_fixture.h"
#include "controller/front_end_screens.h"
#include "controller/game_controller.h"
#include "net/net_session.h"
#include "platform/sockets.h"
#include "shell/application.h"

namespace gametest {

class GameMachine {
public:
    // memory: the in-memory network, else TCP on the loopback.
    GameMachine(std::string machineName, platform::MemoryNetwork* memory, std::filesystem::path programFolder)
        : name(std::move(machineName)), folder(std::move(programFolder))
    {
        std::filesystem::create_directories(folder);
        if (memory != nullptr)
            net.UseNetwork(memory);
    }
    GameMachine(const GameMachine&) = delete;
    GameMachine& operator=(const GameMachine&) = delete;
    ~GameMachine() { Shut(); }

    // Starts the machine's program up to its run loop; a headless backend
    // must be installed. The machine is left.
    void Boot()
    {
        Enter();
        gFirstDisplaySetUp = 1;
        gPendingDisplayChange = 0;
        app_ = std::make_unique<Application>(subsystems_);
        bool opened = false;
        app_->CreateMainWindow(opened);
        if (!opened) {
            ADD_FAILURE() << name << ": no window";
            app_.reset();
            Leave();
            return;
        }
        // Made while its application is the program's: it builds its screens.
        controller = new GameController(nullptr, nullptr);
        controller->Files().SetProgramFolder(PString255(folder.string() + "/"));
        controller->UseNetSession(&net);
        app_->StartGame(controller);
        Leave();
    }
    // The controller without an application, as the headless tools run it.
    void BootWithoutScreens()
    {
        headless_ = std::make_unique<GameController>(nullptr, nullptr);
        controller = headless_.get();
        controller->Files().SetProgramFolder(PString255(folder.string() + "/"));
        controller->UseNetSession(&net);
    }
    // Ends the program, which deletes the controller and the game in force.
    void Shut()
    {
        if (controller == nullptr)
            return;
        Enter();
        net.Close();
        app_.reset();
        headless_.reset();
        controller = nullptr;
        Leave();
    }

    void Enter()
    {
        gApplication = app_.get();
        if (controller != nullptr)
            SetCurrentParts(controller);
        // The program holds one game's battle and operation; the machines
        // of this process take turns at it.
        gBattle = battle;
        gOperation = operation;
        SetBattleView(view);
        SetRandomSeed(seed);
    }
    void Leave()
    {
        battle = gBattle;
        operation = gOperation;
        seed = GetRandomSeed();
        gBattle = nullptr;
        gOperation = nullptr;
        SetBattleView(nullptr);
        gApplication = nullptr;
    }

    Application& App() { return *app_; }
    FrontEndScreens& Screens() { return controller->Screens(); }
    // The message box up now; null when none is.
    Pane* MessageBox() { return Screens().MessageBoxPane(); }

    std::string name;
    std::filesystem::path folder;
    NetSession net;
    GameController* controller = nullptr;   // owned by the application or the machine
    // The machine's globals while it is not running.
    std::remove_reference_t<decltype(gBattle)> battle = nullptr;
    std::remove_reference_t<decltype(gOperation)> operation = nullptr;
    uint32_t seed = 1;
    BattleView* view = nullptr;   // null: none, as a program without one

private:
    TestSubsystems subsystems_;
    std::unique_ptr<Application> app_;
    std::unique_ptr<GameController> headless_;
};

}  // namespace gametest
