#pragma once
#include <cstdint>
#include <type_traits>
#include <vector>

#include "foundation/base_object.h"

// The one general container: an ordered list of object pointers. A list owns
// its elements (deletes them with itself) unless told otherwise. Removing an
// element fills its place with the last one; OrderedHandleList keeps order.
class HandleList : public BaseObject {
public:
    using Visitor = void (*)(BaseObject* element, void* userData);
    using IndexedVisitor = void (*)(int32_t index, BaseObject* element, void* userData);
    using Predicate = bool (*)(BaseObject* element, void* userData);
    using IndexedPredicate = bool (*)(int32_t index, BaseObject* element, void* userData);
    using Comparator = int (*)(BaseObject* a, BaseObject* b, void* userData);

    HandleList() = default;
    ~HandleList() override;
    HandleList(const HandleList&) = delete;
    HandleList& operator=(const HandleList&) = delete;

    // Every list is initialised right after construction.
    void Init();

    BaseObject* Clone() override;
    // Only the ownership byte: the owner of the list reads the count and
    // creates the elements, as it knows their classes.
    void Read(FileStream& stream) override;
    // The ownership byte, the count and each element.
    void Write(FileStream& stream) override;
    void CopyInto(BaseObject* other) override;
    virtual void ForEach(Visitor visit, void* userData);
    virtual void Remove(BaseObject* element, bool deleteIt);
    virtual void RemoveIf(Predicate predicate, void* userData, bool deleteIt);

    void SetNotOwning() { ownsElements_ = false; }
    void SetShallowClone() { shallowClone_ = true; }
    bool OwnsElements() const { return ownsElements_; }

    int32_t Count() const { return count_; }
    // A number no list has had before, taken whenever the elements or their
    // order may have changed: what is derived from a list holds while it
    // stays the same.
    uint64_t Changes() const { return changes_; }
    int32_t Capacity() const { return capacity_; }
    int32_t ShrinkThreshold() const { return shrinkThreshold_; }

    BaseObject* Get(int32_t index) const;
    template <class T>
    T* GetAs(int32_t index) const
    {
        return static_cast<T*>(Get(index));
    }
    bool Contains(const BaseObject* element) const { return IndexOf(element) >= 0; }
    int32_t IndexOf(const BaseObject* element) const;
    // With no predicate, the first element equal to userData.
    int32_t FindIndex(IndexedPredicate predicate, void* userData);
    BaseObject* FindFirst(Predicate predicate, void* userData);
    BaseObject* FindLast(Predicate predicate, void* userData);
    void ForEachIndexed(IndexedVisitor visit, void* userData);
    BaseObject* Neighbour(const BaseObject* element, bool forward, bool wrap) const;

    void Append(BaseObject* element);
    void AppendAll(HandleList& other);
    void InsertAt(BaseObject* element, int32_t index);
    void SetAt(int32_t index, BaseObject* element, bool deleteIt);
    void RemoveAt(int32_t index, bool deleteIt);
    BaseObject* PopFirst();
    void Clear(bool deleteIt);
    void Swap(int32_t i, int32_t j);
    void Shuffle();

    // Not stable; the order of equal elements is the one the algorithm gives,
    // and it is behaviour.
    void Sort(Comparator compare, void* userData);
    // Stable.
    void InsertionSort(Comparator compare, void* userData);

    // The same operations for any callable, for code that keeps its context
    // in a lambda.
    template <class F>
    void ForEach(F&& visit)
    {
        ForEach([](BaseObject* e, void* u) { (*static_cast<std::remove_reference_t<F>*>(u))(e); }, &visit);
    }
    template <class F>
    BaseObject* FindFirst(F&& predicate)
    {
        return FindFirst([](BaseObject* e, void* u) { return static_cast<bool>((*static_cast<std::remove_reference_t<F>*>(u))(e)); },
                         &predicate);
    }
    template <class F>
    BaseObject* FindLast(F&& predicate)
    {
        return FindLast([](BaseObject* e, void* u) { return static_cast<bool>((*static_cast<std::remove_reference_t<F>*>(u))(e)); },
                        &predicate);
    }
    template <class F>
    void RemoveIf(F&& predicate, bool deleteIt)
    {
        RemoveIf([](BaseObject* e, void* u) { return static_cast<bool>((*static_cast<std::remove_reference_t<F>*>(u))(e)); }, &predicate,
                 deleteIt);
    }
    template <class F>
    void Sort(F&& compare)
    {
        Sort([](BaseObject* a, BaseObject* b, void* u) { return static_cast<int>((*static_cast<std::remove_reference_t<F>*>(u))(a, b)); },
             &compare);
    }
    template <class F>
    void InsertionSort(F&& compare)
    {
        InsertionSort(
            [](BaseObject* a, BaseObject* b, void* u) { return static_cast<int>((*static_cast<std::remove_reference_t<F>*>(u))(a, b)); },
            &compare);
    }

protected:
    // A new empty list of the same class, for Clone.
    virtual HandleList* NewOfSameClass() const;
    void ShrinkIfSparse();
    std::vector<int32_t> MatchingIndexes(IndexedPredicate predicate, void* userData);

private:
    void Touch();
    void Resize();
    void CopyHeaderInto(HandleList& other) const;

    int32_t count_ = 0;
    int32_t capacity_ = 0;
    uint64_t changes_ = 0;
    int32_t shrinkThreshold_ = -1;
    bool ownsElements_ = true;
    bool shallowClone_ = false;
    std::vector<BaseObject*> slots_;  // capacity_ entries; unused ones null
};

class OrderedHandleList : public HandleList {
public:
    using HandleList::RemoveIf;
    void InitDerived() { Init(); }

    void Remove(BaseObject* element, bool deleteIt) override;
    void RemoveIf(Predicate predicate, void* userData, bool deleteIt) override;
    void RemoveIfIndexed(IndexedPredicate predicate, void* userData, bool deleteIt);

protected:
    HandleList* NewOfSameClass() const override;
};
