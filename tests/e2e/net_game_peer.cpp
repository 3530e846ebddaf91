// One of the two machines of a network game, for the end-to-end test that
// runs two of them side by side: the game program on the SDL backend with
// its real battle, and a player that works the screens by pushing mouse
// clicks and key presses into SDL's event queue at the buttons and fields
// it finds in the pane tree. The host starts the scenario of its
// "Scenarios" folder and waits; the joiner types the host's address and
// receives the game. Both deploy and give GO, give GO to the orders of
// turn 1, skip through the playback with its buttons, end the turn and
// reach the orders of turn 2. Each prints the digest of turn 1's events and
// of its unit list after the turn, then waits for the done file (both have
// finished) and quits.
//
// Usage: net_game_peer host|join SECONDS SCENARIO-FILE DONE-FILE [PORT]
// Prints progress lines on stdout; the status is 0 when the whole road was
// walked in time. PORT replaces the game's own port, so that games on one
// machine keep apart: a host given 0 listens on a free one and prints
// "port N" before it waits, for its joiner to be given N.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ai/opponent_turn.h"
#include "ai/unit_ai.h"
#include "battle/battle.h"
#include "battle/battle_services.h"
#include "view/battle_strip.h"
#include "battle/current_parts.h"
#include "foundation/clock.h"
#include "foundation/file_services.h"
#include "foundation/file_stream.h"
#include "foundation/haval.h"
#include "controller/front_end_screens.h"
#include "controller/game_controller.h"
#include "game/game_file_header.h"
#include "controller/game_subsystems.h"
#include "game/net_protocol.h"
#include "controller/network_screens.h"
#include "controller/scenario_list.h"
#include "controller/screen_probe.h"
#include "platform/backend.h"
#include "platform/files.h"
#include "platform/sdl/create_sdl_backend.h"
#include "shell/application.h"
#include "ui/text_field.h"
#include "view/battle_map_view.h"
#include "view/game_battle_view.h"
#include "remembered_display.h"

