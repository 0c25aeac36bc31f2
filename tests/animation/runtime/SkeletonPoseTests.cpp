/*
 * Checks the kernels that move skeleton poses between parent-relative (local) and accumulated
 * (global) space, together with copying, scattering, creating and destroying poses and mapping
 * nodes between skeletons by ID. The first test is a table of small cases, most of them built on
 * one five-node skeleton. The second sends a random 20-node pose to global space and back, then
 * compares the matrix and rotation-only walks with the full one. The third covers creation
 * defaults, index handling and duplicate IDs. Cases share no changing state, so their order does
 * not matter.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

#include "animation/HumanAvatarBuilder.h"
#include "animation/runtime/Float4Math.h"
#include "animation/runtime/SkeletonPose.h"

using namespace kinetor;
using namespace kinetor::math;
using namespace kinetor::skeleton;
using avatar_test::BuildSkeleton;

namespace skeleton_pose_test
{
namespace
{
// The tolerance is absolute, applies to each component and is inclusive, so 0 demands equal
// values. A NaN makes the result false. Quaternions are compared as stored: q and -q differ here
// although they are one rotation, which is why some tests below use the absolute dot product
// instead.
bool Near(const float4& a, const float4& b, float tolerance = 1e-5f)
{
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance &&
           std::fabs(a.w - b.w) <= tolerance;
}
bool Near(const xform& a, const xform& b, float tolerance = 1e-5f)
{
    return Near(a.t, b.t, tolerance) && Near(a.q, b.q, tolerance) && Near(a.s, b.s, tolerance);
}
bool Same(const xform& a, const xform& b) { return Near(a, b, 0); }

xform X(float4 t, float4 q, float4 s = float4{1, 1, 1, 1})
{
    xform x;
    x.t = t;
    x.q = q;
    x.s = s;
    return x;
}

// Rotations about different axes do not commute, so a product taken in the wrong order shows up as
// a wrong result.
const float4 kAboutZ = QuatAxisAngle(0, 0, 1, 0.7f);
const float4 kAboutX = QuatAxisAngle(1, 0, 0, -0.4f);

// A chain root - 1 - 2 - 3 with a branch 4 under 1.
struct Chain
{
    Chain() : allocator(1 << 14, kMemAnimation)
    {
        // The first list holds parent indices, the second node IDs: node 4 has parent 1 and ID 14.
        // No ID equals an index, so mixing up the two cannot pass unnoticed.
        skeleton = BuildSkeleton(allocator, {-1, 0, 1, 2, 1}, {10, 11, 12, 13, 14});
        local = CreatePose(*skeleton, allocator);
        global = CreatePose(*skeleton, allocator);
        xform* l = local->m_X.Get();
        l[0] = X({1, 2, 3, 0}, kAboutZ, {2, 2, 2, 1});
        l[1] = X({0, 1, 0, 0}, kAboutX);
        l[2] = X({0, 0, 1, 0}, kAboutZ, {1, 0.5f, 1, 1});
        l[3] = X({1, 0, 0, 0}, kAboutX);
        l[4] = X({0, -1, 0, 0}, kAboutZ);
    }
    // The skeleton and both poses come from this allocator and are not destroyed one by one, so
    // the pointers are for use only while the Chain exists.
    memory::ChainedAllocator allocator;
    Skeleton* skeleton;
    SkeletonPose* local;
    SkeletonPose* global;
    xform* L() { return local->m_X.Get(); }
    xform* G() { return global->m_X.Get(); }
};
} // namespace

TEST(SkeletonPoseKernels, EdgeCases)
{
    struct Case
    {
        const char* name;
        std::function<void()> run;
    };
    const Case cases[] = {
        {"one-node LocalPoseToGlobal copies the root only",
         [] {
             Chain c;
             // A one-node skeleton is paired with five-node poses, so the walk has to take its
             // count from the skeleton. The sentinel in slot 1 shows whether it went further.
             Skeleton* one = BuildSkeleton(c.allocator, {-1}, {1});
             const xform sentinel = X({9, 9, 9, 9}, {0, 1, 0, 0});
             c.G()[1] = sentinel;
             LocalPoseToGlobal(*one, *c.local, *c.global);
             EXPECT_TRUE(Same(c.G()[0], c.L()[0]));
             EXPECT_TRUE(Same(c.G()[1], sentinel));
         }},
        {"LocalToGlobalChain with a = b uses the parent's current global",
         [] {
             Chain c;
             // This transform does not follow from the local pose, so the expected product can
             // only come from reading global slot 2. With 3 at both ends only node 3 is computed;
             // had the walk refreshed node 2 as well, the planted value would be gone.
             const xform parent = X({5, 0, 0, 0}, kAboutX);
             c.G()[2] = parent;
             c.G()[1] = X({7, 7, 7, 0}, kAboutZ); // must not be read
             LocalToGlobalChain(*c.skeleton, *c.local, *c.global, 3, 3);
             EXPECT_TRUE(Near(c.G()[3], XformMul(parent, c.L()[3])));
             EXPECT_TRUE(Same(c.G()[2], parent));
         }},
        {"LocalToGlobalChain up to the root recomputes the whole chain",
         [] {
             Chain c;
             Chain reference;
             LocalPoseToGlobal(*reference.skeleton, *reference.local, *reference.global);
             // The path is 3, 2, 1, 0 with the root included. Node 4 lies off it, so the loop
             // checks only 0 to 3.
             LocalToGlobalChain(*c.skeleton, *c.local, *c.global, 3, 0);
             for (int i = 0; i <= 3; ++i)
                 EXPECT_TRUE(Near(c.G()[i], reference.G()[i])) << i;
         }},
        {"GlobalToLocalChain reaching the root copies the root",
         [] {
             Chain c;
             LocalPoseToGlobal(*c.skeleton, *c.local, *c.global);
             Chain out;
             // -2 matches no node, so the walk ends only when it runs out of parents. The root has
             // no parent to divide out and is copied, hence Same; nodes 1 to 3 pass through an
             // inverse product and pick up rounding error, hence Near.
             GlobalToLocalChain(*c.skeleton, *c.global, *out.local, 3, -2);
             EXPECT_TRUE(Same(out.L()[0], c.G()[0]));
             for (int i = 1; i <= 3; ++i)
                 EXPECT_TRUE(Near(out.L()[i], c.L()[i])) << i;
         }},
        {"inverse product: parent scale 1e-10 gives 0, exactly 1e-9 is inverted",
         [] {
             // On x the scale is below the limit, so translation and scale become 0 instead of 3 /
             // 1e-10 and 2 / 1e-10. On y it is exactly at the limit and the division is done,
             // giving about 4e9 and 2e9. The identity rotation keeps the axes from mixing.
             const xform parent = X({0, 0, 0, 0}, {0, 0, 0, 1}, {1e-10f, 1e-9f, 1, 1});
             const xform child = X({3, 4, 5, 0}, {0, 0, 0, 1}, {2, 2, 2, 1});
             const xform local = XformInvMul(parent, child);
             EXPECT_EQ(0.0f, local.t.x);
             EXPECT_EQ(0.0f, local.s.x);
             EXPECT_FLOAT_EQ(4.0f / 1e-9f, local.t.y);
             EXPECT_FLOAT_EQ(2.0f / 1e-9f, local.s.y);
             EXPECT_FLOAT_EQ(5.0f, local.t.z);
         }},
        {"AccumulateGlobalRotation through scale (-1, 1, 1) flips y and z",
         [] {
             memory::ChainedAllocator a(1 << 12, kMemAnimation);
             Skeleton* two = BuildSkeleton(a, {-1, 0}, {1, 2});
             SkeletonPose* pose = CreatePose(*two, a);
             const float4 child = QuatNormalize(float4{0.1f, 0.2f, 0.3f, 0.9f});
             pose->m_X.Get()[0] = X({0, 0, 0, 0}, kAboutX, {-1, 1, 1, 1});
             pose->m_X.Get()[1] = X({0, 0, 0, 0}, child);
             // Mirroring x keeps a rotation's x component and reverses y and z.
             const float4 flipped{child.x, -child.y, -child.z, child.w};
             EXPECT_TRUE(Near(AccumulateGlobalRotation(*two, *pose, 1), QuatMul(kAboutX, flipped)));
             pose->m_X.Get()[0].s = float4{1, 1, 1, 1};
             EXPECT_TRUE(Near(AccumulateGlobalRotation(*two, *pose, 1), QuatMul(kAboutX, child)));
         }},
        {"CopyPose and PoseToMatrices cover the shorter count",
         [] {
             memory::ChainedAllocator a(1 << 12, kMemAnimation);
             SkeletonPose* three = CreatePose(3, a);
             SkeletonPose* two = CreatePose(2, a);
             for (uint32_t i = 0; i < 3; ++i)
                 three->m_X.Get()[i] = X({float(i), 1, 2, 0}, kAboutZ, {2, 3, 4, 1});
             CopyPose(*three, *two);
             EXPECT_TRUE(Same(two->m_X.Get()[1], three->m_X.Get()[1]));
             // Slot 2 goes back to the default first, so copying two transforms into three must
             // leave it at that default.
             three->m_X.Get()[2] = xform{};
             CopyPose(*two, *three);
             EXPECT_TRUE(Same(three->m_X.Get()[2], xform{}));
             MatrixPose* matrices = CreateMatrixPose(2, a);
             PoseToMatrices(*three, *matrices);
             const AffineX& m = matrices->m_X.Get()[1];
             // The x column is the rotated x axis times scale x.
             const float4 axis = QuatRotate(kAboutZ, float4{2, 0, 0, 0});
             EXPECT_TRUE(Near(m.x, axis));
             // Turning about z leaves the z axis in place, so this column is just scale z.
             EXPECT_TRUE(Near(m.z, float4{0, 0, 4, 0}));
             EXPECT_TRUE(Near(m.t, float4{1, 1, 2, 0}));
             // Four matrices are fed from three transforms: index 3 has no source and keeps the
             // identity it was created with.
             MatrixPose* more = CreateMatrixPose(4, a);
             PoseToMatrices(*three, *more);
             EXPECT_TRUE(Near(more->m_X.Get()[3].x, float4{1, 0, 0, 0}, 0));
         }},
        {"FindNodeById and MapNodesById give -1 for misses",
         [] {
             Chain c;
             EXPECT_EQ(2, FindNodeById(*c.skeleton, 12));
             EXPECT_EQ(-1, FindNodeById(*c.skeleton, 99));
             Skeleton* other = BuildSkeleton(c.allocator, {-1, 0, 1}, {14, 99, 10});
             // The 7s show that a miss is written as -1 and not merely skipped. ID 14 sits at
             // index 4 of the chain and ID 10 at index 0.
             int32_t index[3] = {7, 7, 7};
             MapNodesById(index, *other, *c.skeleton);
             EXPECT_EQ(4, index[0]);
             EXPECT_EQ(-1, index[1]);
             EXPECT_EQ(0, index[2]);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.run();
    }
}

TEST(SkeletonPoseKernels, RandomSkeletonRoundTripsThroughGlobalSpace)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    memory::ChainedAllocator a(1 << 16, kMemAnimation);
    std::vector<int32_t> parents = {-1};
    std::vector<uint32_t> ids = {0};
    for (int i = 1; i < 20; ++i)
    {
        // The remainder keeps each parent index below its child's, so parents come first and node
        // 0 is the only root.
        parents.push_back(int32_t(random() % uint32_t(i)));
        ids.push_back(uint32_t(i));
    }
    Skeleton* sk = BuildSkeleton(a, parents, ids);
    SkeletonPose* local = CreatePose(*sk, a);
    SkeletonPose* global = CreatePose(*sk, a);
    SkeletonPose* back = CreatePose(*sk, a);
    // Scales lie between 0.6 and 1: far enough from zero for a stable inverse, and never negative,
    // so no axis is mirrored.
    for (int i = 0; i < 20; ++i)
        local->m_X.Get()[i] = X({unit(random), unit(random), unit(random), 0},
                                QuatNormalize(float4{unit(random), unit(random), unit(random), unit(random)}),
                                {0.8f + 0.2f * unit(random), 0.8f + 0.2f * unit(random), 0.8f + 0.2f * unit(random), 1});
    LocalPoseToGlobal(*sk, *local, *global);
    // With both ends at i, each call converts one node. The tree branches, so a single chain call
    // would not reach every node.
    for (int i = 19; i >= 0; --i)
        GlobalToLocalChain(*sk, *global, *back, i, i);
    for (int i = 0; i < 20; ++i)
    {
        const xform& x = back->m_X.Get()[i];
        const xform& y = local->m_X.Get()[i];
        EXPECT_TRUE(Near(x.t, y.t) && Near(x.s, y.s)) << i;
        EXPECT_NEAR(1.0f, std::fabs(Dot4(x.q, y.q)), 1e-5f) << i;
    }
    // The matrix walk agrees with the transform walk.
    MatrixPose* localMatrices = CreateMatrixPose(*sk, a);
    MatrixPose* globalMatrices = CreateMatrixPose(*sk, a);
    MatrixPose* expected = CreateMatrixPose(*sk, a);
    // Rotation combined with uneven scale can produce shear in a matrix product, which a
    // translation, rotation and scale cannot hold. Unit scale makes the two walks comparable, and
    // the global pose has to be computed again after the change.
    for (int i = 0; i < 20; ++i)
        local->m_X.Get()[i].s = float4{1, 1, 1, 1};
    LocalPoseToGlobal(*sk, *local, *global);
    PoseToMatrices(*local, *localMatrices);
    LocalMatricesToGlobal(*sk, *localMatrices, *globalMatrices);
    PoseToMatrices(*global, *expected);
    for (int i = 0; i < 20; ++i)
    {
        const AffineX& m = globalMatrices->m_X.Get()[i];
        const AffineX& e = expected->m_X.Get()[i];
        EXPECT_TRUE(Near(m.x, e.x) && Near(m.y, e.y) && Near(m.z, e.z) && Near(m.t, e.t)) << i;
    }
    // The rotation chains agree with the full ones.
    SkeletonPose* rotations = CreatePose(*sk, a);
    LocalToGlobalRotationChain(*sk, *local, *rotations, 19, 0);
    // Follows the parent links from node 19 to the root, the same nodes the chain call visits.
    for (int i = 19; i != -1; i = parents[size_t(i)])
        EXPECT_NEAR(1.0f, std::fabs(Dot4(rotations->m_X.Get()[i].q, global->m_X.Get()[i].q)), 1e-5f);
    GlobalToLocalRotationChain(*sk, *global, *back, 19, 0);
    EXPECT_NEAR(1.0f, std::fabs(Dot4(back->m_X.Get()[19].q, local->m_X.Get()[19].q)), 1e-5f);
}

TEST(SkeletonPoseKernels, CreateDestroyScatterAndMaskCopies)
{
    memory::ChainedAllocator a(1 << 12, kMemAnimation);
    // A pose of zero nodes is still an object; only its element pointer is null.
    SkeletonPose* empty = CreatePose(0, a);
    ASSERT_NE(nullptr, empty);
    EXPECT_EQ(0u, empty->m_Count);
    EXPECT_TRUE(empty->m_X.IsNull());
    SkeletonPose* pose = CreatePose(3, a);
    EXPECT_TRUE(Same(pose->m_X.Get()[2], xform{}));
    MatrixPose* matrices = CreateMatrixPose(2, a);
    EXPECT_TRUE(Near(matrices->m_X.Get()[1].y, float4{0, 1, 0, 0}, 0));

    SkeletonPose* source = CreatePose(2, a);
    source->m_X.Get()[0].t = float4{1, 0, 0, 0};
    source->m_X.Get()[1].t = float4{2, 0, 0, 0};
    // index[i] is the destination slot of source node i: the 1 goes to slot 2 and the 2 to slot 0.
    const int32_t index[2] = {2, 0};
    ScatterPose(*source, *pose, 2, index);
    EXPECT_EQ(1.0f, pose->m_X.Get()[2].t.x);
    EXPECT_EQ(2.0f, pose->m_X.Get()[0].t.x);
    // A node map's -1 (a node the destination lacks) and an index past the destination go
    // nowhere; a count above the source's stops at the source.
    source->m_X.Get()[0].t = float4{7, 0, 0, 0};
    source->m_X.Get()[1].t = float4{8, 0, 0, 0};
    const int32_t partial[3] = {-1, 3, 1};
    ScatterPose(*source, *pose, 3, partial);
    EXPECT_EQ(1.0f, pose->m_X.Get()[2].t.x);
    EXPECT_EQ(2.0f, pose->m_X.Get()[0].t.x);
    EXPECT_EQ(0.0f, pose->m_X.Get()[1].t.x);
    // A skipped entry does not end the loop: source 1 is still written after the -1 of source 0.
    const int32_t toMiddle[2] = {-1, 1};
    ScatterPose(*source, *pose, 2, toMiddle);
    EXPECT_EQ(8.0f, pose->m_X.Get()[1].t.x);

    const animation::SkeletonMaskElement elements[2] = {{5, 0.5f}, {6, 1.0f}};
    animation::SkeletonMask* mask = CreateSkeletonMaskCopy(2, elements, a);
    ASSERT_EQ(2u, mask->m_Count);
    EXPECT_EQ(6u, mask->m_Data.Get()[1].m_PathHash);
    EXPECT_EQ(0.5f, mask->m_Data.Get()[0].m_Weight);

    // Destroy returns both blocks; null is ignored.
    memory::KinetorAllocator heap(kMemAnimation);
    // Each object is destroyed through the allocator that created it.
    DestroyPose(CreatePose(4, heap), heap);
    DestroyMatrixPose(CreateMatrixPose(4, heap), heap);
    DestroySkeletonMaskCopy(CreateSkeletonMaskCopy(2, elements, heap), heap);
    DestroyPose(nullptr, heap);
    DestroyMatrixPose(nullptr, heap);
    DestroySkeletonMaskCopy(nullptr, heap);

    Skeleton* target = BuildSkeleton(a, {-1, 0, 0}, {1, 2, 2});
    Skeleton* sourceSkeleton = BuildSkeleton(a, {-1, 0, 0, 0}, {2, 1, 2, 3});
    // One entry per source node. Source IDs 2, 1, 2, 3 against target IDs 1, 2, 2 give 1, 0, 1,
    // -1.
    int32_t map[4];
    MapNodesById(map, *sourceSkeleton, *target);
    EXPECT_EQ(1, map[0]); // the first node with the ID
    int32_t reverse[3] = {9, 9, 9};
    // Sources 0 and 2 both map to target 1, and 2 remains. Nothing maps to target 2, so its 9 is
    // replaced by -1. Source 3 has no target and leaves no trace.
    InvertNodeMap(reverse, map, *sourceSkeleton, *target);
    EXPECT_EQ(2, reverse[1]); // the later source node wins
    EXPECT_EQ(1, reverse[0]);
    EXPECT_EQ(-1, reverse[2]);
}
} // namespace skeleton_pose_test
