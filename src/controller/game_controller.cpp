/*
 * Runs the game around the battle: preferences, start of the display, main menu, keys, options,
 * sound, gamma and the end of a network link. StartUp must come first, since it loads the folder
 * names and options that DisplayReady uses to make the folders, play the movie or music and build
 * the first menu. Keys enter at KeyPressed, which offers them in a fixed order to the chat line,
 * the editor, the option keys and at last the battle. The options array is the shared state: keys
 * change it, ApplyOption passes sound and gamma on, and the destructor writes it to the
 * preferences file. Application, screens, battle and editor may each be absent.
 */
#include "controller/game_controller.h"

#include "battle/battle.h"
#include "battle/operation.h"
#include "controller/front_end_screens.h"
#include "controller/game_file.h"
#include "editor/scenario_editor.h"
#include "foundation/clock.h"
#include "foundation/file_stream.h"
#include "foundation/random.h"
#include "game/game_database.h"
#include "controller/game_media.h"
#include "game/net_protocol.h"
#include "media/sound_instance.h"
#include "net/net_session.h"
#include "platform/files.h"
#include "platform/backend.h"
#include "render/picture.h"
#include "render/renderer.h"
#include "shell/application.h"
#include "shell/display_service.h"

namespace {

constexpr int32_t kStringPreferencesFile = 1540;
constexpr int32_t kStringScenarios = 1541;
constexpr int32_t kStringSavedGames = 1542;
constexpr int32_t kStringMailFolder = 1543;
constexpr int32_t kStringDataFileDamaged = 1544;
constexpr int32_t kStringGammaLevels = 234;

constexpr uint8_t kKeyEscape = 27;

constexpr int32_t kLowestCameraAngle = -10;
constexpr int32_t kHighestCameraAngle = 2;
constexpr int32_t kLargestZoom = 8;

// Texts are Windows-1252; octal escapes keep the accented letters exact.
constexpr char kOn[] = "activ\351(es)";
constexpr char kOff[] = "d\351sactiv\351(es)";

// The keys that turn an option on and off, and what they say.
struct ToggleKey {
    uint8_t key;
    int32_t option;
    const char* text;
};

// The codes are compared exactly, so only capitals match. HandleOptionKey searches this table
// before its switch: a letter added here would hide a case of the same letter there.
constexpr ToggleKey kToggleKeys[] = {
    {'B', kOptionUnitBases, "Affichage des bases"},
    {'M', kOptionThirdMan, "Repr\351sentation du troisi\350me membre du GdC"},
    {'R', kOptionHideRoofs, "Dissimulation des toits"},
    {'K', kOptionCameraShake, "Tremblement de la cam\351ra"},
    {'G', kOptionStatusLabels, "Labels de statut"},
    {'D', kOptionDamageTexts, "Textes de dommages d\351taill\351s"},
    {'L', kOptionLandmarks, "Affichage des points de rep\350re"},
    {'O', kOptionSeeThroughBuildings, "Transparence des b\342timents occup\351s"},
    {'J', kOptionOrbit, "Rotation du point de vue"},
    {'F', kOptionVictoryFlags, "Affichage des drapeaux de victoire"},
    {'E', kOptionExitZone, "Affichage de la zone de sortie"},
    {'V', kOptionVehicles, "Affichage des v\351hicules"},
};

// In this table and those below, the option's value is the index, so the number of texts must
// equal the count HandleOptionKey gives to NextInCycle for that option.
constexpr const char* kSoundTexts[] = {kOff, kOn, "activ\351s + ambiants"};
constexpr const char* kSmokeTexts[] = {"Aucune fum\351e", "Rapide et compatible", "Haute qualit\351"};
constexpr const char* kWeatherTexts[] = {"Aucune", "Partielle", "Totale"};
constexpr const char* kRouteTexts[] = {
    "N'afficher ni l'un ni l'autre",
    "Afficher tous les itin\351raires",
    "Afficher toutes les lignes de tir",
    "Afficher itin\351raires ET lignes de tir",
};
constexpr const char* kTreeTexts[] = {"Aucune", "clairsem\351e ", "mod\351r\351e ", "Totale "};

// A battle can exist before it has a map, so both are asked.
bool MapExists()
{
    return gBattle != nullptr && gBattle->HasMap();
}

// Steps a byte through 0 .. count - 1; a byte below that range starts again.
int8_t NextInCycle(int8_t value, int32_t count)
{
    // With count 3, 2 goes to 0. A value above the range is folded into it, 7 with count 5 giving
    // 3, and since the remainder of a negative number is not positive, -5 gives 0.
    int32_t next = (value + 1) % count;
    return static_cast<int8_t>(next < 0 ? 0 : next);
}

}  // namespace

