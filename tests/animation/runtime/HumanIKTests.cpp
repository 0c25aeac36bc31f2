// The limb kernels of the human IK pass on a small leg: root, hip one unit up, knee and foot
// half a unit below each other.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "animation/runtime/Float4Math.h"
#include "animation/runtime/HumanIK.h"
#include "animation/runtime/SkeletonPose.h"
#include "core/memory/MemoryManager.h"

namespace human_ik_test
{
using namespace kinetor;
using math::float4;

class Leg
{
public:
    // kneeBend: the knee's rotation about x in radians.
    explicit Leg(float kneeBend)
    {
        skeleton.m_NodeCount = 4;
        skeleton.m_Node.Set(nodes.data());
        skeleton.m_ID.Set(ids.data());
        local = skeleton::CreatePose(skeleton, allocator);
        global = skeleton::CreatePose(skeleton, allocator);
        math::xform* l = local->m_X.Get();
        l[1].t = float4{0, 1, 0, 0};
        l[2].t = float4{0, -0.5f, 0, 0};
        l[2].q = math::QuatAxisAngle(1, 0, 0, kneeBend);
        l[3].t = float4{0, -0.5f, 0, 0};
        Refresh();
    }
    ~Leg()
    {
        skeleton::DestroyPose(local, allocator);
        skeleton::DestroyPose(global, allocator);
    }
    void Refresh() { skeleton::LocalPoseToGlobal(skeleton, *local, *global); }
    math::xform& L(int node) { return local->m_X.Get()[node]; }
    math::xform& G(int node) { return global->m_X.Get()[node]; }
    void Solve(float weight, const float4& target) { human::TwoBoneIK(weight, skeleton, 1, 2, 3, target, *local, *global); }

    memory::KinetorAllocator allocator{kMemTest};
    std::vector<skeleton::SkeletonNode> nodes{{-1, -1}, {0, -1}, {1, -1}, {2, -1}};
    std::vector<uint32_t> ids{0, 1, 2, 3};
    skeleton::Skeleton skeleton;
    skeleton::SkeletonPose* local = nullptr;
    skeleton::SkeletonPose* global = nullptr;
};

float Distance(const float4& a, const float4& b) { return math::Length3(a - b); }
bool Finite(const float4& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w); }

TEST(HumanIKTest, TwoBoneSolveReachesBlendsAndKeepsAStraightLimb)
{
    const float4 goal{0, 0.3f, 0.2f, 0};
    {
        SCOPED_TRACE("weight 1 in reach");
        Leg leg(0.3f);
        leg.Solve(1, goal);
        leg.Refresh();
        EXPECT_LT(Distance(leg.G(3).t, goal), 1e-4f);
    }
    {
        SCOPED_TRACE("weight 0.5: the middle joint halfway");
        Leg full(0.3f);
        const float4 start = full.L(2).q;
        full.Solve(1, goal);
        Leg half(0.3f);
        half.Solve(0.5f, goal);
        const float4 expected = human::QuatNlerp(start, full.L(2).q, 0.5f);
        EXPECT_NEAR(std::fabs(math::Dot4(half.L(2).q, expected)), 1.0f, 1e-6f);
        EXPECT_GT(Distance(half.G(3).t, Leg(0.3f).G(3).t), 0.01f) << "the foot moved";
    }
    {
        SCOPED_TRACE("a straight limb stays finite and unchanged");
        Leg leg(0.0f);
        const float4 middle = leg.L(2).q;
        leg.Solve(1, float4{0, 0.5f, 0.3f, 0});
        EXPECT_TRUE(Finite(leg.L(1).q));
        EXPECT_TRUE(Finite(leg.L(2).q));
        EXPECT_NEAR(std::fabs(math::Dot4(leg.L(2).q, middle)), 1.0f, 1e-6f);
    }
}

TEST(HumanIKTest, StretchBeyondReach)
{
    struct Case
    {
        float reach; // target distance in limb lengths
        float factor;
        float expected;
    };
    const Case cases[] = {{1.393f, 0.1f, 1.1f}, {0.85f, 0.1f, 1.0f}, {1.0f, 0.1f, 1.0f + 0.1f * 0.25f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.reach);
        Leg leg(0.0f);
        human::LimbStretch(leg.skeleton, 1, 2, 3, float4{0, 1 - c.reach, 0, 0}, c.factor, *leg.local, *leg.global);
        EXPECT_NEAR(leg.L(2).t.y, -0.5f * c.expected, 1e-5f);
        EXPECT_NEAR(leg.L(3).t.y, -0.5f * c.expected, 1e-5f);
        EXPECT_NEAR(leg.L(1).t.y, 1.0f, 1e-6f) << "the top bone keeps its length";
    }
}

TEST(HumanIKTest, AKneeNearTheAxisIgnoresItsHint)
{
    const float4 hint{1.0f, 0.5f, 0, 0}; // to the side of the knee's bend plane
    struct Case
    {
        float bend;
        bool moves;
    };
    // A bend of 0.05 rad puts the knee about 1 % of the leg's length off the hip-to-ankle axis;
    // 0.6 rad about 15 %.
    for (const Case& c : {Case{0.05f, false}, Case{0.6f, true}, Case{-0.6f, true}})
    {
        SCOPED_TRACE(c.bend);
        Leg leg(c.bend);
        const float4 before = leg.L(1).q;
        human::PullTowardHint(leg.skeleton, 1, 2, 3, hint, *leg.local, *leg.global, 1.0f, 0.05f);
        const bool moved = std::fabs(math::Dot4(before, leg.L(1).q)) < 1 - 1e-6f;
        EXPECT_EQ(moved, c.moves);
        if (c.moves)
        {
            const float4 foot = leg.G(3).t;
            leg.Refresh();
            const float4 u = math::Normalize3(leg.G(3).t - leg.G(1).t);
            auto offAxis = [&](const float4& p) {
                const float4 d = p - leg.G(1).t;
                return math::Normalize3(d - u * math::Dot3(d, u));
            };
            EXPECT_NEAR(math::Dot3(offAxis(leg.G(2).t), offAxis(hint)), 1.0f, 1e-4f) << "the knee swung into the hint's plane";
            EXPECT_LT(Distance(leg.G(3).t, foot), 1e-5f) << "about the hip-to-ankle axis: the foot stays";
        }
    }
}
} // namespace human_ik_test
