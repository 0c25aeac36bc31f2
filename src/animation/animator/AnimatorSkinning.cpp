/*
 * Fills a renderer's array with one matrix per bone, taken from an animator's global bone
 * matrices. ComputeSkinMatrices asks GetSkinningPose for the pose, which is either the avatar's
 * own matrix pose or a temporary one built from the default pose. Unless global matrices were
 * requested, each bone is then moved into the root bone's space and combined with its bind pose.
 * The job may own itself and a reference to the skin data, both given up at the end.
 */
#include "animation/animator/AnimatorSkinning.h"

#include <cstdint>
#include <cstring>

#include "animation/animator/Animator.h"
#include "animation/runtime/AvatarConstant.h"
#include "animation/runtime/ControllerMemory.h"
#include "animation/runtime/Float4Math.h"
#include "animation/runtime/RuntimeRecords.h"
#include "animation/runtime/SkeletonPose.h"
#include "core/logging/Log.h"
#include "core/math/Matrix4x4f.h"
#include "core/memory/MemoryManager.h"
#include "gfx/mesh/SharedMeshData.h"

using kinetor::math::float4;
using kinetor::math::xform;
using kinetor::skeleton::AffineX;
using kinetor::skeleton::MatrixPose;
using kinetor::skeleton::SkeletonPose;

namespace
{
float4 SkinApply3x3(const AffineX& m, const float4& v) { return m.x * v.x + m.y * v.y + m.z * v.z; }

// Composes two transforms so that b acts first and a second. Only the x, y and z lanes of b take
// part, so the w lanes of the result carry no meaning until StoreSkinMatrix sets them.
AffineX SkinMul(const AffineX& a, const AffineX& b)
{
    AffineX r;
    r.x = SkinApply3x3(a, b.x);
    r.y = SkinApply3x3(a, b.y);
    r.z = SkinApply3x3(a, b.z);
    r.t = a.t + SkinApply3x3(a, b.t);
    return r;
}

// Elements 3, 7, 11 and 15 are dropped, so a bind pose is taken as affine with its translation in
// elements 12 to 14.
AffineX BindPoseOf(const Matrix4x4f& m)
{
    AffineX r;
    r.x = float4{m[0], m[1], m[2], 0};
    r.y = float4{m[4], m[5], m[6], 0};
    r.z = float4{m[8], m[9], m[10], 0};
    r.t = float4{m[12], m[13], m[14], 1};
    return r;
}

// The output may be unaligned (the hook reports it and writes anyway): every matrix goes in
// with a byte copy.
void StoreSkinMatrix(Matrix4x4f* output, int32_t index, AffineX m)
{
    m.x.w = 0;
    m.y.w = 0;
    m.z.w = 0;
    m.t.w = 1;
    unsigned char* bytes = reinterpret_cast<unsigned char*>(output) + size_t(index) * sizeof(Matrix4x4f);
    static_assert(sizeof(AffineX) == sizeof(Matrix4x4f), "a skin matrix is four float4 columns");
    std::memcpy(bytes, &m, sizeof(m));
}

void LogSkinningError(const char* text, int mode) { LogMessage(text, 0, "", 0, mode, 0, 0, nullptr); }
} // namespace

