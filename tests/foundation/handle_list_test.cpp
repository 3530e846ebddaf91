/*
 * Checks HandleList and OrderedHandleList, which hold pointers to BaseObject elements and may own
 * them. Small lists of named items are built, changed and written out as a string of names, so
 * that order and content are compared at once, while a shared counter shows which elements were
 * deleted. Besides the order left by removing, inserting, shuffling and sorting, the tests pin the
 * capacity at given counts, the ownership of clones and the change numbers. Each list needs Init
 * before elements go in, and a list that holds borrowed elements must be told that it does not own
 * them.
 */
#include "foundation/handle_list.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/random.h"

namespace {

// An element with a name, a key for sorting and a shared death counter.
struct Item : BaseObject {
    // The counter is optional and is borrowed: it must outlive the item, whose destructor adds to
    // it.
    Item(std::string n, int k = 0, int* deaths = nullptr) : name(std::move(n)), key(k), deaths_(deaths) {}
    ~Item() override
    {
        if (deaths_)
            ++*deaths_;
    }
    // Marks the copy with an apostrophe, so that a cloned element can be told from a shared
    // pointer, and hands on the counter, so that deaths of copies are counted too.
    BaseObject* Clone() override { return new Item(name + "'", key, deaths_); }
    std::string name;
    int key;
    int* deaths_;
};

std::string Names(const HandleList& list)
{
    std::string out;
    // Reads each slot as an Item without a check, so the list must hold no null and no other
    // class.
    for (int32_t i = 0; i < list.Count(); ++i)
        out += list.GetAs<Item>(i)->name;
    return out;
}

// Builds a list of one-letter items "abcd..." of the given class.
template <class List>
std::unique_ptr<List> Letters(const std::string& letters, int* deaths = nullptr)
{
    // The list owns its items from the start, so dropping the returned pointer deletes them.
    auto list = std::make_unique<List>();
    list->Init();
    for (char c : letters)
        list->Append(new Item(std::string(1, c), 0, deaths));
    return list;
}

Item* Find(HandleList& list, const std::string& name)
{
    return static_cast<Item*>(list.FindFirst([&](BaseObject* e) { return static_cast<Item*>(e)->name == name; }));
}

int ByKey(BaseObject* a, BaseObject* b, void*)
{
    int x = static_cast<Item*>(a)->key, y = static_cast<Item*>(b)->key;
    // Gives -1, 0 or 1 from two comparisons. A plain x - y could overflow for keys far apart.
    return (x > y) - (x < y);
}

}  // namespace

TEST(HandleList, RemoveFillsTheHoleOrKeepsOrder)
{
    int deaths = 0;
    auto plain = Letters<HandleList>("abcd", &deaths);
    plain->Remove(Find(*plain, "b"), true);
    // The last element moves into the hole: "abcd" without b becomes "adc". The ordered class
    // moves the following elements down instead and gives "acd".
    EXPECT_EQ(Names(*plain), "adc");
    EXPECT_EQ(deaths, 1);

    auto ordered = Letters<OrderedHandleList>("abcd", &deaths);
    ordered->Remove(Find(*ordered, "b"), true);
    EXPECT_EQ(Names(*ordered), "acd");
    EXPECT_EQ(deaths, 2);

    // Lives on the stack while the calls ask for deletion. An element that is not in the list must
    // therefore not be deleted either.
    Item stranger("z");
    plain->Remove(&stranger, true);  // absent: nothing happens
    ordered->Remove(&stranger, true);
    EXPECT_EQ(Names(*plain), "adc");
    EXPECT_EQ(deaths, 2);
}

