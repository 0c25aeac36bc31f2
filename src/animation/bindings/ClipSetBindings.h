#pragma once
// The merged bindings of a set of clips: every clip's generic bindings merged into one set,
// ordered and classified by value kind into the lists of an animation set, with one table
// per clip per kind mapping each merged binding to that clip's curve, and the value list
// the animator's value array is laid out from. Transform bindings whose curves are constant
// and equal in every clip are left out of evaluation; their values come as a constant list.
//
// Controllers build this once from their clip references (kept with their blob allocator);
// animators build it from the clips of their graph each time they rebind.
#include <cstdint>

#include "animation/controller/KinetorMemory.h"
#include "animation/controller/RuntimeAnimatorController.h"
#include "animation/runtime/AnimationSet.h"
#include "core/containers/dynamic_array.h"

class AnimationClip;

namespace kinetor
{
namespace animation
{
// Entries of the clip tables are 16-bit: curves past this index cannot be named.
inline constexpr uint64_t kMaxClipSetCurveIndex = 32767;
// The clip set's fixed object-reference stride.
inline constexpr int32_t kClipSetReferenceStride = 4;

inline constexpr const char* kClipSetCurveIndexOverflow =
    "Clip %s has more curves than a clip set can index; the bindings past curve 32767 are skipped";

// Null entries take no part. Returns null only when the allocator runs out.
AnimationSet* BuildClipSetBindings(const dynamic_array<AnimationClip*>& clips, memory::Allocator& allocator);
// Each reference resolved to its clip (null when it names none), then built as above.
AnimationSet* BuildClipSetBindingsFromClipReferences(const AnimationClipVector& clips, memory::Allocator& allocator);
// Frees the lists, the constant values, the clip set and the record; null does nothing.
void DestroyClipSetBindings(AnimationSet* bindings, memory::Allocator& allocator);
} // namespace animation
} // namespace kinetor