namespace {

constexpr char kScenarioName[] = "Meeting";
constexpr int32_t kScreenWidth = 1024;
constexpr int32_t kScreenHeight = 768;
// Time for a screen to be drawn before the player acts on it.
constexpr uint32_t kActionPauseMs = 150;
constexpr int32_t kGoCommand = 9;
constexpr int32_t kStepForwardCommand = 15;
constexpr int32_t kEndTurnCommand = 10;

void Say(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

std::string Hex(const std::vector<uint8_t>& bytes)
{
    return HavalDigestHex(bytes.data(), bytes.size());
}

// --- The program folder

// The fixture scenario in "Scenarios", under the name the game gives a
// battle file there.
bool WriteScenario(const std::string& folder, const std::string& scenario)
{
    std::filesystem::create_directories(std::filesystem::path(folder) / "Scenarios");
    GameController writer(nullptr, nullptr);
    writer.Files().SetProgramFolder(PString255(folder));
    PString255 name{std::string_view(kScenarioName)};
    FileStream* file = writer.Files().CreateNamedFile(kBattleFileType, &name, "Scenarios", kFileModeWritePlain);
    if (file == nullptr)
        return false;
    const std::string path(file->Name().View());
    const bool closed = file->Close();
    delete file;
    std::error_code error;
    return closed && std::filesystem::copy_file(scenario, path, std::filesystem::copy_options::overwrite_existing,
                                                error);
}

// The units as a game file holds them, written where the program's files go
// and left there, so that two machines that disagree can be compared field
// by field.
std::string UnitsDigest(Battle& battle)
{
    const std::string path = platform::ProgramFolder() + "units.bin";
    {
        FileStream stream;
        if (!stream.Open(platform::File::Create(path), path.c_str(), kFileModeWritePlain))
            return "unwritable";
        for (int32_t i = 0; i < battle.units.Count(); ++i)
            battle.units.Get(i)->Write(stream);
        stream.Close();
    }
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return Hex(bytes);
}

// The screen as it was last shown, as a PPM picture in the program folder,
// for the script to compare the two machines' screens.
void SaveScreen(const std::string& name)
{
    platform::Surface16& front = platform::gBackend->FrontSurface();
    const platform::PixelMasks masks = platform::gBackend->Masks();
    std::ofstream out(platform::ProgramFolder() + name, std::ios::binary);
    out << "P6\n" << front.width << " " << front.height << "\n255\n";
    auto channel = [](uint32_t pixel, uint32_t mask) {
        int shift = 0;
        while (mask != 0 && (mask & 1) == 0) {
            mask >>= 1;
            ++shift;
        }
        const uint32_t value = (pixel >> shift) & mask;
        return static_cast<char>(mask != 0 ? value * 255 / mask : 0);
    };
    for (int y = 0; y < front.height; ++y) {
        const uint16_t* row = front.Row(y);
        for (int x = 0; x < front.width; ++x) {
            const char rgb[3] = {channel(row[x], masks.red), channel(row[x], masks.green), channel(row[x], masks.blue)};
            out.write(rgb, 3);
        }
    }
}

// Where the battle screen's parts stand: the view, the strip, the panel
// and the end-of-turn lamp, as "left top width height" each.
std::string Layout(Battle& battle)
{
    auto box = [](const Pane* pane) {
        if (pane == nullptr)
            return std::string("none");
        const Rect r = pane->GetScreenBounds();
        return std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right - r.left) + " " +
               std::to_string(r.bottom - r.top);
    };
    auto* view = dynamic_cast<GameBattleView*>(&GetBattleView());
    BattleMapView* map = view != nullptr ? view->Current() : nullptr;
    const BattleScreen& screen = BattleScreenOf(battle);
    return "view " + box(map != nullptr ? map->ViewPane() : nullptr) + " strip " + box(screen.screenStrip) + " panel " +
           box(screen.battlePanel) + " lamp " + box(screen.endTurnPane);
}

// --- The player

// The program's screens.
FrontEndScreens& ScreensOf(GameController& controller)
{
    return controller.Screens();
}

// Pushes input into SDL's queue at points of the screen surface.
class Input {
public:
    static void Click(platform::Point surface)
    {
        platform::Point p = platform::gBackend->CurrentLetterbox().ToWindow(surface);
        SDL_Event event{};
        event.type = SDL_MOUSEMOTION;
        event.motion.x = p.x;
        event.motion.y = p.y;
        SDL_PushEvent(&event);
        event = {};
        event.type = SDL_MOUSEBUTTONDOWN;
        event.button.button = SDL_BUTTON_LEFT;
        event.button.state = SDL_PRESSED;
        event.button.clicks = 1;
        event.button.x = p.x;
        event.button.y = p.y;
        SDL_PushEvent(&event);
        event.type = SDL_MOUSEBUTTONUP;
        event.button.state = SDL_RELEASED;
        SDL_PushEvent(&event);
    }
    static void Click(const Pane* pane) { Click(gametest::Centre(pane)); }
    static void Text(const std::string& text)
    {
        SDL_Event event{};
        event.type = SDL_TEXTINPUT;
        std::strncpy(event.text.text, text.c_str(), sizeof event.text.text - 1);
        SDL_PushEvent(&event);
    }
    static void Key(SDL_Keycode key, SDL_Scancode scancode)
    {
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.state = SDL_PRESSED;
        event.key.keysym.sym = key;
        event.key.keysym.scancode = scancode;
        SDL_PushEvent(&event);
        event.type = SDL_KEYUP;
        event.key.state = SDL_RELEASED;
        SDL_PushEvent(&event);
    }
    static void Tab() { Key(SDLK_TAB, SDL_SCANCODE_TAB); }
    static void Enter() { Key(SDLK_RETURN, SDL_SCANCODE_RETURN); }
    // The window's close button.
    static void Close()
    {
        SDL_Event event{};
        event.type = SDL_QUIT;
        SDL_PushEvent(&event);
    }
};

// Two players sit at two machines; here both windows share one display, so
// neither may drop out when the other takes the keyboard focus.
int KeepFocus(void*, SDL_Event* event)
{
    return event->type == SDL_WINDOWEVENT && event->window.event == SDL_WINDOWEVENT_FOCUS_LOST ? 0 : 1;
}

template <class T>
T* FindPane(Pane* pane)
{
    for (int32_t i = 0; pane != nullptr && i < pane->ChildCount(); ++i) {
        Pane* child = pane->ChildAtIndex(i);
        if (child->IsDeletionPending())
            continue;
        if (auto* found = dynamic_cast<T*>(child))
            return found;
        if (T* inner = FindPane<T>(child))
            return inner;
    }
    return nullptr;
}

// The battle screen of the current game, once its strip is up.
Battle* BattleOnScreen()
{
    Battle* battle = GetCurrentParts().CurrentBattle();
    return battle != nullptr && BattleScreenOf(*battle).screenStrip != nullptr ? battle : nullptr;
}

// Shown on screen: the pane and every pane above it.
bool OnScreen(const Pane* pane)
{
    for (const Pane* p = pane; p != nullptr; p = p->Parent()) {
        if (!p->IsVisible())
            return false;
    }
    return pane != nullptr;
}

class Player {
public:
    // port < 0 keeps the game's own.
    Player(bool host, uint32_t limitMs, std::string doneFile, int32_t port)
        : host_(host), limitMs_(limitMs), doneFile_(std::move(doneFile)), port_(port)
    {
    }

