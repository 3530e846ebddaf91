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

// String ids of the waypoint labels: the text of a movement kind (a fast
// move reads as one for vehicles only), its suffixes, and the label of a
// boarding point.
int32_t MoveKindLabelText(int32_t moveKind, bool vehicle);
inline constexpr int32_t kWithdrawingLabelSuffix = 9238;
inline constexpr int32_t kDismountLabelSuffix = 9239;
inline constexpr int32_t kHideLabelSuffix = 9240;
inline constexpr int32_t kBoardLabelText = 9241;