GameController::GameController(DisplayService* display, std::unique_ptr<FrontEndScreens> screens)
    : display_(display), screens_(std::move(screens)), net_(&gNetSession)
{
    // Screens are made here only if none were handed in and there is an application to show them.
    // Otherwise screens_ stays null, which is why later calls test it.
    if (screens_ == nullptr && gApplication != nullptr)
        screens_ = std::make_unique<FrontEndScreens>();
    if (screens_ != nullptr)
        screens_->Attach(*this);
    if (gApplication != nullptr)
        files_.SetProgramFolder(gApplication->ProgramFolderPath());
    // The controller starts with no battle, operation or editor; its destructor deletes whatever
    // these hold by then.
    gBattle = nullptr;
    gOperation = nullptr;
    gScenarioEditor = nullptr;
    SetCurrentParts(this);
}

GameController::~GameController()
{
    // The session is global and not owned here, so it must not keep a step to call once the
    // controller is gone.
    if (net_ != nullptr)
        net_->SetWaitStep(nullptr);
    // Before the start-up names exist there is nothing to write.
    if (gPreferencesFileName.Length() > 0) {
        // Opened with false to write, where StartUp passes true to read. If it cannot be opened,
        // the choices of this run are not kept.
        if (FileStream* file = files_.OpenProgramFile(gPreferencesFileName.CStr(), false)) {
            WritePreferences(*file, displayChoice_, options);
            file->Close();
            delete file;
        }
    }
    DeleteAndNull(gOperation);
    DeleteAndNull(gBattle);
    DeleteAndNull(gScenarioEditor);
    // A game made after this one may have installed itself since.
    if (&GetCurrentParts() == static_cast<CurrentParts*>(this))
        SetCurrentParts(nullptr);
    DeleteAndNull(outgoingFile);
    DeleteAndNull(incomingFile);
    FreeGameDatabase();
    StopTitleMusic();
}

// --- Start-up and the display

void GameController::StartUp()
{
    // The preferences name comes first because the file is opened with it below; the destructor
    // also takes its length as the sign that start-up got this far.
    gPreferencesFileName.LoadResourceString(kStringPreferencesFile);
    gScenariosFolder.LoadResourceString(kStringScenarios);
    gSavedGamesFolder.LoadResourceString(kStringSavedGames);
    gMailFolder.LoadResourceString(kStringMailFolder);
    FileStream* file = files_.OpenProgramFile(gPreferencesFileName.CStr(), true);
    // Called with a null file too, when there are no preferences to open.
    ReadPreferences(file, displayChoice_, options);
    if (file != nullptr) {
        file->Close();
        delete file;
    }
    // Copied after the reading, so the other side starts with the same stored options.
    otherSideOptions = options;
}

void GameController::GetDisplayChoice(DisplaySettings& settings)
{
    settings = displayChoice_;
}

void GameController::SaveDisplayChoice(const DisplaySettings& settings)
{
    // Kept in memory only; the destructor writes it out with the options.
    displayChoice_ = settings;
}