    bool Failed() const { return failed_; }

    // Once per pass of the run loop.
    void Step()
    {
        auto* controller = dynamic_cast<GameController*>(gApplication->Game());
        if (controller == nullptr || gApplication->IsQuitting())
            return;
        uint32_t now = TickCount();
        if (start_ == 0) {
            start_ = now;
            SDL_SetEventFilter(KeepFocus, nullptr);
            if (port_ >= 0)
                controller->port = port_;
        }
        if (!failed_ && now - start_ > limitMs_) {
            Fail("timed out at the step " + std::to_string(step_) + Where(*controller));
            return;
        }
        if (now - lastAction_ < kActionPauseMs)
            return;
        FrontEndScreens& screens = ScreensOf(*controller);
        if (step_ != kQuit && screens.IsMessageBoxOpen()) {
            Fail("message box " + std::to_string(controller->lastMessageBoxKind) + " at the step " +
                 std::to_string(step_) + Where(*controller));
            return;
        }
        if (Act(*controller, screens))
            lastAction_ = now;
    }

private:
    enum Step {
        kMainMenu,
        kChooseScenario,
        kPlay,
        kMultiplayer,
        kAddress,
        kSetupScreens,
        kWaitForBattle,
        kDeploy,
        kOrders,
        kPlayback,
        kNextTurn,
        kWaitForTheOther,
        kQuit,
    };

    // GO counts only in these session states: before them it is dropped, as
    // a player's would be; the other side's orders may be in already.
    static bool TakesOrders(const GameController& controller)
    {
        return controller.sessionState == kNetStateOrders || controller.sessionState == kNetStateOrdersArriving ||
               controller.sessionState == kNetStateOrdersReceived;
    }

    // Where the game stands, for a failure's line.
    static std::string Where(GameController& controller)
    {
        std::string where = " (session state " + std::to_string(controller.sessionState) + ", screen mode " +
                            std::to_string(controller.screenMode);
        if (Battle* battle = BattleOnScreen()) {
            where += ", turn " + std::to_string(battle->turn) + (battle->setupPhase ? " set-up" : "") +
                     (OnScreen(BattleScreenOf(*battle).goPane) ? ", GO shown" : "") +
                     (OnScreen(BattleScreenOf(*battle).playbackPane) ? ", playback shown" : "");
        }
        return where + ")";
    }

    void Fail(const std::string& why)
    {
        Say(why);
        failed_ = true;
        step_ = kQuit;
    }
    void Next(int step) { step_ = step; }

    BitmapButton* Button(int32_t command) const { return gametest::ButtonFor(gApplication->RootPane(), command); }

    // The battle's GO when the player can press it.
    static BitmapButton* GoButton(Battle& battle)
    {
        BitmapButton* go = gametest::ButtonFor(BattleScreenOf(battle).goPane, kGoCommand);
        return OnScreen(go) ? go : nullptr;
    }

