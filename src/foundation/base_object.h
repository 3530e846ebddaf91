#pragma once
#include <cstddef>

class FileStream;

// Root of the persistent classes: cloning, streaming and copying, all empty
// here. Subclasses stream their base part first.
class BaseObject {
public:
    BaseObject() = default;
    virtual ~BaseObject() = default;

    // A new copy, or null for classes that cannot be copied.
    virtual BaseObject* Clone();
    virtual void Read(FileStream& stream);
    virtual void Write(FileStream& stream);
    virtual void CopyInto(BaseObject* other);

protected:
    BaseObject(const BaseObject&) = default;
    BaseObject& operator=(const BaseObject&) = default;
};

// Releases an owned object and clears the owner's pointer. The pointer is
// cleared after the destructor has run, as the destructors of the game's
// global objects may still look at it.
template <class T>
void DeleteAndNull(T*& object)
{
    if (object != nullptr) {
        delete object;
        object = nullptr;
    }
}

// Copies n bytes; the areas may overlap.
void CopyBytes(const void* source, void* destination, size_t n);
