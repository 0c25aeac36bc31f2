#pragma once
// Skeletons and the flat pose arrays indexed by skeleton node, with the kernels on them:
// creating and copying poses, local <-> global space for a whole skeleton or one chain of
// ancestors, rotation-only variants, matrices for skinning, and the node-ID maps between two
// skeletons. The kernels are pure over caller-owned poses and allocate nothing (only the
// create functions do).
#include <cstdint>

#include "animation/controller/ControllerConstant.h"
#include "animation/controller/KinetorMemory.h"
#include "animation/runtime/KinetorMath.h"
#include "files/blob/OffsetPtr.h"

namespace kinetor
{
namespace skeleton
{
struct SkeletonNode
{
    int32_t m_ParentId = -1; // -1 for the root
    int32_t m_AxesId = -1;   // index into the axes array, -1 none
};

// The joint frame and limits of one node (the muscle space of the human code).
struct alignas(16) SkeletonAxes
{
    math::float4 m_PreQ{0, 0, 0, 1};
    math::float4 m_PostQ{0, 0, 0, 1};
    math::float4 m_Sgn{1, 1, 1, 1};     // only the signs of x, y and z are used
    math::float4 m_LimitMin{0, 0, 0, 0}; // radians, normally <= 0
    math::float4 m_LimitMax{0, 0, 0, 0}; // radians, normally >= 0
    float m_Length = 0;
    int32_t m_Type = 0; // 0 to 3: how three angles compose into a rotation
};

// Nodes in parent-before-child order, node 0 the root. The ID array has one entry per node.
struct Skeleton
{
    uint32_t m_NodeCount = 0;
    OffsetPtr<SkeletonNode> m_Node;
    OffsetPtr<uint32_t> m_ID;
    uint32_t m_AxesCount = 0;
    OffsetPtr<SkeletonAxes> m_AxesArray;
};

struct SkeletonPose
{
    uint32_t m_Count = 0;
    OffsetPtr<math::xform> m_X;
};

// An affine matrix as four columns: x, y and z axes (rotation columns times the scale) and
// the translation.
struct alignas(16) AffineX
{
    math::float4 x{1, 0, 0, 0};
    math::float4 y{0, 1, 0, 0};
    math::float4 z{0, 0, 1, 0};
    math::float4 t{0, 0, 0, 0};
};

struct MatrixPose
{
    uint32_t m_Count = 0;
    OffsetPtr<AffineX> m_X;
};

// A pose of nodeCount identity transforms (no array for 0); null when memory runs out.
SkeletonPose* CreatePose(uint32_t nodeCount, memory::Allocator& allocator);
MatrixPose* CreateMatrixPose(uint32_t nodeCount, memory::Allocator& allocator);
inline SkeletonPose* CreatePose(const Skeleton& skeleton, memory::Allocator& allocator) { return CreatePose(skeleton.m_NodeCount, allocator); }
inline MatrixPose* CreateMatrixPose(const Skeleton& skeleton, memory::Allocator& allocator) { return CreateMatrixPose(skeleton.m_NodeCount, allocator); }
void DestroyPose(SkeletonPose* pose, memory::Allocator& allocator);
void DestroyMatrixPose(MatrixPose* pose, memory::Allocator& allocator);

// The first min(counts) transforms.
void CopyPose(const SkeletonPose& source, SkeletonPose& destination);
// destination[index[i]] = source[i] for i below count (and below the source's count); an
// index of -1, or one past the destination, is skipped.
void ScatterPose(const SkeletonPose& source, SkeletonPose& destination, uint32_t count, const int32_t* index);
void PoseToMatrices(const SkeletonPose& source, MatrixPose& destination);

void LocalPoseToGlobal(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global);
void LocalMatricesToGlobal(const Skeleton& skeleton, const MatrixPose& local, MatrixPose& global);
// Node a and its ancestors up to and including the stop node b. Source and destination may
// be one pose.
void LocalToGlobalChain(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global, int32_t a, int32_t b);
void GlobalToLocalChain(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local, int32_t a, int32_t b);
void LocalToGlobalRotationChain(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global, int32_t a, int32_t b);
void GlobalToLocalRotationChain(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local, int32_t a, int32_t b);
// The rotation of node a in root space; mirrors through negative parent scales.
math::float4 AccumulateGlobalRotation(const Skeleton& skeleton, const SkeletonPose& local, int32_t a);

animation::SkeletonMask* CreateSkeletonMaskCopy(uint32_t count, const animation::SkeletonMaskElement* elements, memory::Allocator& allocator);
void DestroySkeletonMaskCopy(animation::SkeletonMask* mask, memory::Allocator& allocator);

// The first node with this ID, or -1.
int32_t FindNodeById(const Skeleton& skeleton, uint32_t id);
// index[i] = the target node with the ID of source node i, or -1.
void MapNodesById(int32_t* index, const Skeleton& source, const Skeleton& target);
// reverse[j] = the last source node i with index[i] = j, or -1.
void InvertNodeMap(int32_t* reverse, const int32_t* index, const Skeleton& source, const Skeleton& target);
} // namespace skeleton
} // namespace kinetor