// Returns null when there is no usable pose. The caller must destroy whatever is left in
// temporary, but not the returned pointer, which may belong to the avatar.
const MatrixPose* Animator::GetSkinningPose(MatrixPose*& temporary, int32_t rootNode, float4& rootRotation, const TransformAccess& rootTransform,
                                            kinetor::memory::Allocator& allocator) const
{
    temporary = nullptr;
    const AnimatorAvatarData& data = m_AvatarData;
    if (data.avatarResult == nullptr || data.avatarResult->m_AvatarMatrixPose == nullptr || data.avatarConstant == nullptr)
        return nullptr;
    const kinetor::animation::AvatarConstant& avatar = *data.avatarConstant;
    const kinetor::skeleton::Skeleton* skeleton = avatar.m_AvatarSkeleton.Get();
    if (skeleton == nullptr || skeleton->m_NodeCount == 0 || rootNode < 0 || uint32_t(rootNode) >= skeleton->m_NodeCount)
        return nullptr;
    const kinetor::animation::AvatarResult& result = *data.avatarResult;
    // PrepareRootMotionInput clears this flag in the root-motion pass, so until it is set again
    // the default pose below is used.
    if (data.avatarMemory != nullptr && data.avatarMemory->m_SkeletonPoseOutputReady && result.m_AvatarSkeletonPose != nullptr)
    {
        rootRotation = kinetor::skeleton::AccumulateGlobalRotation(*skeleton, *result.m_AvatarSkeletonPose, rootNode);
        return result.m_AvatarMatrixPose;
    }
    // Before the first write-back the bones stand in the avatar's default pose.
    const SkeletonPose* defaults = avatar.m_DefaultPose.Get();
    if (defaults == nullptr)
        return nullptr;
    SkeletonPose* pose = kinetor::skeleton::CreatePose(*skeleton, allocator);
    MatrixPose* matrices = kinetor::skeleton::CreateMatrixPose(*skeleton, allocator);
    if (pose == nullptr || matrices == nullptr)
    {
        kinetor::skeleton::DestroyPose(pose, allocator);
        kinetor::skeleton::DestroyMatrixPose(matrices, allocator);
        return nullptr;
    }
    kinetor::skeleton::CopyPose(*defaults, *pose);
    // Node 0 takes the place of the renderer's given root transform, so the global matrices below
    // start from it.
    ReadRootTransform(rootTransform, pose->m_X.Get()[0]);
    kinetor::skeleton::PoseToMatrices(*pose, *matrices);
    kinetor::skeleton::LocalMatricesToGlobal(*skeleton, *matrices, *matrices);
    // Reads the local rotations in pose, so it has to come before pose is destroyed.
    rootRotation = kinetor::skeleton::AccumulateGlobalRotation(*skeleton, *pose, rootNode);
    kinetor::skeleton::DestroyPose(pose, allocator);
    temporary = matrices;
    return matrices;
}

void Animator::ComputeSkinMatrices(AnimatorSkinningJob& job)
{
    kinetor::memory::KinetorAllocator allocator(kMemTempJobAlloc);
    MatrixPose* temporary = nullptr;
    float4 rootRotation = kinetor::math::kIdentityRotation;
    const MatrixPose* pose =
        job.animator != nullptr ? job.animator->GetSkinningPose(temporary, job.rootNode, rootRotation, job.rootTransform, allocator) : nullptr;
    if (reinterpret_cast<uintptr_t>(job.output) % 16 != 0)
        LogSkinningError("Skin matrices must be 16-byte aligned", 0x11);
    if (pose != nullptr)
    {
        const AffineX* global = pose->m_X.Get();
        const uint32_t nodeCount = pose->m_Count;
        const SharedMeshData* skin = job.skinData;
        const size_t bindPoseCount = skin != nullptr ? skin->m_BindPoses.size() : 0;
        AffineX rootInverse;
        if (!job.globalMode)
        {
            // The root's rotation and translation are undone; its scale is kept.
            const float4 inverse = kinetor::math::QuatConj(rootRotation);
            rootInverse.x = kinetor::math::QuatRotate(inverse, float4{1, 0, 0, 0});
            rootInverse.y = kinetor::math::QuatRotate(inverse, float4{0, 1, 0, 0});
            rootInverse.z = kinetor::math::QuatRotate(inverse, float4{0, 0, 1, 0});
            // Sends the root bone's position to the origin. With the root at (5,0,0) turned 90
            // degrees about z, this is (0,5,0), and a bone at (5,2,0) ends up at (2,0,0).
            rootInverse.t = -SkinApply3x3(rootInverse, global[job.rootNode].t);
        }
        for (int32_t i = 0; i < job.boneCount; ++i)
        {
            const uint32_t node = job.boneNodes != nullptr ? job.boneNodes[i] : 0;
            // A node index past the pose falls back to a default AffineX instead of reading
            // outside the array.
            AffineX m = node < nodeCount ? global[node] : AffineX();
            if (!job.globalMode)
            {
                m = SkinMul(rootInverse, m);
                // Bones beyond the bind pose list get only the root-space step: with 2 bind poses,
                // bone 2 is the first without one.
                if (size_t(i) < bindPoseCount)
                    m = SkinMul(m, BindPoseOf(skin->m_BindPoses[i]));
            }
            StoreSkinMatrix(job.output, i, m);
        }
    }
    else
    {
        LogSkinningError("no animated pose. thread failure.", 1);
        for (int32_t i = 0; i < job.boneCount; ++i)
            StoreSkinMatrix(job.output, i, AffineX());
    }
    // Waits until the loop is done, because pose may point at this temporary.
    kinetor::skeleton::DestroyMatrixPose(temporary, allocator);
    if (job.release)
    {
        if (job.skinData != nullptr)
            job.skinData->Release();
        // The record was placed in job scratch memory, so it is destroyed and freed by hand; the
        // caller must not touch job afterwards when release is set.
        job.~AnimatorSkinningJob();
        TOLVA_FREE(kMemTempJobAlloc, &job);
    }
}
