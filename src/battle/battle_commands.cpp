// The battle screen's numbered commands and keys: the orders menu, GO, the
// end of a turn, orders for a group and the unit cycle.
#include <vector>

#include "battle/battle.h"
#include "battle/battle_view.h"
#include "battle/battle_hooks.h"
#include "battle/operation.h"
#include "game/game_session.h"
#include "game/message_box.h"
#include "map/battle_map.h"
#include "map/ground_object.h"
#include "map/map_feature.h"
#include "foundation/fixed_steps.h"
#include "media/sound_manager.h"
#include "game/net_protocol.h"
#include "units/firing_formulas.h"
#include "units/infantry/infantry.h"
#include "units/unit.h"
#include "units/unit_read_state.h"
#include "units/unit_services.h"
#include "units/vehicle/vehicle.h"

namespace {

constexpr int32_t kGoSound = 128;
constexpr int32_t kGoSoundKind = 25;
constexpr int32_t kNight = 2;
constexpr int32_t kFightAtNight = 2;
constexpr int32_t kNightQuestionBox = 18;
constexpr int32_t kCeaseFireBox = 17;
constexpr int32_t kSurrenderBox = 16;
constexpr int32_t kQuitBox = 19;
constexpr int32_t kBriefingContinueCommand = 74;
constexpr int32_t kDigCraterLarge = 260;
constexpr int32_t kDigCraterSmall = 155;

// Orders a group repeats by pointing on the map, and those that need no
// point.
bool IsPointedOrder(int32_t order)
{
    // These orders start with the selected unit alone. IssueMenuOrder notes where that unit
    // stands, and ApplyOrderToGroup later carries the result over to the other marked units.
    return (order >= 20 && order <= 27) || order == 31 || order == 32 || order == 34 || order == 36 || order == 47 ||
           order == 48;
}

// This set and the pointed one do not overlap. An order in neither, such as 33, is dropped by
// IssueMenuOrder without effect.
bool IsPointlessOrder(int32_t order)
{
    return order == 28 || order == 29 || order == 30 || order == 35 || order == 40 || order == 49 || order == 50;
}

int32_t SideOf(const Unit& unit)
{
    return static_cast<int32_t>(SideIndexOf(unit.side));
}

// A surrendered unit counts for the side that holds it.
int32_t EffectiveSide(Unit& unit)
{
    const int32_t side = SideOf(unit);
    // Sides are numbered 0 and 1, so 1 - side is the opponent: a surrendered unit of side 0 counts
    // for side 1.
    return unit.HasSurrendered() ? 1 - side : side;
}

// Decides which units the + and - keys stop at. A unit out of play still qualifies if it remains
// when lost and is not aboard a carrier, but any off-map state rules a unit out first.
bool QualifiesForCycle(Unit& unit, int32_t side)
{
    if (EffectiveSide(unit) != side || (unit.kind != kUnitKindInfantry && unit.kind != kUnitKindVehicle))
        return false;
    if (unit.offMapState != 0)
        return false;
    return unit.inPlay || (unit.RemainsWhenLost() && !unit.IsAboardCarrier());
}

// The match is exact, so callers list both cases of a letter. Key 0 matches nothing, because the
// loop ends before the terminator is compared.
bool OneOf(uint8_t key, const char* keys)
{
    for (const char* k = keys; *k != '\0'; ++k) {
        if (key == static_cast<uint8_t>(*k))
            return true;
    }
    return false;
}

// GO in a network game: the orders go to the other machine, GO hides until
// the turn comes back. False when they could not be sent.
bool SendNetworkOrders(Battle& battle, BattleHost& host)
{
    GetBattleView().ShowStripControl(battle, StripControl::kGo, false);
    if (!host.SendOrders())
        return false;
    GameSession& session = host.Session();
    // Both sides' limit requests lapse only once the orders have gone out; a failed send leaves
    // them as they were.
    session.ownLimitRequest = session.opponentLimitRequest = false;
    return true;
}

// A value as a file's 16-bit fixed-point field gives it back.
float AsStoredFixed(float value, float scale)
{
    // Only the low 16 bits are kept and read as signed, so a large value wraps instead of stopping
    // at a limit: 40000 steps become -25536. In range, 1.234 at scale 100 becomes 123 steps and
    // comes back as 1.23.
    const auto steps = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(FixedSteps(value, scale)) & 0xFFFF));
    return static_cast<float>(steps) / scale;
}

