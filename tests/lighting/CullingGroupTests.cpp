/*
 * Checks how culling groups turn spheres into states and change events for a camera. The fixture
 * installs a sender that records the events; tests fill groups, run CullCullingGroups and compare
 * states and recorded lists. A state is one byte that joins a visible bit with a distance band
 * number. The sender, the recorded lists and the active group list are global, so SetUp and
 * TearDown put them in order around a test.
 */
#include <vector>

#include "core/jobs/JobSystem.h"
#include "graphics/scene/CullingParameters.h"
#include "lighting/LightingTestSupport.h"
#include "lighting/culling/CullingGroup.h"
#include "lighting/culling/OcclusionQueries.h"
#include "camera/culling/CullResults.h"
#include "camera/lighting/LightingServices.h"
#include "lighting/services/LightingLibraryServices.h"

using namespace lightingtest;

namespace
{
struct SentEvents
{
    CullingGroup* group;
    std::vector<CullingGroupEventRecord> events;
};
// Global because the sender is a plain function that gets no pointer to the fixture. A test that
// reads the lists of a later cull clears it first, or entries 0 and 1 would still be the first
// cull's.
std::vector<SentEvents> gSent;

void RecordEvents(CullingGroup& group, const CullingGroupEventRecord* events, int32_t count)
{
    gSent.push_back({&group, std::vector<CullingGroupEventRecord>(events, events + count)});
}

class CullingGroups : public LightingWorld
{
protected:
    static constexpr int32_t kCamera = 41;
    static constexpr int32_t kOtherCamera = 42;

    void SetUp() override
    {
        LightingWorld::SetUp();
        gSent.clear();
        SetCullingGroupEventSender(&RecordEvents);
        // One plane: x >= 0 is in view.
        parameters.cullingPlanes[0] = Plane(Vector3f(1, 0, 0), 0.0f);
        parameters.cullingPlaneCount = 1;
    }
    // The sender is removed before the groups go, and the groups go before the base world. A group
    // that a test destroys itself must stay out of m_Groups, or it would be destroyed twice.
    void TearDown() override
    {
        SetCullingGroupEventSender(nullptr);
        for (CullingGroup* group : m_Groups)
            DestroyCullingGroup(group);
        LightingWorld::TearDown();
    }
    // The group is handed a pointer to the caller's vector, so the vector must outlive the culling
    // calls and not be resized between them.
    CullingGroup& MakeGroup(std::vector<Vector4f>& spheres, int32_t camera)
    {
        CullingGroup* group = CreateCullingGroup();
        m_Groups.push_back(group);
        group->targetCamera = camera;
        group->SetSpheres(spheres.data(), int32_t(spheres.size()));
        group->SetActive(true);
        return *group;
    }

