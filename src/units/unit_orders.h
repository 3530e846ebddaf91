#pragma once
#include <cstdint>

// The waypoint movement kind (MoveKind) that an order (OrderId) plots; every
// order that is not a movement plots a fast move.
int32_t MoveKindForOrder(int32_t order);

// The ribbon style of a path leg of a movement kind: of the leg being
// plotted, or of a leg already placed.
int32_t OrderLineStyle(int32_t moveKind, bool plotting, bool vehicle);
// Selects that style for the next leg the view draws.
void SelectOrderLineStyle(int32_t moveKind, bool plotting, bool vehicle);
