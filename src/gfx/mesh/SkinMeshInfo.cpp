/*
 * Allocates and frees a skinning record together with its bone matrices, both under the label
 * stored in the record.
 */
#include "gfx/mesh/SkinMeshInfo.h"

#include <algorithm>
#include <memory>

#include "core/memory/MemoryManager.h"

SkinMeshInfo* CreateSkinningJobData(MemLabelId label, int32_t boneCount)
{
    SkinMeshInfo* info = TOLVA_NEW(SkinMeshInfo, label)();
    info->label = label;
    // A negative count becomes 0, which leaves the matrix pointer null.
    info->boneCount = std::max(boneCount, 0);
    if (info->boneCount > 0)
    {
        void* memory = TOLVA_MALLOC_ALIGNED(label, sizeof(Matrix4x4f) * size_t(info->boneCount), 16);
        info->poseMatrices = static_cast<Matrix4x4f*>(memory);
        std::uninitialized_fill_n(info->poseMatrices, info->boneCount, Matrix4x4f::identity);
    }
    return info;
}

void ReleaseSkinningJobData(SkinMeshInfo* info)
{
    if (info == nullptr)
        return;
    // Read first because the record that stores it is freed last, after its matrices.
    const MemLabelId label = info->label;
    if (info->poseMatrices != nullptr)
        MemoryFree(info->poseMatrices, label);
    DeleteLabelled(info, label);
}
