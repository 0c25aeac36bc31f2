#pragma once
// The data of one skinning job as the device reads it: the fence of the job that computes
// the bone matrices (unset once they are ready), the bone count and the matrices. The record
// and its matrices share one memory label; whoever consumes the job's result frees it with
// ReleaseSkinningJobData, on the render thread when the device is threaded.
#include <cstdint>

#include "core/jobs/JobQueue.h"
#include "core/math/Matrix4x4f.h"
#include "core/memory/MemLabel.h"

struct SkinMeshInfo
{
    MemLabelId label{kMemTempJobAllocId};
    JobWaitHandle fence;
    int32_t boneCount = 0;
    // boneCount matrices, 16-byte aligned.
    Matrix4x4f* poseMatrices = nullptr;
};

// A record with room for boneCount matrices (identity), no fence.
SkinMeshInfo* CreateSkinningJobData(MemLabelId label, int32_t boneCount);
// Frees the matrices and the record; null does nothing.
void ReleaseSkinningJobData(SkinMeshInfo* info);