// The map's changes as a read gives them: the holes and craters at the
// file's precision, each fitted to the ground with only the ones before it
// in place, and the features' damage rounded. A crater's edge decides the
// ground a unit stands on.
void SettleMapAsRead(BattleMap& map)
{
    GroundObjectList& objects = map.TerrainObjects();
    // The pointers are copied out first, because the list is emptied and then refilled in the same
    // order. The objects are used again below, so emptying the list must not delete them.
    std::vector<GroundObject*> kept;
    for (int32_t i = 0; i < objects.Count(); ++i)
        kept.push_back(objects.GetAs<GroundObject>(i));
    objects.Clear(false);
    for (GroundObject* object : kept) {
        // Rounding comes before the fit, so the fit works from the stored values. The steps are
        // 0.01 for the half size, 0.02 for the angle and 0.005 for the lift.
        object->halfSize = AsStoredFixed(object->halfSize, 100.0f);
        object->angle = AsStoredFixed(object->angle, 50.0f);
        object->lift = AsStoredFixed(object->lift, 200.0f);
        object->FitToGround(map);
        // Appended only after its own fit, so an object never takes part in fitting itself, while
        // the next one finds it in place.
        objects.Append(object);
    }
    HandleList& features = map.Features();
    for (int32_t i = 0; i < features.Count(); ++i) {
        auto* feature = features.GetAs<MapFeature>(i);
        feature->damage = AsStoredFixed(feature->damage, 20.0f);
    }
}

}  // namespace

// --- Commands

void Battle::HandleCommand(int32_t command)
{
    GameSession* const session = Session();
    BattleView& view = GetBattleView();
    // The strip's camera buttons are the view's.
    if (view.HandleCameraButton(command))
        return;
    switch (command) {
    case kBattleCommandGo:
        Go();
        return;
    case kBattleCommandEndTurn:
        EndTurn();
        return;
    case kBattleCommandRewind:
    case kBattleCommandStepBack:
    case kBattleCommandPause:
    case kBattleCommandPlay:
    case kBattleCommandStepForward:
        // Playback buttons count only on the playback screen or without a session. Pause passes on
        // any screen.
        if (session == nullptr || session->screenMode == kScreenModePlayback || command == kBattleCommandPause)
            ReplayControl(command);
        return;
    case kBattleCommandInfoSheetPage:
        view.ToggleInfoSheetPage();
        return;
    case kBattleCommandFightAtNight:
        // The choice is stored before Go runs, so DeploymentGo finds it answered and does not ask
        // again.
        if (operation != nullptr && session != nullptr)
            operation->SetNightFightChoice(session->localSide, kFightAtNight);
        Go();
        return;
    case kBattleCommandAvoidNightFight:
        // Nothing needs storing here: DeploymentGo already set this side's choice to 1 before it
        // showed the question.
        Go();
        return;
    default:
        // Order commands mean a row of the orders menu, so they are ignored while no menu is open.
        if (kOrderCommands.Contains(command) && view.HasOpenOrdersMenu())
            view.ChooseOrdersMenuRow(command);
        return;
    }
}

// The entry for every GO, from the button and from both answers to the night question. It clears
// what belongs to the ended planning, then passes on to DeploymentGo or OrdersGo depending on
// setupPhase.
void Battle::Go()
{
    GameSession* const session = Session();
    const bool network = session != nullptr && session->linkType == kLinkNetwork;
    if (network)
        host_->CloseOverlayScreen();
    groupSelected = 0;
    GetBattleView().CloseInfoSheet(*this);
    bool waiting = false;
    if (session != nullptr) {
        // Must be read before timerStart is zeroed on the next line; it records whether a timer
        // was running.
        session->timerPaused = session->timerStart != 0;
        session->timerStart = 0;
        // The flag serves one GO only: it is taken and cleared here. As waiting it travels through
        // OrdersGo to BeginActionPhase, which then skips the unit animation and the two frames
        // drawn at the start.
        waiting = session->resumedFromNetAutosave;
        session->resumedFromNetAutosave = false;
    }
    // In the editor GO only leaves the test play; no deployment is closed and no turn is computed.
    if (GetUnitServices().EditorOpen()) {
        if (host_ != nullptr)
            host_->LeaveTestPlay();
        return;
    }
    if (setupPhase)
        DeploymentGo();
    else
        OrdersGo(waiting);
}

