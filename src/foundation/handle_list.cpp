/*
 * Keeps object pointers in slots_, where the first count_ entries are in use, and grows or shrinks
 * that array as elements come and go. Edits reach Touch, which stamps the list with a fresh
 * number, so that a result derived from it can be kept until the number changes. Append and
 * InsertAt grow through Resize, the removals shrink through ShrinkIfSparse. The derived class
 * replaces the removals that move the last element, so that its order holds.
 */
#include "foundation/handle_list.h"

#include <atomic>
#include <utility>

#include "foundation/file_stream.h"
#include "foundation/random.h"

namespace {
constexpr int32_t kInitialCapacity = 8;
constexpr int32_t kSortSmallRange = 12;  // ranges this short are left to the final insertion pass
// Shared by all lists, so that a new list at an old one's address never
// repeats its number.
std::atomic<uint64_t> gListChanges{0};
}  // namespace

HandleList::~HandleList()
{
    Clear(ownsElements_);
}

void HandleList::Touch()
{
    // Adding one leaves zero to lists never touched. Relaxed order is enough, since only the
    // number's uniqueness matters.
    changes_ = gListChanges.fetch_add(1, std::memory_order_relaxed) + 1;
}

void HandleList::Init()
{
    Touch();
    count_ = 0;
    capacity_ = kInitialCapacity;
    shrinkThreshold_ = -1;
    slots_.assign(kInitialCapacity, nullptr);
}

HandleList* HandleList::NewOfSameClass() const
{
    return new HandleList;
}

BaseObject* HandleList::Clone()
{
    HandleList* copy = NewOfSameClass();
    CopyHeaderInto(*copy);
    copy->ownsElements_ = ownsElements_;
    copy->shallowClone_ = shallowClone_;
    // Two owners of the same elements would delete them twice.
    if (shallowClone_)
        copy->ownsElements_ = false;
    // CopyInto clears shallowClone_ on both lists, so the request holds for one clone, and the
    // ownership above must be settled before this call.
    CopyInto(copy);
    return copy;
}

void HandleList::Read(FileStream& stream)
{
    ownsElements_ = stream.ReadByte() != 0;
}

void HandleList::Write(FileStream& stream)
{
    // A null slot has nothing to write, so the count is of the others: the
    // reader must find as many elements as the count says.
    int32_t present = 0;
    for (int32_t i = 0; i < count_; ++i)
        present += slots_[i] != nullptr ? 1 : 0;
    stream.WriteByte(ownsElements_ ? 1 : 0);
    stream.WriteLong(present);
    for (int32_t i = 0; i < count_; ++i)
        if (slots_[i] != nullptr)
            slots_[i]->Write(stream);
}

void HandleList::CopyHeaderInto(HandleList& other) const
{
    other.count_ = count_;
    other.capacity_ = capacity_;
    other.shrinkThreshold_ = shrinkThreshold_;
}

void HandleList::CopyInto(BaseObject* other)
{
    auto* list = dynamic_cast<HandleList*>(other);
    if (list == nullptr || list == this)
        return;
    CopyHeaderInto(*list);
    list->Touch();
    list->slots_ = slots_;
    if (shallowClone_) {
        shallowClone_ = false;
        list->shallowClone_ = false;
        return;
    }
    for (int32_t i = 0; i < count_; ++i)
        if (list->slots_[i] != nullptr)
            list->slots_[i] = list->slots_[i]->Clone();
}

void HandleList::ForEach(Visitor visit, void* userData)
{
    // Indexes, not pointers, so that a callback may change the list.
    for (int32_t i = 0; i < count_; ++i)
        visit(slots_[i], userData);
}

void HandleList::ForEachIndexed(IndexedVisitor visit, void* userData)
{
    // The count is read again each turn: elements the callback appends are visited too, and
    // removing the current one skips whatever takes its place.
    for (int32_t i = 0; i < count_; ++i)
        visit(i, slots_[i], userData);
}

BaseObject* HandleList::Get(int32_t index) const
{
    if (index < 0 || index >= count_)
        return nullptr;
    return slots_[index];
}

int32_t HandleList::IndexOf(const BaseObject* element) const
{
    // Four slots a step: the battle's unit list is searched many times a
    // tick, mostly far into it.
    int32_t i = 0;
    // A hit only stops this loop at the start of its four; the loop below then finds the exact
    // slot, so the lowest match wins. With 10 elements, slots 8 and 9 are left to that loop.
    for (; i + 4 <= count_; i += 4) {
        if (slots_[i] == element || slots_[i + 1] == element || slots_[i + 2] == element ||
            slots_[i + 3] == element)
            break;
    }
    for (; i < count_; ++i)
        if (slots_[i] == element)
            return i;
    return -1;
}

int32_t HandleList::FindIndex(IndexedPredicate predicate, void* userData)
{
    for (int32_t i = 0; i < count_; ++i) {
        bool match = predicate != nullptr ? predicate(i, slots_[i], userData) : slots_[i] == userData;
        if (match)
            return i;
    }
    return -1;
}

