/*
 * Works out a state byte, holding a distance band and a visible bit, for the spheres of the active
 * culling groups, and reports the changes. CullCullingGroups describes each group's work for one
 * camera, cuts the sphere ranges into pieces, spreads these over jobs and waits for them. Groups
 * that target another camera have their bands updated and their visible bits cleared. Afterwards
 * the groups that target this camera compare current with previous states and pass the differences
 * to the event sender. The active list and the sender are shared by all groups.
 */
#include "lighting/culling/CullingGroup.h"

#include <algorithm>

#include "core/jobs/JobBatch.h"
#include "core/jobs/JobSystem.h"
#include "core/logging/Log.h"
#include "core/memory/MemoryManager.h"
#include "graphics/scene/CullingParameters.h"
#include "lighting/culling/OcclusionQueries.h"
#include "lighting/jobs/LightingJobs.h"
#include "objects/transform/Transform.h"

namespace
{
constexpr int32_t kCullingGroupMinimumSpheresPerJob = 256;

dynamic_array<CullingGroup*>& ActiveCullingGroupList()
{
    static dynamic_array<CullingGroup*> groups(kMemDynamicArray);
    return groups;
}

CullingGroupEventSender gEventSender = nullptr;

// Chosen per group: visibility is computed when the group targets the camera being culled, bands
// when it has band distances. Without the camera the visible bit ends up clear.
enum CullingGroupWork : int32_t
{
    kClearVisibility = 0,
    kVisibility = 1,
    kBands = 2,
    kBandsAndVisibility = 3,
};

// The pointers are borrowed from the group, so its arrays must not change until the jobs are done.
// Jobs write the same state array, but in ranges that do not overlap.
struct GroupWork
{
    const Vector4f* spheres;
    uint8_t* states;
    int32_t type;
    Vector3f referencePoint;
    const Vector4f* thresholds;
    int32_t bandCount;
    bool beyondLastBand;
};

// A group's sphere range within one job.
struct GroupPiece
{
    int32_t group;
    int32_t begin;
    int32_t end;
};

// Shared by the jobs and read-only to them; results go into the groups' state arrays. Once
// scheduled it is freed through FreeCullingGroupJobBlock.
struct CullingGroupJobBlock
{
    const CullingParameters* parameters = nullptr;
    OcclusionQueries* occlusion = nullptr;
    void* query = nullptr;
    dynamic_array<GroupWork> groups{kMemTempJobAlloc};
    dynamic_array<GroupPiece> pieces{kMemTempJobAlloc};
    // Job j's pieces are [pieceStart[j], pieceStart[j + 1]).
    dynamic_array<int32_t> pieceStart{kMemTempJobAlloc};
};

void CullSphereVisibility(const CullingGroupJobBlock& block, const GroupWork& work, int32_t begin, int32_t end)
{
    if (block.occlusion != nullptr && block.query != nullptr)
    {
        // Spheres and states are offset by the same amount, so the query sees the piece as arrays
        // starting at 0.
        block.occlusion->CullSpheres(block.query, work.spheres + begin, work.states + begin, end - begin);
        return;
    }
    const CullingParameters& p = *block.parameters;
    for (int32_t i = begin; i < end; ++i)
    {
        const Vector4f& s = work.spheres[i];
        const Vector3f center(s.x, s.y, s.z);
        bool visible = true;
        // A sphere counts as hidden once it lies wholly behind one plane; w is its radius. With
        // radius 2, a centre at distance -1.5 still passes and one at -2.5 fails, which ends the
        // loop.
        for (int32_t k = 0; k < p.cullingPlaneCount && visible; ++k)
            visible = p.cullingPlanes[k].GetDistanceToPoint(center) >= -s.w;
        // Changes the visible bit alone, so a band written just before by CullSphereBands
        // survives.
        work.states[i] = visible ? uint8_t(work.states[i] | kCullingGroupVisibleBit) : uint8_t(work.states[i] & ~kCullingGroupVisibleBit);
    }
}

void CullSphereBands(const GroupWork& work, int32_t begin, int32_t end)
{
    for (int32_t i = begin; i < end; ++i)
    {
        const Vector4f& s = work.spheres[i];
        // Comparing squares avoids a root. For distances 10 and 20 the thresholds are 100 and 400;
        // a sphere of radius 3 at distance 12 gives 144 - 9 = 135, which is band 1. A reference
        // point inside the sphere gives a negative value and so band 0.
        const float q = SqrMagnitude(Vector3f(s.x, s.y, s.z) - work.referencePoint) - s.w * s.w;
        int32_t band = 0;
        // Counts the thresholds exceeded, so the result runs from 0 to bandCount, where bandCount
        // means past all of them.
        for (int32_t t = 0; t < work.bandCount; ++t)
            band += q > work.thresholds[t].x ? 1 : 0;
        // Replaces the whole byte, which is why visibility must be worked out after the bands.
        work.states[i] = uint8_t(band & kCullingGroupBandMask);
    }
}

// One job may cover pieces of several groups, and a large group may be split over several jobs.
void RunCullingGroupJob(void* userData, unsigned job)
{
    const CullingGroupJobBlock& block = *static_cast<const CullingGroupJobBlock*>(userData);
    for (int32_t p = block.pieceStart[job]; p < block.pieceStart[job + 1]; ++p)
    {
        const GroupPiece& piece = block.pieces[size_t(p)];
        const GroupWork& work = block.groups[size_t(piece.group)];
        switch (work.type)
        {
            case kClearVisibility:
                for (int32_t i = piece.begin; i < piece.end; ++i)
                    work.states[i] &= uint8_t(~kCullingGroupVisibleBit);
                break;
            case kVisibility:
                CullSphereVisibility(block, work, piece.begin, piece.end);
                break;
            case kBands:
                CullSphereBands(work, piece.begin, piece.end);
                break;
            case kBandsAndVisibility:
                CullSphereBands(work, piece.begin, piece.end);
                CullSphereVisibility(block, work, piece.begin, piece.end);
                break;
        }
        // Unless the group asks to keep them, spheres past the last distance are hidden. With 2
        // distances that is band 2. This has to follow the visibility test, which would otherwise
        // set the bit again.
        if ((work.type == kBands || work.type == kBandsAndVisibility) && !work.beyondLastBand)
            for (int32_t i = piece.begin; i < piece.end; ++i)
                if ((work.states[i] & kCullingGroupBandMask) >= work.bandCount)
                    work.states[i] &= uint8_t(~kCullingGroupVisibleBit);
    }
}

void FreeCullingGroupJobBlock(void* userData)
{
    CullingGroupJobBlock* block = static_cast<CullingGroupJobBlock*>(userData);
    TOLVA_DELETE(block, kMemTempJobAlloc);
}
} // namespace