// Closes the deployment. Several paths return early with setupPhase still set, so GO can come here
// more than once before the deployment ends; what must happen once stands after those returns.
void Battle::DeploymentGo()
{
    GameSession* const session = Session();
    const int32_t playerMode = session != nullptr ? session->playerMode : 1;
    const int32_t link = session != nullptr ? session->linkType : kLinkSameMachine;
    const int32_t local = session != nullptr && session->localSide == 1 ? 1 : 0;
    const bool network = link == kLinkNetwork;
    // Choice 0 means this side has not answered yet. It becomes 1 before the question is shown, so
    // the GO that follows the answer gets past this test, whichever answer was given.
    if (operation != nullptr && timeOfDay == kNight && !resultsOpen_ && !IsOver() &&
        operation->NightFightChoice(local) == 0) {
        operation->SetNightFightChoice(local, 1);
        if (operation->MayAskNightFight(local)) {
            host_->ShowMessageBox(kNightQuestionBox);
            return;
        }
    }
    // Nothing of the deployment is closed when the orders could not be sent.
    if (network && !SendNetworkOrders(*this, *host_))
        return;
    if (gSoundManager != nullptr)
        gSoundManager->PlaySound(kGoSound, kGoSoundKind);
    // With secondHalf set, a two-player game off the network only hands over here. The session
    // cannot be null, since playerMode is 2 only when it was read from one.
    if (playerMode == 2 && !network && session->secondHalf) {
        host_->HandOverTurn();
        return;
    }
    // One side choosing to fight is enough for the battle to take place: choices 1 and 2 go on
    // below, 1 and 1 end it here.
    if (operation != nullptr && timeOfDay == kNight && operation->NightFightChoice(0) != kFightAtNight &&
        operation->NightFightChoice(1) != kFightAtNight) {
        // Neither side fights at night: the battle is not fought.
        turn = lastTurn + 1;
        setupPhase = false;
        if (playerMode == 2 && link != kLinkSameMachine)
            handOverAfterResults = true;
        ShowBattleResults(false, true);
        return;
    }
    if (playerMode != 2) {
        // Saved before the computer's turn, so the file holds nothing that turn changes.
        if (session != nullptr)
            host_->AutoSave();
        BattleView& view = GetBattleView();
        const bool prepared = view.RedrawBothBuffers();
        GetBattleOpponentHooks().OpponentTurn(*this, 1 - local);
        if (prepared)
            view.SetCursorVisible(true);
    }
    // Seeded after the computer's turn, so whatever random numbers that turn drew do not shift the
    // ones drawn from here on.
    if (session != nullptr)
        session->SeedSharedRandom();
    DigInDefenders();
    // Stamping and spotting are separate passes: all units are on the map before the first one
    // looks around, so the result does not hang on a unit's place in the list.
    for (int32_t i = 0; i < units.Count(); ++i) {
        if (Unit* unit = UnitOf(units, i))
            unit->StampOnMap();
    }
    for (int32_t i = 0; i < units.Count(); ++i) {
        if (Unit* unit = UnitOf(units, i))
            unit->UpdateSpotting();
    }
    // From here on GO leads to OrdersGo.
    setupPhase = false;
    // Comes after the craters are dug and the units have spotted, so that what those steps left is
    // brought to the file's precision too.
    DropUnstoredState();
    if (map != nullptr)
        UpdateHiddenGroundObjects(*map, false);
    ComputeVictoryBalance(true, nullptr, nullptr);
    DeleteEvents();
    // By mail, the GO that closes the deployment also opens the second half and passes the game
    // on.
    if (playerMode == 2 && link == kLinkMail && !session->secondHalf) {
        session->secondHalf = true;
        host_->HandOverTurn();
    }
    if (network) {
        // SendNetworkOrders hid GO; the deployment is over on this machine, so it returns for the
        // first orders.
        GetBattleView().ShowStripControl(*this, StripControl::kGo, true);
        host_->Reached(BattleStage::kSetupEnded);
        session->timerPaused = false;
    }
}

