#pragma once
// What a skinned renderer of an animator without a transform hierarchy hands the animator to
// get its bone matrices: the animator's write-back leaves global bone matrices in its matrix
// pose, and Animator::ComputeSkinMatrices turns them into skin matrices in the renderer's
// root space.
#include <cstdint>

#include "objects/transform/TransformHierarchy.h"

class Animator;
class SharedMeshData;
struct Matrix4x4f;

struct AnimatorSkinningJob
{
    Animator* animator = nullptr;
    const uint16_t* boneNodes = nullptr; // skeleton node of each bone
    int32_t rootNode = 0;                // skeleton node of the renderer's root bone
    int32_t boneCount = 0;
    SharedMeshData* skinData = nullptr;  // its bind poses are applied when present
    bool globalMode = false;             // write the bones' global matrices unchanged
    TransformAccess rootTransform{nullptr, 0}; // stands for node 0 before the first write-back
    bool release = false;                // drop the skin data reference and free this record
    Matrix4x4f* output = nullptr;        // boneCount matrices, 16-byte aligned
};