    // True when it did something that the screen must take in first.
    bool Act(GameController& controller, FrontEndScreens& screens)
    {
        switch (step_) {
        case kMainMenu:
            if (BitmapButton* button = Button(host_ ? kCommandSelectionScreen : kCommandMultiplayerScreen)) {
                Input::Click(button);
                Next(host_ ? kChooseScenario : kMultiplayer);
                return true;
            }
            return false;

        case kChooseScenario: {
            auto* list = FindPane<ScenarioList>(gApplication->RootPane());
            if (list == nullptr)
                return false;
            int32_t row = -1;
            for (int32_t i = 0; i < list->FileCount(ScenarioList::kBattles); ++i)
                if (list->Entry(ScenarioList::kBattles, i).name.View().starts_with(kScenarioName))
                    row = i + 1;   // under the quick-battle row
            if (row < 0) {
                Fail("the scenario is not listed");
                return false;
            }
            Rect bounds = list->GetScreenBounds();
            Input::Click({bounds.left + 30, bounds.top + 65 + ScenarioList::kRowHeight * row + 12});
            chosenRow_ = row;
            Next(kPlay);
            return true;
        }

        case kPlay: {
            auto* list = FindPane<ScenarioList>(gApplication->RootPane());
            if (list == nullptr || list->SelectedRow(ScenarioList::kBattles) != chosenRow_)
                return false;
            Input::Click(Button(kCommandPlayChosen));
            Next(kSetupScreens);
            return true;
        }

        case kMultiplayer:
            if (BitmapButton* button = Button(kCommandAddressScreen)) {
                Input::Click(button);
                Next(kAddress);
                return true;
            }
            return false;

        case kAddress: {
            NetworkScreens& network = screens.Network();
            if (network.AddressField(0) == nullptr || gApplication->FocusedField() != network.AddressField(0))
                return false;
            const char* parts[] = {"127", "0", "0", "1"};
            for (int i = 0; i < 4; ++i) {
                if (i > 0)
                    Input::Tab();
                Input::Text(parts[i]);
            }
            Input::Enter();
            Next(kSetupScreens);
            return true;
        }

        case kSetupScreens:
            return WorkSetupScreens(controller, screens);

        case kWaitForBattle:
            // The other side may have deployed and given GO already.
            if (TakesOrders(controller) && BattleOnScreen() != nullptr) {
                Say("battle screen");
                Next(kDeploy);
                return true;
            }
            return false;

        case kDeploy: {
            // The host's GO shows once the joiner's battle screen is open.
            Battle* battle = BattleOnScreen();
            BitmapButton* go = battle != nullptr ? GoButton(*battle) : nullptr;
            if (go == nullptr || !battle->setupPhase)
                return false;
            if (!TakesOrders(controller))
                return false;
            Say("deployment GO");
            Input::Click(go);
            Next(kOrders);
            return true;
        }

        case kOrders: {
            // Both deployments crossed: the orders of turn 1.
            Battle* battle = BattleOnScreen();
            BitmapButton* go = battle != nullptr ? GoButton(*battle) : nullptr;
            if (go == nullptr || battle->setupPhase || !TakesOrders(controller))
                return false;
            SaveScreen("orders.ppm");
            Say("orders GO of turn " + std::to_string(battle->turn));
            Input::Click(go);
            Next(kPlayback);
            return true;
        }

        case kPlayback: {
            // The computed turn, here or received: skipped to its end with the
            // step button, then ended with the end-of-turn button.
            Battle* battle = BattleOnScreen();
            if (battle == nullptr || controller.sessionState != kNetStatePlayback ||
                !OnScreen(BattleScreenOf(*battle).playbackPane))
                return false;
            if (tieBreakReported_ == false) {
                Say(controller.tieBreakWon ? "computes the turn" : "plays back the received turn");
                tieBreakReported_ = true;
            }
            if (BattleScreenOf(*battle).endTurnPane != nullptr && BattleScreenOf(*battle).endTurnPane->IsEnabled()) {
                BitmapButton* end = gametest::ButtonFor(BattleScreenOf(*battle).playbackPane, kEndTurnCommand);
                if (!OnScreen(end))
                    return false;
                SaveScreen("playback.ppm");
                Say("layout " + Layout(*battle));
                Say("events " + battle->EventDigest() + " count " + std::to_string(battle->events.Count()));
                Input::Click(end);
                Next(kNextTurn);
                return true;
            }
            BitmapButton* step = gametest::ButtonFor(BattleScreenOf(*battle).playbackPane, kStepForwardCommand);
            if (!OnScreen(step))
                return false;
            Input::Click(step);
            return true;
        }

        case kNextTurn: {
            Battle* battle = BattleOnScreen();
            if (battle == nullptr || battle->turn != 2 || controller.sessionState != kNetStateOrders ||
                GoButton(*battle) == nullptr)
                return false;
            Say("units " + UnitsDigest(*battle));
            Say("orders of turn 2");
            Next(kWaitForTheOther);
            return true;
        }

        case kWaitForTheOther:
            // Quitting first would end the other's game before it got here.
            if (!std::filesystem::exists(doneFile_))
                return false;
            Next(kQuit);
            return true;

        case kQuit:
            // A box left by the opponent's going is answered first.
            if (Pane* box = screens.MessageBoxPane()) {
                if (BitmapButton* button = FindPane<BitmapButton>(box))
                    Input::Click(button);
                return true;
            }
            Input::Close();
            return true;

        default:
            return false;
        }
    }