void GameController::DisplayReady()
{
    // The results for these two folders are not looked at; only the mail folder decides below
    // whether the game goes on.
    files_.EnsureFolder(gScenariosFolder.CStr());
    files_.EnsureFolder(gSavedGamesFolder.CStr());
    // Saves cut short by a crash or a power cut leave their staging files,
    // and a crash leaves the temporary files it was reading or sending.
    for (const char* folder : {static_cast<const char*>(nullptr), gScenariosFolder.CStr(), gSavedGamesFolder.CStr(),
                               gMailFolder.CStr()})
        files_.RemoveStaleStagingFiles(folder);
    RemoveLeftoverTempFiles(platform::TemporaryFolder());
    // Turn files go there: without it the game cannot be played. A file of
    // that name in the way counts as a folder that could not be made.
    bool mailFolder = files_.EnsureFolder(gMailFolder.CStr());
    if (mailFolder) {
        PString255 path(files_.ProgramFolder());
        path.Append(gMailFolder);
        mailFolder = platform::IsFolder(path.View());
    }
    // The options were read in StartUp, but sound and gamma are applied only now that the display
    // is ready.
    SetSoundEnabled(options[kOptionSound] != 0);
    ApplyOption(kOptionGamma);
    // Shift held at the start flips the movie option, and as the options are written at the end,
    // the change lasts beyond this run.
    if (gApplication != nullptr && gApplication->IsShiftDown())
        options[kOptionIntroMovie] = options[kOptionIntroMovie] == 0 ? 1 : 0;
    // The music starts only if no movie was played. After a movie there is none, and the first
    // menu plays its own sound instead.
    if (options[kOptionIntroMovie] == 0 || !PlayIntroMovie())
        StartTitleMusic();
    // Forgets earlier failures, so a number found after the menu is built comes from the menu's
    // own pictures.
    ForgetUnreadPicture();
    BuildMainMenu(true);
    // Zero means that every picture was read. Otherwise the message names the file, 11000 giving
    // BMP/11000.bmp, and the return skips the database.
    if (int32_t unread = FirstUnreadPicture(); unread != 0) {
        // A menu without its pictures is a black screen: the player is told
        // which file is at fault, and the game ends.
        PString255 message;
        message.LoadResourceString(kStringDataFileDamaged);
        message.AppendView("BMP/");
        message.AppendNumber(unread);
        message.AppendView(".bmp");
        if (platform::gBackend != nullptr)
            platform::gBackend->FatalExit(message.View());
        if (gApplication != nullptr)
            gApplication->RequestQuit();
        return;
    }
    // The database is loaded only when the mail folder is there.
    if (!mailFolder)
        ShowMessageBox(kMessageBoxNoMailFolder);
    else
        LoadGameDatabase();
}

void GameController::WindowMinimised()
{
    // In other modes nothing is running that needs a pause.
    if (screenMode == kScreenModePlayback && gBattle != nullptr)
        gBattle->HandleCommand(kBattleCommandPause);
}

void GameController::Frame()
{
    if (gBattle != nullptr)
        gBattle->PlayQueuedSounds();
    // A failed autosave is said over the orders, where the box stays until
    // it is read, not over a playback that would close it.
    if (autoSaveFailed_ && screenMode == kScreenModeOrders && gBattle != nullptr && gBattle->IsBattleViewVisible() &&
        (screens_ == nullptr || !screens_->IsMessageBoxOpen())) {
        // Cleared before the box opens, so one failure is reported once. Until all the conditions
        // above hold, the flag simply waits.
        autoSaveFailed_ = false;
        ShowMessageBox(kMessageBoxSaveFailed);
    }
}

