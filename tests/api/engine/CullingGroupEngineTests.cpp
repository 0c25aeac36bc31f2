// The culling group natives over the managed culling group: Dispose and the finalizer's
// report destroy the engine group held in the managed object's first field.
#include "EngineTestWorld.h"

#include "api/bindings/InternalCall.h"
#include "api/rendering/CullingGroup.h"
#include "lighting/culling/CullingGroup.h"
#include "support/LogCapture.h"

namespace EngineTests
{
namespace
{
class CullingGroupEngineTest : public EngineTest
{
protected:
    // Hands out both ends of the pair: the engine group through the reference and its managed
    // owner as the result. Once the owner is disposed or reported, the native pointer dangles and
    // must not be followed.
    Ref<TolvaEngine::CullingGroup> NewManagedGroup(::CullingGroup*& native)
    {
        native = CreateCullingGroup();
        // The tests measure by the number of active groups, so the group has to be active to be
        // counted.
        native->SetActive(true);
        Ref<TolvaEngine::CullingGroup> managed = cilnat::NewObject<TolvaEngine::CullingGroup>();
        managed->nativeGroupPtr = native;
        return managed;
    }
};

TEST_F(CullingGroupEngineTest, DisposeDestroysTheGroupOnceAndIsHarmlessAgain)
{
    // Sizes are compared with this starting count, so groups that already exist do not disturb the
    // test.
    const size_t before = GetActiveCullingGroups().size();
    ::CullingGroup* native = nullptr;
    Ref<TolvaEngine::CullingGroup> managed = NewManagedGroup(native);
    EXPECT_EQ(GetActiveCullingGroups().size(), before + 1);
    LogCapture log;
    managed->Dispose();
    EXPECT_EQ(managed->nativeGroupPtr, nullptr);
    EXPECT_EQ(GetActiveCullingGroups().size(), before);
    // The field is null by now, so this call has no group to destroy and the count must stay at
    // its starting value.
    managed->Dispose();
    EXPECT_EQ(GetActiveCullingGroups().size(), before);
    // The message belongs to the finalizer's path; an orderly Dispose must not log it.
    EXPECT_FALSE(log.Contains(kCullingGroupNotDisposedMessage));
}

TEST_F(CullingGroupEngineTest, FinalizerFailureReportsAndDestroysTheGroup)
{
    const size_t before = GetActiveCullingGroups().size();
    ::CullingGroup* native = nullptr;
    Ref<TolvaEngine::CullingGroup> managed = NewManagedGroup(native);
    LogCapture log;
    // Calling the finalizer's native by name makes the report happen at a known point, without
    // waiting for a garbage collection.
    static constinit api::InternalCall<void(System::Object*)> failure("TolvaEngine.CullingGroup::FinalizerFailure()");
    failure(managed.Get());
    EXPECT_EQ(log.Count(kCullingGroupNotDisposedMessage), 1u);
    EXPECT_EQ(managed->nativeGroupPtr, nullptr);
    EXPECT_EQ(GetActiveCullingGroups().size(), before);
    // A disposed group has nothing left to report.
    failure(managed.Get());
    // The count stays at 1 because the first report cleared nativeGroupPtr, which is how the
    // second call knows the group is gone.
    EXPECT_EQ(log.Count(kCullingGroupNotDisposedMessage), 1u);
}
} // namespace
} // namespace EngineTests