// Closes the orders and, when both sides are ready, computes the turn. Surrender is checked before
// the save and the hand-over, so a side that gives up causes neither.
void Battle::OrdersGo(bool waiting)
{
    GameSession* const session = Session();
    const int32_t playerMode = session != nullptr ? session->playerMode : 1;
    const int32_t link = session != nullptr ? session->linkType : kLinkSameMachine;
    const int32_t local = session != nullptr && session->localSide == 1 ? 1 : 0;
    const bool network = link == kLinkNetwork;
    BattleView& view = GetBattleView();
    if (resultsOpen_) {
        // The battle is over and its results were hidden to look at the map.
        ShowBattleView(false);
        view.SetResultsVisible(*this, true);
        return;
    }
    if (CheckSurrender(local))
        return;
    // In a network game both sides are checked before anything is sent. The computer's side in a
    // one-player game is checked further down, after the save.
    if (playerMode == 2 && network && CheckSurrender(1 - local))
        return;
    if (session != nullptr) {
        // The flag is set only while the file is written. A game resumed from that file carries
        // it, and its next GO takes it as waiting; the running game must not, so it is cleared
        // right after.
        if (network)
            session->resumedFromNetAutosave = true;
        host_->AutoSave();
        session->resumedFromNetAutosave = false;
    }
    // The hand-over happens in a two-player game only: a one-player game
    // never gives the computer's side to the player.
    if (playerMode == 2 && !network && !session->secondHalf) {
        // The first of the two players only passes the game on. The turn is computed at the second
        // player's GO, when both sides have their orders.
        host_->HandOverTurn();
        return;
    }
    // Without a successful send the turn is not computed, and the player stays with the orders.
    if (network && !SendNetworkOrders(*this, *host_))
        return;
    const bool prepared = view.RedrawBothBuffers();
    bool computerGaveUp = false;
    if (playerMode != 2) {
        // A computer that gives up neither plans nor has its turn computed.
        computerGaveUp = CheckSurrender(1 - local);
        if (!computerGaveUp)
            GetBattleOpponentHooks().OpponentTurn(*this, 1 - local);
    }
    if (!computerGaveUp)
        RunActionPhase(true, waiting);
    if (prepared)
        view.SetCursorVisible(true);
    // Reached by mail only in the second half, since the first half returned above. The turn is
    // already computed, and the other player receives it for playback.
    if (link == kLinkMail && playerMode == 2)
        host_->HandOverTurn();
}

// Closes the playback and opens the next turn's orders. With two players on one machine or by
// mail, the first call only hands the game over for the other to watch; the turn is closed by a
// later call with secondHalf the other way round.
void Battle::EndTurn()
{
    GameSession* const session = Session();
    const int32_t playerMode = session != nullptr ? session->playerMode : 1;
    const int32_t link = session != nullptr ? session->linkType : kLinkSameMachine;
    const bool secondHalf = session != nullptr && session->secondHalf;
    if (host_ != nullptr)
        host_->ResetActivityCounter(false);
    GetBattleView().CloseInfoSheet(*this);
    // The playback is run to its end first, so the strength and the later steps are taken from the
    // final state even if the player stopped watching halfway.
    PlayToEnd();
    ComputeRemainingStrength();
    if (playerMode == 2 && link == kLinkSameMachine && secondHalf) {
        // The other player watches the playback from its start.
        HandleCommand(kBattleCommandPause);
        HandleCommand(kBattleCommandRewind);
        host_->HandOverTurn();
        return;
    }
    if (playerMode == 2 && link == kLinkMail && !secondHalf) {
        // Here all the sounds stop, engines included, because the game leaves this player.
        StopSounds(false);
        host_->HandOverTurn();
        return;
    }
    StopSounds(true);
    if (session != nullptr) {
        // Seeded before the closing steps, so random numbers drawn during the playback do not
        // affect them.
        session->SeedSharedRandom();
        host_->SetScreenMode(kScreenModeOrders);
    }
    RejoinSplitTeams();
    RemoveStaleAmbushMarkers();
    // Settling comes before DropUnstoredState, so the settled values are the ones brought to the
    // file's precision.
    SettleUnits();
    DropUnstoredState();
    ShowOrdersControls();
    // The events go only now, when the playback has been run to its end and no hand-over needs
    // them.
    DeleteEvents();
    ++turn;
    // The automatic end is checked only when the new turn number has not already ended the battle.
    // IsOver is asked again below to catch either case.
    if (!IsOver())
        CheckAutomaticEnd();
    if (IsOver()) {
        if (playerMode == 2 && link == kLinkMail)
            handOverAfterResults = true;
        ShowBattleResults(false, false);
        return;
    }
    // A two-player mail game arrives here with secondHalf set, since the other case was handed
    // over above, so this turns it back to false for the new turn.
    if (link == kLinkMail && session != nullptr)
        session->secondHalf = !session->secondHalf;
    if (gSoundManager != nullptr)
        gSoundManager->EmptyHook(0);
    // Reinforcements come first, so that the command links, the spotting and the balance below
    // take them into account.
    CheckReinforcements();
    UpdateCommandLinks();
    for (int32_t i = 0; i < units.Count(); ++i) {
        if (Unit* unit = UnitOf(units, i))
            unit->UpdateSpotting();
    }
    ComputeVictoryBalance(true, nullptr, nullptr);
    ComputeRemainingStrength();
    // Reported last, when this machine's state for the new turn is complete.
    if (session != nullptr && link == kLinkNetwork)
        host_->Reached(BattleStage::kPlaybackEnded);
}

