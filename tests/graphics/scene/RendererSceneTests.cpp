#include <gtest/gtest.h>

#include <memory>

#include "SceneTestRenderers.h"
#include "graphics/scene/RendererScene.h"
#include "support/LogCapture.h"

namespace
{
class RendererSceneTest : public testing::Test
{
protected:
    RendererSceneTest() { DestroyRendererScene(); }
    ~RendererSceneTest() override { DestroyRendererScene(); }

    RendererScene& Scene() { return GetRendererScene(); }
    SceneTestRenderer* Make(int32_t layer = 0)
    {
        renderers.push_back(std::make_unique<SceneTestRenderer>(0, layer));
        return renderers.back().get();
    }
    // n renderers entered in order.
    void EnterMany(int n)
    {
        for (int i = 0; i < n; ++i)
            Make(i)->Enter();
    }
    SceneTestRenderer* At(int32_t handle) { return static_cast<SceneTestRenderer*>(Scene().GetSceneNodes()[handle].renderer); }
    void VisibleFrame(std::initializer_list<int32_t> dynamicVisible)
    {
        std::vector<int32_t> visible(dynamicVisible);
        Scene().UpdateBecameVisible(nullptr, 0, visible.data(), int32_t(visible.size()));
        Scene().UpdateBecameInvisible();
    }

    std::vector<std::unique_ptr<SceneTestRenderer>> renderers;
};
} // namespace

TEST_F(RendererSceneTest, HandlesAreDenseAndRemovalMovesTheLastNodeIntoTheSlot)
{
    EnterMany(4);
    for (int32_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(renderers[i]->GetSceneHandle(), i);
        const SceneNode& node = Scene().GetSceneNodes()[i];
        EXPECT_EQ(node.sceneMask, 0x8000000000000000ull);
        EXPECT_EQ(node.layer, i);
        EXPECT_EQ(node.occlusionIndex, -1);
        EXPECT_EQ(node.visibleToCulling, 1);
        EXPECT_EQ(node.lodGroupAndFlags, 0u);
    }
    // The last slot only shrinks the arrays.
    EXPECT_EQ(Scene().RemoveRenderer(3), renderers[3].get());
    EXPECT_EQ(Scene().GetNodeCount(), 3);
    EXPECT_EQ(renderers[2]->GetSceneHandle(), 2);
    // Another slot takes the last node, whose renderer learns its new handle.
    Scene().GetBoundingBoxes()[2].center = Vector3f(7, 0, 0);
    EXPECT_EQ(Scene().RemoveRenderer(0), renderers[0].get());
    EXPECT_EQ(Scene().GetNodeCount(), 2);
    EXPECT_EQ(At(0), renderers[2].get());
    EXPECT_EQ(renderers[2]->GetSceneHandle(), 0);
    EXPECT_EQ(Scene().GetBoundingBoxes()[0].center.x, 7.0f);
    EXPECT_EQ(Scene().GetSceneNodes()[0].layer, 2);
}

TEST_F(RendererSceneTest, InvalidHandlesAreReportedAndChangeNothing)
{
    EnterMany(2);
    for (int32_t handle : {-1, 2})
    {
        LogCapture capture;
        EXPECT_EQ(Scene().RemoveRenderer(handle), nullptr);
        EXPECT_EQ(capture.Count("Invalid SceneHandle"), 1u) << handle;
        EXPECT_EQ(Scene().GetNodeCount(), 2);
    }
}

TEST_F(RendererSceneTest, StaticSlotsStayWhenTheirRendererLeaves)
{
    EnterMany(4);
    // The occlusion data's static objects: renderer 3, a missing renderer, renderer 1.
    BaseRenderer* statics[3] = {renderers[3].get(), nullptr, renderers[1].get()};
    Scene().SetStaticRenderers(statics, 3);
    Scene().BeginCameraRender();
    ASSERT_EQ(Scene().GetStaticObjectCount(), 3);
    ASSERT_EQ(Scene().GetNodeCount(), 5);
    EXPECT_EQ(At(0), renderers[3].get());
    EXPECT_EQ(At(1), nullptr);
    EXPECT_EQ(At(2), renderers[1].get());
    for (int32_t i = 0; i < 5; ++i)
    {
        if (At(i) != nullptr)
        {
            EXPECT_EQ(At(i)->GetSceneHandle(), i);
        }
        EXPECT_EQ(Scene().GetSceneNodes()[i].occlusionIndex, i < 3 ? i : -1);
    }
    EXPECT_EQ(Scene().GetDynamicObjectCount(), 2);

    // Leaving a static slot empties it; nothing moves and the static count stays.
    EXPECT_EQ(Scene().RemoveRenderer(2), renderers[1].get());
    EXPECT_EQ(Scene().GetNodeCount(), 5);
    EXPECT_EQ(At(2), nullptr);
    EXPECT_EQ(Scene().GetStaticObjectCount(), 3);
    EXPECT_EQ(At(3)->GetSceneHandle(), 3);
    EXPECT_EQ(At(4)->GetSceneHandle(), 4);

    // Without occlusion data the empty slots go and there is no static part.
    Scene().SetStaticRenderers(nullptr, 0);
    Scene().BeginCameraRender();
    EXPECT_EQ(Scene().GetStaticObjectCount(), 0);
    EXPECT_EQ(Scene().GetNodeCount(), 3);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(At(i)->GetSceneHandle(), i);
}