// The event dispatch reaches the groups' previous states.
class CullingGroupDispatch
{
public:
    // Called twice per group: first for changed spheres that are now visible, then for the
    // remaining changes. If sphere 0 appears and sphere 1 disappears, the first call reports 0 and
    // the second reports 1.
    static void Send(CullingGroup& group, dynamic_array<CullingGroupEventRecord>& events, bool visibleChanges)
    {
        events.clear();
        for (int32_t i = 0; i < group.m_SphereCount; ++i)
        {
            const uint8_t current = group.m_CurrentStates[size_t(i)];
            uint8_t& previous = group.m_PreviousStates[size_t(i)];
            if (current == previous || (visibleChanges && (current & kCullingGroupVisibleBit) == 0))
                continue;
            events.push_back({i, previous, current, {0, 0}});
            // Storing the state here keeps the second pass from reporting the change again. It
            // also happens without a sender, so one set later does not receive old changes.
            previous = current;
        }
        // The sender may destroy the group, so nothing touches the group after this call. It is
        // also called with zero events.
        if (gEventSender != nullptr)
            gEventSender(group, events.data(), int32_t(events.size()));
    }
};

CullingGroup::CullingGroup() = default;

CullingGroup::~CullingGroup()
{
    // Must come first: the active list holds plain pointers and would otherwise keep one to a
    // deleted group.
    SetActive(false);
    managedObject.Release();
    secondReference.Release();
}

void CullingGroup::SetActive(bool active)
{
    dynamic_array<CullingGroup*>& groups = ActiveCullingGroupList();
    if (active == IsActive())
        return;
    if (active)
    {
        m_ActiveIndex = int32_t(groups.size());
        groups.push_back(this);
        return;
    }
    // Removal moves the last group into the gap, so the list order is not kept. Removing A from
    // [A, B, C] gives [C, B], and C's index becomes 0. When this group is itself the last, the
    // steps write its own index back, so -1 has to be set at the end.
    CullingGroup* last = groups.back();
    groups[size_t(m_ActiveIndex)] = last;
    last->m_ActiveIndex = m_ActiveIndex;
    groups.pop_back();
    m_ActiveIndex = -1;
}

// Keeps the caller's pointer, not a copy, so the array must stay alive while the group can be
// culled. Null or a negative count gives no spheres. Both state arrays follow the count, so an
// index means the same sphere in all three.
void CullingGroup::SetSpheres(const Vector4f* spheres, int32_t count)
{
    m_Spheres = spheres;
    m_SphereCount = spheres != nullptr ? std::max(count, 0) : 0;
    m_CurrentStates.resize_initialized(size_t(m_SphereCount), 0);
    m_PreviousStates.resize_initialized(size_t(m_SphereCount), 0);
}

void CullingGroup::SetBandDistances(const float* distances, int32_t count)
{
    m_BandThresholds.clear();
    // The band number can be as high as the count and has to fit the band bits of the state byte,
    // so distances beyond the mask's value are dropped.
    m_BandCount = distances != nullptr ? std::clamp(count, 0, int32_t(kCullingGroupBandMask)) : 0;
    for (int32_t i = 0; i < m_BandCount; ++i)
    {
        const float squared = distances[i] * distances[i];
        m_BandThresholds.push_back(Vector4f(squared, squared, squared, squared));
    }
}