// Mirror image of ShowPlaybackControls: each hides one group before showing the other, so the two
// do not stand side by side.
void Battle::ShowOrdersControls()
{
    BattleView& view = GetBattleView();
    view.ShowStripControl(*this, StripControl::kPlayback, false);
    view.ShowStripControl(*this, StripControl::kGo, true);
}

void Battle::ShowPlaybackControls()
{
    BattleView& view = GetBattleView();
    view.ShowStripControl(*this, StripControl::kGo, false);
    view.ShowStripControl(*this, StripControl::kPlayback, true);
}

bool Battle::ArePlaybackControlsVisible()
{
    return GetBattleView().IsStripControlVisible(*this, StripControl::kPlayback);
}

// Brings the battle in memory to what saving and reading it back would give, so a game played on
// and a game reloaded continue alike. A new unit field that the file does not hold, or holds more
// coarsely, needs its reset or rounding here.
void Battle::DropUnstoredState()
{
    // What a unit read from a file holds: the weapon and move states, the
    // fixed-point fields at the file's precision and the turn's counters at
    // the values a read leaves. The computer plans before the next turn
    // begins and reads them.
    for (int32_t i = 0; i < units.Count(); ++i) {
        Unit* unit = UnitOf(units, i);
        if (unit == nullptr)
            continue;
        ResetStatesAsRead(*unit);
        // The flag may still be set from the previous call. It is cleared so that this rounding is
        // carried out, and set again once it is done.
        unit->readFromStream = false;
        // One or the other runs, never both: a vehicle has a rounding method of its own.
        auto* vehicle = dynamic_cast<Vehicle*>(unit);
        if (vehicle != nullptr)
            vehicle->KeepStoredVehiclePrecision();
        else
            unit->KeepStoredPrecision();
        // The next turn's start must not round the values a second time.
        unit->readFromStream = true;
        unit->tickCounter = 0;
        unit->lastMovingTick = 0;
        unit->pathFlag = 0;
        unit->turnStartValue = 0;
        unit->turnStartHiding = false;
        unit->recentFire = 0;
        unit->rating = 0.0f;
        unit->reloadingShown = false;
        if (vehicle != nullptr) {
            vehicle->moveFireState = 0;
            vehicle->closeDefenceTimer = 0;
            // The tilt follows from the ground when the next turn begins.
            vehicle->pitch = 0.0f;
            vehicle->roll = 0.0f;
        }
    }
    if (map != nullptr)
        SettleMapAsRead(*map);
    // The computer's next plan builds them again from the objective points,
    // as after loading.
    DeleteAndNull(objectiveAreas);
}

// --- Digging in at the end of the deployment

void Battle::DigInDefenders()
{
    // With no valid attacker there is no defender to tell apart, so nobody digs in.
    if (attacker != 0 && attacker != 1)
        return;
    bool byCycle = false;
    bool cycleDigs = false;
    // From an operation's second battle on, the cycle decides instead of the attacker: battle 3
    // asks for the phase of 2. If that phase is 2, the infantry of both sides digs in, otherwise
    // none does.
    if (operation != nullptr && operation->BattleNumber() > 1) {
        int32_t a = 0, b = 0;
        operation->CycleValues(a, b);
        byCycle = true;
        cycleDigs = CyclePhase(operation->BattleNumber() - 1, a, b) == 2;
    }
    for (int32_t i = 0; i < units.Count(); ++i) {
        // The cast gives null for anything but infantry, so vehicles get no crater, and neither do
        // soldiers riding at the time.
        auto* unit = dynamic_cast<Infantry*>(units.Get(i));
        if (unit == nullptr || unit->IsRiding(false))
            continue;
        const bool digs = byCycle ? cycleDigs : SideOf(*unit) != attacker;
        if (!digs || map == nullptr)
            continue;
        const InfantryType* type = unit->Type();
        // Either a type with the squad flag or a gun is enough for the large crater.
        const bool large = (type != nullptr && type->squadFlag != 0) || unit->HasGun(false);
        map->MakeCrater(unit->x, unit->y, large ? kDigCraterLarge : kDigCraterSmall, true, false);
    }
}

// --- Orders for a group