void GameController::SetVideoMemory(int32_t kilobytes, bool nonLocalTextures)
{
    // A higher level reduces textures more. Local memory of 3000 gives level 2 and 6000 gives 0;
    // with non-local textures only less than 1000 gives level 1.
    int32_t level = 0;
    if (nonLocalTextures)
        level = kilobytes < 1000 ? 1 : 0;
    else if (kilobytes < 2100)
        level = 3;
    else if (kilobytes < 3450)
        level = 2;
    else if (kilobytes < 5400)
        level = 1;
    // Kept because BuildMainMenu hands it to the renderer again, and the renderer may not exist
    // yet.
    textureReduction = level;
    if (gRenderer != nullptr)
        gRenderer->SetTextureReduction(level);
    // Stricter than level 0 alone: 6000 has full textures but does not count as large, while 8000
    // does.
    largeVideoMemory = kilobytes > 7000 && level == 0;
    if (gRenderer != nullptr)
        gRenderer->DisableMipmapRequest();
}

void GameController::CloseRequested()
{
    // The same command as the Quit button of the menu and Alt+Q.
    Command(kCommandQuitAsked);
}

// --- Options

void GameController::ApplyOption(int32_t option)
{
    // Only sound and gamma need to be passed on; for other options this does nothing.
    if (option == kOptionSound) {
        SetSoundEnabled(options[kOptionSound] != 0);
        if (gBattle != nullptr)
            gBattle->StartAmbientSound();
    } else if (option == kOptionGamma) {
        // Steps 0 to 4 give a gamma from 1.0 to 1.4.
        SetGamma(static_cast<float>(1.0 + 0.1 * options[kOptionGamma]));
    }
}

void GameController::KeyPressed(uint8_t code, bool alt, bool keypad)
{
    // Any key ends the music, even one that is refused below.
    StopTitleMusic();
    // A modal pane keeps keys from reaching the game. The open orders menu of the battle is the
    // exception and lets them through.
    if (gApplication != nullptr && gApplication->TopModalPane() != nullptr &&
        !(MapExists() && gBattle->HasOpenOrdersMenu())) {
        gApplication->Beep();
        return;
    }
    if (MapExists() && gBattle->HasChatLine() && !alt && (code == '`' || code == '0')) {
        gBattle->ShowChatLine();
        return;
    }
    if (alt && (code == 'q' || code == 'Q')) {
        // In other modes Alt+Q is swallowed without effect.
        if (screenMode == kScreenModeOrders || screenMode == kScreenModePlayback)
            Command(kCommandQuitAsked);
        return;
    }
    if (alt && (code == 'g' || code == 'G')) {
        // Five steps, 0 to 4, named by strings 234 to 238. Gamma changes without a map too; only
        // the message needs one.
        options[kOptionGamma] = NextInCycle(options[kOptionGamma], 5);
        ApplyOption(kOptionGamma);
        if (MapExists()) {
            PString255 text;
            text.AssignCString("Gamma (clart\351) = ");
            text.AppendResourceString(kStringGammaLevels + options[kOptionGamma]);
            ShowViewMessage(text);
        }
        return;
    }
    if (code == kKeyEscape) {
        if (gApplication != nullptr)
            gApplication->Minimise();
        return;
    }
    // The editor gets every key left at this point, so neither option keys nor battle keys work
    // until it has handed control to the battle.
    if (gScenarioEditor != nullptr && !gScenarioEditor->HasHandedControlToBattle()) {
        gScenarioEditor->HandleElevationKey(code, alt);
        return;
    }
    if (!MapExists())
        return;
    // Option keys come before the battle's own. With Alt they are skipped, so the battle receives
    // the letter itself.
    if (alt || !HandleOptionKey(code))
        gBattle->HandleKey(code, alt, keypad);
}

