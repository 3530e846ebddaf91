/*
 * Gives the persistent base class its do-nothing defaults and provides the shared byte copy.
 */
#include "foundation/base_object.h"

#include <cstring>

BaseObject* BaseObject::Clone()
{
    return nullptr;
}

void BaseObject::Read(FileStream&) {}

void BaseObject::Write(FileStream&) {}

void BaseObject::CopyInto(BaseObject*) {}

void CopyBytes(const void* source, void* destination, size_t n)
{
    // Null pointers are allowed when n is 0, which memmove itself does not permit.
    if (n != 0)
        std::memmove(destination, source, n);
}