void Battle::IssueMenuOrder(int32_t order)
{
    BattleView& view = GetBattleView();
    if (IsPointedOrder(order)) {
        if (selectedUnit == nullptr)
            return;
        // Orders 20 to 27 replace the unit's route. The other pointed orders leave its waypoints
        // alone.
        if (order >= 20 && order <= 27)
            selectedUnit->ClearWaypoints();
        // The unit's place at the time of the order. ApplyOrderToGroup measures the shift from
        // here, so it must be noted before the order can move anything.
        groupOrderX = selectedUnit->x;
        groupOrderY = selectedUnit->y;
        groupOrderPending = true;
        groupOrder = order;
        view.ExecuteUnitOrder(order, 0);
    } else if (IsPointlessOrder(order)) {
        for (int32_t i = 0; i < units.Count(); ++i) {
            Unit* unit = UnitOf(units, i);
            if (unit == nullptr || !view.HasGroupMark(*unit) || !unit->CanTakeOrder(order))
                continue;
            // ExecuteUnitOrder is given no unit, so each member is selected in turn. The last one
            // that could take the order stays selected.
            SelectUnit(unit);
            view.ExecuteUnitOrder(order, 0);
        }
    }
}

// Repeats the selected unit's finished order for the other marked units. Targets are copied as
// they are, while moves and facings are shifted so that the group keeps its formation.
void Battle::ApplyOrderToGroup()
{
    // Cleared before the selection is tested, so a lost selection also ends the pending order.
    groupOrderPending = false;
    Unit* s = selectedUnit;
    if (s == nullptr)
        return;
    BattleView& view = GetBattleView();
    const int32_t order = groupOrder;
    float px = s->x;
    float py = s->y;
    // Orders 47 and 48 take their point from the cursor. Otherwise the last waypoint counts, or
    // the unit's own place when it has none.
    if (order == 47 || order == 48)
        view.CursorPoint(px, py);
    else if (s->waypointCount > 0) {
        bool upper = false;
        s->FinalWaypoint(&px, &py, &upper);
    }
    const float width = map != nullptr ? map->SizeX() : 0.0f;
    const float height = map != nullptr ? map->SizeY() : 0.0f;
    // The far edges are outside: on a map 400 wide, x = 400 is already off it. Without a map
    // nothing is inside, so the test further down lets every member through.
    auto inside = [&](float x, float y) { return x >= 0.0f && x < width && y >= 0.0f && y < height; };
    for (int32_t i = units.Count() - 1; i >= 0; --i) {
        Unit* u = UnitOf(units, i);
        if (u == nullptr || u == s || !view.HasGroupMark(*u))
            continue;
        // The member moves by as much as the selected unit: if that one goes from 100 to 150, a
        // member at 110 is sent to 160.
        const float tx = u->x + px - groupOrderX;
        const float ty = u->y + py - groupOrderY;
        if (order == 32 || order == 34 || order == 36) {
            if (u->CanTakeOrder(order))
                u->SetTarget(s->target, s->areaX, s->areaY, order == 36, false);
            continue;
        }
        if (order == 47 || order == 48) {
            // Raised only around this call, so placements made elsewhere are unaffected.
            quietPlacement = true;
            if (u->CanTakeOrder(order))
                u->SetupMoveOrFace(tx, ty, order == 47, nullptr);
            quietPlacement = false;
            continue;
        }
        bool withdraw = false;
        // A member that cannot take 27 is not left behind: withdraw stays false and the choice
        // below falls back to order 20.
        if (order == 27)
            withdraw = u->CanTakeOrder(27);
        else if (!((order >= 20 && order <= 26) || order == 31))
            continue;
        int32_t d = withdraw ? u->DefaultMoveOrder() : order;
        // Order 20 from a unit that is no vehicle becomes 22 for vehicles able to take it. Any
        // other order a member cannot take becomes 20, and one that cannot take 20 either is
        // skipped with its old waypoints intact.
        if (s->kind != kUnitKindVehicle && d == 20 && !withdraw && u->kind == kUnitKindVehicle &&
            u->CanTakeOrder(22))
            d = 22;
        else if (!u->CanTakeOrder(d))
            d = 20;
        if (!u->CanTakeOrder(d))
            continue;
        u->ClearWaypoints();
        // An order that leaves the map keeps a member leaving with it; one
        // that stays on it never sends a member off.
        if (inside(tx, ty) || !inside(px, py)) {
            u->withdrawing = withdraw;
            u->GiveOrder(tx, ty, d, nullptr, true, false, false, false);
        }
    }
    RedrawPanel();
}

// --- The unit cycle