TEST(HandleList, RemoveIfByClass)
{
    auto isAorC = [](BaseObject* e, void*) {
        auto& n = static_cast<Item*>(e)->name;
        return n == "a" || n == "c";
    };
    auto isBorD = [](BaseObject* e, void*) {
        auto& n = static_cast<Item*>(e)->name;
        return n == "b" || n == "d";
    };
    // In the last case c goes first and d takes its place, giving "abd"; then a goes and d, again
    // the last, fills slot 0, giving "db". In the third case d is the last itself, and c then
    // fills the hole left by b, so the order happens to stay.
    struct Case {
        bool ordered;
        HandleList::Predicate predicate;
        const char* left;
    } cases[] = {
        {true, isBorD, "ac"},
        {true, isAorC, "bd"},
        {false, isBorD, "ac"},
        {false, isAorC, "db"},  // removed from the back, each hole filled by the last
    };
    for (const auto& c : cases) {
        std::unique_ptr<HandleList> list;
        if (c.ordered)
            list = Letters<OrderedHandleList>("abcd");
        else
            list = Letters<HandleList>("abcd");
        list->RemoveIf(c.predicate, nullptr, true);
        EXPECT_EQ(Names(*list), c.left) << c.ordered;
    }

    auto ordered = Letters<OrderedHandleList>("abcde");
    // The predicate must see the positions from before the removal: 0, 2 and 4 are a, c and e.
    // Positions that shifted as elements left would pick others.
    ordered->RemoveIfIndexed([](int32_t i, BaseObject*, void*) { return i % 2 == 0; }, nullptr, true);
    EXPECT_EQ(Names(*ordered), "bd");
    ordered->RemoveIf([](BaseObject* e) { return static_cast<Item*>(e)->name == "d"; }, true);
    EXPECT_EQ(Names(*ordered), "b");
}