// Needs a battle, which KeyPressed has checked: some cases call it directly. True means the key is
// used up; false passes it on to the battle.
bool GameController::HandleOptionKey(uint8_t key)
{
    PString255 text;
    for (const ToggleKey& toggle : kToggleKeys) {
        if (toggle.key != key)
            continue;
        // A reference into the options, so the change is stored at once. Any value other than 0
        // counts as on and turns to 0.
        int8_t& byte = options[toggle.option];
        byte = byte == 0 ? 1 : 0;
        text.AssignCString(toggle.text);
        text.AppendChar(' ');
        text.AppendCString(byte == 1 ? kOn : kOff);
        ShowViewMessage(text);
        return true;
    }
    switch (key) {
    case 'S': {
        int8_t& sound = options[kOptionSound];
        sound = NextInCycle(sound, 3);
        // Sound is the one option in this switch that must be passed on; the others are only
        // stored, some with a request to redraw the view.
        ApplyOption(kOptionSound);
        text.AssignCString("Sons = ");
        text.AppendCString(kSoundTexts[sound]);
        break;
    }
    case 'I': {
        int8_t& smoke = options[kOptionSmoke];
        smoke = NextInCycle(smoke, 3);
        text.AssignCString("Qualit\351 de la fum\351e = ");
        text.AppendCString(kSmokeTexts[smoke]);
        break;
    }
    case 'W': {
        int8_t& weather = options[kOptionWeather];
        weather = NextInCycle(weather, 3);
        text.AssignCString("Repr\351sentation M\351t\351o/brouillard = ");
        text.AppendCString(kWeatherTexts[weather]);
        break;
    }
    case 'H': {
        int8_t& horizon = options[kOptionHorizon];
        horizon = NextInCycle(horizon, 5);
        gBattle->MarkViewDirty();
        text.AssignCString("Horizon = ");
        if (horizon == 0) {
            text.AppendCString("illimit\351");
        } else {
            // Steps 1 to 4 stand for 1000, 1500, 2000 and 2500 metres.
            text.AppendNumber((horizon + 1) * 500);
            text.AppendChar('m');
        }
        break;
    }
    case 'C': {
        int8_t& scale = options[kOptionUnitScale];
        scale = NextInCycle(scale, 5);
        text.AssignCString("Echelle = ");
        if (scale == 0) {
            text.AppendCString("r\351aliste");
        } else {
            text.AppendCString("agrandissement +");
            text.AppendNumber(scale);
        }
        break;
    }
    case 'P': {
        int8_t& routes = options[kOptionRouteLines];
        routes = NextInCycle(routes, 4);
        text.AssignCString(kRouteTexts[routes]);
        break;
    }
    case 'T': {
        int8_t& trees = options[kOptionTrees];
        trees = NextInCycle(trees, 4);
        text.AssignCString("Repr\351sentation des arbres = ");
        text.AppendCString(kTreeTexts[trees]);
        break;
    }
    case 'A':
    case 'Z': {
        int8_t& angle = options[kOptionCameraAngle];
        // At either limit the value stays as it is, but the message is still shown.
        if (key == 'A' && angle < kHighestCameraAngle)
            ++angle;
        else if (key == 'Z' && angle > kLowestCameraAngle)
            --angle;
        gBattle->MarkViewDirty();
        text.AssignCString("Angle de cam\351ra = ");
        text.AppendNumber(angle);
        break;
    }
    case ']':
    case '[': {
        int8_t& zoom = options[kOptionZoom];
        // Only the values the keys make are stepped.
        bool stepped = zoom == 1 || zoom == 2 || zoom == 4 || zoom == kLargestZoom;
        // Runs through 1, 2, 4 and 8 and stops at both ends. A stored value such as 3 is left
        // alone by both keys.
        if (key == ']' && stepped && zoom < kLargestZoom)
            zoom = static_cast<int8_t>(zoom * 2);
        else if (key == '[' && stepped && zoom > 1)
            zoom = static_cast<int8_t>(zoom / 2);
        gBattle->MarkViewDirty();
        text.AssignCString("Zoom = x");
        text.AppendNumber(zoom);
        break;
    }
    default:
        // Leaves before the message below, as no text was made.
        return false;
    }
    ShowViewMessage(text);
    return true;
}

void GameController::ShowViewMessage(const PString& text)
{
    if (text.Length() > 0 && MapExists())
        gBattle->ShowViewMessage(text);
}

// --- Commands and screens