void Battle::SelectNextUnit(bool forward)
{
    GameSession* const session = Session();
    BattleView& view = GetBattleView();
    if (view.HasOpenOrdersMenu())
        return;
    const int32_t local = session != nullptr && session->localSide == 1 ? 1 : 0;
    const int32_t count = units.Count();
    if (count == 0)
        return;
    Unit* taken = nullptr;
    if (selectedUnit != nullptr) {
        const int32_t side = EffectiveSide(*selectedUnit);
        // The other side's units can be cycled only in the editor or after the battle; the cycle
        // then stays on that unit's side, not the player's.
        if (side != local && !GetUnitServices().EditorOpen() && !IsOver())
            return;
        const int32_t start = units.IndexOf(selectedUnit);
        if (start < 0)
            return;
        // The starting value is the unit itself, so the selection stays when no other unit
        // qualifies.
        taken = selectedUnit;
        for (int32_t step = 1; step < count; ++step) {
            // A C++ remainder keeps the sign, hence the second step: with 5 units, going back from
            // 0 gives -1, then 4. Steps 1 to count - 1 visit each other unit once.
            const int32_t i = ((start + (forward ? step : -step)) % count + count) % count;
            Unit* unit = UnitOf(units, i);
            if (unit != nullptr && QualifiesForCycle(*unit, side)) {
                taken = unit;
                break;
            }
        }
    } else {
        for (int32_t step = 0; step < count && taken == nullptr; ++step) {
            // Without a selection the search starts at the first unit going forward and at the
            // last going back.
            Unit* unit = UnitOf(units, forward ? step : count - 1 - step);
            if (unit != nullptr && QualifiesForCycle(*unit, local))
                taken = unit;
        }
        if (taken == nullptr)
            return;
    }
    // Noted before the selection changes, so that a camera following one unit goes on to follow
    // the next.
    const bool locked = view.LockedUnit() != nullptr;
    SelectUnit(taken);
    view.BringPointIntoView(taken->x, taken->y);
    if (locked)
        view.LockCameraOnUnit(taken);
}

// --- Keys

void Battle::HandleKey(uint8_t key, bool alt, bool keypad)
{
    GameSession* const session = Session();
    // A unit lost from sight since the turn ended must not answer the key.
    ValidateSelection();
    if (map == nullptr)
        return;
    BattleView& view = GetBattleView();
    const int32_t mode = session != nullptr ? session->screenMode : kScreenModeOrders;
    if (key >= 1 && key <= 4) {
        // Codes 3 and 4 move the camera twice as far as 1 and 2.
        view.StepCamera(key, key <= 2 ? 0.2f : 0.4f);
    } else if (key == '.' || key == '>') {
        view.RotateCamera(-0.24f);
    } else if (key == ',' || key == '<') {
        view.RotateCamera(0.24f);
    } else if (key == '/') {
        view.TurnCamera(180.0f);
    } else if (key == 13) {
        view.ToggleInfoSheet();
    } else if (!keypad && key >= '1' && key <= '8') {
        // Keys 1 to 8 give heights 0 to 7. The same digits on the keypad belong to the next
        // branch.
        view.SetCameraHeight(key - '1');
    } else if (keypad && ((key >= '2' && key <= '9') || key == '-' || key == '+')) {
        view.KeypadCameraKey(key);
    } else if (key == ' ') {
        if (selectedUnit != nullptr && mode == kScreenModeOrders) {
            view.OpenOrdersMenu(*selectedUnit);
        } else if (mode == kScreenModeLineOfSight || mode == kScreenModePlotMove || mode == kScreenModeTarget ||
                   mode == kScreenModeSetupPlace || mode == kScreenModeSetupFace || mode == kScreenModePickObjective) {
            // When the screen waits for a point on the map, the space bar gives that up and
            // returns to the orders.
            host_->SetScreenMode(kScreenModeOrders);
            view.ClearPendingSmokeTarget();
        }
    } else if (key == 8) {
        view.DeleteOrdersMenu();
        // For a group the whole route of every marked unit goes; for a single unit only its last
        // waypoint.
        if (groupSelected != 0) {
            selectedWaypoint = -1;
            for (int32_t i = 0; i < units.Count(); ++i) {
                Unit* unit = UnitOf(units, i);
                if (unit != nullptr && view.HasGroupMark(*unit))
                    unit->ClearWaypoints();
            }
        } else if (selectedUnit != nullptr && selectedUnit->AcceptsOrders()) {
            selectedUnit->RemoveLastWaypoint();
        }
    } else if (key == 9) {
        view.LockCameraOnUnit(selectedUnit);
    } else if (!alt && key >= 'A' && key <= 'z' && selectedUnit != nullptr && selectedUnit->inPlay &&
               mode != kScreenModePlayback) {
        // Plain letters belong to the orders menu while a unit in play is selected, which is why
        // the letter commands in HandleOtherKey ask for alt.
        view.SendKeyToOrdersMenu(key);
    } else if (alt && (key == 'p' || key == 'P')) {
        if (session != nullptr && session->linkType == kLinkNetwork)
            host_->ToggleTimeLimitRequest();
    } else {
        HandleOtherKey(key, alt);
    }
}

