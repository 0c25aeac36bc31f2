#pragma once
// Where an animator's evaluated values land in the scene. Built once per (re)build of the
// animator from its hierarchy, its avatar and the animation set of its clips:
// - the skeleton bindings: which transform stands for which avatar skeleton node;
// - the binding set: one bound record per animated transform channel and per float,
//   integer and object-reference curve, the trimmed value constant, the default values
//   taken from the scene and the map from skeleton nodes to value indices.
// Both come in two forms: the hierarchy form (every transform of the model exists and
// transform curves write transforms directly) and the optimized form (only the exposed
// transforms exist, directly under the avatar root, and transform motion goes through the
// avatar skeleton). Objects destroyed after binding unbind their records through destroy
// callbacks, so write-back never touches a freed object.
#include <cstdint>

#include "animation/controller/KinetorMemory.h"
#include "core/containers/dynamic_array.h"
#include "objects/properties/AnimationBinding.h"

class Transform;

namespace kinetor
{
struct ValueArray;
struct ValueArrayConstant;
namespace skeleton
{
struct SkeletonPose;
}
namespace animation
{
struct AnimationSet;
struct AvatarConstant;
struct ClipBindingRecord;
struct TransformBinding;
} // namespace animation
} // namespace kinetor

// One transform of the hierarchy under the avatar root.
struct TransformPathEntry
{
    uint32_t pathHash;
    Transform* transform;
    int32_t skeletonNode; // -1 when the transform stands for no avatar skeleton node
};

// A transform directly under the avatar root in the optimized form.
struct ExposedTransform
{
    Transform* transform;
    int32_t skeletonNode;
    int32_t poseNode; // the avatar node whose pose the transform receives
};

struct SkeletonBindings
{
    uint32_t nodeCount = 0;                 // 0 in the optimized form
    Transform** nodeTransforms = nullptr;   // per avatar node, null where none stands for it
    uint64_t exposedCount = 0;
    ExposedTransform* exposed = nullptr;    // optimized form only
    kinetor::skeleton::SkeletonPose* capturedPose = nullptr; // hierarchy form only
};

struct BoundValueArrays
{
    kinetor::ValueArrayConstant* trimmedConstant = nullptr;
    kinetor::ValueArray* defaultValues = nullptr;
    kinetor::animation::TransformBinding* skeletonValueIndexMap = nullptr; // per avatar node; null without nodes
    kinetor::animation::ClipBindingRecord* clipBindings = nullptr;        // the animation set's, not owned
};

struct AnimatorBindingSet
{
    uint64_t transformCount = 0;
    BoundCurve* transforms = nullptr;
    uint64_t floatCount = 0;
    BoundCurve* floats = nullptr;
    uint64_t integerCount = 0;
    BoundCurve* integers = nullptr;
    uint64_t objectReferenceCount = 0;
    BoundCurve* objectReferences = nullptr;
    uint8_t* scaledNodeFlags = nullptr; // per exposed transform (optimized form only)
    BoundValueArrays* valueArrays = nullptr;
    bool allConstantsRemoved = false;
    int32_t rootPositionIndex = -1;
    int32_t rootRotationIndex = -1;
    int32_t rootScaleIndex = -1;
};

// Appends the subtree's path list, depth first, parent before children; the skeleton node is
// matched by node ID (byNodeID) or by the avatar's node name hashes.
void CollectTransformPaths(Transform& transform, uint32_t pathRegister, dynamic_array<TransformPathEntry>& paths,
                           const kinetor::animation::AvatarConstant& avatar, bool byNodeID);

SkeletonBindings* BuildSkeletonBindings(Transform& root, const kinetor::animation::AvatarConstant& avatar,
                                        kinetor::memory::Allocator& allocator);
SkeletonBindings* BuildExposedSkeletonBindings(Transform& root, const kinetor::animation::AvatarConstant& avatar,
                                               kinetor::memory::Allocator& allocator);
void DestroySkeletonBindings(SkeletonBindings* bindings, kinetor::memory::Allocator& allocator);

