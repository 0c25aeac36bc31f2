/*
 * Allocates skeleton poses and converts them between local space, relative to the parent, and
 * global space. Whole-skeleton conversions run once through the nodes in index order, which
 * requires node 0 to be the root and each parent to come before its children. The chain functions
 * update just the nodes from a up to its ancestor b, and rely on the global transform above b
 * being current. Node maps tie two skeletons together by id, with -1 for a node that has no
 * partner.
 */
#include "animation/runtime/SkeletonPose.h"

#include <algorithm>
#include <new>

#include "animation/runtime/Float4Math.h"

namespace kinetor
{
namespace skeleton
{
using namespace math;

namespace
{
// Makes a record and a separate 16-byte aligned element array. A count of 0 gives a valid record
// without an array. If the array can't be allocated the record is released again, so the caller
// never sees a half-built one.
template<typename Record, typename Element>
Record* CreateArrayRecord(uint32_t count, memory::Allocator& allocator)
{
    Record* record = allocator.Construct<Record>(16);
    if (record == nullptr || count == 0)
        return record;
    void* memory = allocator.Allocate(sizeof(Element) * size_t(count), 16);
    if (memory == nullptr)
    {
        allocator.Deallocate(record);
        return nullptr;
    }
    Element* elements = static_cast<Element*>(memory);
    for (uint32_t i = 0; i < count; ++i)
        new (elements + i) Element();
    record->m_Count = count;
    record->m_X.Set(elements);
    return record;
}

// The array is released before the record that holds its pointer. Element destructors are not run.
template<typename Record>
void DestroyArrayRecord(Record* record, memory::Allocator& allocator)
{
    if (record == nullptr)
        return;
    if (!record->m_X.IsNull())
        allocator.Deallocate(record->m_X.Get());
    allocator.Deallocate(record);
}

inline int32_t ParentOf(const Skeleton& skeleton, int32_t node) { return skeleton.m_Node.Get()[node].m_ParentId; }

// Column k of q's rotation matrix.
inline void RotationColumns(const float4& q, float4& x, float4& y, float4& z)
{
    const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    // Expects a unit quaternion. A quarter turn about z, (0, 0, 0.7071, 0.7071), has zz = wz =
    // 0.5, so the x column becomes (0, 1, 0) and the y column (-1, 0, 0).
    x = float4{1 - 2 * (yy + zz), 2 * (xy + wz), 2 * (xz - wy), 0};
    y = float4{2 * (xy - wz), 1 - 2 * (xx + zz), 2 * (yz + wx), 0};
    z = float4{2 * (xz + wy), 2 * (yz - wx), 1 - 2 * (xx + yy), 0};
}

// The parent's 3x3 part applied to v (x, y, z of v; w 0).
inline float4 Apply3x3(const AffineX& m, const float4& v) { return m.x * v.x + m.y * v.y + m.z * v.z; }
} // namespace

SkeletonPose* CreatePose(uint32_t nodeCount, memory::Allocator& allocator)
{
    return CreateArrayRecord<SkeletonPose, xform>(nodeCount, allocator);
}

MatrixPose* CreateMatrixPose(uint32_t nodeCount, memory::Allocator& allocator)
{
    return CreateArrayRecord<MatrixPose, AffineX>(nodeCount, allocator);
}

void DestroyPose(SkeletonPose* pose, memory::Allocator& allocator) { DestroyArrayRecord(pose, allocator); }
void DestroyMatrixPose(MatrixPose* pose, memory::Allocator& allocator) { DestroyArrayRecord(pose, allocator); }

// Copies the nodes both poses have; further nodes of a larger destination keep their values.
void CopyPose(const SkeletonPose& source, SkeletonPose& destination)
{
    const uint32_t count = std::min(source.m_Count, destination.m_Count);
    std::copy(source.m_X.Get(), source.m_X.Get() + count, destination.m_X.Get());
}

// Source node i lands at index[i]: a map of {2, -1, 0} sends node 0 to 2, drops node 1 and sends
// node 2 to 0. Destination nodes no entry names keep their values, and if two entries name the
// same node the later one wins.
void ScatterPose(const SkeletonPose& source, SkeletonPose& destination, uint32_t count, const int32_t* index)
{
    const xform* from = source.m_X.Get();
    xform* to = destination.m_X.Get();
    // A node map holds -1 for a node the other skeleton lacks: that node goes nowhere.
    const uint32_t sourceCount = std::min(count, source.m_Count);
    for (uint32_t i = 0; i < sourceCount; ++i)
        if (index[i] >= 0 && uint32_t(index[i]) < destination.m_Count)
            to[index[i]] = from[i];
}

void PoseToMatrices(const SkeletonPose& source, MatrixPose& destination)
{
    const uint32_t count = std::min(source.m_Count, destination.m_Count);
    const xform* from = source.m_X.Get();
    AffineX* to = destination.m_X.Get();
    for (uint32_t i = 0; i < count; ++i)
    {
        const xform& x = from[i];
        AffineX& m = to[i];
        RotationColumns(x.q, m.x, m.y, m.z);
        // Scaling the columns applies the scale before the rotation, along the node's own axes.
        m.x *= x.s.x;
        m.y *= x.s.y;
        m.z *= x.s.z;
        m.t = x.t;
    }
}

// Both poses must hold at least m_NodeCount transforms, as their own counts aren't checked.
void LocalPoseToGlobal(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global)
{
    const uint32_t count = skeleton.m_NodeCount;
    if (count == 0)
        return;
    const SkeletonNode* nodes = skeleton.m_Node.Get();
    const xform* l = local.m_X.Get();
    xform* g = global.m_X.Get();
    g[0] = l[0];
    // Parents come earlier in the order, so g[parent] is already global when a child reads it.
    for (uint32_t i = 1; i < count; ++i)
        g[i] = XformMul(g[nodes[i].m_ParentId], l[i]);
}

void LocalMatricesToGlobal(const Skeleton& skeleton, const MatrixPose& local, MatrixPose& global)
{
    const uint32_t count = skeleton.m_NodeCount;
    if (count == 0)
        return;
    const SkeletonNode* nodes = skeleton.m_Node.Get();
    const AffineX* l = local.m_X.Get();
    AffineX* g = global.m_X.Get();
    g[0] = l[0];
    for (uint32_t i = 1; i < count; ++i)
    {
        const AffineX parent = g[nodes[i].m_ParentId];
        const AffineX& child = l[i];
        // Multiplying full 3x3 parts keeps the shear a non-uniformly scaled parent gives a rotated
        // child, which one rotation and three scales can't express. The result is complete before
        // it is stored, so local and global may be the same pose.
        AffineX r;
        r.x = Apply3x3(parent, child.x);
        r.y = Apply3x3(parent, child.y);
        r.z = Apply3x3(parent, child.z);
        r.t = parent.t + Apply3x3(parent, child.t);
        g[i] = r;
    }
}

// Recursion reaches the top of the chain first, so each parent is global before its child uses it.
// In a chain 0, 1, 2, 3 with a = 3 and b = 2, node 2 is rebuilt from the existing global of node
// 1, then node 3 from node 2. If b isn't an ancestor of a, the walk goes on to the root.
void LocalToGlobalChain(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global, int32_t a, int32_t b)
{
    const int32_t parent = ParentOf(skeleton, a);
    xform* g = global.m_X.Get();
    if (parent == -1)
    {
        g[a] = local.m_X.Get()[a];
        return;
    }
    if (a != b)
        LocalToGlobalChain(skeleton, local, global, parent, b);
    g[a] = XformMul(g[parent], local.m_X.Get()[a]);
}

// Walks upward from a and includes b. Every step reads only globals, so the global of b's parent
// has to be valid too.
void GlobalToLocalChain(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local, int32_t a, int32_t b)
{
    const xform* g = global.m_X.Get();
    xform* l = local.m_X.Get();
    for (;;)
    {
        const int32_t parent = ParentOf(skeleton, a);
        if (parent == -1)
        {
            l[a] = g[a];
            return;
        }
        l[a] = XformInvMul(g[parent], g[a]);
        if (a == b)
            return;
        a = parent;
    }
}

// Same walk as LocalToGlobalChain for rotations alone: translations and scales in the global pose
// stay as they were, so they can be out of step with the new rotations.
void LocalToGlobalRotationChain(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global, int32_t a, int32_t b)
{
    const int32_t parent = ParentOf(skeleton, a);
    xform* g = global.m_X.Get();
    if (parent == -1)
    {
        g[a].q = local.m_X.Get()[a].q;
        return;
    }
    if (a != b)
        LocalToGlobalRotationChain(skeleton, local, global, parent, b);
    g[a].q = QuatNormalize(QuatMul(g[parent].q, local.m_X.Get()[a].q));
}

void GlobalToLocalRotationChain(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local, int32_t a, int32_t b)
{
    const xform* g = global.m_X.Get();
    xform* l = local.m_X.Get();
    for (;;)
    {
        const int32_t parent = ParentOf(skeleton, a);
        if (parent == -1)
        {
            l[a].q = g[a].q;
            return;
        }
        // For unit quaternions the conjugate is the inverse, so this removes the parent's
        // rotation. Normalising limits the build-up of rounding error.
        l[a].q = QuatNormalize(QuatMul(QuatConj(g[parent].q), g[a].q));
        if (a == b)
            return;
        a = parent;
    }
}

// Needs no global pose: it starts with a's own rotation and multiplies in each ancestor up to the
// root. The result is not normalised.
float4 AccumulateGlobalRotation(const Skeleton& skeleton, const SkeletonPose& local, int32_t a)
{
    const xform* l = local.m_X.Get();
    float4 c = l[a].q;
    for (int32_t p = ParentOf(skeleton, a); p != -1; p = ParentOf(skeleton, p))
    {
        const float4& s = l[p].s;
        const float sx = s.x < 0 ? -1.0f : 1.0f, sy = s.y < 0 ? -1.0f : 1.0f, sz = s.z < 0 ? -1.0f : 1.0f;
        // Carries the rotation through the signs of the ancestor's scale. A negative x scale alone
        // turns (x, y, z, w) into (x, -y, -z, w), as mirroring reverses turns about the other two
        // axes. Sizes don't matter here, and a scale of 0 counts as positive.
        c = float4{c.x * sy * sz, c.y * sx * sz, c.z * sx * sy, c.w};
        c = QuatMul(l[p].q, c);
    }
    return c;
}

// The mask owns its copy, so the caller's elements may go away afterwards. With a count of 0 the
// elements aren't read; a failed allocation returns null with nothing left behind.
animation::SkeletonMask* CreateSkeletonMaskCopy(uint32_t count, const animation::SkeletonMaskElement* elements, memory::Allocator& allocator)
{
    animation::SkeletonMask* mask = allocator.Construct<animation::SkeletonMask>();
    if (mask == nullptr || count == 0)
        return mask;
    void* memory = allocator.Allocate(sizeof(animation::SkeletonMaskElement) * size_t(count), alignof(animation::SkeletonMaskElement));
    if (memory == nullptr)
    {
        allocator.Deallocate(mask);
        return nullptr;
    }
    animation::SkeletonMaskElement* copy = static_cast<animation::SkeletonMaskElement*>(memory);
    std::copy(elements, elements + count, copy);
    mask->m_Count = count;
    mask->m_Data.Set(copy);
    return mask;
}

void DestroySkeletonMaskCopy(animation::SkeletonMask* mask, memory::Allocator& allocator)
{
    if (mask == nullptr)
        return;
    if (!mask->m_Data.IsNull())
        allocator.Deallocate(mask->m_Data.Get());
    allocator.Deallocate(mask);
}

// Linear search: the first of several equal ids wins, and -1 means not found.
int32_t FindNodeById(const Skeleton& skeleton, uint32_t id)
{
    const uint32_t* ids = skeleton.m_ID.Get();
    for (uint32_t i = 0; i < skeleton.m_NodeCount; ++i)
        if (ids[i] == id)
            return int32_t(i);
    return -1;
}

// The index array needs room for one entry per source node. Each entry costs a search through the
// target, so the work grows with the product of both node counts.
void MapNodesById(int32_t* index, const Skeleton& source, const Skeleton& target)
{
    const uint32_t* ids = source.m_ID.Get();
    for (uint32_t i = 0; i < source.m_NodeCount; ++i)
        index[i] = FindNodeById(target, ids[i]);
}

// The reverse array needs one entry per target node, and index entries must be -1 or a valid
// target node. For four target nodes, {2, -1, 0} becomes {2, -1, 0, -1}. If two source nodes share
// a target, the later one is kept.
void InvertNodeMap(int32_t* reverse, const int32_t* index, const Skeleton& source, const Skeleton& target)
{
    std::fill(reverse, reverse + target.m_NodeCount, -1);
    for (uint32_t i = 0; i < source.m_NodeCount; ++i)
        if (index[i] != -1)
            reverse[index[i]] = int32_t(i);
}
} // namespace skeleton
} // namespace kinetor
