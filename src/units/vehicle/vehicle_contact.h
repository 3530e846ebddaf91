#pragma once
#include <cstdint>

class HandleList;
class Unit;

// While it lives, the vehicle contact search of the list looks only at the
// vehicles a grid of their positions puts near the mover, still in list
// order, instead of walking every vehicle of the battle. The grid follows
// SetPosition; any other change of a vehicle's place is caught up when a
// scope opens and when the list changes. So it is opened only around the
// unit ticks of the action phase, where a vehicle moves through SetPosition
// alone or, for a moment, while it tries a place out itself (it is never
// its own contact). An inner scope leaves the outer one's grid in place.
class ContactIndexScope {
public:
    explicit ContactIndexScope(HandleList* units);
    ~ContactIndexScope();
    ContactIndexScope(const ContactIndexScope&) = delete;
    ContactIndexScope& operator=(const ContactIndexScope&) = delete;

private:
    bool active_ = false;
};

// Unit::SetPosition keeps the grid in step.
void NoteUnitMoved(const Unit& unit);

// For tests: while enabled, each search through the grid also walks the
// whole list and compares, and every vehicle but the mover must stand where
// the grid has it; each disagreement is counted.
struct ContactIndexCheck {
    bool enabled = false;
    uint64_t searches = 0;
    uint64_t mismatches = 0;
};
extern ContactIndexCheck gContactIndexCheck;