BaseObject* HandleList::FindFirst(Predicate predicate, void* userData)
{
    for (int32_t i = 0; i < count_; ++i)
        if (predicate(slots_[i], userData))
            return slots_[i];
    return nullptr;
}

BaseObject* HandleList::FindLast(Predicate predicate, void* userData)
{
    // The count is tested again because the predicate may have shortened the list.
    for (int32_t i = count_ - 1; i >= 0; --i)
        if (i < count_ && predicate(slots_[i], userData))
            return slots_[i];
    return nullptr;
}

BaseObject* HandleList::Neighbour(const BaseObject* element, bool forward, bool wrap) const
{
    int32_t i = IndexOf(element);
    if (i < 0)
        return nullptr;
    // With wrap the ends join, so in a list of one the element is its own neighbour.
    int32_t next = forward ? i + 1 : i - 1;
    if (next >= count_ || next < 0) {
        if (!wrap)
            return nullptr;
        next = forward ? 0 : count_ - 1;
    }
    return slots_[next];
}

// Sizes the array from the present count, with room above it, so that the caller can write slot
// count_ next and no used slot is cut off. The threshold lies well below the size, so adding and
// removing around one limit does not reallocate each time. Growing from 8 elements gives capacity
// 16 and threshold 4; from 256 it gives 358 and 182. Below 8 the threshold of -1 rules out
// shrinking.
void HandleList::Resize()
{
    int32_t n = count_;
    if (n < 8) {
        capacity_ = 8;
        shrinkThreshold_ = -1;
    } else if (n <= 128) {
        capacity_ = 2 * n;
        shrinkThreshold_ = n / 2;
    } else {
        capacity_ = static_cast<int32_t>(n * 1.4);
        shrinkThreshold_ = static_cast<int32_t>(n * 0.7142857142857143);
    }
    slots_.resize(static_cast<size_t>(capacity_), nullptr);
}

void HandleList::ShrinkIfSparse()
{
    if (count_ <= shrinkThreshold_)
        Resize();
}

void HandleList::Append(BaseObject* element)
{
    Touch();
    if (count_ >= capacity_)
        Resize();
    slots_[count_++] = element;
}

void HandleList::AppendAll(HandleList& other)
{
    // The count is taken once, so that a list appended to itself doubles.
    int32_t n = other.count_;
    for (int32_t i = 0; i < n && i < other.count_; ++i)
        Append(other.slots_[i]);
}

void HandleList::InsertAt(BaseObject* element, int32_t index)
{
    Touch();
    if (index < 0 || index >= count_) {
        Append(element);
        return;
    }
    if (count_ >= capacity_)
        Resize();
    for (int32_t i = count_; i > index; --i)
        slots_[i] = slots_[i - 1];
    slots_[index] = element;
    ++count_;
}

void HandleList::SetAt(int32_t index, BaseObject* element, bool deleteIt)
{
    Touch();
    if (index < 0 || index >= count_)
        return;
    BaseObject* old = slots_[index];
    slots_[index] = element;
    // Putting an element back in its own slot must not delete it.
    if (deleteIt && old != element)
        delete old;
}

void HandleList::RemoveAt(int32_t index, bool deleteIt)
{
    Touch();
    if (index < 0 || index >= count_)
        return;
    BaseObject* old = slots_[index];
    for (int32_t i = index; i + 1 < count_; ++i)
        slots_[i] = slots_[i + 1];
    slots_[--count_] = nullptr;
    ShrinkIfSparse();
    // Deleted last, so that a destructor that looks at the list finds it whole.
    if (deleteIt)
        delete old;
}

void HandleList::Remove(BaseObject* element, bool deleteIt)
{
    Touch();
    int32_t i = IndexOf(element);
    if (i < 0)
        return;
    // Removing B from A B C D leaves A D C. A duplicate loses only its first occurrence.
    slots_[i] = slots_[count_ - 1];
    slots_[--count_] = nullptr;
    ShrinkIfSparse();
    if (deleteIt)
        delete element;
}

void HandleList::RemoveIf(Predicate predicate, void* userData, bool deleteIt)
{
    // Collected first, because each removal moves the last element into the gap, where a walk
    // removing as it went could miss it.
    std::vector<BaseObject*> matches;
    for (int32_t i = 0; i < count_; ++i)
        if (predicate(slots_[i], userData))
            matches.push_back(slots_[i]);
    for (auto it = matches.rbegin(); it != matches.rend(); ++it)
        Remove(*it, deleteIt);
}

std::vector<int32_t> HandleList::MatchingIndexes(IndexedPredicate predicate, void* userData)
{
    std::vector<int32_t> matches;
    for (int32_t i = 0; i < count_; ++i)
        if (predicate(i, slots_[i], userData))
            matches.push_back(i);
    return matches;
}

BaseObject* HandleList::PopFirst()
{
    if (count_ == 0)
        return nullptr;
    BaseObject* first = slots_[0];
    // The caller takes over the element, even from a list that owns its elements.
    RemoveAt(0, false);
    return first;
}

