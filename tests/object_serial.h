#pragma once
// Whether a game still holds the same battle, operation or editor: the next
// one may be made at a deleted one's address, so its serial number tells.
#include <cstdint>

template <class T>
uint64_t SerialOf(const T* object)
{
    return object != nullptr ? object->Serial() : 0;
}