TEST_F(RendererSceneTest, ChangesDuringCallbacksWaitForTheEndOfThePass)
{
    EnterMany(3);
    SceneTestRenderer* late = Make();
    Scene().SetCallbackDepth(true);
    late->Enter();
    EXPECT_EQ(late->GetSceneHandle(), -1);
    EXPECT_EQ(Scene().GetNodeCount(), 3);
    // A removal marks the slot and keeps it.
    EXPECT_EQ(Scene().RemoveRenderer(1), renderers[1].get());
    EXPECT_EQ(Scene().GetNodeCount(), 3);
    EXPECT_TRUE(Scene().GetSceneNodes()[1].IsRemovalPending());
    EXPECT_EQ(At(1), renderers[1].get());
    // Removing the same slot twice lists it once.
    Scene().RemoveRenderer(1);
    EXPECT_EQ(Scene().GetPendingRemovalCount(), 1u);
    Scene().SetCallbackDepth(false);

    // The addition lands first (slot 3); the removal of slot 1 then moves it there.
    Scene().EndCameraRender();
    EXPECT_EQ(Scene().GetNodeCount(), 3);
    EXPECT_EQ(late->GetSceneHandle(), 1);
    EXPECT_EQ(At(1), late);
    EXPECT_EQ(renderers[2]->GetSceneHandle(), 2);
    EXPECT_EQ(Scene().GetPendingAdditionCount(), 0u);

    // A cancelled addition never lands; BeginCameraRender applies the others too.
    SceneTestRenderer* cancelled = Make();
    SceneTestRenderer* kept = Make();
    Scene().SetCallbackDepth(true);
    cancelled->Enter();
    kept->Enter();
    Scene().RemovePendingAddition(cancelled);
    Scene().SetCallbackDepth(false);
    Scene().BeginCameraRender();
    EXPECT_EQ(cancelled->GetSceneHandle(), -1);
    EXPECT_EQ(kept->GetSceneHandle(), 3);
    EXPECT_EQ(Scene().GetNodeCount(), 4);
}

TEST_F(RendererSceneTest, PendingRemovalsApplyFromTheHighestHandleDown)
{
    EnterMany(8);
    Scene().SetCallbackDepth(true);
    for (int32_t handle : {3, 7, 5})
        Scene().RemoveRenderer(handle);
    Scene().SetCallbackDepth(false);
    LogCapture capture;
    Scene().EndCameraRender();
    // 7 shrinks, 5 takes renderer 6, 3 takes renderer 6 again from slot 5.
    EXPECT_EQ(capture.Count("Invalid SceneHandle"), 0u);
    ASSERT_EQ(Scene().GetNodeCount(), 5);
    const int expected[5] = {0, 1, 2, 6, 4};
    for (int32_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ(At(i), renderers[expected[i]].get()) << i;
        EXPECT_EQ(At(i)->GetSceneHandle(), i);
    }
}

TEST_F(RendererSceneTest, ARendererRemovedAndAddedAgainInOnePassComesBackAfterItsRemoval)
{
    EnterMany(3);
    Scene().SetCallbackDepth(true);
    // Leaves (its slot 0 pending) and comes back while the slot is still its own.
    GetRendererScene().RemoveRenderer(0);
    renderers[0]->Enter();
    Scene().SetCallbackDepth(false);
    Scene().EndCameraRender();
    EXPECT_EQ(Scene().GetNodeCount(), 3);
    EXPECT_EQ(renderers[0]->GetSceneHandle(), 2);
    EXPECT_EQ(At(2), renderers[0].get());
    EXPECT_FALSE(Scene().GetSceneNodes()[2].IsRemovalPending());
    EXPECT_EQ(At(0), renderers[2].get());
}

TEST_F(RendererSceneTest, VisibilityCallsFollowTheFrames)
{
    EnterMany(2);
    // Visible two frames in a row: one became-visible call, no became-invisible call.
    VisibleFrame({0});
    VisibleFrame({0});
    EXPECT_EQ(renderers[0]->becameVisible, 1);
    EXPECT_EQ(renderers[0]->becameInvisible, 0);
    EXPECT_TRUE(renderers[0]->IsVisibleInScene());
    EXPECT_EQ(renderers[1]->becameVisible, 0);
    // Seen twice in one frame (two cameras): still one call.
    std::vector<int32_t> both = {1};
    Scene().UpdateBecameVisible(nullptr, 0, both.data(), 1);
    Scene().UpdateBecameVisible(nullptr, 0, both.data(), 1);
    Scene().UpdateBecameInvisible();
    EXPECT_EQ(renderers[1]->becameVisible, 1);
    EXPECT_EQ(renderers[0]->becameInvisible, 1);
    EXPECT_FALSE(renderers[0]->IsVisibleInScene());
    VisibleFrame({});
    EXPECT_EQ(renderers[1]->becameInvisible, 1);
    EXPECT_EQ(renderers[0]->becameInvisible, 1);
}

TEST_F(RendererSceneTest, ARendererDestroyedByAnEarlierCallbackIsNotCalled)
{
    EnterMany(3);
    // Renderer 0's became-visible destroys renderer 1.
    renderers[0]->onVisible = [this] { renderers[1]->Leave(); };
    VisibleFrame({0, 1, 2});
    EXPECT_EQ(renderers[0]->becameVisible, 1);
    EXPECT_EQ(renderers[1]->becameVisible, 0);
    EXPECT_EQ(renderers[2]->becameVisible, 1);
    // The removal landed at the end of the visibility update.
    EXPECT_EQ(Scene().GetNodeCount(), 2);

    // Going invisible: renderer 0's callback destroys renderer 2, which is not called.
    renderers[0]->onInvisible = [this] { renderers[2]->Leave(); };
    VisibleFrame({});
    EXPECT_EQ(renderers[0]->becameInvisible, 1);
    EXPECT_EQ(renderers[2]->becameInvisible, 0);
    EXPECT_EQ(Scene().GetNodeCount(), 1);
}