void HandleList::Clear(bool deleteIt)
{
    Touch();
    if (count_ == 0)
        return;
    // Detached first: a destructor that removes its object from this list
    // finds it already empty.
    std::vector<BaseObject*> old;
    old.swap(slots_);
    int32_t n = count_;
    // Must follow the swap, which left slots_ without entries for Append to write to.
    Init();
    if (deleteIt)
        for (int32_t i = 0; i < n; ++i)
            delete old[i];
}

void HandleList::Swap(int32_t i, int32_t j)
{
    Touch();
    if (i == j || i < 0 || j < 0 || i >= count_ || j >= count_)
        return;
    std::swap(slots_[i], slots_[j]);
}

void HandleList::Shuffle()
{
    // Each position is swapped with one drawn from the whole list, so RandomInt is called count_
    // times.
    for (int32_t i = count_ - 1; i >= 0; --i) {
        int32_t j = RandomInt(count_);
        Swap(i, j);
    }
}

// Quicksort with its own stack that leaves short ranges to one insertion pass. compare returns
// above zero when its first argument belongs after the second, and must not change the list, since
// a points straight into slots_.
void HandleList::Sort(Comparator compare, void* userData)
{
    Touch();
    struct Range {
        int32_t first, last;
    };
    std::vector<Range> stack;
    BaseObject** a = slots_.data();
    int32_t first = 0;
    int32_t last = count_ - 1;
    for (;;) {
        // Ranges of up to 12 elements stop here, empty ones included; 13 are partitioned.
        if (last - first < kSortSmallRange) {
            if (stack.empty())
                break;
            first = stack.back().first;
            last = stack.back().last;
            stack.pop_back();
            continue;
        }
        // Orders the first, middle and last elements, then parks their median at last - 1 as the
        // pivot. The two ends are already on their right sides, so the scans start inside them.
        int32_t mid = first + (last - first) / 2;
        if (compare(a[first], a[mid], userData) > 0)
            std::swap(a[first], a[mid]);
        if (compare(a[first], a[last], userData) > 0)
            std::swap(a[first], a[last]);
        if (compare(a[mid], a[last], userData) > 0)
            std::swap(a[mid], a[last]);
        std::swap(a[mid], a[last - 1]);
        BaseObject* pivot = a[last - 1];
        int32_t i = first;
        int32_t j = last - 1;
        for (;;) {
            // Stepping before comparing moves past the pair just swapped, so elements equal to the
            // pivot cannot stall the scans.
            ++i;
            while (i < last - 1 && compare(a[i], pivot, userData) < 0)
                ++i;
            --j;
            while (j > i && compare(a[j], pivot, userData) > 0)
                --j;
            if (j <= i)
                break;
            std::swap(a[i], a[j]);
        }
        // a[i] is not below the pivot, so it can go right while the pivot takes its final place,
        // outside both parts.
        std::swap(a[i], a[last - 1]);
        // The longer part waits on the stack, so that it stays shallow.
        if (i - first > last - i) {
            stack.push_back({first, i - 1});
            first = i + 1;
        } else {
            stack.push_back({i + 1, last});
            last = i - 1;
        }
    }
    InsertionSort(compare, userData);
}

void HandleList::InsertionSort(Comparator compare, void* userData)
{
    Touch();
    BaseObject** a = slots_.data();
    for (int32_t i = 1; i < count_; ++i) {
        BaseObject* x = a[i];
        int32_t j = i;
        // Only a strictly greater element shifts, which keeps equal ones in order. After Sort the
        // shifts are short, within one range.
        while (j > 0 && compare(a[j - 1], x, userData) > 0) {
            a[j] = a[j - 1];
            --j;
        }
        a[j] = x;
    }
}

void OrderedHandleList::Remove(BaseObject* element, bool deleteIt)
{
    int32_t i = IndexOf(element);
    if (i >= 0)
        RemoveAt(i, deleteIt);
}

void OrderedHandleList::RemoveIf(Predicate predicate, void* userData, bool deleteIt)
{
    struct Wrapped {
        Predicate predicate;
        void* userData;
    } wrapped{predicate, userData};
    RemoveIfIndexed([](int32_t, BaseObject* e, void* u) {
        auto* w = static_cast<Wrapped*>(u);
        return w->predicate(e, w->userData);
    },
                    &wrapped, deleteIt);
}

void OrderedHandleList::RemoveIfIndexed(IndexedPredicate predicate, void* userData, bool deleteIt)
{
    std::vector<int32_t> matches = MatchingIndexes(predicate, userData);
    // Highest index first, so the lower ones stay valid: with matches 1 and 3, removing 1 first
    // would move the other to 2.
    for (auto it = matches.rbegin(); it != matches.rend(); ++it)
        RemoveAt(*it, deleteIt);
}

HandleList* OrderedHandleList::NewOfSameClass() const
{
    return new OrderedHandleList;
}
