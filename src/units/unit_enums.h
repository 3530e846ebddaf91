#pragma once
#include <cstdint>

#include "game/command_numbers.h"
#include "game/game_helpers.h"      // UnitKind
#include "game/sides.h"
#include "units/database_records.h"  // AmmoKind

// The orders a unit can be given, as the orders menu and the hotkeys number
// them.
enum OrderId : int32_t {
    kOrderMoveFast = 20,
    kOrderReverse = 21,
    kOrderMove = 22,
    kOrderHunt = 23,
    kOrderSneak = 24,
    kOrderCrawl = 25,
    kOrderRun = 26,
    kOrderWithdraw = 27,
    kOrderClearPath = 28,
    kOrderPause = 29,
    kOrderHide = 30,
    kOrderFace = 31,
    kOrderTarget = 32,
    kOrderNextTarget = 33,
    kOrderObserverTarget = 34,
    kOrderCancelTarget = 35,
    kOrderSmoke = 36,
    kOrderAmbush = 37,
    kOrderLineOfSight = 38,
    kOrderNone = 39,
    kOrderHatches = 40,
    kOrderSplit = 41,
    kOrderYes = 42,
    kOrderNo = 43,
    kOrderGroundFloor = 44,
    kOrderUpperFloor = 45,
    kOrderSetupMove = 46,
    kOrderSetupPlace = 47,
    kOrderSetupFace = 48,
    kOrderDigIn = 49,
    kOrderSetupConceal = 50,
    kOrderSetupObjective = 51,
};
static_assert(kOrderCommands.first == kOrderMoveFast && kOrderCommands.last == kOrderSetupObjective);

// A waypoint's movement kind and the infantry movement mode share one
// numbering.
enum MoveKind : int32_t {
    kMoveReverse = -1,
    kMoveNone = 0,
    kMoveMove = 1,
    kMoveHunt = 2,
    kMoveFast = 3,
    kMoveSneak = 4,
    kMoveRun = 5,
    kMoveStayHidden = 6,
    kMoveCrawl = 7,
    kMoveFace = 9,
};

// How well the enemy knows a unit.
enum SpotLevel : int32_t {
    kSpotNone = 0,
    kSpotContact = 1,  // heard, not seen
    kSpotSeen = 2,
    kSpotClassKnown = 3,
    kSpotIdentified = 4,
};

enum MoraleState : int32_t {
    kMoraleSteady = 0,
    kMoraleShaken = 3,
    kMoralePinned = 4,
    kMoralePanicked = 5,
    kMoraleBroken = 6,
    kMoraleRouted = 7,
};

