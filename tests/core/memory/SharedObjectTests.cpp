#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "core/memory/MemoryManager.h"
#include "core/memory/SharedObject.h"

namespace
{
int gDestroyed = 0;

template<bool kThreadSafe>
class Counted : public SharedObject<Counted<kThreadSafe>, kThreadSafe>
{
public:
    explicit Counted(MemLabelId label) : SharedObject<Counted<kThreadSafe>, kThreadSafe>(label) {}
    ~Counted() override { ++gDestroyed; }
};

template<bool kThreadSafe>
void CheckHolders()
{
    gDestroyed = 0;
    Counted<kThreadSafe>* object = TOLVA_NEW(Counted<kThreadSafe>, kMemAudio)(kMemAudio);
    EXPECT_EQ(object->GetRefCount(), 1) << "the creator holds the first reference";
    EXPECT_EQ(object->GetLabel(), kMemAudio);
    object->Retain();
    object->Retain();
    EXPECT_EQ(object->GetRefCount(), 3);
    object->Release();
    object->Release();
    EXPECT_EQ(gDestroyed, 0);
    object->Release();
    EXPECT_EQ(gDestroyed, 1) << "the last holder destroys it";
}
} // namespace

TEST(SharedObject, TheLastOfItsHoldersDestroysIt)
{
    CheckHolders<false>();
    CheckHolders<true>();
}

// Holders on several threads: every retain and release counts, and the object dies once.
TEST(SharedObject, ThreadSharedHoldersOnManyThreadsDestroyItOnce)
{
    gDestroyed = 0;
    Counted<true>* object = TOLVA_NEW(Counted<true>, kMemAudio)(kMemAudio);
    constexpr int kThreads = 4;
    constexpr int kRounds = 20000;
    for (int t = 0; t < kThreads; ++t)
        object->Retain();
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([object] {
            for (int i = 0; i < kRounds; ++i)
            {
                object->Retain();
                object->Release();
            }
            object->Release();
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(object->GetRefCount(), 1);
    EXPECT_EQ(gDestroyed, 0);
    object->Release();
    EXPECT_EQ(gDestroyed, 1);
}
