#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "core/memory/MemoryManager.h"
#include "core/memory/SharedObject.h"

namespace
{
std::atomic<int> gDestroyed{0};

// A base whose virtual destructor the last release must reach through the derived record.
class SharedBase : public ThreadSharedObject<SharedBase>
{
public:
    explicit SharedBase(MemLabelId label) : ThreadSharedObject(label) {}
    virtual ~SharedBase() = default;
};

class SharedDerived final : public SharedBase
{
public:
    explicit SharedDerived(MemLabelId label) : SharedBase(label) {}
    ~SharedDerived() override { gDestroyed.fetch_add(1); }
};

class SingleThreadRecord final : public SharedObject<SingleThreadRecord, false>
{
public:
    explicit SingleThreadRecord(MemLabelId label) : SharedObject(label) {}
    ~SingleThreadRecord() { gDestroyed.fetch_add(1); }
};

// Holds a record with extra references, drops them one by one and reports, per drop, whether
// it freed the record and how many records were destroyed after it.
template<class Record>
std::vector<std::pair<bool, int>> DropAll(Record* record, int extraReferences)
{
    for (int i = 0; i < extraReferences; ++i)
        record->AddRef();
    std::vector<std::pair<bool, int>> drops;
    for (int i = 0; i <= extraReferences; ++i)
    {
        const bool freed = record->Release();
        drops.emplace_back(freed, gDestroyed.load());
    }
    return drops;
}
} // namespace

TEST(SharedObject, StartsWithOneReferenceAndKeepsItsLabel)
{
    gDestroyed = 0;
    SharedBase* shared = TOLVA_NEW(SharedDerived, kMemGfxThread)(kMemGfxThread);
    SingleThreadRecord* single = TOLVA_NEW(SingleThreadRecord, kMemGfxDevice)(kMemGfxDevice);
    EXPECT_EQ(shared->GetRefCount(), 1);
    EXPECT_EQ(single->GetRefCount(), 1);
    EXPECT_EQ(shared->GetMemLabel().identifier, kMemGfxThread.identifier);
    EXPECT_EQ(single->GetMemLabel().identifier, kMemGfxDevice.identifier);
    shared->AddRef();
    single->AddRef();
    EXPECT_EQ(shared->GetRefCount(), 2);
    EXPECT_EQ(single->GetRefCount(), 2);
    EXPECT_FALSE(shared->Release());
    EXPECT_FALSE(single->Release());
    EXPECT_TRUE(shared->Release());
    EXPECT_TRUE(single->Release());
    EXPECT_EQ(gDestroyed.load(), 2);
}

TEST(SharedObject, OnlyTheLastReleaseDestroysTheRecord)
{
    struct Row
    {
        int extraReferences;
        bool threadSafe;
    };
    const Row rows[] = {{0, true}, {1, true}, {4, true}, {0, false}, {3, false}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << "extra " << row.extraReferences << " thread-safe " << row.threadSafe);
        gDestroyed = 0;
        const std::vector<std::pair<bool, int>> drops =
            row.threadSafe ? DropAll<SharedBase>(TOLVA_NEW(SharedDerived, kMemGfxThread)(kMemGfxThread), row.extraReferences)
                           : DropAll(TOLVA_NEW(SingleThreadRecord, kMemDefault)(kMemDefault), row.extraReferences);
        ASSERT_EQ(drops.size(), size_t(row.extraReferences + 1));
        for (size_t i = 0; i + 1 < drops.size(); ++i)
        {
            EXPECT_FALSE(drops[i].first) << "drop " << i;
            EXPECT_EQ(drops[i].second, 0) << "drop " << i;
        }
        EXPECT_TRUE(drops.back().first);
        EXPECT_EQ(drops.back().second, 1);
    }
}

TEST(SharedObject, ReleasesFromManyThreadsDestroyOnce)
{
    gDestroyed = 0;
    constexpr int kThreads = 8;
    constexpr int kDropsPerThread = 2000;
    SharedBase* record = TOLVA_NEW(SharedDerived, kMemGfxThread)(kMemGfxThread);
    for (int i = 0; i < kThreads * kDropsPerThread - 1; ++i)
        record->AddRef();
    std::atomic<int> freedBy{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([record, &freedBy] {
            for (int i = 0; i < kDropsPerThread; ++i)
                if (record->Release())
                    freedBy.fetch_add(1);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(freedBy.load(), 1);
    EXPECT_EQ(gDestroyed.load(), 1);
}