void GameController::BuildMainMenu(bool firstTime)
{
    // The link is closed while the old session still stands; ResetSession comes after it.
    CloseNetworkLink();
    if (gRenderer != nullptr)
        gRenderer->SetTextureReduction(textureReduction);
    screenMode = kScreenModeOrders;
    isHost = true;
    ResetSession();
    SeedRandom();
    // The cast keeps the low 16 bits, so a draw of 40000 becomes -25536: the seed may be negative.
    turnSeed = static_cast<int16_t>(RandomInt(65535));
    ceaseFireAtMailLoad = false;
    // An open box goes before the screens rebuild the panes beneath it.
    if (screens_ != nullptr)
        screens_->CloseMessageBox();
    // After an e-mail hand-over the mode and link type must stay, since the save panel for that
    // game is still to come. The screens clear the flag later.
    if (!showMailInstructions) {
        playerMode = 1;
        linkType = kLinkSameMachine;
    }
    if (screens_ != nullptr)
        screens_->BuildMainMenu(firstTime);
}

void GameController::EnterPurchasedBattle()
{
    opponentDeploys = false;
    if (gBattle == nullptr)
        return;
    // The state is borrowed for the length of the loading and put back afterwards. The frame is
    // drawn in between because loading happens within this call and no other frame would show it.
    int32_t state = sessionState;
    sessionState = kNetStateLoadingGraphics;
    if (gApplication != nullptr) {
        gApplication->AddDirtyPane(gApplication->RootPane());
        gApplication->DrawFrame();
    }
    // The old graphics go before the new are loaded, so both sets are not held at once.
    gBattle->ReleaseGraphics();
    gBattle->LoadUnitIcons();
    gBattle->LoadGraphics(1);
    sessionState = state;
    gBattle->ClearPurchasePoints();
}

void GameController::CloseNetworkLink()
{
    // A host still waiting for its opponent stops listening.
    if (!net_->IsConnected()) {
        net_->Close();
        return;
    }
    // A connected opponent is told first, with a one-byte message, and the link is drained before
    // it closes; closing at once could lose the message.
    uint8_t quit = kNetMsgQuit;
    net_->SendRetry(&quit, 1, kNetQuitWait);
    net_->DrainAndClose(kNetQuitDrain);
}

void GameController::QuitAfterSound()
{
    CloseNetworkLink();
    PlayInterfaceSound(kQuitSound);
    // Gives the sound time to be heard before the program ends.
    Delay(kQuitSoundWait);
    if (gApplication != nullptr)
        gApplication->RequestQuit();
}

// --- Sound, movie and gamma

void GameController::SetGamma(float gamma)
{
    if (display_ != nullptr)
        display_->SetGamma(gamma);
    // The application keeps the value as well as the display; either may be missing.
    if (gApplication != nullptr)
        gApplication->SetStoredGamma(gamma);
}

void GameController::StopTitleMusic()
{
    // May be called when no music plays: the pointer is null after each stop.
    DeleteAndNull(titleMusic_);
}

void GameController::StartTitleMusic()
{
    // Deletes a former instance, which would be lost when the pointer is overwritten. Without a
    // sound manager the pointer stays null.
    StopTitleMusic();
    if (gSoundManager != nullptr)
        titleMusic_ = gSoundManager->PlayStreamed(kTitleMusic, kSoundKindInterface, false);
}

bool GameController::PlayIntroMovie()
{
    // False makes DisplayReady start the title music instead.
    if (gApplication == nullptr)
        return false;
    ApplicationMovieHost host;
    return PlayMovie(host, LoadMovieLibrary(), kIntroMovie, true, true);
}

void GameController::SetSoundEnabled(bool on)
{
    if (gSoundManager != nullptr)
        gSoundManager->SetEnabled(on);
}

void GameController::PlayInterfaceSound(int32_t number)
{
    if (gSoundManager != nullptr)
        gSoundManager->PlaySound(number, kSoundKindInterface);
}