AnimatorBindingSet* BuildBindingSet(const kinetor::animation::AnimationSet& set, Transform& root,
                                    const kinetor::animation::AvatarConstant& avatar, bool allowConstantOptimization,
                                    kinetor::memory::Allocator& allocator);
AnimatorBindingSet* BuildBindingSetOptimized(const kinetor::animation::AnimationSet& set, Transform& root,
                                             const kinetor::animation::AvatarConstant& avatar, const SkeletonBindings& skeleton,
                                             bool allowConstantOptimization, kinetor::memory::Allocator& allocator);
void DestroyBindingSet(AnimatorBindingSet* set, kinetor::memory::Allocator& allocator);

// The number of transform bindings kept: every binding behind the last constant one that
// differs from the scene (by more than 1e-5) is dropped. matches: the path list entry of
// each transform binding, -1 for none (hierarchy form).
uint32_t CountKeptTransformBindings(const kinetor::animation::AnimationSet& set, const dynamic_array<TransformPathEntry>& paths,
                                    const int32_t* matches, const kinetor::animation::AvatarConstant& avatar, bool hierarchy);
void BuildSkeletonValueIndexMap(const kinetor::animation::AnimationSet& set, const kinetor::animation::AvatarConstant& avatar,
                                uint32_t keptCount, const int32_t* matches, const dynamic_array<TransformPathEntry>& paths,
                                bool hierarchy, kinetor::animation::TransformBinding* map);
BoundValueArrays* CreateBoundValueArrays(kinetor::animation::ClipBindingRecord* clipBindings, const kinetor::ValueArrayConstant& fullConstant,
                                         uint32_t entryCount, const kinetor::animation::AvatarConstant& avatar,
                                         kinetor::memory::Allocator& allocator);
void DestroyBoundValueArrays(BoundValueArrays* arrays, kinetor::memory::Allocator& allocator);
void CaptureDefaultValues(AnimatorBindingSet& set, const kinetor::animation::AvatarConstant& avatar, bool hierarchy);
void CaptureSkeletonBindingPose(const SkeletonBindings& bindings, kinetor::skeleton::SkeletonPose& pose);

// Destroy tracking: the callbacks unbind every record (or node slot) of an object that is
// being destroyed.
void RegisterBindingSetTargets(AnimatorBindingSet& set);
void UnregisterBindingSetTargets(AnimatorBindingSet& set);
void RegisterSkeletonBindingTargets(SkeletonBindings& bindings);
void UnregisterSkeletonBindingTargets(SkeletonBindings& bindings);

// Write-back from a value array. Property writes notify each changed target once per run of
// records that share it (AwakeAfterLoad with the animation mode).
void WriteFloatCurves(const AnimatorBindingSet& set, const kinetor::ValueArray& values);
void WriteIntegerCurves(const AnimatorBindingSet& set, const kinetor::ValueArray& values);
void WriteObjectReferenceCurves(const AnimatorBindingSet& set, const kinetor::ValueArray& values);
// Whether the three property writes above would store nothing new and call out to nothing;
// only reads, so the pose jobs may ask it.
bool PropertyCurveWritesChangeNothing(const AnimatorBindingSet& set, const kinetor::ValueArray& values);
void WriteTransformCurves(const AnimatorBindingSet& set, const kinetor::ValueArray& values, const Transform* skip, uint64_t changeMask);
void WriteSkeletonPoseToTransforms(const SkeletonBindings& bindings, const kinetor::skeleton::SkeletonPose& pose, int32_t firstNode,
                                   uint64_t changeMask);

// What the scene's defaults are written back with.
struct DefaultValuesWrite
{
    const kinetor::animation::AvatarConstant* avatar = nullptr;
    Transform* animatorTransform = nullptr;
    uint64_t changeSystems = 0;   // extra change systems of the transform writes (update mode 1)
    bool applyRootMotion = false; // the animator's own transform keeps its place
};
// Restores the values found at bind time: property curves, the human skeleton's captured
// pose from node 1 on, then the transform curves. Nothing without a binding set.
void WriteDefaultValues(const AnimatorBindingSet* set, const SkeletonBindings* skeleton, const DefaultValuesWrite& write);
