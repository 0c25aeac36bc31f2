/*
 * Exercises intermediate renderers on their own and inside the list that owns them. MakeCounted
 * places a renderer by its id, and its destructor appends that id to gDeletedRenderers, so a test
 * can read which renderers died and in what order. The vector is shared by the tests here, so each
 * of them empties it before it ends. A renderer outside a list has to be ended with Delete(),
 * while one added to a list is deleted by that list.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/memory/MemoryManager.h"
#include "graphics/scene/IntermediateRenderers.h"

namespace
{
std::vector<int> gDeletedRenderers;

class CountedIntermediateRenderer : public IntermediateRenderer
{
public:
    explicit CountedIntermediateRenderer(int id_) : IntermediateRenderer(12), id(id_) {}
    ~CountedIntermediateRenderer() override { gDeletedRenderers.push_back(id); }
    int id;
};

// The id sets both the x translation and the material ID: id 3 gives a world centre x of 3 and
// material 103. The local box is centred on the origin, so the world centre is the translation
// alone.
CountedIntermediateRenderer* MakeCounted(int id, int32_t layer = 0)
{
    CountedIntermediateRenderer* renderer = TOLVA_NEW(CountedIntermediateRenderer, kMemRenderer)(id);
    Matrix4x4f world;
    world.Get(0, 3) = float(id);
    renderer->Initialize(world, AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)), 100 + id, layer, kDefaultSceneNodeMask, 2, true);
    return renderer;
}
} // namespace

TEST(IntermediateRendererTest, InitializationKeepsLayersInRangeAndStartsVisible)
{
    struct Case
    {
        int32_t requested;
        int32_t layer;
    };
    // Layers 0 to 31 are kept and anything else becomes 0, because the layer is used as a shift in
    // a 32-bit mask.
    const Case cases[] = {{0, 0}, {5, 5}, {31, 31}, {32, 0}, {-1, 0}, {1000, 0}};
    for (const Case& c : cases)
    {
        CountedIntermediateRenderer* renderer = MakeCounted(1, c.requested);
        EXPECT_EQ(renderer->GetLayer(), c.layer) << c.requested;
        EXPECT_EQ(renderer->GetLayerMask(), 1u << c.layer);
        renderer->Delete();
    }
    gDeletedRenderers.clear();

    // The matrix, bounds, material and settings of the initialisation.
    CountedIntermediateRenderer* renderer = MakeCounted(3);
    EXPECT_TRUE(renderer->IsVisibleInScene());
    EXPECT_EQ(renderer->GetMaterialCount(), 1);
    EXPECT_EQ(renderer->GetMaterialID(0), 103);
    EXPECT_EQ(renderer->GetShadowCastingMode(), 2u);
    EXPECT_NE(renderer->GetPackedSettings() & kRendererReceiveShadows, 0u);
    EXPECT_EQ(renderer->GetPackedSettings() & 0xE00u, 0u);
    EXPECT_EQ(renderer->GetTransformInfo().worldBounds.center.x, 3.0f);
    EXPECT_EQ(renderer->GetTransformInfo().transformType, 0u);
    renderer->UpdatePreviousMatrix();
    EXPECT_EQ(renderer->GetTransformInfo().previousWorldMatrix.Get(0, 3), 3.0f);
    // The low 32 bits are the sorting key and the high 32 bits the group key, 0x12345678, whose
    // top 20 bits are the group ID 0x12345.
    renderer->SetSortingData(0x1234567800008001ull);
    EXPECT_EQ(renderer->GetSortingKey(), 0x00008001u);
    EXPECT_EQ(renderer->GetSortingGroupID(), 0x12345u);
    EXPECT_EQ(renderer->GetSortingData(), 0x1234567800008001ull);
    renderer->Delete();
    gDeletedRenderers.clear();
}

TEST(IntermediateRendererTest, ClearingFromAnIndexDeletesOnlyTheRenderersFromThere)
{
    gDeletedRenderers.clear();
    {
        // The inner scope ends the list before the last check, so its destructor has already
        // recorded the ids it deleted.
        IntermediateRenderers list;
        for (int id = 1; id <= 5; ++id)
            list.Add(MakeCounted(id, id));
        ASSERT_EQ(list.GetRendererCount(), 5u);
        const SceneNode& node = list.GetSceneNodes()[2];
        EXPECT_EQ(node.layer, 3);
        EXPECT_EQ(node.sceneMask, kDefaultSceneNodeMask);
        EXPECT_EQ(node.visibleToCulling, 1);
        EXPECT_EQ(node.lodGroupAndFlags >> kSceneNodeRendererFlagsShift, 2u);
        EXPECT_EQ(list.GetBoundingBoxes()[4].center.x, 5.0f);

        // Ids start at 1, so index 2 holds id 3: ids 3, 4 and 5 go in ascending order and the
        // first two stay. The later Clear(5) starts past the end and deletes nothing.
        list.Clear(2);
        EXPECT_EQ(gDeletedRenderers, (std::vector<int>{3, 4, 5}));
        ASSERT_EQ(list.GetRendererCount(), 2u);
        EXPECT_EQ(static_cast<CountedIntermediateRenderer*>(list.GetRenderer(1))->id, 2);
        EXPECT_EQ(list.GetBoundingBoxes()[1].center.x, 2.0f);
        list.Clear(5);
        EXPECT_EQ(list.GetRendererCount(), 2u);
    }
    // The list deletes what is left with it.
    EXPECT_EQ(gDeletedRenderers, (std::vector<int>{3, 4, 5, 1, 2}));
    gDeletedRenderers.clear();
}

TEST(IntermediateRendererTest, TheTransformTypeComesFromTheMatrix)
{
    struct Case
    {
        Vector3f scale;
        uint32_t type;
    };
    // Unit scale gives 0, uniform scale 1 and non-uniform scale 2; an odd number of negative axes
    // adds 4. So (-2, -2, -2) is 1 + 4 = 5, while the two mirrors of (-1, -1, 1) cancel to 0. The
    // last case needs a tolerance in the comparison with 1.
    const Case cases[] = {
        {Vector3f(1, 1, 1), 0},
        {Vector3f(2, 2, 2), 1},
        {Vector3f(1, 2, 1), 2},
        {Vector3f(-1, 1, 1), 4},
        {Vector3f(-2, -2, -2), 5},
        {Vector3f(-1, -1, 1), 0},
        {Vector3f(1.000001f, 1, 1), 0},
    };
    for (const Case& c : cases)
    {
        Matrix4x4f world;
        world.Get(0, 0) = c.scale.x;
        world.Get(1, 1) = c.scale.y;
        world.Get(2, 2) = c.scale.z;
        world.Get(0, 3) = 4.0f;
        CountedIntermediateRenderer* renderer = TOLVA_NEW(CountedIntermediateRenderer, kMemRenderer)(1);
        renderer->Initialize(world, AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)), 0, 0, kDefaultSceneNodeMask, 0, false);
        EXPECT_EQ(renderer->GetTransformInfo().transformType, c.type) << c.scale.x << " " << c.scale.y << " " << c.scale.z;
        // World bounds: the local box through the matrix.
        EXPECT_FLOAT_EQ(renderer->GetTransformInfo().worldBounds.extent.y, std::fabs(c.scale.y));
        renderer->Delete();
    }
    gDeletedRenderers.clear();
}
