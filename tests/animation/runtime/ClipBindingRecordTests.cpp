// The clip binding record of an animation set, and skeleton poses from a value array.
#include <gtest/gtest.h>

#include "animation/BalanceAllocator.h"
#include "animation/controller/ControllerTestSupport.h"
#include "animation/runtime/ClipBindingRecord.h"

using namespace kinetor;
using namespace kinetor::animation;

TEST(ClipBindingRecord, CreateAndDestroyBalance)
{
    {
        BalanceAllocator allocator;
        ClipBindingRecord* record = CreateClipBindingRecord(0, allocator);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->m_ClipCount, 0u);
        EXPECT_EQ(record->m_Entries, nullptr);
        EXPECT_EQ(allocator.live.size(), 1u) << "no clips: the record alone";
        EXPECT_EQ(record->m_GravityFloatIndex, -1);
        EXPECT_EQ(record->m_ReferenceStride, -1);
        EXPECT_FALSE(record->m_HasRootMotion);
        DestroyClipBindingRecord(record, allocator);
        EXPECT_TRUE(allocator.live.empty());
        // Null is accepted here, so the result of a failed creation can be passed on without a
        // test.
        DestroyClipBindingRecord(nullptr, allocator);
    }
    {
        // Two clips, the first with every array, the second with some; the set's constant.
        BalanceAllocator allocator;
        ClipBindingRecord* record = CreateClipBindingRecord(2, allocator);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->m_Entries[1].m_Clip, nullptr);
        EXPECT_EQ(record->m_Entries[1].m_FloatCurves, nullptr);
        // The arrays come from the allocator that is later passed to DestroyClipBindingRecord,
        // because the record gives them back there along with itself.
        auto array = [&](size_t count) { return static_cast<int16_t*>(allocator.Allocate(2 * count, 2)); };
        ClipBindingEntry& first = record->m_Entries[0];
        first.m_PositionCurves = array(1);
        first.m_RotationCurves = array(1);
        first.m_EulerCurves = array(1);
        first.m_EulerOrders = array(1);
        first.m_ScaleCurves = array(1);
        first.m_FloatCurves = array(2);
        first.m_IntCurves = array(1);
        first.m_ObjectReferenceFlags = static_cast<uint16_t*>(allocator.Allocate(2, 2));
        static const int32_t kClipTable[1] = {5};
        first.m_ObjectReferenceTable = kClipTable;
        // The other arrays of this entry stay null, so destruction also has to cope with an entry
        // that is only partly filled.
        record->m_Entries[1].m_FloatCurves = array(2);
        record->m_ValueConstant = CreateValueArrayConstant(kFloatType, 2, allocator);
        first.m_PositionCurves[0] = 4;
        // The map holds the entry's own pointers, not copies, as the m_Scale and m_RotationOrder
        // checks show, so it must not be used once the record is destroyed.
        const TransformCurveMap map = GetTransformCurveMap(first);
        EXPECT_EQ(map.m_Position[0], 4);
        EXPECT_EQ(map.m_Scale, first.m_ScaleCurves);
        EXPECT_EQ(map.m_RotationOrder, first.m_EulerOrders);
        DestroyClipBindingRecord(record, allocator);
        EXPECT_TRUE(allocator.live.empty()) << "the clip's own table is not freed";
    }
    // Each pass refuses a different allocation. When a later one fails, the memory already
    // obtained has to be returned before the null result.
    for (int refuse = 0; refuse < 2; ++refuse)
    {
        BalanceAllocator allocator;
        allocator.refuseAt = refuse;
        EXPECT_EQ(CreateClipBindingRecord(3, allocator), nullptr);
        EXPECT_TRUE(allocator.live.empty());
    }
}

TEST(ClipBindingRecord, SkeletonPoseFromValues)
{
    using namespace controller_test;
    memory::ChainedAllocator blob(4096, kMemTest);
    ValueArrayConstant constant;
    // The third number is the slot within the array of the value's own type, so the positions take
    // slots 0 and 1 while rotation and scale each start at 0 again.
    Fill(blob, constant.m_ValueArray, constant.m_Count,
         {ValueConstant{1, kPositionType, 0}, ValueConstant{2, kPositionType, 1}, ValueConstant{3, kQuaternionType, 0},
          ValueConstant{4, kScaleType, 0}});
    ValueArray* values = CreateValueArray(&constant, blob);
    values->m_PositionValues.Get()[0] = math::float3{1, 0, 0, 0};
    values->m_PositionValues.Get()[1] = math::float3{2, 0, 0, 0};
    values->m_QuaternionValues.Get()[0] = math::float4{0, 1, 0, 0};
    values->m_ScaleValues.Get()[0] = math::float3{3, 3, 3, 0};

    skeleton::Skeleton skeleton;
    skeleton.m_NodeCount = 3;
    skeleton::SkeletonPose* defaults = skeleton::CreatePose(3, blob);
    // An x of -1 marks a default translation and y carries the node number, so a check can tell
    // which node's default was used.
    for (uint32_t i = 0; i < 3; ++i)
        defaults->m_X.Get()[i].t = math::float4{-1, float(i), 0, 0};
    // Each row gives the position, rotation and scale slot of one node, with 0xFFFFFFFF for no
    // value. Node 2 asks for scale slot 7 although only slot 0 exists, which must give the default
    // instead of a read past the array.
    const TransformBinding bindings[3] = {{0, 0, 0}, {1, 0xFFFFFFFFu, 0xFFFFFFFFu}, {0xFFFFFFFFu, 0, 7}};

    struct Case
    {
        const char* what;
        int32_t firstNode;
        bool useSkip;
        float x0, x1, x2;
    };
    const Case cases[] = {
        {"every node", 0, false, 1, 2, -1},
        {"from node 1 node 0 is left", 1, false, 9, 2, -1},
        {"skipped node 1 is left", 0, true, 1, 9, -1},
    };
    // An entry of 0 leaves its node alone, while -1 lets it be written.
    const int32_t skip[3] = {-1, 0, -1};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        skeleton::SkeletonPose* pose = skeleton::CreatePose(3, blob);
        // 9 occurs neither in the values nor in the defaults, so a node still at 9 was not written
        // at all, while one at -1 was written from the defaults.
        for (uint32_t i = 0; i < 3; ++i)
            pose->m_X.Get()[i].t = math::float4{9, 9, 9, 0};
        SkeletonPoseFromValues(skeleton, *defaults, *values, bindings, *pose, c.useSkip ? skip : nullptr, c.firstNode);
        const math::xform* x = pose->m_X.Get();
        EXPECT_EQ(x[0].t.x, c.x0);
        EXPECT_EQ(x[1].t.x, c.x1);
        EXPECT_EQ(x[2].t.x, c.x2);
        if (c.firstNode == 0 && !c.useSkip)
        {
            EXPECT_EQ(x[0].q.y, 1);
            EXPECT_EQ(x[0].s.x, 3);
            EXPECT_EQ(x[1].q.w, 1) << "no rotation value: the default";
            EXPECT_EQ(x[1].t.y, 0);
            EXPECT_EQ(x[2].t.y, 2) << "no position value: the default";
            EXPECT_EQ(x[2].s.x, 1) << "a value index past the array: the default";
        }
    }
}