    // The players, connection and password screens, each worked once when
    // it shows. A joiner's side is fixed by the game it received: its
    // players and connection screens go on by themselves, and the first
    // set-up screen it sees is the password panel.
    bool WorkSetupScreens(const GameController& controller, FrontEndScreens& screens)
    {
        if (pendingOk_) {
            // The TCP/IP choice is made: the connection screen's OK.
            BitmapButton* ok = Button(kCommandConnectionChosen);
            if (ok == nullptr)
                return false;
            pendingOk_ = false;
            Input::Click(ok);
            return true;
        }
        if (host_ && screens.Network().NetworkScreen() != nullptr) {
            Say("port " + std::to_string(controller.Net().LocalPort()));
            Say("waiting for the opponent");
            Next(kWaitForBattle);
            return true;
        }
        if (!host_ && BattleOnScreen() != nullptr) {
            Next(kWaitForBattle);
            return false;
        }
        Pane* root = screens.ScreenRoot();
        if (root == nullptr)
            return false;
        if (!playersWorked_ && host_) {
            BitmapButton* german = gametest::ButtonFor(root, kCommandPlayGerman);
            if (german == nullptr)
                return false;
            Say("players screen");
            playersWorked_ = true;
            Input::Click(german);
            return true;
        }
        if (!connectionWorked_ && host_) {
            BitmapButton* network = gametest::ButtonFor(root, kCommandNetworkChoice);
            if (network == nullptr)
                return false;
            connectionWorked_ = true;
            Input::Click(network);
            pendingOk_ = true;
            return true;
        }
        if (!passwordWorked_ && FindPane<TextField>(root) != nullptr) {
            if (!host_)
                Say("players screen");
            passwordWorked_ = true;
            Input::Text("secret");
            Input::Enter();
            return true;
        }
        return false;
    }

private:
    bool host_;
    uint32_t limitMs_;
    std::string doneFile_;
    uint32_t start_ = 0;
    uint32_t lastAction_ = 0;
    int step_ = kMainMenu;
    int32_t chosenRow_ = -1;
    bool playersWorked_ = false;
    bool connectionWorked_ = false;
    bool passwordWorked_ = false;
    bool pendingOk_ = false;
    bool tieBreakReported_ = false;
    bool failed_ = false;
    int32_t port_;
};

class PeerSubsystems final : public GameSubsystems {
public:
    explicit PeerSubsystems(Player& player) : player_(player) {}

    void NetPoll() override
    {
        GameSubsystems::NetPoll();
        player_.Step();
    }

private:
    Player& player_;
};

}  // namespace

int main(int argc, char** argv)
{
    if ((argc != 5 && argc != 6) || (std::strcmp(argv[1], "host") != 0 && std::strcmp(argv[1], "join") != 0)) {
        std::fprintf(stderr, "usage: net_game_peer host|join SECONDS SCENARIO-FILE DONE-FILE [PORT]\n");
        return 2;
    }
    bool host = std::strcmp(argv[1], "host") == 0;
    int32_t port = argc == 6 ? static_cast<int32_t>(std::strtol(argv[5], nullptr, 10)) : -1;
    Player player(host, static_cast<uint32_t>(std::stoul(argv[2])) * 1000u, argv[4], port);
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    platform::InstallBackend(platform::CreateSdlBackend());
    // As the game binary installs them.
    InstallUnitAiHooks();
    InstallBattle();
    InstallOpponent();
    InstallView();
    int status = 0;
    {
        PeerSubsystems subsystems(player);
        std::string folder = platform::ProgramFolder();
        if ((host && !WriteScenario(folder, argv[3])) ||
            !e2e::WriteRememberedDisplay(folder, kScreenWidth, kScreenHeight)) {
            Say("the program folder cannot be prepared");
            status = 1;
        } else {
            status = RunProgram(subsystems);
        }
    }
    platform::InstallBackend(nullptr);
    if (status == 0 && player.Failed())
        status = 1;
    Say(status == 0 ? "done" : "failed");
    return status;
}
