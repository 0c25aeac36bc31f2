#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "core/memory/MemoryManager.h"
#include "core/memory/SharedObject.h"

namespace
{
int gDestroyed = 0;

class PlainShared : public SharedObject<PlainShared, false>
{
public:
    explicit PlainShared(MemLabelId label) : SharedObject<PlainShared, false>(label) {}
    ~PlainShared() { ++gDestroyed; }
};

class ThreadShared : public ThreadSharedObject<ThreadShared>
{
public:
    explicit ThreadShared(MemLabelId label) : ThreadSharedObject<ThreadShared>(label) {}
    virtual ~ThreadShared() { ++gDestroyed; }
};

template<class T>
class SharedObjectTest : public ::testing::Test
{
protected:
    SharedObjectTest() { gDestroyed = 0; }
};
using SharedKinds = ::testing::Types<PlainShared, ThreadShared>;
TYPED_TEST_SUITE(SharedObjectTest, SharedKinds);
} // namespace

TYPED_TEST(SharedObjectTest, TheLastReleaseDestroysTheObjectOnce)
{
    TypeParam* object = TOLVA_NEW(TypeParam, kMemDefault)(kMemDefault);
    EXPECT_EQ(object->GetRefCount(), 1);
    EXPECT_EQ(object->GetMemLabel(), kMemDefault);
    object->AddRef();
    EXPECT_EQ(object->GetRefCount(), 2);
    // A count of 2 only drops to 1.
    object->Release();
    EXPECT_EQ(gDestroyed, 0);
    EXPECT_EQ(object->GetRefCount(), 1);
    object->Release();
    EXPECT_EQ(gDestroyed, 1);
}

TEST(ThreadSharedObjectTest, OwnersOnManyThreadsReleaseItExactlyOnce)
{
    gDestroyed = 0;
    ThreadShared* object = TOLVA_NEW(ThreadShared, kMemDefault)(kMemDefault);
    constexpr int kThreads = 8;
    constexpr int kRounds = 1000;
    for (int i = 0; i < kThreads * kRounds; ++i)
        object->AddRef();
    std::vector<std::thread> owners;
    for (int t = 0; t < kThreads; ++t)
        owners.emplace_back([object] {
            for (int i = 0; i < kRounds; ++i)
                object->Release();
        });
    for (std::thread& owner : owners)
        owner.join();
    EXPECT_EQ(gDestroyed, 0);
    EXPECT_EQ(object->GetRefCount(), 1);
    object->Release();
    EXPECT_EQ(gDestroyed, 1);
}