TEST(HandleList, Access)
{
    auto list = Letters<HandleList>("abcd");
    EXPECT_EQ(list->Get(-1), nullptr);
    EXPECT_EQ(list->Get(4), nullptr);
    Item* a = Find(*list, "a");
    Item* d = Find(*list, "d");
    EXPECT_EQ(list->IndexOf(d), 3);
    EXPECT_TRUE(list->Contains(a));
    Item stranger("z");
    EXPECT_EQ(list->IndexOf(&stranger), -1);
    // Without a predicate the second argument is the element looked for; with one it is the user
    // pointer handed to the predicate.
    EXPECT_EQ(list->FindIndex(nullptr, d), 3);
    EXPECT_EQ(list->FindIndex([](int32_t i, BaseObject*, void*) { return i == 2; }, nullptr), 2);
    EXPECT_EQ(list->FindIndex([](int32_t, BaseObject*, void*) { return false; }, nullptr), -1);
    auto notA = [](BaseObject* e) { return static_cast<Item*>(e)->name != "a"; };
    EXPECT_EQ(list->FindFirst(notA), list->Get(1));
    EXPECT_EQ(list->FindLast(notA), d);

    // Wrapping joins the two ends of the list. An element that is not in it has no neighbour, with
    // or without wrapping.
    struct Case {
        Item* from;
        bool forward, wrap;
        BaseObject* expected;
    } cases[] = {
        {d, true, true, a},      {d, true, false, nullptr}, {a, false, true, d},
        {a, false, false, nullptr}, {a, true, false, list->Get(1)}, {&stranger, true, true, nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(list->Neighbour(c.from, c.forward, c.wrap), c.expected) << c.from->name << c.forward << c.wrap;

    std::string seen;
    // The callback is a plain function and cannot capture, so the string it adds to comes in
    // through the user pointer.
    list->ForEachIndexed([](int32_t i, BaseObject* e, void* u) {
        *static_cast<std::string*>(u) += std::to_string(i) + static_cast<Item*>(e)->name;
    },
                         &seen);
    EXPECT_EQ(seen, "0a1b2c3d");
}

TEST(HandleList, InsertSetSwapPop)
{
    int deaths = 0;
    auto list = Letters<OrderedHandleList>("abc", &deaths);
    list->InsertAt(new Item("x", 0, &deaths), 1);
    list->InsertAt(new Item("y", 0, &deaths), 4);  // outside: appended
    list->InsertAt(new Item("z", 0, &deaths), -1);
    EXPECT_EQ(Names(*list), "axbcyz");
    // The replaced item a is deleted, which makes the first death. With false it would be left to
    // the caller.
    list->SetAt(0, new Item("A", 0, &deaths), true);
    EXPECT_EQ(deaths, 1);
    list->Swap(0, 5);
    // Swapping a slot with itself must leave its element in place.
    list->Swap(2, 2);
    EXPECT_EQ(Names(*list), "zxbcyA");
    BaseObject* first = list->PopFirst();
    EXPECT_EQ(static_cast<Item*>(first)->name, "z");
    EXPECT_EQ(deaths, 1);  // popped, not deleted
    // Popping hands the element to the caller, so the list will not delete it any more.
    delete first;
    list->RemoveAt(1, true);
    EXPECT_EQ(Names(*list), "xcyA");

    HandleList empty;
    empty.Init();
    EXPECT_EQ(empty.PopFirst(), nullptr);

    // Inserting into a full list grows it.
    auto full = Letters<HandleList>("abcdefgh");
    full->InsertAt(new Item("i"), 0);
    EXPECT_EQ(Names(*full), "iabcdefgh");
    EXPECT_EQ(full->Capacity(), 16);
}

TEST(HandleList, GrowthAndShrinkFollowTheCount)
{
    HandleList list;
    // One item on the stack goes in hundreds of times, so the list must not delete its elements.
    list.SetNotOwning();
    list.Init();
    EXPECT_EQ(list.Capacity(), 8);
    EXPECT_EQ(list.ShrinkThreshold(), -1);
    Item item("x");
    // A full list of n grows to n * 2 while small and to n * 1.4 later, with n / 2 or n / 1.4 as
    // the new threshold, rounded down. At 16 that gives 32 and 8; at 256 it gives 358 and 182. The
    // initial capacity has the threshold -1, which no count reaches.
    struct Step {
        int32_t count, capacity, threshold;
    } growth[] = {{8, 8, -1}, {9, 16, 4}, {17, 32, 8}, {33, 64, 16}, {65, 128, 32}, {129, 256, 64}, {257, 358, 182},
                  {359, 501, 255}};
    for (const auto& s : growth) {
        while (list.Count() < s.count)
            list.Append(&item);
        EXPECT_EQ(list.Capacity(), s.capacity) << s.count;
        EXPECT_EQ(list.ShrinkThreshold(), s.threshold) << s.count;
    }
    // Reaching the threshold resizes from the count left: at 182 the capacity is 182 * 1.4 = 254
    // and the next threshold 182 / 1.4 = 130, at 92 they are 184 and 46. At 256 nothing happens
    // yet. At 5 the list returns to the initial 8 and stops shrinking.
    Step shrink[] = {{256, 501, 255}, {255, 357, 182}, {182, 254, 130}, {130, 182, 92}, {92, 184, 46},
                     {46, 92, 23},    {23, 46, 11},     {11, 22, 5},     {5, 8, -1},     {0, 8, -1}};
    for (const auto& s : shrink) {
        while (list.Count() > s.count)
            list.RemoveAt(list.Count() - 1, false);
        EXPECT_EQ(list.Capacity(), s.capacity) << s.count;
        EXPECT_EQ(list.ShrinkThreshold(), s.threshold) << s.count;
    }

    HandleList nine;
    nine.SetNotOwning();
    nine.Init();
    for (int i = 0; i < 9; ++i)
        nine.Append(&item);
    EXPECT_EQ(nine.Capacity(), 16);
    EXPECT_EQ(nine.ShrinkThreshold(), 4);
    // Remove has to follow the threshold as RemoveAt does. The list shrinks on reaching 4, not on
    // falling below it.
    while (nine.Count() > 4)
        nine.Remove(&item, false);
    EXPECT_EQ(nine.Capacity(), 8);
    EXPECT_EQ(nine.ShrinkThreshold(), -1);
}

TEST(HandleList, ClearAndOwnership)
{
    int deaths = 0;
    {
        auto list = Letters<HandleList>("abc", &deaths);
        list->Append(nullptr);  // skipped when deleting
        list->Clear(true);
        EXPECT_EQ(deaths, 3);
        EXPECT_EQ(list->Count(), 0);
        EXPECT_EQ(list->Capacity(), 8);
        EXPECT_TRUE(list->OwnsElements());
    }
    // Declared outside the block, so that it outlives the list that borrows it.
    Item kept("k", 0, &deaths);
    {
        HandleList list;
        list.SetNotOwning();
        list.Init();
        list.Clear(false);  // empty: unchanged
        EXPECT_EQ(list.Capacity(), 8);
        // Twenty entries push the capacity past the initial one, so the check after Clear shows
        // that the storage was really cut back to 8.
        for (int i = 0; i < 20; ++i)
            list.Append(&kept);
        list.Clear(false);
        EXPECT_FALSE(list.OwnsElements());
        EXPECT_EQ(list.Capacity(), 8);
        list.Append(&kept);
    }  // not owning: the element survives the list
    // Still the three of the first list: neither Clear(false) nor the end of the borrowing list
    // deleted the item.
    EXPECT_EQ(deaths, 3);
    {
        auto list = Letters<HandleList>("xy", &deaths);
    }
    // The owning list was not cleared, so its destructor deleted the last two.
    EXPECT_EQ(deaths, 5);
}

namespace {
// An element that takes itself out of its list when it dies, as panes do.
struct SelfRemoving : BaseObject {
    explicit SelfRemoving(HandleList* l) : list(l) {}
    // Passes false because the deletion is already under way; true would delete the element a
    // second time. The list has to exist for as long as its elements do.
    ~SelfRemoving() override { list->Remove(this, false); }
    HandleList* list;
};
}  // namespace

TEST(HandleList, ElementsMayLeaveTheListWhileItIsCleared)
{
    HandleList list;
    list.Init();
    for (int i = 0; i < 10; ++i)
        list.Append(new SelfRemoving(&list));
    // Each deletion calls back into Remove on this same list, so Clear must not rely on the count
    // or the slots staying as they were when it began.
    list.Clear(true);
    EXPECT_EQ(list.Count(), 0);
    list.Append(new SelfRemoving(&list));
    // The destructor looks for its element again during the removal. That must not take the
    // element out twice, or the count would not end at 0.
    list.RemoveAt(0, true);
    EXPECT_EQ(list.Count(), 0);
}

TEST(HandleList, Clones)
{
    int deaths = 0;
    auto list = Letters<OrderedHandleList>("ab", &deaths);
    // Holds for the next Clone alone. That copy shares the pointers and does not own them; the one
    // after it clones the elements as well.
    list->SetShallowClone();
    std::unique_ptr<BaseObject> shallowObject(list->Clone());
    // Clone is declared to return a BaseObject, so the cast checks that the copy has the class of
    // the list it was made from.
    auto* shallow = dynamic_cast<OrderedHandleList*>(shallowObject.get());
    ASSERT_NE(shallow, nullptr);
    EXPECT_EQ(shallow->Get(0), list->Get(0));
    EXPECT_EQ(shallow->Count(), 2);
    EXPECT_FALSE(shallow->OwnsElements());  // the original still owns them

    std::unique_ptr<BaseObject> deepObject(list->Clone());  // the flag was used up
    auto* deep = dynamic_cast<OrderedHandleList*>(deepObject.get());
    ASSERT_NE(deep, nullptr);
    EXPECT_NE(deep->Get(0), list->Get(0));
    EXPECT_EQ(Names(*deep), "a'b'");
    EXPECT_TRUE(deep->OwnsElements());

    deepObject.reset();
    shallowObject.reset();
    // The deep copy deleted its own two items and the shallow one none. The two originals follow
    // when the list itself goes.
    EXPECT_EQ(deaths, 2);  // the copies only
    list.reset();
    EXPECT_EQ(deaths, 4);

    HandleList plain;
    plain.Init();
    std::unique_ptr<BaseObject> plainClone(plain.Clone());
    EXPECT_EQ(dynamic_cast<OrderedHandleList*>(plainClone.get()), nullptr);
}

TEST(HandleList, AppendAll)
{
    auto owner = Letters<HandleList>("ab");
    HandleList list;
    // The elements stay with owner, which is declared first and so outlives this list. If both
    // owned them, each item would be deleted twice.
    list.SetNotOwning();
    list.Init();
    list.AppendAll(*owner);
    list.AppendAll(*owner);
    EXPECT_EQ(Names(list), "abab");
    list.AppendAll(list);  // taken once: doubles instead of running forever
    EXPECT_EQ(Names(list), "abababab");
}

TEST(HandleList, ShuffleDrawsOncePerElement)
{
    HandleList list;
    list.Init();
    for (int i = 0; i < 10; ++i)
        list.Append(new Item(std::string(1, static_cast<char>('0' + i))));
    SetRandomSeed(42);
    list.Shuffle();
    // Pins the order for one seed. A different way of drawing or swapping would change each game
    // that replays from a stored seed.
    EXPECT_EQ(Names(list), "6103284957");
    SetRandomSeed(42);
    // Ten draws from the same seed must leave the generator where the shuffle of ten elements
    // leaves it. An element skipped as needing no draw would shift all later random numbers.
    for (int i = 0; i < 10; ++i)
        RandomInt(10);
    uint32_t after = GetRandomSeed();
    SetRandomSeed(42);
    list.Shuffle();
    EXPECT_EQ(GetRandomSeed(), after);
}

TEST(HandleList, SortOrdersAndPinsTheOrderOfEqualKeys)
{
    // 20 elements with keys 3, 1, 2 repeating; the ids tell equal keys apart.
    const int keys[] = {3, 1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3, 1};
    HandleList list;
    list.Init();
    for (int i = 0; i < 20; ++i)
        list.Append(new Item(std::to_string(i) + ",", keys[i]));
    list.Sort(ByKey, nullptr);
    // The keys come out as seven 1s, six 2s and seven 3s, but equal keys do not keep their order:
    // 19 stands before 10. This exact order is pinned, so replacing the algorithm by another
    // correct sort fails here.
    EXPECT_EQ(Names(list), "19,10,7,4,16,1,13,5,14,2,8,11,17,15,9,18,6,3,12,0,");

    // Short lists are left to the insertion pass alone, which is stable.
    HandleList small;
    small.Init();
    for (int i = 0; i < 12; ++i)
        small.Append(new Item(std::string(1, static_cast<char>('a' + i)), keys[i]));
    small.Sort(ByKey, nullptr);
    EXPECT_EQ(Names(small), "behkcfiladgj");
    // With all elements equal nothing may move, which shows that the insertion pass is stable.
    small.InsertionSort([](BaseObject*, BaseObject*) { return 0; });
    EXPECT_EQ(Names(small), "behkcfiladgj");
}

TEST(HandleList, SortsEverySizeAndPattern)
{
    SetRandomSeed(9);
    // Includes the empty list, a single element and sizes just above the twelve of the short list
    // in the test before.
    for (int n : {0, 1, 2, 12, 13, 14, 50, 200, 1000}) {
        for (int pattern = 0; pattern < 4; ++pattern) {
            HandleList list;
            list.Init();
            long sum = 0;
            for (int i = 0; i < n; ++i) {
                // Pattern 0 has random keys, 1 rising ones, 2 falling ones from n down to 1, and 3
                // draws from so small a range that most keys repeat in long lists.
                int key = pattern == 0 ? RandomInt(1000) : pattern == 1 ? i : pattern == 2 ? n - i : RandomInt(3);
                sum += key;
                list.Append(new Item("", key));
            }
            list.Sort([](BaseObject* a, BaseObject* b) { return ByKey(a, b, nullptr); });
            long after = 0;
            for (int i = 0; i < n; ++i) {
                after += list.GetAs<Item>(i)->key;
                if (i > 0) {
                    ASSERT_LE(list.GetAs<Item>(i - 1)->key, list.GetAs<Item>(i)->key) << n << " " << pattern;
                }
            }
            // Order alone would not notice an element lost and another doubled in its place; the
            // sum of the keys usually does.
            EXPECT_EQ(after, sum);
        }
    }
}

TEST(HandleList, EveryChangeTakesANumberNoListHadBefore)
{
    // The lists own nothing: the pool does, so that elements may be shared.
    std::vector<std::unique_ptr<Item>> pool;
    auto item = [&](const char* name) {
        // The pool may move its pointers when it grows, but the items stay where they are, so the
        // returned address remains valid.
        pool.push_back(std::make_unique<Item>(name));
        return pool.back().get();
    };
    OrderedHandleList list;
    list.Init();
    list.SetNotOwning();
    HandleList other;
    other.Init();
    other.SetNotOwning();
    for (const char* name : {"a", "b", "c", "d", "e", "f"})
        list.Append(item(name));
    other.Append(item("x"));
    other.Append(item("y"));

    // Starts with the number of the other list, since numbers must differ between lists and not
    // only within one.
    std::vector<uint64_t> seen = {other.Changes()};
    auto expectNew = [&](const char* what) {
        // Compares with all numbers seen so far, not just the latest, so going back to an earlier
        // number fails as well.
        for (uint64_t n : seen)
            EXPECT_NE(list.Changes(), n) << what;
        seen.push_back(list.Changes());
    };
    expectNew("built");
    list.Append(item("g"));
    expectNew("append");
    list.InsertAt(item("h"), 0);
    expectNew("insert");
    list.SetAt(0, item("i"), false);
    expectNew("set");
    list.Swap(0, 1);
    expectNew("swap");
    list.RemoveAt(0, false);
    expectNew("remove at");
    list.Remove(list.Get(0), false);
    expectNew("remove");
    list.PopFirst();
    expectNew("pop");
    list.Sort(ByKey, nullptr);
    expectNew("sort");
    // All keys are 0 and the pass is stable, so the order stays the same; a new number is taken
    // even so.
    list.InsertionSort(ByKey, nullptr);
    expectNew("insertion sort");
    list.AppendAll(other);
    expectNew("append all");
    other.SetShallowClone();  // pointers only: the pool keeps the elements
    // The target must not keep its number and must not take over that of the source, which is in
    // the seen ones from the start.
    other.CopyInto(&list);
    expectNew("copied over");
    list.Clear(false);
    expectNew("cleared");

    // Looking changes nothing.
    const uint64_t before = other.Changes();
    EXPECT_NE(other.Get(0), nullptr);
    EXPECT_EQ(other.IndexOf(other.Get(1)), 1);
    other.ForEach([](BaseObject*) {});
    EXPECT_EQ(other.Changes(), before);

    // A list made where a deleted one stood does not take its number.
    auto first = std::make_unique<HandleList>();
    first->Init();
    const uint64_t old = first->Changes();
    first.reset();
    // The allocator may give this list the memory of the first, so neither the address nor a
    // counter starting afresh in each list would tell them apart.
    auto second = std::make_unique<HandleList>();
    second->Init();
    EXPECT_NE(second->Changes(), old);
}

// The search steps over several slots at a time: every length around those
// steps finds each element at its own place, the first of two equal ones,
// and nothing past the count (where unused slots hold null).
TEST(HandleList, IndexOfAtEveryLength)
{
    const std::string all = "abcdefghijk";
    for (size_t n = 0; n <= all.size(); ++n) {
        SCOPED_TRACE(n);
        auto list = Letters<HandleList>(all.substr(0, n));
        for (int32_t i = 0; i < list->Count(); ++i)
            EXPECT_EQ(list->IndexOf(list->Get(i)), i);
        Item stranger("z");
        EXPECT_EQ(list->IndexOf(&stranger), -1);
        // The free slots hold null, so a search that runs past the count would find one of them
        // here.
        EXPECT_EQ(list->IndexOf(nullptr), -1);
        if (n > 0) {
            // Frees a slot that held an element until now. It must not be found either, so it lies
            // outside the search or is no longer looked at.
            list->Remove(list->Get(0), true);
            EXPECT_EQ(list->IndexOf(nullptr), -1);
        }
    }
    Item a("a"), b("b");
    HandleList twice;
    twice.Init();
    twice.SetNotOwning();
    // Puts a at 5 and 7 and b at 0 to 4 and 6. A step over several slots can meet two matches at
    // once and must report the lower one.
    for (BaseObject* e : {&b, &b, &b, &b, &b, &a, &b, &a})
        twice.Append(e);
    EXPECT_EQ(twice.IndexOf(&a), 5);
    EXPECT_EQ(twice.IndexOf(&b), 0);
}