// Falls back to the fixed position when no transform is set or its ID no longer resolves.
Vector3f CullingGroup::GetReferencePoint() const
{
    if (referenceTransform != 0)
        if (const Transform* transform = dynamic_instanceID_cast<Transform>(referenceTransform))
            return transform->GetPosition();
    return referencePosition;
}

const dynamic_array<CullingGroup*>& GetActiveCullingGroups()
{
    return ActiveCullingGroupList();
}

void SetCullingGroupEventSender(CullingGroupEventSender sender)
{
    gEventSender = sender;
}

int32_t CullCullingGroups(const CullingParameters& parameters, int32_t cameraInstanceID, OcclusionQueries* occlusion,
                          JobWaitHandle dependency)
{
    const dynamic_array<CullingGroup*>& active = ActiveCullingGroupList();
    if (active.empty())
        return 0;
    CullingGroupJobBlock* block = TOLVA_NEW(CullingGroupJobBlock, kMemTempJobAlloc)();
    block->parameters = &parameters;
    block->occlusion = occlusion;
    int64_t total = 0;
    for (CullingGroup* group : active)
    {
        GroupWork work{};
        work.spheres = group->GetSpheres();
        work.states = group->GetStates();
        const bool bands = group->GetBandCount() > 0;
        if (group->targetCamera == cameraInstanceID)
            work.type = bands ? kBandsAndVisibility : kVisibility;
        else
            work.type = bands ? kBands : kClearVisibility;
        if (bands)
        {
            work.referencePoint = group->GetReferencePoint();
            work.thresholds = group->GetBandThresholds().data();
            work.bandCount = group->GetBandCount();
            work.beyondLastBand = group->beyondLastBand;
        }
        // Groups without spheres are added too, so that an index into this array equals the index
        // into the active list used for the pieces below.
        block->groups.push_back(work);
        total += group->GetSphereCount();
    }
    if (total == 0)
    {
        TOLVA_DELETE(block, kMemTempJobAlloc);
        return 0;
    }
    if (occlusion != nullptr)
        block->query = occlusion->CreateQuery(parameters);

    // Lay the groups' sphere ranges over the job slots in group order.
    const int32_t jobs = std::max(ComputeParallelJobCount(size_t(total), kCullingGroupMinimumSpheresPerJob), 1);
    // Rounded up so the slots always suffice: 1000 spheres over 3 jobs give 334 per job, filled as
    // 334, 334 and 332.
    const int64_t perJob = (total + jobs - 1) / jobs;
    int32_t slot = 0;
    int64_t slotFill = 0;
    block->pieceStart.push_back(0);
    for (int32_t g = 0; g < int32_t(active.size()); ++g)
    {
        int32_t next = 0;
        const int32_t count = active[size_t(g)]->GetSphereCount();
        while (next < count)
        {
            // A slot is closed only when another sphere needs a place, so no empty slot is left at
            // the end. Groups of 300 and 500 over 2 jobs (400 each) give pieces 0-300 of the
            // first, then 0-100 and 100-500 of the second, with piece starts 0, 2, 3.
            if (slotFill == perJob)
            {
                block->pieceStart.push_back(int32_t(block->pieces.size()));
                ++slot;
                slotFill = 0;
            }
            const int32_t take = int32_t(std::min<int64_t>(count - next, perJob - slotFill));
            block->pieces.push_back({g, next, next + take});
            next += take;
            slotFill += take;
        }
    }
    block->pieceStart.push_back(int32_t(block->pieces.size()));
    const int32_t used = slot + 1;

    // Copied because the block may be freed with the jobs, while the query can be released only
    // after they have finished.
    void* query = block->query;
    JobWaitHandle fence;
    ScheduleLightingJobs(fence, &RunCullingGroupJob, block, used, &FreeCullingGroupJobBlock, dependency);
    WaitForJobCompletion(fence);
    if (occlusion != nullptr && query != nullptr)
        occlusion->ReleaseQuery(query);

    // Events of the groups that target the camera: first the spheres now visible that
    // changed, then every other change. A sender may destroy groups: walk a copy and skip
    // the groups that left the list.
    dynamic_array<CullingGroup*> targets(kMemTempAlloc);
    for (CullingGroup* group : active)
        if (group->targetCamera == cameraInstanceID)
            targets.push_back(group);
    dynamic_array<CullingGroupEventRecord> events(kMemTempAlloc);
    for (CullingGroup* group : targets)
    {
        for (bool visibleChanges : {true, false})
        {
            // The list is the live one, so a group destroyed by a sender is no longer found. The
            // pointer is only compared here, not followed.
            if (std::find(active.begin(), active.end(), group) == active.end())
                break;
            CullingGroupDispatch::Send(*group, events, visibleChanges);
        }
    }
    return used;
}

CullingGroup* CreateCullingGroup()
{
    return TOLVA_NEW(CullingGroup, kMemCulling)();
}

// The destructor also takes the group out of the active list, so an active group can be destroyed
// directly.
void DestroyCullingGroup(CullingGroup* group)
{
    TOLVA_DELETE(group, kMemCulling);
}

void DestroyUndisposedCullingGroup(CullingGroup* group)
{
    ErrorString(kCullingGroupNotDisposedMessage);
    DestroyCullingGroup(group);
}
