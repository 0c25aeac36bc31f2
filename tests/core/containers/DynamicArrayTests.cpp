/*
 * Checks how dynamic_array grows, copies, destroys and releases its elements, with plain numbers
 * and with engine strings that may own heap buffers. Memory behaviour is observed in two ways:
 * AllocationCounter records the allocator events, and LogCapture counts the message logged when a
 * request is refused. Inner scopes end the arrays' lives before the frees are counted, so moving
 * those checks inside a scope would change the numbers.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/containers/AllocationCounter.h"
#include "core/containers/dynamic_array.h"
#include "core/strings/String.h"
#include "support/LogCapture.h"

namespace
{
TEST(DynamicArray, FivePushesGiveCapacitiesOneTwoFourFourEight)
{
    dynamic_array<int> a(kMemTest);
    std::vector<size_t> capacities;
    for (int i = 0; i < 5; ++i)
    {
        // Storage doubles only when full: the first push makes room for 1, the second for 2, the
        // third for 4, the fourth fits, and the fifth makes 8.
        a.push_back(i * 10);
        capacities.push_back(a.capacity());
    }
    EXPECT_EQ(capacities, (std::vector<size_t>{1, 2, 4, 4, 8}));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(a[i], i * 10);
}

TEST(DynamicArray, StorageUsesTheLabelAndElementAlignment)
{
    AllocationCounter counter;
    {
        dynamic_array<double> a(kMemTest);
        a.reserve(3);
        dynamic_array<uint8_t> b(kMemVertexData);
        b.reserve(7);
    }
    // One block per reserve, in the order of the calls, so index 0 belongs to the doubles and
    // index 1 to the bytes.
    ASSERT_EQ(counter.Allocations(), 2u);
    EXPECT_EQ(counter.All()[0].size, 3 * sizeof(double));
    EXPECT_EQ(counter.All()[0].align, alignof(double));
    EXPECT_EQ(counter.All()[0].label, kMemTest);
    EXPECT_EQ(counter.All()[1].align, 1u);
    EXPECT_EQ(counter.All()[1].label, kMemVertexData);
    EXPECT_EQ(counter.Frees(), 2u);
}

TEST(DynamicArray, ExternalStorageIsCopiedOnGrowthAndNeverFreed)
{
    int external[4] = {1, 2, 3, 4};
    AllocationCounter counter;
    {
        dynamic_array<int> a(kMemTest);
        // Begin, end and end of capacity: three elements in use and one spare slot, which the next
        // push fills.
        a.assign_external(external, external + 3, external + 4);
        EXPECT_FALSE(a.owns_data());
        EXPECT_EQ(a.capacity(), 4u);
        a.push_back(9); // fits: written in place
        EXPECT_EQ(external[3], 9);
        EXPECT_EQ(counter.Total(), 0u);
        // Leaving external storage has to be a fresh allocation plus a copy. The array did not get
        // that block from the allocator, so it can't be reallocated.
        a.reserve(10);
        EXPECT_TRUE(a.owns_data());
        EXPECT_NE(a.data(), external);
        EXPECT_EQ(a.capacity(), 10u);
        EXPECT_EQ(counter.Allocations(), 1u);
        EXPECT_EQ(counter.Reallocations(), 0u);
        a[0] = 100;
        EXPECT_EQ(external[0], 1);
        EXPECT_EQ((std::vector<int>(a.begin(), a.end())), (std::vector<int>{100, 2, 3, 9}));
    }
    // The single free is for the block made by reserve; the stack array must not add another.
    EXPECT_EQ(counter.Frees(), 1u);
    EXPECT_EQ(counter.All().back().label, kMemTest);
}

TEST(DynamicArray, ResizeInitializedZeroFillsAndShrinkingKeepsCapacity)
{
    dynamic_array<uint32_t> a(kMemTest);
    a.push_back(7);
    a.push_back(8);
    // Twice the capacity of 2 is only 4, so the requested 5 becomes the capacity.
    a.resize_initialized(5);
    EXPECT_EQ(a.capacity(), 5u);
    EXPECT_EQ((std::vector<uint32_t>(a.begin(), a.end())), (std::vector<uint32_t>{7, 8, 0, 0, 0}));
    // Dirty the spare elements, shrink and grow again: the new ones are zero once more.
    a[3] = 0xDEAD;
    a.resize_initialized(2);
    EXPECT_EQ(a.capacity(), 5u);
    // Four elements fit the capacity of 5, so no new block is involved and the zero has to come
    // from the fill overwriting 0xDEAD.
    a.resize_initialized(4);
    EXPECT_EQ(a[3], 0u);
}

TEST(DynamicArray, ResizeGrowthRule)
{
    struct Case
    {
        size_t start, request;
        bool exact;
        size_t capacity;
    };
    // Without exact, growth takes the larger of the request and twice the old capacity: 4 to 5
    // gives 8, 4 to 9 gives 9. With exact it takes the request itself, and a request below the
    // capacity leaves that alone.
    const Case cases[] = {
        {4, 5, false, 8}, {4, 5, true, 5}, {4, 8, false, 8}, {4, 9, false, 9}, {0, 3, false, 3}, {4, 3, false, 4},
    };
    for (const Case& c : cases)
    {
        dynamic_array<int> a(kMemTest);
        a.reserve(c.start);
        a.resize(c.request, c.exact);
        EXPECT_EQ(a.capacity(), c.capacity) << c.start << " -> " << c.request;
        EXPECT_EQ(a.size(), c.request);
    }
}

TEST(DynamicArray, EngineStringElementsAreCopiedOneByOne)
{
    dynamic_array<core::string> a(kMemTest);
    a.push_back(core::string("short"));
    a.push_back(core::string("a string long enough to live on the heap"));
    for (int i = 0; i < 20; ++i) // growth moves the elements
        a.emplace_back(std::string(20 + i, 'x'));
    dynamic_array<core::string> b(a);
    ASSERT_EQ(b.size(), a.size());
    for (size_t i = 0; i < a.size(); ++i)
    {
        EXPECT_EQ(b[i], a[i]);
        // Inline text lies within the string object, so only heap strings could end up sharing a
        // buffer.
        if (!a[i].is_inline())
        {
            EXPECT_NE(b[i].data(), a[i].data()) << i; // its own buffer, not a shared one
        }
    }
    // Changing the copy leaves the source alone; destroying both frees each buffer once.
    b[1].append("!", 1);
    EXPECT_EQ(a[1].to_std(), "a string long enough to live on the heap");

    dynamic_array<core::string> c(kMemTest);
    c = a;
    // Releasing the source first means that c can pass the next check only with buffers of its
    // own.
    a.clear_dealloc();
    EXPECT_EQ(c[1].to_std(), "a string long enough to live on the heap");

    // New string elements take the array's label.
    dynamic_array<core::string> d(kMemTest);
    d.resize(3);
    EXPECT_EQ(d[2].get_memory_label(), kMemTest);
    EXPECT_TRUE(d[2].empty());
}

TEST(DynamicArray, StringElementsAreDestroyed)
{
    AllocationCounter counter;
    {
        dynamic_array<core::string> a(kMemTest);
        a.emplace_back("a heap string of some length");
        a.emplace_back("another heap string of some length");
        // The second emplace grew the storage from one element to two, which may have freed blocks
        // already, so the resize is measured against this count.
        size_t freesBefore = counter.Frees();
        a.resize(1); // destroys the second
        EXPECT_EQ(counter.Frees(), freesBefore + 1);
        a.erase(a.begin());
        EXPECT_TRUE(a.empty());
    }
    // Reallocations are counted apart, so each block adds one allocation and one free however
    // often it was resized.
    EXPECT_EQ(counter.Allocations(), counter.Frees());
}

TEST(DynamicArray, PushingAnElementOfItselfAcrossGrowth)
{
    dynamic_array<core::string> a(kMemTest);
    a.emplace_back("first element, long enough for the heap");
    ASSERT_EQ(a.capacity(), 1u);
    // The argument refers into the storage that this push replaces, as the capacity of 1 is used
    // up. The value must be taken before the old block goes away.
    a.push_back(a[0]);
    EXPECT_EQ(a[1].to_std(), "first element, long enough for the heap");
    dynamic_array<int> b(kMemTest);
    b.push_back(5);
    b.push_back(b[0]);
    EXPECT_EQ(b[1], 5);
}

TEST(DynamicArray, AssignmentShrinkAndErase)
{
    dynamic_array<int> a{1, 2, 3, 4, 5};
    dynamic_array<int> b(kMemTest);
    b = a;
    // Assignment copies the elements but leaves the target its own label.
    EXPECT_EQ(b.get_memory_label(), kMemTest);
    EXPECT_EQ(b.capacity(), 5u);
    dynamic_array<int>& self = b; // assignment to itself must keep the contents
    b = self;
    EXPECT_EQ(b.size(), 5u);
    // The end is exclusive: indices 1 and 2 go, which removes the values 2 and 3.
    b.erase(b.begin() + 1, b.begin() + 3);
    EXPECT_EQ((std::vector<int>(b.begin(), b.end())), (std::vector<int>{1, 4, 5}));
    b.shrink_to_fit();
    EXPECT_EQ(b.capacity(), 3u);
    // The array is full after the shrink, so this insert has to grow while its position still
    // points into the old block.
    b.insert(b.begin() + 1, 9);
    EXPECT_EQ((std::vector<int>(b.begin(), b.end())), (std::vector<int>{1, 9, 4, 5}));
    b.clear_dealloc();
    EXPECT_EQ(b.data(), nullptr);
    EXPECT_EQ(b.capacity(), 0u);
}

// Storage the memory manager refuses (here a count too large for memory, which it reports
// as an overflow) leaves the array whole: its elements, size and capacity stay, and it can
// still grow afterwards. A row per growing operation.
TEST(DynamicArrayRefusedStorage, KeepsTheElements)
{
    // The product with sizeof(int) still fits in size_t: with four-byte ints it is 36 below 2^64
    // on a 64-bit target. The refusal therefore comes from the memory manager and not from a
    // wrapped multiplication.
    const size_t kHuge = SIZE_MAX / sizeof(int) - 8;
    struct Row
    {
        const char* name;
        void (*grow)(dynamic_array<int>&, size_t);
    };
    const Row rows[] = {
        {"reserve", [](dynamic_array<int>& a, size_t n) { EXPECT_FALSE(a.reserve(n)); }},
        {"resize", [](dynamic_array<int>& a, size_t n) { a.resize(n); }},
        {"resize exact", [](dynamic_array<int>& a, size_t n) { a.resize(n, true); }},
        {"resize_initialized", [](dynamic_array<int>& a, size_t n) { a.resize_initialized(n); }},
        {"resize_initialized with a value", [](dynamic_array<int>& a, size_t n) { a.resize_initialized(n, 5); }},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        dynamic_array<int> a(kMemTest);
        a.push_back(1);
        a.push_back(2);
        a.push_back(3);
        LogCapture capture;
        row.grow(a, kHuge);
        EXPECT_EQ(capture.Count("Overflow in memory allocator."), 1u);
        ASSERT_NE(a.data(), nullptr);
        EXPECT_EQ(a.size(), 3u);
        // Three pushes left a capacity of 4, and the refused request must not be recorded as the
        // new one.
        EXPECT_EQ(a.capacity(), 4u);
        EXPECT_EQ((std::vector<int>(a.begin(), a.end())), (std::vector<int>{1, 2, 3}));
        // The 4 fills the spare slot and the 5 forces real growth, which shows that the array can
        // still allocate after a refusal.
        a.push_back(4);
        a.push_back(5);
        EXPECT_EQ((std::vector<int>(a.begin(), a.end())), (std::vector<int>{1, 2, 3, 4, 5}));
    }
}

TEST(DynamicArrayRefusedStorage, StringElementsStayOnTheirStorage)
{
    dynamic_array<core::string> a(kMemTest);
    a.push_back(core::string("first"));
    a.push_back(core::string("a second string longer than inline"));
    LogCapture capture;
    // Strings can't simply be moved as bytes by the test's reasoning for ints, so one short and
    // one long element are both checked after the refusal.
    EXPECT_FALSE(a.reserve(SIZE_MAX / sizeof(core::string) - 8));
    EXPECT_EQ(capture.Count("Overflow in memory allocator."), 1u);
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(a[0].to_std(), "first");
    EXPECT_EQ(a[1].to_std(), "a second string longer than inline");
}
}