    CullingParameters parameters;
    std::vector<CullingGroup*> m_Groups;
};

TEST_F(CullingGroups, AGroupTargetingAnotherCameraLosesItsVisibleBitsAndHearsNothing)
{
    std::vector<Vector4f> spheres = {{1, 0, 0, 1}, {2, 0, 0, 1}};
    CullingGroup& group = MakeGroup(spheres, kOtherCamera);
    // Stands for an earlier result: visible in band 3, and visible in band 0. Only the visible bit
    // may go, so 3 and 0 remain.
    group.GetStates()[0] = kCullingGroupVisibleBit | 3;
    group.GetStates()[1] = kCullingGroupVisibleBit;
    CullCullingGroups(parameters, kCamera, nullptr);
    EXPECT_EQ(group.GetStates()[0], 3);
    EXPECT_EQ(group.GetStates()[1], 0);
    EXPECT_TRUE(gSent.empty());
}

TEST_F(CullingGroups, ChangesAreReportedOnceVisibleFirstThenTheRest)
{
    // With the plane at x = 0 and bands at 4 and 100, x = 5 is visible in band 1, x = -5 is hidden
    // but also 5 away and so in band 1, and x = -0.5 with radius 1 reaches over the plane in band
    // 0.
    std::vector<Vector4f> spheres = {{5, 0, 0, 0}, {-5, 0, 0, 0}, {-0.5f, 0, 0, 1}};
    CullingGroup& group = MakeGroup(spheres, kCamera);
    const float bands[] = {4.0f, 100.0f};
    group.SetBandDistances(bands, 2);
    group.beyondLastBand = true;
    CullCullingGroups(parameters, kCamera, nullptr);
    // Two lists per targeted group, sent also when empty.
    ASSERT_EQ(gSent.size(), 2u);
    // Sphere 0 became visible and moved to band 1 in one frame: one event in the first list.
    ASSERT_EQ(gSent[0].events.size(), 2u);
    EXPECT_EQ(gSent[0].events[0].index, 0);
    EXPECT_EQ(gSent[0].events[0].previousState, 0);
    EXPECT_EQ(gSent[0].events[0].currentState, kCullingGroupVisibleBit | 1);
    // A sphere within its radius of the plane still counts as visible.
    EXPECT_EQ(gSent[0].events[1].index, 2);
    ASSERT_EQ(gSent[1].events.size(), 1u);
    EXPECT_EQ(gSent[1].events[0].index, 1);
    EXPECT_EQ(gSent[1].events[0].currentState, 1);

    // Nothing changed: two empty lists.
    gSent.clear();
    CullCullingGroups(parameters, kCamera, nullptr);
    ASSERT_EQ(gSent.size(), 2u);
    EXPECT_TRUE(gSent[0].events.empty());
    EXPECT_TRUE(gSent[1].events.empty());

    // Sphere 0 leaves the view: reported in the second list.
    spheres[0] = Vector4f(-5, 0, 0, 0);
    // The sphere was moved in the test's own vector without a second SetSpheres call, and the next
    // cull must still see it.
    gSent.clear();
    CullCullingGroups(parameters, kCamera, nullptr);
    EXPECT_TRUE(gSent[0].events.empty());
    ASSERT_EQ(gSent[1].events.size(), 1u);
    EXPECT_EQ(gSent[1].events[0].index, 0);
    EXPECT_EQ(gSent[1].events[0].previousState, kCullingGroupVisibleBit | 1);
    EXPECT_EQ(gSent[1].events[0].currentState, 1);
    EXPECT_EQ(group.GetPreviousStates()[0], 1);
}

TEST_F(CullingGroups, BandsCountTheThresholdsPassedAndBeyondTheLastTheSphereIsHidden)
{
    // The distances are 7, 12 and 3: 7 passes only the threshold 5, 12 passes both, 3 passes none.
    // The bands are therefore 1, 2 and 0.
    std::vector<Vector4f> spheres = {{7, 0, 0, 0}, {12, 0, 0, 0}, {3, 0, 0, 0}};
    CullingGroup& group = MakeGroup(spheres, kCamera);
    const float bands[] = {5.0f, 10.0f};
    group.SetBandDistances(bands, 2);
    // Thresholds are kept squared and repeated in four lanes. The sphere at 7 lies between them
    // with 49.
    EXPECT_EQ(group.GetBandThresholds()[0], Vector4f(25, 25, 25, 25));
    EXPECT_EQ(group.GetBandThresholds()[1], Vector4f(100, 100, 100, 100));
    CullCullingGroups(parameters, kCamera, nullptr);
    EXPECT_EQ(group.GetStates()[0], kCullingGroupVisibleBit | 1);
    EXPECT_EQ(group.GetStates()[1], 2);
    EXPECT_EQ(group.GetStates()[2], kCullingGroupVisibleBit | 0);

    group.beyondLastBand = true;
    CullCullingGroups(parameters, kCamera, nullptr);
    EXPECT_EQ(group.GetStates()[1], kCullingGroupVisibleBit | 2);

    // Other cameras still update the bands, from the reference point.
    group.referencePosition = Vector3f(10, 0, 0);
    CullCullingGroups(parameters, kOtherCamera, nullptr);
    // Seen from x = 10 the distances are 3, 2 and 7, which gives bands 0, 0 and 1. The visible
    // bits go because kOtherCamera is not the target.
    EXPECT_EQ(group.GetStates()[0], 0);
    EXPECT_EQ(group.GetStates()[1], 0);
    EXPECT_EQ(group.GetStates()[2], 1);
}

TEST_F(CullingGroups, SpheresAreSpreadOverJobsInGroupOrder)
{
    CreateMainJobQueue("Tolva Job System", "Worker Thread", 2);
    // Together 600 spheres, split into three jobs. The second group lies 3 behind the plane with
    // radius 1, so it must stay hidden.
    std::vector<Vector4f> first(450, Vector4f(1, 0, 0, 0)), second(150, Vector4f(-3, 0, 0, 1));
    CullingGroup& a = MakeGroup(first, kCamera);
    CullingGroup& b = MakeGroup(second, kCamera);
    const int32_t jobs = CullCullingGroups(parameters, kCamera, nullptr);
    // Closed before the checks, because a failing ASSERT leaves the test at once and would skip
    // these calls.
    ShutdownJobSystem();
    CleanupJobSystem();
    EXPECT_EQ(jobs, 3);
    for (int32_t i = 0; i < 450; ++i)
        ASSERT_EQ(a.GetStates()[i], kCullingGroupVisibleBit) << i;
    for (int32_t i = 0; i < 150; ++i)
        ASSERT_EQ(b.GetStates()[i], 0) << i;
}

TEST_F(CullingGroups, ActiveListMovesTheLastGroupIntoAFreedPlace)
{
    std::vector<Vector4f> none;
    CullingGroup& a = MakeGroup(none, kCamera);
    CullingGroup& b = MakeGroup(none, kCamera);
    CullingGroup& c = MakeGroup(none, kCamera);
    const size_t before = GetActiveCullingGroups().size();
    a.SetActive(true);
    EXPECT_EQ(GetActiveCullingGroups().size(), before);
    // Read before the deactivation resets it to -1. With a, b and c at n, n + 1 and n + 2, c is
    // the last and moves to n.
    const int32_t aIndex = a.GetActiveIndex();
    a.SetActive(false);
    EXPECT_EQ(a.GetActiveIndex(), -1);
    EXPECT_EQ(c.GetActiveIndex(), aIndex);
    EXPECT_EQ(GetActiveCullingGroups()[size_t(aIndex)], &c);
    EXPECT_TRUE(b.IsActive());
    // No spheres anywhere: no jobs and no events.
    EXPECT_EQ(CullCullingGroups(parameters, kCamera, nullptr), 0);
    EXPECT_TRUE(gSent.empty());
}

// Spheres are visible when their x is even.
class EvenXOcclusion : public OcclusionQueries
{
public:
    void* CreateQuery(const CullingParameters&) override { ++created; return this; }
    void ReleaseQuery(void*) override { ++released; }
    bool RunVisibilityJob(void*, int32_t, int32_t) override { return true; }
    void MergeVisibility(void* const*, int32_t) override {}
    // Only the visible bit is changed, so band bits in the state survive. A negative even x such
    // as -4 also leaves remainder 0.
    void CullSpheres(void*, const Vector4f* spheres, uint8_t* states, int32_t count) override
    {
        for (int32_t i = 0; i < count; ++i)
            states[i] = int32_t(spheres[i].x) % 2 == 0 ? uint8_t(states[i] | kCullingGroupVisibleBit)
                                                      : uint8_t(states[i] & ~kCullingGroupVisibleBit);
    }
    int32_t created = 0;
    int32_t released = 0;
};

TEST_F(CullingGroups, OcclusionDataDecidesVisibilityWhenPresent)
{
    // The sphere at 3 is in front of the plane yet ends up hidden, and the one at -4 is behind it
    // yet visible: the occlusion result replaces the plane test.
    std::vector<Vector4f> spheres = {{2, 0, 0, 0}, {3, 0, 0, 0}, {-4, 0, 0, 0}};
    CullingGroup& group = MakeGroup(spheres, kCamera);
    EvenXOcclusion occlusion;
    CullCullingGroups(parameters, kCamera, &occlusion);
    EXPECT_EQ(group.GetStates()[0], kCullingGroupVisibleBit);
    EXPECT_EQ(group.GetStates()[1], 0);
    EXPECT_EQ(group.GetStates()[2], kCullingGroupVisibleBit);
    EXPECT_EQ(occlusion.created, 1);
    EXPECT_EQ(occlusion.released, 1);
}

TEST_F(CullingGroups, FinalizedUndisposedGroupsAreReportedAndDestroyed)
{
    LogCapture log;
    std::vector<Vector4f> spheres = {{1, 0, 0, 0}};
    // Created without MakeGroup because the test destroys the group itself.
    CullingGroup* group = CreateCullingGroup();
    group->SetSpheres(spheres.data(), 1);
    group->SetActive(true);
    const size_t before = GetActiveCullingGroups().size();
    DestroyUndisposedCullingGroup(group);
    EXPECT_TRUE(log.Contains(kCullingGroupNotDisposedMessage));
    EXPECT_EQ(GetActiveCullingGroups().size(), before - 1);
    DestroyCullingGroup(nullptr);
}

// A sender that disposes the group it reports: the dispatch goes on without it.
void DestroyingSender(CullingGroup& group, const CullingGroupEventRecord*, int32_t)
{
    gSent.push_back({&group, {}});
    DestroyCullingGroup(&group);
}

TEST_F(CullingGroups, ASenderMayDestroyTheGroupItHears)
{
    SetCullingGroupEventSender(&DestroyingSender);
    std::vector<Vector4f> spheres = {{1, 0, 0, 0}};
    CullingGroup* group = CreateCullingGroup();
    group->targetCamera = kCamera;
    group->SetSpheres(spheres.data(), 1);
    group->SetActive(true);
    CullCullingGroups(parameters, kCamera, nullptr);
    // A targeted group normally gets two calls, one per list. The first destroys the group here,
    // so the second is not made.
    EXPECT_EQ(gSent.size(), 1u);
}
TEST_F(CullingGroups, CameraCullsReachTheGroupsThroughTheLightingServices)
{
    std::vector<Vector4f> spheres = {{1, 0, 0, 0}};
    CullingGroup& group = MakeGroup(spheres, kCamera);
    SceneCullingParameters scene;
    scene.cullingPlanes[0] = parameters.cullingPlanes[0];
    scene.cullingPlaneCount = 1;
    GetLightingLibraryServices().CullCullingGroups(scene, kCamera);
    ASSERT_EQ(gSent.size(), 2u);
    EXPECT_EQ(gSent[0].group, &group);
    ASSERT_EQ(gSent[0].events.size(), 1u);
    EXPECT_EQ(gSent[0].events[0].currentState, kCullingGroupVisibleBit);
}
} // namespace
