#pragma once
#include <cstdint>

// The waypoint movement kind (MoveKind) that an order (OrderId) plots; every
// order that is not a movement plots a fast move.
int32_t MoveKindForOrder(int32_t order);

// The line style of a plotted path segment of a movement kind, on the
// viewer's own side or the other side.
int32_t OrderLineStyle(int32_t moveKind, bool ownSide, bool vehicle);
// Selects that style for the next segment the view draws.
void SelectOrderLineStyle(int32_t moveKind, bool ownSide, bool vehicle);