void Battle::HandleOtherKey(uint8_t key, bool alt)
{
    GameSession* const session = Session();
    const int32_t mode = session != nullptr ? session->screenMode : kScreenModeOrders;
    const bool editor = GetUnitServices().EditorOpen();
    BattleView& view = GetBattleView();
    const bool screen = view.HasStrip(*this);
    const bool screenVisible = screen && view.IsStripVisible(*this);
    // On the pointing screens none of the keys below work. The editor may use them without a
    // visible strip.
    if ((mode != kScreenModeOrders && mode != kScreenModePlayback) || !(editor || screenVisible))
        return;
    const bool over = IsOver();
    if (!alt && OneOf(key, "+=")) {
        SelectNextUnit(true);
    } else if (!alt && OneOf(key, "-_")) {
        SelectNextUnit(false);
    } else if (key == '\\') {
        if (!view.HasOpenOrdersMenu() && (editor || (over && resultsOpen_ && operation == nullptr)) &&
            session != nullptr)
            host_->SwapSides();
    } else if (alt && OneOf(key, "sS")) {
        if (mode == kScreenModeOrders && !editor && !over && session != nullptr) {
            host_->OpenSaveNamePanel();
        } else {
            view.Beep();
            // Said, not only beeped: a name typed next would move the camera.
            if (mode == kScreenModePlayback && !editor && !over && session != nullptr)
                host_->ShowMessageBox(kMessageBoxNoSaveInReplay);
        }
    } else if (alt && OneOf(key, "cCuU")) {
        const bool network = session != nullptr && session->linkType == kLinkNetwork;
        const int32_t state = session != nullptr ? session->sessionState : 0;
        // On the network a cease-fire or surrender can be proposed only in these three states of
        // the exchange. Off the network it is always open.
        const bool exchangeOpen =
            !network || state == kNetStateOrders || state == kNetStateOrdersArriving || state == kNetStateOrdersReceived;
        if (mode == kScreenModeOrders && !editor && screen && !over && exchangeOpen &&
            session != nullptr)
            host_->ShowMessageBox(OneOf(key, "cC") ? kCeaseFireBox : kSurrenderBox);
    } else if (alt && OneOf(key, "aA")) {
        if (!editor && screen && !over && session != nullptr)
            host_->ShowMessageBox(kQuitBox);
    } else if (alt && OneOf(key, "bB")) {
        if (mode != kScreenModeOrders || !screenVisible || over || session == nullptr)
            return;
        const int32_t local = session->localSide == 1 ? 1 : 0;
        // Within an operation its briefing is shown, not the single battle's.
        BattleData* data = operation != nullptr ? static_cast<BattleData*>(operation) : this;
        if (data->HasGeneralBriefing() || data->HasSideBriefing(local)) {
            ShowBattleView(false);
            host_->ShowBriefing(local, kBriefingContinueCommand);
        }
    }
}

// --- Steps that belong to the playback and the sounds

void Battle::ReplayControl(int32_t command)
{
    // Every command reaches the playback; only a pause also brings up the play button.
    playback.Control(command);
    if (command == kBattleCommandPause)
        GetBattleView().ShowStripControl(*this, StripControl::kPlay, true);
}

void Battle::StopSounds(bool oneShotsOnly)
{
    // The queue is emptied before the sounds are stopped, so nothing waiting there is left to
    // start afterwards.
    playback.ClearSoundQueue();
    // Engines keep running from the playback into the orders.
    GetBattleView().StopBattleSounds(*this, oneShotsOnly);
}

// EndTurn calls this after PlayToEnd, so the units are settled from where the playback left them.
void Battle::SettleUnits()
{
    for (int32_t i = 0; i < units.Count(); ++i) {
        if (Unit* unit = UnitOf(units, i))
            GetBattleUnitHooks().SettleAfterPlayback(*unit);
    }
}
